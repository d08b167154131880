// vantrel-cli: the window's program without its window, for a terminal, cron
// or the system's scheduler. It works on the window's kept files and its
// kept sign-in, and links no widgets and no browser engine.
#include "cli/exit_codes.h"
#include "cli/run_command.h"
#include "cli/status_command.h"
#include "platform/diagnostics.h"
#include "platform/end_signals.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

using namespace vantrel::cli;

const char kHelp[] =
    "Usage: vantrel-cli COMMAND [OPTIONS]\n"
    "\n"
    "Works the forum as Vantrel's 启动 does, without its window, on the files and the\n"
    "sign-in the window keeps. Sign in once in Vantrel with 自动登录 ticked and close it;\n"
    "then run this from a terminal, cron or the system's scheduler.\n"
    "\n"
    "Commands:\n"
    "  run       Reply to threads at the interval set in the window, with every\n"
    "            setting of the window (the list, the texts, 回帖不重复, the limits,\n"
    "            rests, 每日签到, 每帖点[支持]), and log each row in the day's CSV file.\n"
    "  status    Print the forum's address and the signed-in account (账号, 金钱,\n"
    "            积分, 升级还需, 等级), read from the forum; nothing else is sent.\n"
    "\n"
    "Options of run:\n"
    "  --replies N       End after N accepted replies, each with its row finished.\n"
    "  --minutes M       End after M minutes.\n"
    "  --quiet           Print only the summary and errors.\n"
    "Options of run and status:\n"
    "  --forum-base URL  The forum for this run only; else 论坛地址 of 更多设置, else\n"
    "                    the build's.\n"
    "  -h, --help        This text.   -v, --version   The version.\n"
    "\n"
    "Without --replies or --minutes a run goes on until SIGINT or SIGTERM (Ctrl+C),\n"
    "which end it as closing the window does.\n"
    "\n"
    "Exit codes:\n"
    "  0  the run ended as asked (its replies, its minutes, a signal, the day's cap)\n"
    "  1  the program failed (it says what it could not do)\n"
    "  2  a bad command line, setting or file\n"
    "  3  not signed in: no kept sign-in, or the forum says nobody is signed in\n"
    "  4  the forum stopped the run (a ban, a captcha or question, the form hash)\n"
    "  5  nothing to do: no thread or no reply text to post\n"
    "  6  Vantrel's window (or another console run) is using the kept files\n";

int Usage(const QString& why) {
  std::fprintf(stderr, "vantrel-cli: %s\nTry 'vantrel-cli --help'.\n", why.toUtf8().constData());
  return kBadSetting;
}

// A count of a numeric option: 1 or more.
bool Count(const QCommandLineParser& parser, const QCommandLineOption& option, int* value) {
  if (!parser.isSet(option)) return true;
  bool ok = false;
  const int n = parser.value(option).toInt(&ok);
  if (!ok || n < 1) return false;
  *value = n;
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The window's names: the same folders, the same kept files.
  QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
  QCoreApplication::setOrganizationName(QStringLiteral("vantrel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
  // From the start: a signal that comes before the run waits for it.
  if (!vantrel::platform::CatchEndSignals()) vantrel::platform::Diagnose("the end signals cannot be caught");
#ifdef SIGPIPE
  // Output to a reader that went away fails as a write; the run and its files go on.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  QCoreApplication app(argc, argv);

  QCommandLineParser parser;
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
  const QCommandLineOption forumBase(QStringLiteral("forum-base"), QString(), QStringLiteral("URL"));
  const QCommandLineOption replies(QStringLiteral("replies"), QString(), QStringLiteral("N"));
  const QCommandLineOption minutes(QStringLiteral("minutes"), QString(), QStringLiteral("M"));
  const QCommandLineOption quiet(QStringLiteral("quiet"), QString());
  parser.addOptions({help, version, forumBase, replies, minutes, quiet});
  parser.addPositionalArgument(QStringLiteral("command"), QString());
  if (!parser.parse(QCoreApplication::arguments())) return Usage(parser.errorText());
  if (parser.isSet(help)) {
    std::fputs(kHelp, stdout);
    return kDone;
  }
  if (parser.isSet(version)) {
    std::printf("vantrel-cli %s\n", VANTREL_VERSION);
    return kDone;
  }
  const QStringList commands = parser.positionalArguments();
  if (commands.size() != 1)
    return Usage(commands.isEmpty() ? QStringLiteral("no command given") : QStringLiteral("one command at a time"));
  std::optional<QString> base;
  if (parser.isSet(forumBase)) base = parser.value(forumBase);

  if (commands[0] == QStringLiteral("status")) {
    if (parser.isSet(replies) || parser.isSet(minutes) || parser.isSet(quiet))
      return Usage(QStringLiteral("status takes only --forum-base"));
    return ShowStatus(base);
  }
  if (commands[0] == QStringLiteral("run")) {
    RunOptions options;
    options.forumBase = base;
    options.quiet = parser.isSet(quiet);
    if (!Count(parser, replies, &options.replies)) return Usage(QStringLiteral("--replies takes a count of 1 or more"));
    if (!Count(parser, minutes, &options.minutes)) return Usage(QStringLiteral("--minutes takes a count of 1 or more"));
    return RunForum(options);
  }
  return Usage(QStringLiteral("unknown command: ") + commands[0]);
}
