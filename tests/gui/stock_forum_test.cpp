// The whole program under X against the practice forum speaking the forum
// engine as it is: its wide pages with the sign-in form in the header, a
// guest's page, its answers, task list, recommendation and credit pages. The
// user signs in inside the embedded browser; the forum's record of requests
// shows what the program sent.
#include "forum_window.h"
#include "log_rows.h"
#include "run_record.h"
#include "ui/control_name.h"
#include "files/default_replies.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <string>

using namespace vantrel::testing;
using vantrel::practice::ForumServer;
using vantrel::practice::RecordedRequest;
using vantrel::ui::ControlName;
namespace controls = vantrel::controls;
using namespace vantrel::controls;

namespace {

const QString kSignedOutMessage =
    QStringLiteral("检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料");

}  // namespace

class StockForumTest : public QObject, ForumWindow {
  Q_OBJECT

 private:
  QString thread(const char* tid) {
    return QString::fromStdString(forum.BaseUrl()) + QStringLiteral("/forum.php?mod=viewthread&tid=") +
           QLatin1String(tid) + QStringLiteral("&extra=page%3D1");
  }
  // What a script of the page in the browser gives back, once it has.
  QVariant Script(const QString& script) {
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    w().browserPane().view()->page()->runJavaScript(script, [result, done](const QVariant& v) {
      *result = v;
      *done = true;
    });
    for (int waited = 0; !*done && waited < 10000; waited += 20) QTest::qWait(20);
    return *result;
  }
  void Run(int seconds) {
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTest::qWait(seconds * 1000);
    QTest::mouseClick(button(kPauseButton), Qt::LeftButton);
    QTest::qWait(1500);  // a cycle under way ends
  }
  QStringList Statuses(int from) {
    QStringList out;
    for (int i = from; i < LogRowCount(log()); ++i) out << LogCell(log(), i, 4);
    return out;
  }
  // The forum's record of what the program sent, for whoever reads the test's output.
  void PrintRecord(const char* what) {
    qInfo("%s: the forum's record of requests", what);
    for (const auto& r : forum.Requests()) qInfo("  %s", r.MaskedRequestLine().c_str());
    qInfo("%s: the log", what);
    for (int i = 0; i < LogRowCount(log()); ++i)
      qInfo("  %s | %s | %s | %s", qPrintable(LogCell(log(), i, 0)), qPrintable(LogCell(log(), i, 2)),
            qPrintable(LogCell(log(), i, 3)), qPrintable(LogCell(log(), i, 4)));
  }

 private slots:
  void initTestCase() {
    forum.SetAnswers(ForumServer::Answers::Stock);
    forum.SetSignInTask(1);  // the forum's sign-in task is not number 5
    QVERIFY(forum.Start(0));
    QVERIFY(forum.StartMakerSite(0));
    StartProgram();
    QTRY_VERIFY_WITH_TIMEOUT(Count(forum.Requests(), "GET /forum.php HTTP/1.1") >= 1, 20000);
  }

  void cleanupTestCase() { StopAll(); }

  // The forum's front page is wider than the browser: its sign-in form comes
  // into view by itself, and signing in there names the account in the panel.
  void signingInNeedsNoHuntAndThePanelNamesTheAccount() {
    QTRY_VERIFY_WITH_TIMEOUT(Script(QStringLiteral("!!document.getElementById('lsform')")).toBool(), 20000);
    QVERIFY(Script(QStringLiteral("document.documentElement.scrollWidth")).toInt() >= 1200);
    QTRY_VERIFY_WITH_TIMEOUT(
        Script(QStringLiteral("(function(){var r=document.getElementById('lsform').getBoundingClientRect();"
                              "return r.left>=0&&r.right<=window.innerWidth;})()"))
            .toBool(),
        10000);
    Script(
        QStringLiteral("var f=document.getElementById('lsform');f.username.value='stock-user';"
                       "f.password.value='practice';f.submit();true"));
    QTRY_VERIFY_WITH_TIMEOUT(!Session().empty(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(label(kNameLabel), QStringLiteral("账号：stock-user"), 10000);
    QCOMPARE(label(kLevelLabel), QStringLiteral("等级：高级会员"));
    QCOMPARE(label(kNextLevelLabel), QStringLiteral("升级还需：433 积分"));
  }

  // A run over a UTF-8 thread, a GBK thread and a gone one: the text arrives
  // whole in each charset, the gone thread gets no POST, the task the forum
  // lacks is applied for once and never drawn, and the rows say so.
  void aRunPostsWholeTextsAndTellsWhatTheForumSaid() {
    forum.SetGoneThreads({"7003"});
    Drive(w()).SetText(kThreadListBox,
                       (thread("7002") + "\r\n" + thread("7001") + "\r\n" + thread("7003")).toStdString());
    Drive(w()).SetText(kReplyTextBox, "好帖👍支持一下楼主");
    Drive(w()).SetText(kReplyIntervalBox, "1");
    Drive(w()).SetText(kRestAfterBox, "0");
    drive().SetChecked(kNoRepeatCheck, true);
    forum.ClearRequests();
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(label(kWaitLabel).endsWith(QStringLiteral(",已暂停")), 30000);
    PrintRecord("two threads and a gone one");
    const auto requests = forum.Requests();
    QCOMPARE(Count(requests, "GET /home.php?mod=task&do=apply&id=5 "), 1);
    QCOMPARE(Count(requests, "GET /home.php?mod=task&do=draw"), 0);
    QCOMPARE(Count(requests, "POST /forum.php?mod=post&action=reply&fid=" + ForumServer::FidFor("7002") + "&tid=7002&"),
             1);
    QCOMPARE(Count(requests, "POST /forum.php?mod=post&action=reply&fid=" + ForumServer::FidFor("7001") + "&tid=7001&"),
             1);
    QCOMPARE(Count(requests, "POST "), 2);  // none to the gone thread
    std::map<std::string, std::string> arrived;
    for (const auto& p : forum.Posts()) arrived[p.tid] = p.messageUtf8;
    QCOMPARE(arrived["7002"], std::string("好帖👍支持一下楼主"));          // a UTF-8 page
    QCOMPARE(arrived["7001"], std::string("好帖&#128077;支持一下楼主"));  // a GBK page
    QCOMPARE(LogCell(log(), 0, 3), QStringLiteral("每日签到，抱歉，该任务不存在或已被删除"));
    QCOMPARE(LogCell(log(), 0, 4), QStringLiteral("申请失败"));
    QStringList contents;
    for (int i = 1; i < LogRowCount(log()); ++i) {
      if (LogCell(log(), i, 4) == QStringLiteral("回帖+支持成功")) contents << LogCell(log(), i, 3);
    }
    contents.sort();
    QCOMPARE(contents, (QStringList{QStringLiteral("好帖&#128077;支持一下楼主"), QStringLiteral("好帖👍支持一下楼主")}));
    QVERIFY(Statuses(0).contains(QStringLiteral("抱歉，指定的主题不存在或已被删除或正在被审核")));
    drive().SetChecked(kNoRepeatCheck, false);
  }

  // GBK pages state a least length of 10 bytes: 4 Chinese characters (8
  // bytes) are never sent there, while a UTF-8 page (12 bytes) takes them.
  // VANTREL_LIMITS_SECONDS=180 makes the GBK run the bundled texts at a 3 s
  // interval for that long, as a user's run would go.
  void textsOutsideTheLimitsAreNeverSent() {
    const int userRun = qEnvironmentVariableIntValue("VANTREL_LIMITS_SECONDS");
    Drive(w()).SetText(kThreadListBox,
                       (thread("7101") + "\r\n" + thread("7103") + "\r\n" + thread("7105")).toStdString());
    Drive(w()).SetText(kReplyTextBox, userRun > 0 ? vantrel::files::DefaultReplyTexts()
                                                  : "淡定淡定\r\n不明觉厉\r\n这是一条足够长的回复内容");
    Drive(w()).SetText(kReplyIntervalBox, userRun > 0 ? "3" : "1");
    auto shortOnes = [this](std::size_t from) {
      int n = 0;
      const auto posts = forum.Posts();
      for (std::size_t i = from; i < posts.size(); ++i)
        n += posts[i].messageUtf8 == "淡定淡定" || posts[i].messageUtf8 == "不明觉厉";
      return n;
    };
    forum.SetCharsets(ForumServer::Charsets::AllGbk);
    std::size_t from = forum.Posts().size();
    int firstRow = LogRowCount(log());
    Run(userRun > 0 ? userRun : 10);
    qInfo("GBK pages: %d replies, %d of them 4 characters", static_cast<int>(forum.Posts().size() - from),
          shortOnes(from));
    QVERIFY(forum.Posts().size() > from + 3);
    QCOMPARE(shortOnes(from), 0);
    for (const QString& status : Statuses(firstRow))
      QVERIFY2(!status.contains(QStringLiteral("个字符的限制")), qPrintable(status));

    forum.SetCharsets(ForumServer::Charsets::AllUtf8);
    Drive(w()).SetText(kReplyTextBox, "淡定淡定\r\n不明觉厉");
    Drive(w()).SetText(kReplyIntervalBox, "1");
    from = forum.Posts().size();
    firstRow = LogRowCount(log());
    Run(10);
    qInfo("UTF-8 pages: %d replies, %d of them 4 characters", static_cast<int>(forum.Posts().size() - from),
          shortOnes(from));
    QVERIFY(shortOnes(from) > 0);
    for (const QString& status : Statuses(firstRow))
      QVERIFY2(!status.contains(QStringLiteral("个字符的限制")), qPrintable(status));
    forum.SetCharsets(ForumServer::Charsets::ByThread);
  }

  // The forum asks for 3 s between posts: its refusal names its own number,
  // the repeat recommendation says so, and the next run starts at the pace.
  void theForumsPaceHoldsFromTheNextRunOn() {
    forum.SetMinReplyGapSeconds(3);
    Drive(w()).SetText(kThreadListBox, thread("7002").toStdString());
    const int firstRow = LogRowCount(log());
    forum.ClearRequests();
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(OpenMessage() != nullptr, 20000);  // told once: the forum's gap is longer
    QVERIFY(OpenMessage()->text().contains(QStringLiteral("至少间隔 3 秒")));
    OpenMessage()->button(QMessageBox::Ok)->click();
    QTest::qWait(5000);
    QTest::mouseClick(button(kPauseButton), Qt::LeftButton);
    QTest::qWait(1500);
    PrintRecord("the first run under a gap of 3 s");
    const QStringList first = Statuses(firstRow);
    QVERIFY2(first.contains(QStringLiteral("您两次发表间隔少于3秒")), qPrintable(first.join(u'|')));
    QVERIFY2(first.contains(QStringLiteral("回帖成功,已支持过")), qPrintable(first.join(u'|')));

    const int secondRow = LogRowCount(log());
    const int before = static_cast<int>(forum.Posts().size());
    Run(8);
    PrintRecord("the second run");
    const QStringList second = Statuses(secondRow);
    QVERIFY2(!second.isEmpty(), "the second run posted nothing");
    for (const QString& status : second) QCOMPARE(status, QStringLiteral("回帖成功,已支持过"));
    QCOMPARE(static_cast<int>(forum.Posts().size()) - before, second.size());
    forum.SetMinReplyGapSeconds(0);
  }

  // The task the forum does have, picked by its name in 更多设置: the next
  // run applies for it and draws its reward.
  void theSignInTaskIsPickedByItsName() {
    w().settingsPanel().OpenMoreSettings();
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = drive().Control<QDialog>(kMoreSettingsDialog)) != nullptr && dialog->isVisible());
    auto* number = dialog->findChild<QSpinBox*>(ControlName(kSignInTaskBox));
    QCOMPARE(number->value(), 5);
    auto* tasks = dialog->findChild<QComboBox*>(ControlName(kForumTasksBox));
    QTest::mouseClick(dialog->findChild<QPushButton*>(ControlName(kReadTasksButton)), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tasks->isEnabled(), 10000);
    const int signIn = tasks->findText(QStringLiteral("每日签到（编号 1）"));
    QVERIFY2(signIn >= 0, qPrintable(tasks->itemText(0)));
    QCOMPARE(tasks->currentText(), QStringLiteral("编号 5 不在论坛的任务列表中"));
    emit tasks->activated(signIn);  // as a pick from the list does
    QCOMPARE(number->value(), 1);
    dialog->findChild<QDialogButtonBox*>(ControlName(kMoreSettingsButtons))->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(w().settingsPanel().CurrentSettings().signInTask, 1);

    forum.ClearRequests();
    const int firstRow = LogRowCount(log());
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Count(forum.Requests(), "GET /home.php?mod=task&do=draw&id=1 ") == 1, 20000);
    QTest::mouseClick(button(kPauseButton), Qt::LeftButton);
    QTest::qWait(1500);
    PrintRecord("the sign-in task picked by its name");
    QCOMPARE(Count(forum.Requests(), "GET /home.php?mod=task&do=apply&id=1 "), 1);
    QCOMPARE(LogCell(log(), firstRow, 4), QStringLiteral("申请成功"));
    QVERIFY(Statuses(firstRow).contains(QStringLiteral("领取成功")));
  }

  // Signing out in the browser mid-run: the run pauses with the message,
  // and no row counts an error.
  void signingOutInTheBrowserPausesWithTheMessageAndNoErrorRow() {
    const std::string token = Session();
    QVERIFY(!token.empty());
    const int posts = static_cast<int>(forum.Posts().size());
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(static_cast<int>(forum.Posts().size()) > posts, 20000);
    const QString errors = label(kErrorCountLabel);
    const int rows = LogRowCount(log());
    w().browserPane().view()->setUrl(QUrl(QString::fromStdString(forum.BaseUrl()) +
                                          QStringLiteral("/member.php?mod=logging&action=logout&formhash=") +
                                          QString::fromStdString(ForumServer::FormHashFor(token))));
    QTRY_VERIFY_WITH_TIMEOUT(OpenMessage() != nullptr, 20000);
    QCOMPARE(OpenMessage()->text(), kSignedOutMessage);
    QVERIFY(button(kStartButton)->isEnabled());
    QCOMPARE(label(kErrorCountLabel), errors);
    for (int i = rows; i < LogRowCount(log()); ++i) QCOMPARE(LogCell(log(), i, 4), QStringLiteral("回帖成功,已支持过"));
    QTRY_COMPARE_WITH_TIMEOUT(label(kNameLabel), QStringLiteral("账号：未登录"), 10000);
    const std::size_t requests = forum.Requests().size();
    QTest::qWait(3000);  // three reply intervals
    QCOMPARE(forum.Requests().size(), requests);
    PrintRecord("signed out in the browser");
    OpenMessage()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(OpenMessage() == nullptr);
  }
};

QTEST_MAIN(StockForumTest)
#include "stock_forum_test.moc"
