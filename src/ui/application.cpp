#include "ui/application.h"

#include "bot/update_offer.h"
#include "ui/cookie_bridge.h"

#include <QWebEngineProfile>

namespace vantrel::ui {

Application::Application(Settings settings) {
  window_ = std::make_unique<MainWindow>(settings);
  if (settings.withBrowser)
    bridge_ = std::make_unique<CookieBridge>(QWebEngineProfile::defaultProfile()->cookieStore());
  bot_ = std::make_unique<bot::Bot>(
      *window_, bot::BotConfig::Real(settings.forumBase.toStdString(), settings.makerSite.toStdString()));
  for (auto& [name, handler] : bot_->TimerHandlers()) window_->SetTimerHandler(QString::fromStdString(name), handler);
  for (auto& [name, handler] : bot_->ClickHandlers()) window_->SetClickHandler(QString::fromStdString(name), handler);
  const std::string makerSite = settings.makerSite.toStdString();
  window_->creationSteps = [this, makerSite] {
    bot_->ResetSignInTask();
    bot::CheckForUpdate(*window_, makerSite);
  };
}

Application::~Application() = default;

void Application::Start() {
  window_->show();
  window_->RunCreationHandler();
}

}  // namespace vantrel::ui
