#include "ui/application.h"

#include "forum/operations.h"
#include "net/browser_cookies.h"
#include "platform/diagnostics.h"
#include "platform/workers.h"
#include "ui/bot_view.h"
#include "ui/browser_pane.h"
#include "ui/cookie_bridge.h"
#include "ui/forum_place.h"
#include "ui/message_boxes.h"
#include "files/paths.h"
#include "ui/settings_panel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>

#include <chrono>

namespace vantrel::ui {

void OfferUpdate(MainWindow& window, std::string_view makerSite, std::string_view publishedVersion) {
  if (!forum::IsAnotherVersion(publishedVersion)) return;
  if (window.messages().AskYesNo("信息：", "发现新版本,是否去官方下载？")) {
    OpenWebAddress(window.seams(), std::string(makerSite) + "/");
    window.EndProgram(0);
  }
}

Application::Application(Settings settings) {
  // The browser's kept cookies are read before the browser opens its files.
  net::KeptCookies kept;
  if (settings.withBrowser && settings.keepUserData) {
    const std::string file = files::Paths::Utf8(files::Paths::BrowserCookieFile());
    kept = net::ReadBrowserCookies(file, QDateTime::currentSecsSinceEpoch());
    if (!kept.error.empty()) platform::Diagnose(kept.error + "; sign in again");
    if (kept.encrypted > 0)
      platform::Diagnose(std::to_string(kept.encrypted) +
                         " kept cookies of the browser are encrypted and stay with it");
    if (kept.expired > 0)
      platform::Diagnose(std::to_string(kept.expired) +
                         " kept cookies of the browser are past their expiry and left out");
  }
  window_ = std::make_unique<MainWindow>(settings);
  if (settings.withBrowser) {
    bridge_ = std::make_unique<CookieBridge>(window_->browserPane().profile()->cookieStore(),
                                             QUrl(window_->forum().Base()).host());
    bridge_->TakeKept(kept.cookies);
  }
  bot::BotConfig config = bot::BotConfig::Real(window_->forum().Base().toStdString());
  if (settings.keepUserData) {
    config.record = std::make_shared<bot::ReplyRecord>(files::Paths::Utf8(files::Paths::ReplyRecordFile()));
    const std::string failure = config.record->Load();
    if (!failure.empty()) platform::Diagnose("the reply record was not read whole (" + failure + ")");
    config.signInDays = std::make_shared<bot::SignInDays>(files::Paths::Utf8(files::Paths::SignInTaskFile()));
    const std::string unread = config.signInDays->Load();
    if (!unread.empty()) platform::Diagnose("the daily sign-in task's state was not read (" + unread + ")");
  }
  bot_ = std::make_unique<bot::Bot>(window_->botView(), std::move(config));
  window_->SetReplyRecord(&bot_->record());
  SettingsPanel& panel = window_->settingsPanel();
  panel.SetSettingsSink([bot = bot_.get()](bot::Settings s) { bot->Publish(std::move(s)); });
  panel.SetRecordAccess(
      {[bot = bot_.get()] { return bot->record().Threads(); }, [bot = bot_.get()] { return bot->record().Forget(); }});
  QObject::connect(&panel, &SettingsPanel::startClicked, [bot = bot_.get()] { bot->StartBot(); });
  QObject::connect(&panel, &SettingsPanel::pauseClicked, [bot = bot_.get()] { bot->PauseBot(); });
  if (bridge_) {
    // Whoever signs in (or out) in the browser shows in the account panel at once.
    sessionRead_ = new QTimer(window_.get());
    sessionRead_->setSingleShot(true);
    sessionRead_->setInterval(300);
    QObject::connect(bridge_.get(), &CookieBridge::sessionChanged, sessionRead_, qOverload<>(&QTimer::start));
    QObject::connect(sessionRead_, &QTimer::timeout, window_.get(),
                     [bot = bot_.get()] { platform::StartWorker([bot] { bot->RefreshAccountPanel(); }); });
  }
  // Another forum: the bot's requests and the shared cookies follow it, and the account panel is its account's.
  QObject::connect(&window_->forum(), &ForumPlace::changed, window_.get(), [this](const QString& base) {
    bot_->SetForumBase(base.toStdString());
    if (bridge_) bridge_->SetForumHost(QUrl(base).host());
    platform::StartWorker([bot = bot_.get()] { bot->RefreshAccountPanel(); });
  });
  makerSite_ = settings.makerSite.toStdString();
  updateCheckMs_ = settings.updateCheckMs;
}

Application::~Application() = default;

bool Application::Shutdown(std::chrono::milliseconds workersLimit) {
  // A sign-in or sign-out seen now starts no read of the account: the bot is ending.
  if (sessionRead_ != nullptr) {
    sessionRead_->stop();
    QObject::disconnect(sessionRead_, nullptr, nullptr, nullptr);
  }
  window_->SaveKept();
  bot_->Stop();
  window_->messages().CloseAll();
  const bool ended = platform::WaitForWorkers(workersLimit);
  if (!ended) platform::Diagnose("a worker had not ended at the end (the forum is slow); it ends with the program");
  // What the workers reported last reaches the window and the day's log file.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The bridge holds the profile's cookie store: it goes first, then the page, then the profile.
  bridge_.reset();
  window_->CloseBrowser();
  return ended;
}

void Application::Start() {
  window_->show();
  // The maker's site may be slow or silent: the window paints and answers while a worker asks it.
  const std::string makerSite = makerSite_;
  const std::chrono::milliseconds deadline(updateCheckMs_);
  platform::StartWorker([toWindow = window_->HandoverToWindow(), makerSite, deadline] {
    // A site that gave no page offers nothing, as one that names no version.
    const forum::Result<std::string> published = forum::PublishedVersion(makerSite, deadline);
    const std::string version = published.ok() ? published.value() : std::string();
    toWindow([makerSite, version](MainWindow& window) {
      OfferUpdate(window, makerSite, version);  // Yes ends the program here
      window.OpenForum();
    });
  });
}

}  // namespace vantrel::ui
