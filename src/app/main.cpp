#include "app/screenshot.h"
#include "files/data_lock.h"
#include "files/paths.h"
#include "platform/diagnostics.h"
#include "platform/end_signals.h"
#include "ui/application.h"
#include "ui/forum_place.h"
#include "ui/kept_settings.h"
#include "ui/rendering.h"
#include "ui/single_instance.h"
#include "ui/tray.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <chrono>

#include <cstdio>
#include <optional>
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

// Why the kept files are not this program's now; empty when it holds them.
std::string ClaimKeptFiles(vantrel::files::DataLock& lock, vantrel::files::DataLock::Holder* holderOut = nullptr) {
  using Claim = vantrel::files::DataLock::Claim;
  switch (lock.Take()) {
    case Claim::kHeld:
      return {};
    case Claim::kHeldByOther: {
      const vantrel::files::DataLock::Holder holder = lock.HeldBy();
      if (holderOut != nullptr) *holderOut = holder;
      return (holder.window() ? "Vantrel's window" : "the console program vantrel-cli") + std::string(" (pid ") +
             std::to_string(holder.pid) + ") is using the kept files in " +
             vantrel::files::Paths::DataFolder().toStdString() + "; end it first";
    }
    case Claim::kFailed:
      break;
  }
  return "cannot lock the kept files in " + vantrel::files::Paths::DataFolder().toStdString();
}

// Removes what the program keeps of the user's settings, without a display.
// A running program would write its settings back, so it must not run.
int ResetSettings() {
  vantrel::ui::SingleInstance instance(vantrel::files::Paths::RuntimeFolder());
  if (!instance.Claim()) {
    vantrel::platform::Diagnose("the program is running; end it, then reset its settings");
    return 1;
  }
  vantrel::files::DataLock lock(vantrel::files::Paths::DataLockFile());
  if (const std::string held = ClaimKeptFiles(lock); !held.empty()) {
    vantrel::platform::Diagnose(held);
    return 1;
  }
  bool ok = true;
  const QStringList lines =
      vantrel::ui::KeptSettings::Reset(vantrel::files::Paths::ConfigFolder(), vantrel::files::Paths::DataFolder(), &ok);
  for (const QString& line : lines) std::printf("vantrel: %s\n", qPrintable(line));
  return ok ? 0 : 1;
}

constexpr int kFilesHeld = 6;  // as the console program's code for the same

// The box that says so, until it is closed or an end signal comes.
void SayKeptFilesHeld(const vantrel::files::DataLock::Holder& holder) {
  const QString who = holder.pid == 0   ? QStringLiteral("另一个程序")
                      : holder.window() ? QStringLiteral("另一个 Vantrel 窗口（进程 %1）").arg(holder.pid)
                                        : QStringLiteral("控制台程序 vantrel-cli（进程 %1）").arg(holder.pid);
  QMessageBox box(
      QMessageBox::Warning, QStringLiteral("Vantrel"),
      QStringLiteral("%1正在使用 Vantrel 的设置和记录文件，本次启动将退出。\r\n请等它结束后再启动 Vantrel。").arg(who));
  box.setObjectName(QStringLiteral("kept-files-held"));
  vantrel::platform::OnEndSignal([&box] { QMetaObject::invokeMethod(&box, &QDialog::reject, Qt::QueuedConnection); });
  box.exec();
  vantrel::platform::OnEndSignal({});
}

struct Options {
  QCommandLineOption forumBase{
      QStringLiteral("forum-base"),
      QStringLiteral("The forum's address for this run only (scheme, host, port and folder, such as "
                     "https://example.com/bbs/); not kept. Else the address set in 更多设置, else the build's."),
      QStringLiteral("URL")};
  QCommandLineOption makerSite{QStringLiteral("maker-site"), QStringLiteral("Maker site address (scheme and host)."),
                               QStringLiteral("URL"), QStringLiteral(VANTREL_DEFAULT_MAKER_SITE)};
  QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                QStringLiteral("Save a picture of the window to FILE once the list is loaded and "
                                               "the forum page shown, then go on."),
                                QStringLiteral("FILE")};
  QCommandLineOption resetSettings{QStringLiteral("reset-settings"),
                                   QStringLiteral("Forget the kept boxes, check boxes, reply texts and thread list, "
                                                  "so that the next start shows the first-start values; the log "
                                                  "files stay. Then end.")};
};

void SetUpParser(QCommandLineParser& parser, const Options& options) {
  parser.setApplicationDescription(QStringLiteral("Works a community forum for the signed-in user."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOptions({options.forumBase, options.makerSite, options.screenshot, options.resetSettings});
}

// The answer to a command line that needs no display (help, version, the
// reset of the settings); nothing when the program is to start.
std::optional<int> AnswerWithoutDisplay(int argc, char* argv[], QCommandLineParser& parser) {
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
  return std::nullopt;
}

// The run's settings from the command line; false, once said why, for a
// forum address that is none.
bool ReadRunSettings(const QCommandLineParser& parser, const Options& options, vantrel::ui::Settings& settings) {
  settings.keepUserData = true;
  settings.forumBase = vantrel::ui::NormalForumBase(QStringLiteral(VANTREL_DEFAULT_FORUM_BASE));
  if (parser.isSet(options.forumBase)) {
    QString why;
    settings.runForumBase = vantrel::ui::NormalForumBase(parser.value(options.forumBase), &why);
    if (settings.runForumBase.isEmpty()) {
      vantrel::platform::Diagnose("--forum-base " + parser.value(options.forumBase).toStdString() + ": " +
                                  why.toStdString());
      return false;
    }
  }
  settings.makerSite = parser.value(options.makerSite);
  while (settings.makerSite.endsWith(u'/')) settings.makerSite.chop(1);
  return true;
}

// A second start brings the first one's window forward; an end signal ends
// the program as closing the window does, on the window's thread.
void ConnectWakeAndEnd(vantrel::ui::SingleInstance& instance, vantrel::ui::Application& application) {
  vantrel::ui::MainWindow& window = application.window();
  QObject::connect(&instance, &vantrel::ui::SingleInstance::wakeRequested, &window,
                   [&window] { window.tray()->RestoreWindow(); });
  vantrel::platform::OnEndSignal([&window] {
    QMetaObject::invokeMethod(
        &window, [&window] { window.EndProgram(0); }, Qt::QueuedConnection);
  });
}

// Ends the workers after the event loop. The end never hangs: whatever is
// left after a few seconds ends with the process.
void EndWorkers(vantrel::ui::Application& application, int code) {
  vantrel::platform::EndWithinLimit(code);
  if (!application.Shutdown(std::chrono::milliseconds(3000))) {
    // A worker still waits for the forum: it ends with the process, and nothing it touches goes before.
    std::fflush(nullptr);
    vantrel::platform::EndProcessNow(code);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
  QCoreApplication::setOrganizationName(QStringLiteral("vantrel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));

  QCommandLineParser parser;
  const Options options;
  SetUpParser(parser, options);
  if (const std::optional<int> answer = AnswerWithoutDisplay(argc, argv, parser)) return *answer;

  // From the start: a signal that comes before the event loop waits for it.
  if (!vantrel::platform::CatchEndSignals()) vantrel::platform::Diagnose("the end signals cannot be caught");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  parser.process(app);

  vantrel::ui::Settings settings;
  if (!ReadRunSettings(parser, options, settings)) return 2;

  // One program per user: a second start brings the first one's window forward and ends.
  vantrel::ui::SingleInstance instance(vantrel::files::Paths::RuntimeFolder());
  if (!instance.Claim()) {
    if (!instance.WakeFirst()) vantrel::platform::Diagnose("already running; its window did not answer");
    return 0;
  }

  // The console program may hold the kept files: then this start opens none of them, nor the browser's profile.
  vantrel::files::DataLock lock(vantrel::files::Paths::DataLockFile());
  vantrel::files::DataLock::Holder holder;
  if (const std::string held = ClaimKeptFiles(lock, &holder); !held.empty()) {
    vantrel::platform::Diagnose(held);
    SayKeptFilesHeld(holder);
    return kFilesHeld;
  }

  vantrel::ui::ChooseSceneRendering();
  vantrel::ui::Application application(settings);
  ConnectWakeAndEnd(instance, application);
  application.Start();
  if (parser.isSet(options.screenshot))
    vantrel::app::SaveScreenshotWhenShown(application.window(), parser.value(options.screenshot));

  const int code = QApplication::exec();
  EndWorkers(application, code);
  // Every worker has ended: the application goes, then the browser engine
  // writes what it holds as the program leaves main().
  return code;
}
