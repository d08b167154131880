#include "platform/diagnostics.h"
#include "platform/end_signals.h"
#include "ui/application.h"
#include "ui/browser_pane.h"
#include "ui/forum_place.h"
#include "ui/kept_settings.h"
#include "ui/paths.h"
#include "ui/rendering.h"
#include "ui/single_instance.h"
#include "ui/tray.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSaveFile>
#include <QTimer>
#include <QWebEngineView>

#include <chrono>
#include <thread>

#include <cstdio>
#include <string_view>

namespace {

// --help and --version answer on a terminal without a display: they are read
// before the window system is opened.
bool AsksForTextOnly(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "--help-all" || arg == "--version" || arg == "-v") return true;
    if (arg == "--") break;
  }
  return false;
}

bool Asks(int argc, char* argv[], std::string_view option) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == option) return true;
    if (arg == "--") break;
  }
  return false;
}

// Removes what the program keeps of the user's settings, without a display.
// A running program would write its settings back, so it must not run.
int ResetSettings() {
  vantrel::ui::SingleInstance instance(vantrel::ui::Paths::RuntimeFolder());
  if (!instance.Claim()) {
    vantrel::platform::Diagnose("the program is running; end it, then reset its settings");
    return 1;
  }
  bool ok = true;
  const QStringList lines =
      vantrel::ui::KeptSettings::Reset(vantrel::ui::Paths::ConfigFolder(), vantrel::ui::Paths::DataFolder(), &ok);
  for (const QString& line : lines) std::printf("vantrel: %s\n", qPrintable(line));
  return ok ? 0 : 1;
}

constexpr int kEndLimitSeconds = 5;

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
  QCoreApplication::setOrganizationName(QStringLiteral("vantrel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Works a community forum for the signed-in user."));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption forumBase(QStringLiteral("forum-base"),
                               QStringLiteral("The forum's address for this run only (scheme, host, port and folder, "
                                              "such as https://example.com/bbs/); not kept. Else the address set in "
                                              "更多设置, else the build's."),
                               QStringLiteral("URL"));
  QCommandLineOption makerSite(QStringLiteral("maker-site"), QStringLiteral("Maker site address (scheme and host)."),
                               QStringLiteral("URL"), QStringLiteral(VANTREL_DEFAULT_MAKER_SITE));
  QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                QStringLiteral("Save a picture of the window to FILE once the list is loaded and "
                                               "the forum page shown, then go on."),
                                QStringLiteral("FILE"));
  QCommandLineOption resetSettings(QStringLiteral("reset-settings"),
                                   QStringLiteral("Forget the kept boxes, check boxes, reply texts and thread list, "
                                                  "so that the next start shows the first-start values; the log "
                                                  "files stay. Then end."));
  parser.addOptions({forumBase, makerSite, screenshot, resetSettings});
  if (AsksForTextOnly(argc, argv)) {
    QCoreApplication text(argc, argv);
    parser.process(text);  // prints and ends the program
    return 0;
  }
  if (Asks(argc, argv, "--reset-settings")) {
    QCoreApplication text(argc, argv);
    parser.process(text);
    return ResetSettings();
  }

  // From the start: a signal that comes before the event loop waits for it.
  if (!vantrel::platform::CatchEndSignals()) vantrel::platform::Diagnose("the end signals cannot be caught");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  parser.process(app);

  vantrel::ui::Settings settings;
  settings.keepUserData = true;
  settings.forumBase = vantrel::ui::NormalForumBase(QStringLiteral(VANTREL_DEFAULT_FORUM_BASE));
  if (parser.isSet(forumBase)) {
    QString why;
    settings.runForumBase = vantrel::ui::NormalForumBase(parser.value(forumBase), &why);
    if (settings.runForumBase.isEmpty()) {
      vantrel::platform::Diagnose("--forum-base " + parser.value(forumBase).toStdString() + ": " + why.toStdString());
      return 2;
    }
  }
  settings.makerSite = parser.value(makerSite);
  while (settings.makerSite.endsWith(u'/')) settings.makerSite.chop(1);

  // One program per user: a second start brings the first one's window forward and ends.
  vantrel::ui::SingleInstance instance(vantrel::ui::Paths::RuntimeFolder());
  if (!instance.Claim()) {
    if (!instance.WakeFirst()) vantrel::platform::Diagnose("already running; its window did not answer");
    return 0;
  }

  vantrel::ui::ChooseSceneRendering();
  vantrel::ui::Application application(settings);
  QObject::connect(&instance, &vantrel::ui::SingleInstance::wakeRequested, &application.window(),
                   [&application] { application.window().tray()->RestoreWindow(); });
  vantrel::ui::MainWindow& window = application.window();
  // An end signal ends the program as closing the window does, on the window's thread.
  vantrel::platform::OnEndSignal([&window] {
    QMetaObject::invokeMethod(
        &window, [&window] { window.EndProgram(0); }, Qt::QueuedConnection);
  });
  application.Start();

  if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    auto pageReady = std::make_shared<bool>(false);
    auto listReady = std::make_shared<bool>(false);
    auto taken = std::make_shared<bool>(false);
    // Once, when both are shown; the file appears whole (written aside, then renamed).
    auto take = [&window, file, pageReady, listReady, taken] {
      if (!*pageReady || !*listReady || *taken) return;
      *taken = true;
      QSaveFile out(file);
      if (out.open(QIODevice::WriteOnly) && window.grab().save(&out, "PNG")) out.commit();
    };
    QObject::connect(
        &window, &vantrel::ui::MainWindow::threadListLoaded, &window,
        [listReady, take] {
          *listReady = true;
          QTimer::singleShot(300, take);
        },
        Qt::QueuedConnection);
    if (window.browserPane().view() != nullptr) {
      QObject::connect(window.browserPane().view(), &QWebEngineView::loadFinished, &window, [pageReady, take](bool) {
        *pageReady = true;
        QTimer::singleShot(300, take);
      });
    }
  }

  const int code = QApplication::exec();
  vantrel::platform::OnEndSignal({});  // the program is ending already
  // The end never hangs: whatever is left after a few seconds ends with the process.
  std::thread([code] {
    std::this_thread::sleep_for(std::chrono::seconds(kEndLimitSeconds));
    vantrel::platform::Diagnose("the end took more than " + std::to_string(kEndLimitSeconds) + " s; ending now");
    std::fflush(nullptr);
    vantrel::platform::EndProcessNow(code);
  }).detach();
  if (!application.Shutdown(std::chrono::milliseconds(3000))) {
    // A worker still waits for the forum: it ends with the process, and nothing it touches goes before.
    std::fflush(nullptr);
    vantrel::platform::EndProcessNow(code);
  }
  // Every worker has ended: the application goes, then the browser engine
  // writes what it holds as the program leaves main().
  return code;
}
