// A user signs in inside the embedded browser with "自动登录", sets the reply
// interval and ends the program; the next start of the real program is signed
// in, shows that interval, and its first reply travels as that user. One
// practice forum serves both runs, so the session the forum gave stays good.
#include "browser_sign_in.h"
#include "forum_server.h"
#include "net/cookie_store.h"
#include "ui/application.h"
#include "ui/control_name.h"
#include "files/thread_list.h"
#include "window_driver.h"
#include "x_display.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using vantrel::practice::ForumServer;
using vantrel::practice::RecordedRequest;
using vantrel::testing::ProgramWindow;
using vantrel::ui::ControlName;
using namespace vantrel::controls;

namespace {

// The session the program's own store holds, or "".
std::string ProgramSession() {
  for (const auto& c : vantrel::net::CookieStore::Instance().All()) {
    if (c.name == "vt_auth") return c.value;
  }
  return {};
}

// True when a file under `folder` holds `bytes`.
bool AnyFileHolds(const QString& folder, const QByteArray& bytes) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes)) return true;
  }
  return false;
}

std::optional<RecordedRequest> First(const std::vector<RecordedRequest>& requests, const std::string& prefix) {
  for (const auto& r : requests) {
    if (r.requestLine.rfind(prefix, 0) == 0) return r;
  }
  return std::nullopt;
}

// The program holds the forum's session: the read of the account that a
// sign-in starts went out with the session's cookie.
bool AccountReadSignedIn(const std::vector<RecordedRequest>& requests) {
  for (const auto& r : requests) {
    if (r.requestLine.rfind("GET /home.php?mod=spacecp&ac=credit", 0) == 0 &&
        r.Header("Cookie").find("vt_auth=") != std::string::npos)
      return true;
  }
  return false;
}

// Folders of the user's own for a run of the real program: its environment with them.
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

}  // namespace

class RestartTest : public QObject {
  Q_OBJECT

  QTemporaryDir home;
  ForumServer forum;

  // The real program's command line for this test's forum.
  QStringList ProgramArguments() const {
    return {QStringLiteral("--forum-base"), QString::fromStdString(forum.BaseUrl()), QStringLiteral("--maker-site"),
            QString::fromStdString(forum.MakerUrl())};
  }
  // The program as main() makes it, in this process, keeping the user's files.
  vantrel::ui::Settings InProcess() const {
    vantrel::ui::Settings settings;
    settings.forumBase = QString::fromStdString(forum.BaseUrl());
    settings.makerSite = QString::fromStdString(forum.MakerUrl());
    settings.keepUserData = true;
    return settings;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home.isValid());
    // The program's names, so this process and the program it starts use the same folders.
    QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("vantrel"));
    // The user's folders for both runs: this process's and the program's it starts.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      const QString folder = home.filePath(QString::fromUtf8(name));
      QVERIFY(QDir().mkpath(folder));
      QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv(name, folder.toUtf8());
    }
    QVERIFY(forum.Start(0));
    QVERIFY(forum.StartMakerSite(0));
  }

  void cleanupTestCase() { forum.Stop(); }

  void aUserWhoSignedInYesterdayIsSignedInToday() {
    const QString base = QString::fromStdString(forum.BaseUrl());
    const QString dataFolder = home.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel"));
    std::string session;
    {
      // Yesterday: the program as main() makes it, in this process.
      vantrel::ui::Application app(InProcess());
      app.window().seams().openAddress = [](const QString&) {};
      app.Start();
      QTRY_COMPARE_WITH_TIMEOUT(Drive(app.window()).Control<QGroupBox>(kThreadGroup)->title(),
                                QStringLiteral("帖子号[10234 个]"), 20000);
      vantrel::testing::SignInThroughTheBrowser(app.window().browserPane().view(), base, QStringLiteral("restart-user"),
                                                true);
      if (QTest::currentTestFailed()) return;
      QTRY_VERIFY_WITH_TIMEOUT(!ProgramSession().empty(), 20000);
      session = ProgramSession();

      Drive(app.window()).Type(kReplyIntervalBox, "3");
      QCOMPARE(Drive(app.window()).Control<QLineEdit>(kReplyIntervalBox)->text(), QStringLiteral("3"));
    }
    // The browser writes its cookies to disk in its own time; the next start must find them there.
    QTRY_VERIFY_WITH_TIMEOUT(AnyFileHolds(dataFolder + QStringLiteral("/browser"), QByteArrayLiteral("vt_auth")),
                             45000);
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel/vantrel/settings.ini"))));
    QCOMPARE(QFile::permissions(dataFolder + QStringLiteral("/browser")) & 0x0077, QFileDevice::Permissions{});

    // Today: the real program, started afresh.
    forum.ClearRequests();
    ProgramWindow program(QProcessEnvironment::systemEnvironment(), ProgramArguments());
    QVERIFY(program.Start());

    // The browser shows the forum's index as the signed-in user, with the kept cookie.
    const std::string cookie = "vt_auth=" + session;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          const std::optional<RecordedRequest> index = First(forum.Requests(), "GET /forum.php ");
          return index && index->Header("Cookie").find(cookie) != std::string::npos;
        }(),
        30000);

    // 启动, clicked as a user does; with the interval of yesterday (3 s, not the
    // first-start 20 s) the first reply follows within a few seconds, as that user.
    QTRY_VERIFY_WITH_TIMEOUT(program.FindWindow(), 20000);
    QElapsedTimer sinceClick;
    program.Click(kStartButton);
    sinceClick.start();
    std::optional<RecordedRequest> reply;
    QTRY_VERIFY_WITH_TIMEOUT((reply = First(forum.Requests(), "POST /forum.php?mod=post&action=reply")).has_value(),
                             15000);
    QVERIFY2(sinceClick.elapsed() < 12000, "the first reply waited the first-start interval");
    QVERIFY2(reply->Header("Cookie").find(cookie) != std::string::npos, "the first reply carried no kept session");
    // The second run's record, for the log: what went out and whether it carried yesterday's session.
    for (const RecordedRequest& r : forum.Requests()) {
      const bool carries = r.Header("Cookie").find(cookie) != std::string::npos;
      qInfo("%s%s", r.requestLine.c_str(), carries ? "  [Cookie: vt_auth=<yesterday's session>]" : "");
    }
  }

  // 回帖不重复 checked: every thread of the list gets its reply, the program
  // ends, and the next start of the real program leaves them all alone.
  void noRepeatLeavesEveryRepliedThreadAloneAfterARestart() {
    const QString base = QString::fromStdString(forum.BaseUrl());
    QStringList threads;
    for (const char* tid : {"5101", "5102", "5103"})
      threads << base + QStringLiteral("/forum.php?mod=viewthread&tid=") + QLatin1String(tid) +
                     QStringLiteral("&extra=page%3D1");
    auto repliesOf = [&] {
      int n = 0;
      for (const auto& p : forum.Posts()) n += p.tid.rfind("510", 0) == 0;
      return n;
    };
    {
      vantrel::ui::Application app(InProcess());
      app.window().seams().openAddress = [](const QString&) {};
      app.Start();
      // Signed in since the day before, by the kept cookie.
      QTRY_VERIFY_WITH_TIMEOUT(!ProgramSession().empty(), 20000);
      Drive(app.window()).SetText(kThreadListBox, threads.join(QStringLiteral("\r\n")).toStdString());
      Drive(app.window()).SetText(kReplyIntervalBox, "1");
      Drive(app.window()).SetChecked(kNoRepeatCheck, true);
      Drive(app.window()).Click(kStartButton);
      QTRY_COMPARE_WITH_TIMEOUT(Drive(app.window()).Control<QLabel>(kWaitLabel)->text(),
                                QStringLiteral("等待时间：帖子已全部回复,已暂停"), 30000);
      QCOMPARE(repliesOf(), 3);
    }
    const QString record = home.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel/reply-record.tsv"));
    QFile kept(record);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray lines = kept.readAll();
    for (const char* tid : {"5101", "5102", "5103"})
      QVERIFY2(
          lines.contains(QByteArray("\treplied\t127.0.0.1:") + QByteArray::number(forum.Port()) + '\t' + tid + '\n'),
          lines.constData());

    forum.ClearRequests();
    ProgramWindow program(QProcessEnvironment::systemEnvironment(), ProgramArguments());
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(program.FindWindow(), 20000);
    program.Click(kStartButton);
    // 启动 took: the account panel is read at once. A second's interval later the bot finds every thread answered.
    QTRY_VERIFY_WITH_TIMEOUT(First(forum.Requests(), "GET /home.php?mod=spacecp&ac=credit").has_value(), 15000);
    QTest::qWait(5000);
    for (const RecordedRequest& r : forum.Requests()) qInfo("after the restart: %s", r.MaskedRequestLine().c_str());
    QVERIFY(!First(forum.Requests(), "POST ").has_value());
    QVERIFY(!First(forum.Requests(), "GET /forum.php?mod=viewthread").has_value());
    QCOMPARE(repliesOf(), 3);
  }

  // The browser's sign-in, a few seconds before the program ends, is there at
  // the next start: the end, by SIGTERM or by closing the window, shuts the
  // browser down so that its cookies reach the disk, and exits with 0.
  void aSignInSecondsBeforeTheEndIsKept_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("SIGTERM") << true;
    QTest::newRow("Esc closes the window") << false;
  }
  void aSignInSecondsBeforeTheEndIsKept() {
    QFETCH(bool, bySignal);
    QTemporaryDir folders;
    QVERIFY(folders.isValid());
    QProcessEnvironment env;
    QVERIFY(PrivateFolders(folders, env));
    auto indexCookie = [&]() -> std::optional<std::string> {
      const std::optional<RecordedRequest> index = First(forum.Requests(), "GET /forum.php ");
      if (!index) return std::nullopt;
      return index->Header("Cookie");
    };

    // The forum signs the browser in at its first page, with a cookie kept for a day.
    forum.SetAutoSignIn(bySignal ? "end-by-signal" : "end-by-window");
    forum.ClearRequests();
    ProgramWindow program(env, ProgramArguments());
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(indexCookie().has_value(), 30000);
    forum.SetAutoSignIn("");
    QTest::qWait(3000);  // a few seconds, far less than the browser's own 30 s between writes
    QElapsedTimer ending;
    ending.start();
    if (bySignal) {
      program.process().terminate();
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(program.FindWindow(), 20000);
      // A click on the account panel, where no control takes the keyboard, gives it to the window; then Esc.
      program.Click(kAccountGroup);
      QTest::qWait(300);
      program.Key(QStringLiteral("Escape"));
    }
    QVERIFY(program.process().waitForFinished(15000));
    qInfo("ended in %lld ms; the browser's folder holds the session: %s", static_cast<long long>(ending.elapsed()),
          AnyFileHolds(folders.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel/browser")),
                       QByteArrayLiteral("vt_auth"))
              ? "yes"
              : "no");
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);

    // The next start: its first page carries the kept session.
    forum.ClearRequests();
    ProgramWindow again(env, ProgramArguments());
    QVERIFY(again.Start());
    QTRY_VERIFY_WITH_TIMEOUT(indexCookie().has_value(), 30000);
    QVERIFY2(indexCookie()->find("vt_auth=") != std::string::npos, "the sign-in was lost at the end");
  }

  // Ended at any moment once it runs, the program ends the clean way with 0,
  // under the sanitizers' build as well: by SIGTERM from its first line on
  // (which comes as the window is made, before the thread list has loaded),
  // by the window's close button from its showing on, and in the middle of a
  // run's cycles.
  void endedAtAnyMomentEndsCleanly_data() {
    QTest::addColumn<bool>("byWindow");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("afterMs");
    for (const int ms : {0, 100, 400, 1000, 2500, 6000})
      QTest::newRow(qPrintable(QStringLiteral("SIGTERM %1 ms after the first line").arg(ms))) << false << false << ms;
    for (const int ms : {0, 100, 400, 1000, 2500})
      QTest::newRow(qPrintable(QStringLiteral("closed %1 ms after the window shows").arg(ms))) << true << false << ms;
    for (const int ms : {0, 300, 700, 1500, 3200})
      QTest::newRow(qPrintable(QStringLiteral("closed %1 ms after 启动").arg(ms))) << true << true << ms;
  }
  void endedAtAnyMomentEndsCleanly() {
    QFETCH(bool, byWindow);
    QFETCH(bool, running);
    QFETCH(int, afterMs);
    QTemporaryDir folders;
    QVERIFY(folders.isValid());
    QProcessEnvironment env;
    QVERIFY(PrivateFolders(folders, env));
    if (running) {
      QSettings kept(folders.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel/vantrel/settings.ini")),
                     QSettings::IniFormat);
      kept.setValue(QStringLiteral("numbers/") + ControlName(kReplyIntervalBox), QStringLiteral("1"));
      kept.setValue(QStringLiteral("numbers/") + ControlName(kRestAfterBox), QStringLiteral("0"));
      forum.SetAutoSignIn("ended-mid-run");
    }
    auto signedInNoMore = qScopeGuard([&] { forum.SetAutoSignIn(""); });
    forum.ClearRequests();
    ProgramWindow program(env, ProgramArguments(), ProgramWindow::Output::Heard);
    QVERIFY(program.Start());
    if (byWindow) {
      QTRY_VERIFY_WITH_TIMEOUT(program.FindWindow(), 20000);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(program.said().contains("no settings kept"), 20000);
    }
    if (running) {
      // Signed in by the forum's first page, then 启动: replies a second apart.
      QTRY_VERIFY_WITH_TIMEOUT(First(forum.Requests(), "GET /forum.php ").has_value(), 30000);
      QTest::qWait(300);
      program.Click(kStartButton);
      QTRY_VERIFY_WITH_TIMEOUT(First(forum.Requests(), "GET /forum.php?mod=viewthread").has_value(), 20000);
    }
    if (afterMs > 0) QTest::qWait(afterMs);
    QElapsedTimer ending;
    ending.start();
    if (byWindow) {
      QVERIFY(program.Close());
    } else {
      program.process().terminate();
    }
    QVERIFY(program.process().waitForFinished(15000));
    const QByteArray& said = program.said();
    qInfo("ended %d ms after, in %lld ms", afterMs, static_cast<long long>(ending.elapsed()));
    QVERIFY2(program.process().exitStatus() == QProcess::NormalExit && program.process().exitCode() == 0,
             said.constData());
    QVERIFY(ending.elapsed() < 6000);  // the end never waits past its limit
    QVERIFY2(!said.contains("ERROR: AddressSanitizer") && !said.contains("runtime error"), said.constData());
    QVERIFY2(!said.contains("had not ended"), said.constData());
  }

  // The forum said the user is not signed in and its message waits for OK:
  // ended then, the program still ends the clean way, the worker that waited
  // for the message included.
  void endedWithAMessageOpenEndsCleanly() {
    QTemporaryDir folders;
    QVERIFY(folders.isValid());
    QProcessEnvironment env;
    QVERIFY(PrivateFolders(folders, env));
    {
      QSettings kept(folders.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel/vantrel/settings.ini")),
                     QSettings::IniFormat);
      kept.setValue(QStringLiteral("numbers/") + ControlName(kReplyIntervalBox), QStringLiteral("1"));
    }
    forum.ClearRequests();
    ProgramWindow program(env, ProgramArguments(), ProgramWindow::Output::Heard);
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(program.FindWindow(), 20000);
    program.Click(kStartButton);
    // A guest: the credit page read at 启动 says nobody is signed in; the bot pauses and its message opens.
    QTRY_VERIFY_WITH_TIMEOUT(First(forum.Requests(), "GET /home.php?mod=spacecp&ac=credit").has_value(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const auto& w : vantrel::testing::WindowTree())
            if (w.name == QStringLiteral("信息：") && vantrel::testing::PlaceOf(w.id).viewable) return true;
          return false;
        }(),
        20000);
    QElapsedTimer ending;
    ending.start();
    program.process().terminate();
    QVERIFY(program.process().waitForFinished(15000));
    const QByteArray& said = program.said();
    qInfo("ended with the message open in %lld ms", static_cast<long long>(ending.elapsed()));
    QVERIFY2(program.process().exitStatus() == QProcess::NormalExit && program.process().exitCode() == 0,
             said.constData());
    QVERIFY2(!said.contains("had not ended"), said.constData());
    QVERIFY(ending.elapsed() < 3000);
  }

  // SIGKILL in the middle of a run: the settings are the last ones kept, the
  // day's log holds each finished row once, in whole lines, and the next
  // start finds both as they were.
  void aKillInTheMiddleOfARunLosesNothingRecorded() {
    QTemporaryDir folders;
    QVERIFY(folders.isValid());
    QProcessEnvironment env;
    QVERIFY(PrivateFolders(folders, env));
    const QString ini = folders.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel/vantrel/settings.ini"));
    {
      // Kept by an earlier run: a reply a second, no rests.
      QSettings kept(ini, QSettings::IniFormat);
      kept.setValue(QStringLiteral("numbers/") + ControlName(kReplyIntervalBox), QStringLiteral("1"));
      kept.setValue(QStringLiteral("numbers/") + ControlName(kRestAfterBox), QStringLiteral("0"));
    }
    const std::string user = "killed-mid-run";
    auto accepted = [&] {
      int n = 0;
      for (const auto& p : forum.Posts()) n += p.user == user;
      return n;
    };
    forum.SetAutoSignIn(user);
    forum.ClearRequests();
    ProgramWindow program(env, ProgramArguments());
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(First(forum.Requests(), "GET /forum.php ").has_value(), 30000);
    // Signed in by the front page before 启动: a run started signed out pauses at once.
    QTRY_VERIFY_WITH_TIMEOUT(AccountReadSignedIn(forum.Requests()), 30000);
    forum.SetAutoSignIn("");
    QTRY_VERIFY_WITH_TIMEOUT(program.FindWindow(), 20000);
    program.Click(kStartButton);
    QTRY_VERIFY_WITH_TIMEOUT(accepted() >= 4, 30000);
    // The user adds a thread to the list; it is kept half a second later,
    // about when the kill comes, somewhere inside a cycle.
    program.Click(kThreadListBox);
    program.Key(QStringLiteral("ctrl+End"));
    program.Type(QStringLiteral("9999999"));
    QTest::qWait(530);
    program.process().kill();
    QVERIFY(program.process().waitForFinished(5000));
    const int replies = accepted();

    // The kept list is the one before the edit (none was kept) or the one after it, whole.
    QFile list(folders.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel/threads.txt")));
    if (list.exists()) {
      QVERIFY(list.open(QIODevice::ReadOnly));
      const std::string builtin = vantrel::files::BuiltinThreadList(forum.BaseUrl());
      QVERIFY2(list.readAll().toStdString() == builtin + "9999999", "the kept list is torn");
      list.close();
    }
    qInfo("the kept list after the kill: %s", list.exists() ? "the edited one" : "none, as before the edit");

    // The day's log: whole lines, each finished row once; at most the last reply lacks its row.
    QDir logs(folders.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel/logs")));
    const QStringList days = logs.entryList({QStringLiteral("*.csv")}, QDir::Files);
    QCOMPARE(days.size(), 1);
    QFile day(logs.filePath(days.first()));
    QVERIFY(day.open(QIODevice::ReadOnly));
    const QByteArray text = day.readAll();
    day.close();
    QList<QByteArray> lines = text.split('\n');
    QVERIFY2(lines.last().isEmpty(), "the last line is torn");  // each line was written whole
    lines.removeLast();
    QSet<QByteArray> ids;
    int replied = 0;
    for (int i = 1; i < lines.size(); ++i) {
      QVERIFY(lines[i].endsWith('\r'));
      const QByteArray id = lines[i].left(lines[i].indexOf(','));
      QVERIFY2(!ids.contains(id), lines[i].constData());
      ids.insert(id);
      replied += lines[i].contains("回帖+支持成功") || lines[i].contains("回帖成功");
    }
    qInfo("accepted by the forum: %d; rows of them in the day's file: %d", replies, replied);
    QVERIFY(replied == replies || replied == replies - 1);
    {
      QSettings kept(ini, QSettings::IniFormat);
      QCOMPARE(kept.value(QStringLiteral("numbers/") + ControlName(kReplyIntervalBox)).toString(), QStringLiteral("1"));
    }

    // The next start with the same folders: the kept interval, and the log goes on where it was.
    forum.SetAutoSignIn(user);
    forum.ClearRequests();
    ProgramWindow again(env, ProgramArguments());
    QVERIFY(again.Start());
    QTRY_VERIFY_WITH_TIMEOUT(again.FindWindow(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(AccountReadSignedIn(forum.Requests()), 30000);
    again.Click(kStartButton);
    QTRY_VERIFY_WITH_TIMEOUT(accepted() >= replies + 2, 30000);
    again.process().terminate();
    QVERIFY(again.process().waitForFinished(10000));
    forum.SetAutoSignIn("");
    QVERIFY(day.open(QIODevice::ReadOnly));
    const QByteArray after = day.readAll();
    QVERIFY(after.startsWith(text));  // the rows before the kill stay as they were
    QVERIFY(after.endsWith("\r\n"));
    // The rows of the second run's replies are written by its clean end, the last one too.
    QVERIFY(after.count("回帖+支持成功") + after.count("\"回帖成功\"") >= replied + 2);
  }
};

QTEST_MAIN(RestartTest)
#include "restart_test.moc"
