// The whole program under X against the practice forum: the user signs in
// inside the embedded browser, presses "启动", and the bot works the forum by
// itself; the forum's request record shows exactly what it sent.
#include "browser_sign_in.h"
#include "first_limits.h"
#include "forum_window.h"
#include "log_rows.h"
#include "net/cookie_store.h"
#include "run_record.h"
#include "ui/control_name.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace vantrel::testing;
using vantrel::practice::ForumServer;
using vantrel::ui::ControlName;
namespace controls = vantrel::controls;
using namespace vantrel::controls;
using vantrel::practice::RecordedRequest;

class EndToEndTest : public QObject, ForumWindow {
  Q_OBJECT

 private:
  // Signs in the way a user does: the forum's sign-in form inside the embedded browser.
  void SignInThroughTheBrowser(const QString& user) {
    vantrel::testing::SignInThroughTheBrowser(w().browserPane().view(), QString::fromStdString(forum.BaseUrl()), user);
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY_WITH_TIMEOUT(!Session().empty(), 20000);
    // The session's arrival reads the account at once: the panel names who signed in.
    QTRY_COMPARE_WITH_TIMEOUT(label(kNameLabel), QStringLiteral("账号：") + user, 10000);
  }

 private slots:
  void initTestCase() {
    QVERIFY(forum.Start(0));
    QVERIFY(forum.StartMakerSite(0));
    StartProgram();
    QTRY_COMPARE_WITH_TIMEOUT(drive().Control<QGroupBox>(kThreadGroup)->title(), QStringLiteral("帖子号[10234 个]"),
                              20000);
    // Start-up asked the maker's site, then showed the forum's index page in the browser.
    QTRY_VERIFY_WITH_TIMEOUT(Count(forum.Requests(), "GET /forum.php HTTP/1.1") >= 1, 20000);
    const auto requests = forum.Requests();
    QCOMPARE(requests.front().requestLine, std::string("GET /Bypass/BYP2-3.html HTTP/1.1"));
  }

  void cleanupTestCase() { StopAll(); }

  void botWorksTheForumAfterABrowserSignIn() {
    SignInThroughTheBrowser(QStringLiteral("e2e-user"));
    if (QTest::currentTestFailed()) return;
    forum.ClearRequests();
    Drive(w()).SetText(kReplyIntervalBox, "1");
    Drive(w()).SetText(kRestAfterBox, "3");
    Drive(w()).SetText(kRestLengthBox, "2");
    Drive(w()).SetText(kReplyTextBox, "这是端到端测试的一条回复内容");
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QVERIFY(!button(kStartButton)->isEnabled());
    QVERIFY(button(kPauseButton)->isEnabled());

    // Three successes, then a rest.
    QTRY_VERIFY_WITH_TIMEOUT(w().windowTitle().endsWith(QStringLiteral(" - 休息中")), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(label(kWaitLabel), QStringLiteral("等待时间：休息中"),
                              5000);  // set just after the caption
    QCOMPARE(label(kTotalCountLabel), QStringLiteral("总共操作次数：3"));
    QCOMPARE(label(kCurrentCountLabel), QStringLiteral("当前操作次数：3"));
    QTRY_VERIFY_WITH_TIMEOUT(label(kMoneyLabel).startsWith(QStringLiteral("金钱：")) && label(kMoneyLabel).size() > 3,
                             10000);
    QCOMPARE(label(kNameLabel), QStringLiteral("账号：e2e-user"));

    const auto requests = forum.Requests();
    const std::string token = [] {
      for (const auto& c : vantrel::net::CookieStore::Instance().All()) {
        if (c.name == "vt_auth") return c.value;
      }
      return std::string();
    }();
    QCOMPARE(Count(requests, "GET /home.php?mod=spacecp&ac=credit&showcredit=1 HTTP/1.1"), 1);
    QCOMPARE(Count(requests, "GET /home.php?mod=task&do=apply&id=5 HTTP/1.1"), 1);
    QCOMPARE(Count(requests, "POST /forum.php?mod=post&action=reply&fid="), 3);
    QCOMPARE(Count(requests, "GET /forum.php?mod=misc&action=recommend&do=add&tid="), 3);
    // The application goes out before the first reply; each reply is preceded by its thread page.
    std::size_t apply = 0, firstReply = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (requests[i].requestLine.rfind("GET /home.php?mod=task&do=apply", 0) == 0) apply = i;
      if (firstReply == 0 && requests[i].Method() == "POST") firstReply = i;
    }
    QVERIFY(apply < firstReply);
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const RecordedRequest& r = requests[i];
      if (r.Method() != "POST") continue;
      QVERIFY(
          r.requestLine.ends_with("&extra=page=1&replysubmit=yes&infloat=yes&handlekey=fastpost&inajax=1%20 HTTP/1.1"));
      QCOMPARE(r.Header("Cookie"), "vt_auth=" + token);
      QCOMPARE(r.Header("User-Agent"), std::string("Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"));
      QVERIFY(r.body.rfind("message=", 0) == 0);
      QVERIFY(r.body.ends_with("&posttime=" + std::string(vantrel::practice::kPagePostTime) +
                               "&formhash=" + ForumServer::FormHashFor(token) + "&subject=++&connect_publish_t=0"));
      QVERIFY(requests[i - 1].requestLine.rfind("GET /forum.php?mod=viewthread&tid=", 0) == 0);
      QVERIFY(requests[i - 1].requestLine.ends_with(" HTTP/1.0"));
    }
    QCOMPARE(Count(requests, "GET /home.php?mod=task&do=draw&id=5 HTTP/1.1"), 1);
    auto* log = this->log();
    // The application, the reward drawn after the first success (its row before that reply's), three replies.
    QCOMPARE(LogRowCount(log), 5);
    QCOMPARE(LogCell(log, 0, 4), QStringLiteral("申请成功"));
    QCOMPARE(LogCell(log, 1, 3), QStringLiteral("领取每日签到任务"));
    QCOMPARE(LogCell(log, 1, 4), QStringLiteral("领取成功"));
    for (int i = 2; i < 5; ++i) {
      QCOMPARE(LogCell(log, i, 4), QStringLiteral("回帖+支持成功"));
      QVERIFY(LogCell(log, i, 2).startsWith(QString::fromStdString(forum.BaseUrl())));
      QCOMPARE(LogCell(log, i, 3), QStringLiteral("这是端到端测试的一条回复内容"));
    }
    const auto posts = forum.Posts();
    QCOMPARE(posts.size(), std::size_t(3));
    for (const auto& p : posts) QCOMPARE(p.messageUtf8, std::string("这是端到端测试的一条回复内容"));

    // The rest ends by itself and the bot goes on.
    QTRY_VERIFY_WITH_TIMEOUT(forum.Posts().size() >= 4, 20000);
  }

  void droppedSessionPausesWithAMessage() {
    forum.DropSessions();
    QTRY_VERIFY_WITH_TIMEOUT(OpenMessage() != nullptr, 20000);
    QMessageBox* box = OpenMessage();
    QCOMPARE(box->windowTitle(), QStringLiteral("信息："));
    QCOMPARE(
        box->text(),
        QStringLiteral("检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料"));
    QVERIFY(button(kStartButton)->isEnabled());
    QVERIFY(!button(kPauseButton)->isEnabled());
    QCOMPARE(label(kWaitLabel), QStringLiteral("等待时间：0"));
    QVERIFY(w().isEnabled());  // the window stays usable while the message is open
    const std::size_t before = forum.Requests().size();
    QTest::qWait(3000);
    QCOMPARE(forum.Requests().size(), before);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(OpenMessage() == nullptr);
  }

  void pauseStopsAllTraffic() {
    vantrel::net::CookieStore::Instance().Clear();
    SignInThroughTheBrowser(QStringLiteral("e2e-again"));
    if (QTest::currentTestFailed()) return;
    const std::size_t postsBefore = forum.Posts().size();
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(forum.Posts().size() > postsBefore, 20000);
    QTest::mouseClick(button(kPauseButton), Qt::LeftButton);
    QVERIFY(button(kStartButton)->isEnabled());
    QTest::qWait(1500);  // a cycle under way ends
    const std::size_t before = forum.Requests().size();
    QTest::qWait(4000);  // four reply intervals
    QCOMPARE(forum.Requests().size(), before);
    QCOMPARE(app->bot().Period(vantrel::bot::BotTimer::kReply), 0);
    QCOMPARE(label(kWaitLabel), QStringLiteral("等待时间：已暂停"));
    QCOMPARE(w().windowTitle(), QStringLiteral("Vantrel - 已暂停"));
  }

  void pauseWhileAThreadPageIsSlowSendsNothingAfterTheClick() {
    // Thread pages (and every other forum call) answer 8 s late.
    forum.SetSlowDelayMs(8000);
    forum.SetFault(vantrel::practice::Fault::Slow);
    forum.ClearRequests();
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Count(forum.Requests(), "GET /forum.php?mod=viewthread&tid=") == 1, 20000);
    QTest::mouseClick(button(kPauseButton), Qt::LeftButton);
    const std::size_t atClick = forum.Requests().size();
    QCOMPARE(label(kWaitLabel), QStringLiteral("等待时间：已暂停"));
    QTest::qWait(11000);  // the page arrives 8 s after it was asked for; then two more intervals
    forum.SetFault(vantrel::practice::Fault::None);
    QCOMPARE(forum.Requests().size(), atClick);
    QCOMPARE(Count(forum.Requests(), "POST "), 0);
    QCOMPARE(label(kWaitLabel), QStringLiteral("等待时间：已暂停"));
  }

  // The forum engine as it is: a session that expires while the bot runs
  // shows on the next thread page, a guest's, and pauses it as the fixed
  // phrase does, with no row, since nothing was posted.
  void stockSignedOutPagePausesTheBot() {
    forum.SetAnswers(ForumServer::Answers::Stock);
    vantrel::net::CookieStore::Instance().Clear();
    SignInThroughTheBrowser(QStringLiteral("e2e-stock"));
    if (QTest::currentTestFailed()) return;
    forum.ClearRequests();
    const std::size_t postsBefore = forum.Posts().size();
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(forum.Posts().size() > postsBefore, 20000);
    auto* log = this->log();
    const int rows = LogRowCount(log);
    const QString errors = label(kErrorCountLabel);
    forum.DropSessions();
    QTRY_VERIFY_WITH_TIMEOUT(OpenMessage() != nullptr, 20000);
    QMessageBox* box = OpenMessage();
    QCOMPARE(
        box->text(),
        QStringLiteral("检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料"));
    QVERIFY(button(kStartButton)->isEnabled());
    QCOMPARE(label(kWaitLabel), QStringLiteral("等待时间：0"));
    QCOMPARE(label(kErrorCountLabel), errors);
    for (int i = rows; i < LogRowCount(log); ++i) QVERIFY(LogCell(log, i, 4).startsWith(QStringLiteral("回帖")));
    const std::size_t before = forum.Requests().size();
    QTest::qWait(3000);  // three reply intervals
    QCOMPARE(forum.Requests().size(), before);
    PrintRecord("stock signed-out answer");
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(OpenMessage() == nullptr);
    forum.SetAnswers(ForumServer::Answers::Plain);
  }

  // A forum that bans the account after two replies: the third answer says
  // so, and the bot stops there.
  void bannedAccountStopsTheBotAtTheFirstAnswerThatSaysSo() {
    vantrel::net::CookieStore::Instance().Clear();
    SignInThroughTheBrowser(QStringLiteral("e2e-banned"));
    if (QTest::currentTestFailed()) return;
    forum.SetBanAfter(2);
    forum.ClearRequests();
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(OpenMessage() != nullptr, 30000);
    QMessageBox* box = OpenMessage();
    QVERIFY2(box->text().startsWith(QStringLiteral("检测到[抱歉，您的 IP 地址不在允许范围内，或您的账号被禁用，"
                                                   "无法访问本站点]\r\n1.")),
             qPrintable(box->text()));
    QVERIFY(button(kStartButton)->isEnabled());
    QCOMPARE(label(kWaitLabel), QStringLiteral("等待时间：已暂停"));
    int banned = 0;
    for (const auto& post : forum.Posts()) banned += post.user == "e2e-banned";
    QCOMPARE(banned, 2);
    QCOMPARE(Count(forum.Requests(), "POST /forum.php?mod=post&action=reply&fid="), 3);
    const std::size_t before = forum.Requests().size();
    QTest::qWait(3000);
    QCOMPARE(forum.Requests().size(), before);
    PrintRecord("banned after two replies");
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(OpenMessage() == nullptr);
    forum.SetBanAfter(0);
  }

  // A forum that asks for 4 s between posts while the interval is 1 s: once it
  // has said so, no post comes inside its gap, and the user is told once.
  void forumsGapIsKeptOnceNamed() {
    vantrel::net::CookieStore::Instance().Clear();
    SignInThroughTheBrowser(QStringLiteral("e2e-gap"));
    if (QTest::currentTestFailed()) return;
    forum.SetMinReplyGapSeconds(4);
    Drive(w()).SetText(kRestAfterBox, "0");  // no rests in this run
    forum.ClearRequests();
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(OpenMessage() != nullptr, 20000);
    QVERIFY2(OpenMessage()->text().contains(QStringLiteral("至少间隔 4 秒")), qPrintable(OpenMessage()->text()));
    QVERIFY(button(kPauseButton)->isEnabled());  // the bot runs on while the message is open
    OpenMessage()->button(QMessageBox::Ok)->click();
    QTest::qWait(16000);
    QTest::mouseClick(button(kPauseButton), Qt::LeftButton);
    QTest::qWait(1500);
    forum.SetMinReplyGapSeconds(0);
    std::vector<RecordedRequest> posts;
    for (const auto& r : forum.Requests()) {
      if (r.Method() == "POST") posts.push_back(r);
    }
    PrintRecord("gap of 4 s, interval 1 s");
    for (const auto& p : posts) qInfo("  POST at %lld ms", static_cast<long long>(p.receivedMs - posts[0].receivedMs));
    QVERIFY2(posts.size() >= 4, "the bot stopped replying under the gap");
    // The first reply went through, the second came a second later and was refused; every later one kept the gap.
    QVERIFY(posts[1].receivedMs - posts[0].receivedMs < 4000);
    // Each counted from the last post the forum took: the first, then each one before.
    for (std::size_t i = 2; i < posts.size(); ++i) {
      const RecordedRequest& lastTaken = i == 2 ? posts[0] : posts[i - 1];
      QVERIFY2(posts[i].receivedMs - lastTaken.receivedMs >= 5000, qPrintable(QString::number(i)));
    }
    int accepted = 0;
    for (const auto& post : forum.Posts()) accepted += post.user == "e2e-gap";
    QCOMPARE(accepted, static_cast<int>(posts.size()) - 1);
    Drive(w()).SetText(kRestAfterBox, "3");
  }

  // A daily cap set in 更多设置: today's replies reach it, and nothing more
  // goes out today; the window says why.
  void dailyCapCutsTheDayOff() {
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    if (today.tm_hour == 23 && today.tm_min >= 58) QSKIP("too close to midnight for a day's cap");
    const int before = app->bot().record().RepliesOn(today);  // this run's replies so far count for today
    w().settingsPanel().OpenMoreSettings();                   // as the settings group's menu does
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = drive().Control<QDialog>(kMoreSettingsDialog)) != nullptr && dialog->isVisible());
    dialog->findChild<QSpinBox*>(ControlName(kDailyCapBox))->setValue(before + 2);
    dialog->findChild<QDialogButtonBox*>(ControlName(kMoreSettingsButtons))->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!dialog->isVisible());
    forum.ClearRequests();
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(label(kWaitLabel), QStringLiteral("等待时间：今日已满"), 20000);
    QCOMPARE(w().windowTitle(), QStringLiteral("Vantrel - 今日回帖已达上限,明天继续"));
    QTest::qWait(4000);  // four reply intervals
    PrintRecord("daily cap of two more replies");
    QCOMPARE(Count(forum.Requests(), "POST /forum.php?mod=post&action=reply&fid="), 2);
    QCOMPARE(app->bot().record().RepliesOn(today), before + 2);
    QVERIFY(button(kPauseButton)->isEnabled());  // still running: it goes on by itself tomorrow
    QTest::mouseClick(button(kPauseButton), Qt::LeftButton);
    RestoreFirstLimits(w().settingsPanel());
  }

 private:
  // The forum's record of what the program sent, for whoever reads the test's output.
  void PrintRecord(const char* what) {
    qInfo("%s: the forum's record of requests since the start", what);
    for (const auto& r : forum.Requests()) qInfo("  %s", r.MaskedRequestLine().c_str());
    auto* log = this->log();
    qInfo("%s: the last log rows", what);
    for (int i = std::max(0, LogRowCount(log) - 4); i < LogRowCount(log); ++i)
      qInfo("  %s | %s", qPrintable(LogCell(log, i, 2)), qPrintable(LogCell(log, i, 4)));
  }
};

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
