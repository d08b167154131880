#include "ui/application.h"
#include "ui/browser_pane.h"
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

#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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
    std::fprintf(stderr, "vantrel: the program is running; end it, then reset its settings\n");
    return 1;
  }
  bool ok = true;
  const QStringList lines =
      vantrel::ui::KeptSettings::Reset(vantrel::ui::Paths::ConfigFolder(), vantrel::ui::Paths::DataFolder(), &ok);
  for (const QString& line : lines) std::printf("vantrel: %s\n", qPrintable(line));
  return ok ? 0 : 1;
}

// A handler may only write a byte; the event loop reads it and ends the program.
int endSignals[2] = {-1, -1};
void OnEndSignal(int) {
  const int saved = errno;
  const char one = 1;
  (void)!::write(endSignals[1], &one, 1);
  errno = saved;
}

// From the start of main(): a signal that comes before the event loop waits in the pipe for it.
bool CatchEndSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, endSignals) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  return true;
}

QSocketNotifier* WatchEndSignals(bool caught) {
  if (!caught) return nullptr;
  return new QSocketNotifier(endSignals[0], QSocketNotifier::Read, QCoreApplication::instance());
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
  QCommandLineOption forumBase(QStringLiteral("forum-base"), QStringLiteral("Forum base address (scheme and host)."),
                               QStringLiteral("URL"), QStringLiteral(VANTREL_DEFAULT_FORUM_BASE));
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

  const bool caught = CatchEndSignals();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  parser.process(app);

  vantrel::ui::Settings settings;
  settings.keepUserData = true;
  settings.forumBase = parser.value(forumBase);
  while (settings.forumBase.endsWith(u'/')) settings.forumBase.chop(1);
  settings.makerSite = parser.value(makerSite);
  while (settings.makerSite.endsWith(u'/')) settings.makerSite.chop(1);

  // One program per user: a second start brings the first one's window forward and ends.
  vantrel::ui::SingleInstance instance(vantrel::ui::Paths::RuntimeFolder());
  if (!instance.Claim()) {
    if (!instance.WakeFirst()) std::fprintf(stderr, "vantrel: already running; its window did not answer\n");
    return 0;
  }

  // SIGTERM (a session that ends, kill), SIGINT and SIGHUP end the program as closing the window does.
  QSocketNotifier* endSignal = WatchEndSignals(caught);
  vantrel::ui::ChooseSceneRendering();
  vantrel::ui::Application application(settings);
  QObject::connect(&instance, &vantrel::ui::SingleInstance::wakeRequested, &application.window(),
                   [&application] { application.window().tray()->RestoreWindow(); });
  vantrel::ui::MainWindow& window = application.window();
  if (endSignal != nullptr) {
    QObject::connect(endSignal, &QSocketNotifier::activated, &window, [&window, endSignal] {
      char signal = 0;
      while (::read(endSignals[0], &signal, 1) > 0) {
      }
      endSignal->setEnabled(false);
      window.EndProgram(0);
    });
  }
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
  // The end never hangs: whatever is left after a few seconds ends with the process.
  std::thread([code] {
    std::this_thread::sleep_for(std::chrono::seconds(kEndLimitSeconds));
    std::fprintf(stderr, "vantrel: the end took more than %d s; ending now\n", kEndLimitSeconds);
    std::fflush(nullptr);
    ::_exit(code);
  }).detach();
  if (!application.Shutdown(std::chrono::milliseconds(3000))) {
    // A worker still waits for the forum: it ends with the process, and nothing it touches goes before.
    std::fflush(nullptr);
    ::_exit(code);
  }
  // Every worker has ended: the application goes, then the browser engine
  // writes what it holds as the program leaves main().
  return code;
}
