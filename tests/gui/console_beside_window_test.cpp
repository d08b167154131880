// The console program beside the window, on one user's kept files: a sign-in
// made in the window's browser with "自动登录" carries the console's runs
// on, which go on with the window's settings, log, record and daily task;
// and only one of the two programs works on those files at a time, either
// way round.
#include "browser_sign_in.h"
#include "forum_server.h"
#include "net/cookie_store.h"
#include "ui/application.h"
#include "ui/control_name.h"
#include "window_driver.h"
#include "x_display.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <set>
#include <string>

using vantrel::practice::ForumServer;
using vantrel::practice::RecordedRequest;
using vantrel::testing::ProgramWindow;
using vantrel::ui::ControlName;
using namespace vantrel::controls;

namespace {

constexpr char kReplyPost[] = "POST /forum.php?mod=post&action=reply";
constexpr char kTaskApply[] = "GET /home.php?mod=task&do=apply";
constexpr int kFilesHeld = 6;

std::vector<RecordedRequest> Starting(const std::vector<RecordedRequest>& requests, const std::string& prefix) {
  std::vector<RecordedRequest> out;
  for (const auto& r : requests)
    if (r.requestLine.rfind(prefix, 0) == 0) out.push_back(r);
  return out;
}

std::string ProgramSession() {
  for (const auto& c : vantrel::net::CookieStore::Instance().All())
    if (c.name == "vt_auth") return c.value;
  return {};
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Folders of the user's own inside `folders`, and the environment that names them.
bool PrivateFolders(const QTemporaryDir& folders, QProcessEnvironment& env) {
  env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const QString folder = folders.filePath(QString::fromUtf8(name));
    if (!QDir().mkpath(folder)) return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QString::fromUtf8(name), folder);
  }
  return true;
}

// As a cron job or a login over the network has it: no display, no runtime folder.
QProcessEnvironment ConsoleEnvironment(QProcessEnvironment env) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) env.remove(QString::fromUtf8(name));
  return env;
}

// vantrel-cli as a terminal or cron runs it, output gathered as it comes.
class Console {
 public:
  Console(const QProcessEnvironment& env, const QStringList& args) {
    process_.setProcessEnvironment(ConsoleEnvironment(env));
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                     [this] { out_ += process_.readAllStandardOutput(); });
    QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
                     [this] { err_ += process_.readAllStandardError(); });
    process_.start(QStringLiteral(VANTREL_CLI_PROGRAM), args);
  }
  ~Console() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }
  // Its exit code once it ended by itself within the limit; -1 else.
  int Wait(int limitMs) {
    if (!process_.waitForFinished(limitMs) || process_.exitStatus() != QProcess::NormalExit) return -1;
    out_ += process_.readAllStandardOutput();
    err_ += process_.readAllStandardError();
    return process_.exitCode();
  }
  QProcess& process() { return process_; }
  const QByteArray& out() const { return out_; }
  const QByteArray& err() const { return err_; }
  QByteArray said() const { return out_ + err_; }

 private:
  QProcess process_;
  QByteArray out_;
  QByteArray err_;
};

// The fields of one line of the day's CSV file.
QStringList CsvFields(const QString& line) {
  QStringList fields;
  QString field;
  bool quoted = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
      field += c;
      ++i;
    } else if (c == u'"') {
      quoted = !quoted;
    } else if (c == u',' && !quoted) {
      fields << field;
      field.clear();
    } else {
      field += c;
    }
  }
  fields << field;
  return fields;
}

QString DayLogFile(const QString& dataFolder) {
  return dataFolder + QStringLiteral("/logs/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
         QStringLiteral(".csv");
}

// The rows of today's log file under the header, each as its five fields;
// empty when the file lacks its byte-order mark or its header.
QList<QStringList> DayRows(const QString& dataFolder) {
  const QByteArray bytes = FileBytes(DayLogFile(dataFolder));
  if (!bytes.startsWith("\xEF\xBB\xBF")) return {};
  QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
  if (lines.isEmpty() || CsvFields(lines.takeFirst()) != QStringList{"ID", "时间", "地址", "内容", "状态"}) return {};
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  QList<QStringList> rows;
  for (const QString& line : lines) rows << CsvFields(line);
  return rows;
}

bool RepliedRow(const QStringList& row) {
  return row.size() == 5 && (row[4] == QStringLiteral("回帖成功") || row[4] == QStringLiteral("回帖+支持成功"));
}

// Every file and folder under `folder` with its size and time of change.
QMap<QString, QString> Snapshot(const QString& folder) {
  QMap<QString, QString> out;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    out.insert(info.filePath().mid(folder.size()),
               QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
  }
  return out;
}

}  // namespace

class ConsoleBesideWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir home;
  ForumServer forum;

  QString Base() const { return QString::fromStdString(forum.BaseUrl()); }
  QString DataFolder() const { return home.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel")); }
  QStringList ProgramArguments() const {
    return {QStringLiteral("--forum-base"), Base(), QStringLiteral("--maker-site"),
            QString::fromStdString(forum.MakerUrl())};
  }
  QStringList ConsoleRun(const QString& limit, int n) const {
    return {QStringLiteral("run"), QStringLiteral("--forum-base"), Base(), limit, QString::number(n)};
  }
  vantrel::ui::Settings InProcess() const {
    vantrel::ui::Settings settings;
    settings.forumBase = Base();
    settings.makerSite = QString::fromStdString(forum.MakerUrl());
    settings.keepUserData = true;
    return settings;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home.isValid());
    QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("vantrel"));
    QProcessEnvironment env;
    QVERIFY(PrivateFolders(home, env));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
      qputenv(name, env.value(QString::fromUtf8(name)).toUtf8());
    QVERIFY(forum.Start(0));
    QVERIFY(forum.StartMakerSite(0));
  }

  void cleanupTestCase() { forum.Stop(); }

  // The window: signed in with 自动登录, seven threads, its own texts,
  // 回帖不重复, one reply (the day's sign-in task with it), paused, ended.
  // Then two console runs without a display go on as that user, with the
  // window's kept interval and texts, numbering the day's rows on, never
  // replying to a thread twice and never applying for the day's task again.
  void theWindowSignsInTheConsoleGoesOn() {
    QStringList threads;
    for (int tid = 6101; tid <= 6107; ++tid)
      threads << Base() + QStringLiteral("/forum.php?mod=viewthread&tid=") + QString::number(tid) +
                     QStringLiteral("&extra=page%3D1");
    // Each long enough for the forum's least message: a refused reply would be a POST more.
    const QStringList texts = {QStringLiteral("窗口登录之后，控制台接着回复"),
                               QStringLiteral("同一个账号，同一份设置和记录"),
                               QStringLiteral("每个帖子只回复一次，签到一天一次")};
    auto replyPosts = [&] { return Starting(forum.Requests(), kReplyPost); };
    std::string session;
    {
      vantrel::ui::Application app(InProcess());
      app.window().seams().openAddress = [](const QString&) {};
      app.Start();
      QTRY_COMPARE_WITH_TIMEOUT(Drive(app.window()).Control<QGroupBox>(kThreadGroup)->title(),
                                QStringLiteral("帖子号[10234 个]"), 20000);
      vantrel::testing::SignInThroughTheBrowser(app.window().browserPane().view(), Base(),
                                                QStringLiteral("console-user"), true);
      if (QTest::currentTestFailed()) return;
      QTRY_VERIFY_WITH_TIMEOUT(!ProgramSession().empty(), 20000);
      session = ProgramSession();

      Drive(app.window()).SetText(kThreadListBox, threads.join(QStringLiteral("\r\n")).toStdString());
      Drive(app.window()).SetText(kReplyTextBox, texts.join(QStringLiteral("\r\n")).toStdString());
      Drive(app.window()).SetChecked(kNoRepeatCheck, true);
      // Long enough to pause after the first reply; the console runs get the 1 s set after it.
      Drive(app.window()).SetText(kReplyIntervalBox, "4");
      Drive(app.window()).Click(kStartButton);
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            const QList<QStringList> rows = DayRows(DataFolder());
            return !rows.isEmpty() && RepliedRow(rows.last());
          }(),
          30000);
      Drive(app.window()).Click(kPauseButton);
      QCOMPARE(replyPosts().size(), std::size_t{1});
      Drive(app.window()).SetText(kReplyIntervalBox, "1");
      QVERIFY(app.Shutdown(std::chrono::milliseconds(10000)));
    }
    // The browser writes its cookies in its own time; the console reads them from its file.
    QTRY_VERIFY_WITH_TIMEOUT(FileBytes(DataFolder() + QStringLiteral("/browser/Cookies")).contains("vt_auth"), 45000);
    const QByteArray windowLog = FileBytes(DayLogFile(DataFolder()));
    const QList<QStringList> windowRows = DayRows(DataFolder());
    QVERIFY2(!windowRows.isEmpty() && RepliedRow(windowRows.last()), windowLog.constData());
    QCOMPARE(Starting(forum.Requests(), kTaskApply).size(), std::size_t{1});

    const std::string cookie = "vt_auth=" + session;
    const QString record = DataFolder() + QStringLiteral("/reply-record.tsv");
    const QByteArray recordKey = "\treplied\t127.0.0.1:" + QByteArray::number(forum.Port()) + '\t';
    int rowsBefore = static_cast<int>(windowRows.size());
    std::size_t postsBefore = replyPosts().size();
    for (const int replies : {3, 2}) {
      Console console(QProcessEnvironment::systemEnvironment(), ConsoleRun(QStringLiteral("--replies"), replies));
      const int code = console.Wait(90000);
      qInfo("vantrel-cli run --replies %d:\n%s", replies, console.said().constData());
      QCOMPARE(code, 0);
      QVERIFY(console.out().contains("回复速度：1 秒"));  // the window's kept interval

      const std::vector<RecordedRequest> posts = replyPosts();
      QCOMPARE(posts.size(), postsBefore + static_cast<std::size_t>(replies));
      for (std::size_t i = postsBefore; i < posts.size(); ++i)
        QVERIFY2(posts[i].Header("Cookie").find(cookie) != std::string::npos, posts[i].Header("Cookie").c_str());
      const std::vector<vantrel::practice::AcceptedPost> accepted = forum.Posts();
      QCOMPARE(accepted.size(), posts.size());

      // The day's file: the rows before as they were, then one finished row a reply, numbered on.
      const QList<QStringList> rows = DayRows(DataFolder());
      QVERIFY(FileBytes(DayLogFile(DataFolder())).startsWith(windowLog));
      QCOMPARE(rows.size(), rowsBefore + replies);
      const QByteArray kept = FileBytes(record);
      for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].value(0), QString::number(i + 1));
        if (i < rowsBefore) continue;
        QVERIFY2(RepliedRow(rows[i]), qPrintable(rows[i].join(u'|')));
        const std::string& tid = accepted[postsBefore + static_cast<std::size_t>(i - rowsBefore)].tid;
        QVERIFY2(rows[i][2].contains(QStringLiteral("tid=") + QString::fromStdString(tid)), qPrintable(rows[i][2]));
        QVERIFY2(kept.contains(recordKey + QByteArray::fromStdString(tid) + '\n'), kept.constData());
      }
      rowsBefore = static_cast<int>(rows.size());
      postsBefore = posts.size();
    }
    std::set<std::string> replied;
    for (const auto& p : forum.Posts()) {
      QVERIFY2(replied.insert(p.tid).second, p.tid.c_str());
      QCOMPARE(p.user, std::string("console-user"));
      QVERIFY2(texts.contains(QString::fromStdString(p.messageUtf8)), p.messageUtf8.c_str());
    }
    QCOMPARE(replied.size(), std::size_t{6});
    QCOMPARE(Starting(forum.Requests(), kTaskApply).size(), std::size_t{1});
  }

  // (a) The real window holds the kept files: a console run says so, naming
  // the window's process, and sends no reply. (b) A console run holds them:
  // the real window says so in a box, ends with 6 at SIGTERM, and leaves the
  // kept files as they were, its browser profile unopened.
  void oneProgramOnTheKeptFilesAtATime() {
    {
      const std::size_t posts = Starting(forum.Requests(), kReplyPost).size();
      ProgramWindow window(QProcessEnvironment::systemEnvironment(), ProgramArguments());
      QVERIFY(window.Start());
      QTRY_VERIFY_WITH_TIMEOUT(window.FindWindow(), 20000);
      QElapsedTimer took;
      took.start();
      Console console(QProcessEnvironment::systemEnvironment(), ConsoleRun(QStringLiteral("--replies"), 1));
      QCOMPARE(console.Wait(20000), kFilesHeld);
      QVERIFY(took.elapsed() < 5000);
      const QByteArray who = "Vantrel's window (pid " + QByteArray::number(window.process().processId()) + ")";
      QVERIFY2(console.err().contains(who), console.err().constData());
      QCOMPARE(Starting(forum.Requests(), kReplyPost).size(), posts);
      window.process().terminate();
      QVERIFY(window.process().waitForFinished(15000));
      QCOMPARE(window.process().exitStatus(), QProcess::NormalExit);
      QCOMPARE(window.process().exitCode(), 0);
    }

    QTemporaryDir folders;
    QVERIFY(folders.isValid());
    QProcessEnvironment env;
    QVERIFY(PrivateFolders(folders, env));
    // The console takes only a whole settings.ini and a kept sign-in: the window's, without the rest of its profile.
    const QString browser = folders.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel/browser"));
    const QString settings = folders.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel/vantrel/settings.ini"));
    QVERIFY(QDir().mkpath(browser));
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    QVERIFY(QFile::copy(DataFolder() + QStringLiteral("/browser/Cookies"), browser + QStringLiteral("/Cookies")));
    QVERIFY(QFile::copy(home.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel/vantrel/settings.ini")), settings));
    {
      // A reply every five minutes: the run holds the files and sends no reply meanwhile.
      QSettings kept(settings, QSettings::IniFormat);
      kept.setValue(QStringLiteral("numbers/") + ControlName(kReplyIntervalBox), QStringLiteral("300"));
    }
    Console console(env, ConsoleRun(QStringLiteral("--minutes"), 1));
    QTRY_VERIFY2_WITH_TIMEOUT(console.out().contains("回复速度：300 秒"), console.said().constData(), 20000);
    const QStringList kept = {folders.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel")),
                              folders.filePath(QStringLiteral("XDG_DATA_HOME/vantrel")),
                              folders.filePath(QStringLiteral("XDG_CACHE_HOME/vantrel"))};
    QList<QMap<QString, QString>> before;
    for (const QString& folder : kept) before << Snapshot(folder);
    const QByteArray ini = FileBytes(settings);
    QVERIFY(ini.contains("300"));

    ProgramWindow window(env, ProgramArguments(), ProgramWindow::Output::Heard);
    QVERIFY(window.Start());
    const QByteArray who = "vantrel-cli (pid " + QByteArray::number(console.process().processId()) + ")";
    QTRY_VERIFY2_WITH_TIMEOUT(window.said().contains(who), window.said().constData(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
          for (const auto& w : vantrel::testing::WindowTree())
            if (w.name == QStringLiteral("Vantrel") && w.instance == QStringLiteral("vantrel") &&
                vantrel::testing::PlaceOf(w.id).viewable)
              return true;
          return false;
        }(),
        20000);
    QVERIFY(!ProgramWindow::HasWindow());
    window.process().terminate();
    QVERIFY(window.process().waitForFinished(15000));
    QCOMPARE(window.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.process().exitCode(), kFilesHeld);
    qInfo("the window started while the console runs:\n%s", window.said().constData());
    QCOMPARE(FileBytes(settings), ini);
    for (int i = 0; i < kept.size(); ++i) QCOMPARE(Snapshot(kept[i]), before[i]);
    QCOMPARE(QDir(browser).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Cookies")});

    QCOMPARE(console.process().state(), QProcess::Running);
    console.process().terminate();
    QCOMPARE(console.Wait(15000), 0);
    qInfo("vantrel-cli run --minutes 1, ended by SIGTERM:\n%s", console.said().constData());
  }
};

QTEST_MAIN(ConsoleBesideWindowTest)
#include "console_beside_window_test.moc"
