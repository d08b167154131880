// A user signs in inside the embedded browser with "自动登录", sets the reply
// interval and ends the program; the next start of the real program is signed
// in, shows that interval, and its first reply travels as that user. One
// practice forum serves both runs, so the session the forum gave stays good.
#include "browser_sign_in.h"
#include "forum_server.h"
#include "net/cookie_store.h"
#include "ui/application.h"
#include "ui/control_name.h"
#include "ui/files/thread_list.h"
#include "window_driver.h"
#include "x_display.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using vantrel::practice::ForumServer;
using vantrel::practice::RecordedRequest;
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

// Starts the real program against `forum` in the environment `env`; what it
// prints, out and error together, gathers in `said`.
bool StartHeard(QProcess& program, const QProcessEnvironment& env, const ForumServer& forum, QByteArray& said) {
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  QObject::connect(&program, &QProcess::readyRead, &program, [&] { said += program.readAll(); });
  program.start(QStringLiteral(VANTREL_PROGRAM),
                {QStringLiteral("--forum-base"), QString::fromStdString(forum.BaseUrl()),
                 QStringLiteral("--maker-site"), QString::fromStdString(forum.MakerUrl())});
  return program.waitForStarted(10000);
}

// A click on 启动 of the real program's window.
void ClickStart(quint32 window) {
  vantrel::testing::ClickAt(vantrel::testing::PlaceOf(window).rect.topLeft() + QPoint(240 + 24 + 40, 16 + 184 + 16), 1);
}

// The real program's main window once it is shown; 0 before.
quint32 ProgramWindow() {
  for (const auto& w : vantrel::testing::WindowTree()) {
    if (w.name == QStringLiteral("Vantrel1.0") && w.instance == QStringLiteral("vantrel") &&
        vantrel::testing::PlaceOf(w.id).viewable)
      return w.id;
  }
  return 0;
}

}  // namespace

class RestartTest : public QObject {
  Q_OBJECT

  QTemporaryDir home;
  ForumServer forum;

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
      vantrel::ui::Settings settings;
      settings.forumBase = base;
      settings.makerSite = QString::fromStdString(forum.MakerUrl());
      settings.keepUserData = true;
      vantrel::ui::Application app(settings);
      app.window().seams().openAddress = [](const QString&) {};
      app.Start();
      QTRY_COMPARE_WITH_TIMEOUT(app.window().findChild<QGroupBox*>(ControlName(kThreadGroup))->title(),
                                QStringLiteral("帖子号[10234 个]"), 20000);
      vantrel::testing::SignInThroughTheBrowser(app.window().browserPane().view(), base, QStringLiteral("restart-user"),
                                                true);
      if (QTest::currentTestFailed()) return;
      QTRY_VERIFY_WITH_TIMEOUT(!ProgramSession().empty(), 20000);
      session = ProgramSession();

      auto* interval = app.window().findChild<QLineEdit*>(ControlName(kReplyIntervalBox));
      interval->selectAll();
      QTest::keyClicks(interval, QStringLiteral("3"));
      QCOMPARE(interval->text(), QStringLiteral("3"));
    }
    // The browser writes its cookies to disk in its own time; the next start must find them there.
    QTRY_VERIFY_WITH_TIMEOUT(AnyFileHolds(dataFolder + QStringLiteral("/browser"), QByteArrayLiteral("vt_auth")),
                             45000);
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel/vantrel/settings.ini"))));
    QCOMPARE(QFile::permissions(dataFolder + QStringLiteral("/browser")) & 0x0077, QFileDevice::Permissions{});

    // Today: the real program, started afresh.
    forum.ClearRequests();
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VANTREL_PROGRAM),
                  {QStringLiteral("--forum-base"), base, QStringLiteral("--maker-site"),
                   QString::fromStdString(forum.MakerUrl())});
    QVERIFY(program.waitForStarted(10000));
    auto finish = qScopeGuard([&] {
      program.terminate();
      if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
      }
    });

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
    quint32 window = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const auto& w : vantrel::testing::WindowTree()) {
            if (w.name == QStringLiteral("Vantrel1.0") && w.instance == QStringLiteral("vantrel")) window = w.id;
          }
          return window != 0 && vantrel::testing::PlaceOf(window).viewable;
        }(),
        20000);
    const QRect place = vantrel::testing::PlaceOf(window).rect;
    QElapsedTimer sinceClick;
    vantrel::testing::ClickAt(place.topLeft() + QPoint(240 + 24 + 40, 16 + 184 + 16), 1);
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
      vantrel::ui::Settings settings;
      settings.forumBase = base;
      settings.makerSite = QString::fromStdString(forum.MakerUrl());
      settings.keepUserData = true;
      vantrel::ui::Application app(settings);
      app.window().seams().openAddress = [](const QString&) {};
      app.Start();
      // Signed in since the day before, by the kept cookie.
      QTRY_VERIFY_WITH_TIMEOUT(!ProgramSession().empty(), 20000);
      Drive(app.window()).SetText(kThreadListBox, threads.join(QStringLiteral("\r\n")).toStdString());
      Drive(app.window()).SetText(kReplyIntervalBox, "1");
      app.window().findChild<QCheckBox*>(ControlName(kNoRepeatCheck))->setChecked(true);
      QTest::mouseClick(app.window().findChild<QPushButton*>(ControlName(kStartButton)), Qt::LeftButton);
      QTRY_COMPARE_WITH_TIMEOUT(app.window().findChild<QLabel*>(ControlName(kWaitLabel))->text(),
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
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VANTREL_PROGRAM),
                  {QStringLiteral("--forum-base"), base, QStringLiteral("--maker-site"),
                   QString::fromStdString(forum.MakerUrl())});
    QVERIFY(program.waitForStarted(10000));
    auto finish = qScopeGuard([&] {
      program.terminate();
      if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
      }
    });
    quint32 window = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const auto& w : vantrel::testing::WindowTree()) {
            if (w.name == QStringLiteral("Vantrel1.0") && w.instance == QStringLiteral("vantrel")) window = w.id;
          }
          return window != 0 && vantrel::testing::PlaceOf(window).viewable;
        }(),
        20000);
    const QRect place = vantrel::testing::PlaceOf(window).rect;
    vantrel::testing::ClickAt(place.topLeft() + QPoint(240 + 24 + 40, 16 + 184 + 16), 1);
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
    const QStringList args{QStringLiteral("--forum-base"), QString::fromStdString(forum.BaseUrl()),
                           QStringLiteral("--maker-site"), QString::fromStdString(forum.MakerUrl())};
    auto indexCookie = [&]() -> std::optional<std::string> {
      const std::optional<RecordedRequest> index = First(forum.Requests(), "GET /forum.php ");
      if (!index) return std::nullopt;
      return index->Header("Cookie");
    };

    // The forum signs the browser in at its first page, with a cookie kept for a day.
    forum.SetAutoSignIn(bySignal ? "end-by-signal" : "end-by-window");
    forum.ClearRequests();
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VANTREL_PROGRAM), args);
    QVERIFY(program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(indexCookie().has_value(), 30000);
    forum.SetAutoSignIn("");
    QTest::qWait(3000);  // a few seconds, far less than the browser's own 30 s between writes
    QElapsedTimer ending;
    ending.start();
    if (bySignal) {
      program.terminate();
    } else {
      quint32 window = 0;
      QTRY_VERIFY_WITH_TIMEOUT((window = ProgramWindow()) != 0, 20000);
      // A click on the account panel's background gives the window the keyboard; then Esc.
      vantrel::testing::ClickAt(vantrel::testing::PlaceOf(window).rect.topLeft() + QPoint(8 + 200, 16 + 210), 1);
      QTest::qWait(300);
      vantrel::testing::RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    }
    QVERIFY(program.waitForFinished(15000));
    qInfo("ended in %lld ms; the browser's folder holds the session: %s", static_cast<long long>(ending.elapsed()),
          AnyFileHolds(folders.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel/browser")),
                       QByteArrayLiteral("vt_auth"))
              ? "yes"
              : "no");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // The next start: its first page carries the kept session.
    forum.ClearRequests();
    QProcess again;
    again.setProcessEnvironment(env);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QStringLiteral(VANTREL_PROGRAM), args);
    QVERIFY(again.waitForStarted(10000));
    auto finish = qScopeGuard([&] {
      again.terminate();
      if (!again.waitForFinished(10000)) {
        again.kill();
        again.waitForFinished(5000);
      }
    });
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
    QProcess program;
    QByteArray said;
    QVERIFY(StartHeard(program, env, forum, said));
    auto stopped = qScopeGuard([&] {
      if (program.state() == QProcess::NotRunning) return;
      program.kill();
      program.waitForFinished(5000);
    });
    quint32 window = 0;
    if (byWindow) {
      QTRY_VERIFY_WITH_TIMEOUT((window = ProgramWindow()) != 0, 20000);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(said.contains("no settings kept"), 20000);
    }
    if (running) {
      // Signed in by the forum's first page, then 启动: replies a second apart.
      QTRY_VERIFY_WITH_TIMEOUT(First(forum.Requests(), "GET /forum.php ").has_value(), 30000);
      QTest::qWait(300);
      ClickStart(window);
      QTRY_VERIFY_WITH_TIMEOUT(First(forum.Requests(), "GET /forum.php?mod=viewthread").has_value(), 20000);
    }
    if (afterMs > 0) QTest::qWait(afterMs);
    QElapsedTimer ending;
    ending.start();
    if (byWindow) {
      QVERIFY(vantrel::testing::CloseWindow(window));
    } else {
      program.terminate();
    }
    QVERIFY(program.waitForFinished(15000));
    said += program.readAll();
    qInfo("ended %d ms after, in %lld ms", afterMs, static_cast<long long>(ending.elapsed()));
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, said.constData());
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
    QProcess program;
    QByteArray said;
    QVERIFY(StartHeard(program, env, forum, said));
    quint32 window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = ProgramWindow()) != 0, 20000);
    ClickStart(window);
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
    program.terminate();
    QVERIFY(program.waitForFinished(15000));
    said += program.readAll();
    qInfo("ended with the message open in %lld ms", static_cast<long long>(ending.elapsed()));
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, said.constData());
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
    const QStringList args{QStringLiteral("--forum-base"), QString::fromStdString(forum.BaseUrl()),
                           QStringLiteral("--maker-site"), QString::fromStdString(forum.MakerUrl())};
    const std::string user = "killed-mid-run";
    auto accepted = [&] {
      int n = 0;
      for (const auto& p : forum.Posts()) n += p.user == user;
      return n;
    };
    forum.SetAutoSignIn(user);
    forum.ClearRequests();
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VANTREL_PROGRAM), args);
    QVERIFY(program.waitForStarted(10000));
    auto killed = qScopeGuard([&] {
      program.kill();
      program.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(First(forum.Requests(), "GET /forum.php ").has_value(), 30000);
    // Signed in by the front page before 启动: a run started signed out pauses at once.
    QTRY_VERIFY_WITH_TIMEOUT(AccountReadSignedIn(forum.Requests()), 30000);
    forum.SetAutoSignIn("");
    quint32 window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = ProgramWindow()) != 0, 20000);
    ClickStart(window);
    QTRY_VERIFY_WITH_TIMEOUT(accepted() >= 4, 30000);
    // The user adds a thread to the list; it is kept half a second later,
    // about when the kill comes, somewhere inside a cycle.
    vantrel::testing::ClickAt(vantrel::testing::PlaceOf(window).rect.topLeft() + QPoint(8 + 8 + 100, 232 + 24 + 88), 1);
    vantrel::testing::RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+End")});
    vantrel::testing::RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("9999999")});
    QTest::qWait(530);
    program.kill();
    QVERIFY(program.waitForFinished(5000));
    const int replies = accepted();

    // The kept list is the one before the edit (none was kept) or the one after it, whole.
    QFile list(folders.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel/threads.txt")));
    if (list.exists()) {
      QVERIFY(list.open(QIODevice::ReadOnly));
      const std::string builtin = vantrel::ui::BuiltinThreadList(forum.BaseUrl());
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
    QProcess again;
    again.setProcessEnvironment(env);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QStringLiteral(VANTREL_PROGRAM), args);
    QVERIFY(again.waitForStarted(10000));
    auto finish = qScopeGuard([&] {
      again.terminate();
      if (!again.waitForFinished(10000)) {
        again.kill();
        again.waitForFinished(5000);
      }
    });
    QTRY_VERIFY_WITH_TIMEOUT((window = ProgramWindow()) != 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(AccountReadSignedIn(forum.Requests()), 30000);
    ClickStart(window);
    QTRY_VERIFY_WITH_TIMEOUT(accepted() >= replies + 2, 30000);
    again.terminate();
    QVERIFY(again.waitForFinished(10000));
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
