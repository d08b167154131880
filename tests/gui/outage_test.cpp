// The forum under fault, through the real window, browser and bot against
// the practice forum as the engine is (stock answers): a closed thread and
// one the user may not answer are read from their pages; a forum whose
// database is down, whose web server refuses connections or that stops
// answering is waited out with few requests, each attempt one row that says
// what happened; and the replies the forum took match the success rows.
#include "forum_window.h"
#include "log_rows.h"
#include "net/http.h"
#include "run_record.h"
#include "ui/control_name.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

#include <chrono>
#include <memory>
#include <string>

using namespace vantrel::testing;
using vantrel::practice::ForumServer;
using vantrel::ui::ControlName;
namespace controls = vantrel::controls;
using namespace vantrel::controls;
using namespace std::chrono_literals;

class OutageTest : public QObject, ForumWindow {
  Q_OBJECT

 private:
  QStringList Statuses() {
    QStringList out;
    for (int i = 0; i < LogRowCount(log()); ++i) out << LogCell(log(), i, 4);
    return out;
  }
  int CountOf(const QString& status) { return static_cast<int>(Statuses().count(status)); }
  int Errors() { return label(kErrorCountLabel).mid(5).toInt(); }  // "错误次数：N"
  int SuccessesSince(int row) { return static_cast<int>(Statuses().mid(row).count(QStringLiteral("回帖成功"))); }
  std::string Thread(const std::string& tid) { return forum.BaseUrl() + "/forum.php?mod=viewthread&tid=" + tid; }
  // The program's requests of the forum (not the browser's), the ones that begin so.
  int Requests(const std::string& prefix) {
    int n = 0;
    for (const auto& r : forum.Requests())
      n += r.Header("User-Agent").find("MSIE") != std::string::npos && r.requestLine.rfind(prefix, 0) == 0;
    return n;
  }
  // A run at a 3 s interval over these threads.
  void Start(const std::string& threads) {
    Drive(w()).SetText(kThreadListBox, threads);
    Drive(w()).SetText(kReplyIntervalBox, "3");
    Drive(w()).SetText(kReplyTextBox, "论坛出故障时的一条回复内容");
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QVERIFY(button(kPauseButton)->isEnabled());
  }
  void Pause() {
    if (button(kPauseButton)->isEnabled()) QTest::mouseClick(button(kPauseButton), Qt::LeftButton);
    QTest::qWait(1500);  // a cycle under way ends
  }
  // Every reply the forum took has its success row, and no success row lacks its reply.
  void RepliesMatchTheSuccessRows() {
    QCOMPARE(static_cast<int>(forum.Posts().size()), CountOf(QStringLiteral("回帖成功")));
  }

 private slots:
  void initTestCase() {
    forum.SetAnswers(ForumServer::Answers::Stock);
    forum.SetSignInTask(1);
    QVERIFY(forum.Start(0));
    QVERIFY(forum.StartMakerSite(0));
    // A forum that stops answering is given up on in seconds here, not the program's half minute.
    vantrel::net::TransferLimits limits;
    limits.connect = 2000ms;
    limits.stall = 2000ms;
    limits.total = 4000ms;
    vantrel::net::SetTransferLimits(limits);
    StartProgram(
        [](vantrel::ui::MainWindow& window) { window.seams().showMessage = [](const QString&, const QString&) {}; });
    QTRY_VERIFY_WITH_TIMEOUT(w().browserPane().view()->url().path() == QStringLiteral("/forum.php"), 20000);
    // The built-in list comes a second after start: each case sets its own list after it.
    QTRY_COMPARE_WITH_TIMEOUT(drive().Control<QGroupBox>(kThreadGroup)->title(), QStringLiteral("帖子号[10234 个]"),
                              20000);
    // Signed in as a user is: the account's session cookie, in the store the browser shares.
    const std::string token = forum.CreateSession("outage-user");
    vantrel::net::Cookie session;
    session.domain = "127.0.0.1";
    session.name = "vt_auth";
    session.value = token;
    vantrel::net::CookieStore::Instance().Set(session);
    drive().SetChecked(kRecommendCheck, false);
    drive().SetChecked(kSignInCheck, false);
  }
  void cleanupTestCase() {
    if (app) QVERIFY(app->Shutdown(10000ms));
    StopAll();
  }
  void cleanup() {
    if (QTest::currentTestFailed()) {
      // For whoever reads the test's output: the log and what the forum saw.
      for (int i = 0; i < LogRowCount(log()); ++i)
        qInfo("row %d | %s | %s | %s", i, qPrintable(LogCell(log(), i, 1)), qPrintable(LogCell(log(), i, 2)),
              qPrintable(LogCell(log(), i, 4)));
      for (const auto& r : forum.Requests()) qInfo("  %s", r.MaskedRequestLine().c_str());
    }
    Pause();
    forum.SetDatabaseDown(false);
    forum.SetRefusing(false);
    forum.SetFailing(false);
    forum.SetFault(vantrel::practice::Fault::None);
    forum.SetClosedThreads({});
    forum.SetNoReplyThreads({});
  }

  // The page of a closed thread, and of one in a board the user may not
  // answer, says so in place of its text box: one row each, no post, and
  // neither thread is read again.
  void aClosedThreadAndOneWithoutTheRightAreReadFromTheirPages() {
    forum.SetClosedThreads({"8001"});
    forum.SetNoReplyThreads({"8003"});
    drive().SetChecked(kNoRepeatCheck, true);
    forum.ClearRequests();
    Start(Thread("8001") + "\r\n" + Thread("8003"));
    QTRY_VERIFY_WITH_TIMEOUT(button(kStartButton)->isEnabled(), 30000);  // nothing left to reply to
    QCOMPARE(CountOf(QStringLiteral("本主题已关闭")), 1);
    QCOMPARE(LogRowCount(log()), 2);
    QCOMPARE(label(kWaitLabel), QStringLiteral("等待时间：无可回复的帖子,已暂停"));
    QCOMPARE(Requests("POST "), 0);
    QCOMPARE(Requests("GET /forum.php?mod=viewthread&tid=8001"), 1);
    QCOMPARE(Requests("GET /forum.php?mod=viewthread&tid=8003"), 1);
    drive().SetChecked(kNoRepeatCheck, false);
  }

  // The current release's database outage: 503 with Retry-After 3600 and its
  // Database Error page. One failure, one row, then the five minutes the
  // forum asks for (at most): the countdown shows them, and nothing goes
  // to the forum meanwhile, though it is back after 30 s.
  void aDatabaseOutageIsWaitedOutAsTheForumAsks() {
    const int first = LogRowCount(log());
    Start(Thread("8101") + "\r\n" + Thread("8102"));
    QTRY_VERIFY_WITH_TIMEOUT(SuccessesSince(first) >= 1, 20000);
    forum.ClearRequests();
    forum.SetDatabaseDownStyle(ForumServer::DatabaseDownStyle::Release);
    forum.SetDatabaseDownFor(30s);
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(Statuses().mid(first).count(QStringLiteral("论坛出错：Database Error"))),
                              1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(w().windowTitle(), QStringLiteral("Vantrel - 论坛无法访问,等待中"), 5000);
    const QString wait = label(kWaitLabel);
    QVERIFY2(wait.startsWith(QStringLiteral("等待时间：")) && wait.mid(5).toInt() > 280, qPrintable(wait));
    QTest::qWait(40000);            // the forum is back meanwhile
    QCOMPARE(Requests("GET "), 1);  // the one attempt
    QCOMPARE(Requests("POST "), 0);
    QCOMPARE(static_cast<int>(Statuses().mid(first).count(QStringLiteral("论坛出错：Database Error"))), 1);
    RepliesMatchTheSuccessRows();
  }

  // The GBK edition's outage (its System Error page, with a 200 and no
  // Retry-After), a web server that refuses connections, and one that
  // answers 503: the waits double (6 s, 12 s, 24 s at a 3 s interval), so a
  // 30 s outage takes at most five attempts, each one row; the first attempt
  // after the forum is back goes through.
  void anOutageIsWaitedOutWithWaitsThatDouble_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("status");
    QTest::newRow("database down, GBK edition") << 0 << QString();
    QTest::newRow("connections refused") << 1 << QStringLiteral("无法连接论坛");
    QTest::newRow("503") << 2 << QStringLiteral("论坛出错：HTTP 503");
  }
  void anOutageIsWaitedOutWithWaitsThatDouble() {
    QFETCH(int, kind);
    QFETCH(QString, status);
    const int first = LogRowCount(log());
    Start(Thread("8201") + "\r\n" + Thread("8202"));
    QTRY_VERIFY_WITH_TIMEOUT(SuccessesSince(first) >= 1, 20000);
    const int before = LogRowCount(log());
    QCOMPARE(before - first, 1);  // the run's first reply went through: its count of errors is 0
    if (kind == 0) {
      forum.SetDatabaseDownStyle(ForumServer::DatabaseDownStyle::Gbk);
      forum.SetDatabaseDownFor(30s);
    } else if (kind == 1) {
      forum.RefuseConnectionsFor(30s);
    } else {
      forum.FailFor(30s);
    }
    // The forum comes back after 30 s; the attempts were at about 0, 6, 18 and 42 s.
    QTRY_VERIFY_WITH_TIMEOUT(
        LogRowCount(log()) > before && Statuses().mid(before).count(QStringLiteral("回帖成功")) >= 1, 90000);
    const QStringList during = Statuses().mid(before);
    const int failed = static_cast<int>(during.indexOf(QStringLiteral("回帖成功")));
    QVERIFY2(failed >= 1 && failed <= 5, qPrintable(during.join(u'|')));
    for (int i = 0; i < failed; ++i) {
      if (kind == 0) {
        QVERIFY2(
            during[i].startsWith(QStringLiteral("论坛出错：")) && during[i] != QStringLiteral("论坛出错：HTTP 200"),
            qPrintable(during[i]));
      } else {
        QCOMPARE(during[i], status);
      }
    }
    QCOMPARE(Errors(), failed);  // each attempt one row and one error
    RepliesMatchTheSuccessRows();
  }

  // A forum that stops answering: the guard goes on after 6 s, the hung
  // attempts end in rows that say so, and the run comes back by itself.
  void aForumThatStopsAnsweringIsWaitedOutToo() {
    const int first = LogRowCount(log());
    Start(Thread("8301") + "\r\n" + Thread("8302"));
    QTRY_VERIFY_WITH_TIMEOUT(SuccessesSince(first) >= 1, 20000);
    const int before = LogRowCount(log());
    forum.SetFault(vantrel::practice::Fault::Hang);
    QTRY_VERIFY_WITH_TIMEOUT(Statuses().mid(before).contains(QStringLiteral("无法连接论坛")), 30000);
    QTest::qWait(15000);
    forum.SetFault(vantrel::practice::Fault::None);
    QTRY_VERIFY_WITH_TIMEOUT(Statuses().mid(before).count(QStringLiteral("回帖成功")) >= 1, 90000);
    const QStringList during = Statuses().mid(before);
    for (const QString& s : during.mid(0, during.indexOf(QStringLiteral("回帖成功"))))
      QVERIFY2(s == QStringLiteral("无法连接论坛") || s == QStringLiteral("超时已放弃") ||
                   s == QStringLiteral("论坛未回应,回复可能已发出"),
               qPrintable(s));
    QVERIFY(during.size() <= 8);
    RepliesMatchTheSuccessRows();
  }
};

int main(int argc, char* argv[]) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  OutageTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "outage_test.moc"
