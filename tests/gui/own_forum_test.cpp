// The user's own forum, through the real window, browser and bot against the
// practice forum: its address given in 更多设置 (and asked for by a build
// that has none), the forum under a folder, its boards read into the list in
// either charset and address form, and a run that reads them again when its
// list is used up.
#include "browser_sign_in.h"
#include "forum_boards.h"
#include "forum_server.h"
#include "net/browser_cookies.h"
#include "net/cookie_store.h"
#include "run_record.h"
#include "ui/application.h"
#include "ui/boards_dialog.h"
#include "ui/control_name.h"
#include "ui/forum_place.h"
#include "ui/kept_settings.h"
#include "ui/more_settings_dialog.h"
#include "files/paths.h"
#include "ui/settings_panel.h"
#include "window_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <chrono>
#include <memory>
#include <set>
#include <string>

using namespace vantrel::testing;
using vantrel::practice::ForumServer;
using vantrel::ui::ControlName;
namespace controls = vantrel::controls;
using namespace vantrel::controls;

class OwnForumTest : public QObject {
  Q_OBJECT

 private:
  ForumServer forum;
  QTemporaryDir home;
  std::unique_ptr<vantrel::ui::Application> app;

  vantrel::ui::MainWindow& w() { return app->window(); }
  QString label(controls::Name name) { return Drive(w()).Control<QLabel>(name)->text(); }
  QPushButton* button(controls::Name name) { return Drive(w()).Control<QPushButton>(name); }
  QString listTitle() { return Drive(w()).Control<QGroupBox>(kThreadGroup)->title(); }
  QString settingsFile() const {
    return vantrel::ui::KeptSettings::SettingsFile(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
  }
  // The forum's requests, the maker's update page left out.
  std::vector<vantrel::practice::RecordedRequest> ForumRequests() {
    std::vector<vantrel::practice::RecordedRequest> out;
    for (const auto& r : forum.Requests())
      if (r.Target().rfind("/Bypass/", 0) != 0) out.push_back(r);
    return out;
  }

  // The program's end as main() makes it: the workers end before the bot goes.
  void Close() {
    if (!app) return;
    QVERIFY(app->Shutdown(std::chrono::milliseconds(10000)));
    app.reset();
  }
  void Open(const QString& buildForum) {
    Close();
    vantrel::net::CookieStore::Instance().Clear();
    vantrel::ui::Settings settings;
    settings.forumBase = buildForum;
    settings.makerSite = QString::fromStdString(forum.MakerUrl());
    settings.keepUserData = true;
    app = std::make_unique<vantrel::ui::Application>(settings);
    app->window().seams().openAddress = [](const QString&) {};
    app->window().seams().showMessage = [](const QString&, const QString&) {};
    app->Start();
    // Start-up opens the forum's front page once the maker's site answered: a sign-in waits for it.
    if (app->window().forum().Known()) {
      QTRY_VERIFY_WITH_TIMEOUT(app->window().browserPane().view()->url().path().endsWith(QStringLiteral("/forum.php")),
                               20000);
    }
  }
  vantrel::ui::MoreSettingsDialog* ShownMoreSettings() {
    if (!QTest::qWaitFor(
            [this] {
              auto* d = w().settingsPanel().moreSettingsDialog();
              return d != nullptr && d->isVisible();
            },
            20000))
      return nullptr;
    return w().settingsPanel().moreSettingsDialog();
  }
  // 更多设置 → 论坛地址, as the user types it.
  void SetForumAddress(const QString& address) {
    w().settingsPanel().OpenMoreSettings();
    vantrel::ui::MoreSettingsDialog* dialog = ShownMoreSettings();
    QVERIFY(dialog != nullptr);
    dialog->findChild<QLineEdit*>(ControlName(kForumAddressBox))->setText(address);
    dialog->accept();
  }
  void SignIn(const QString& user) {
    const QString base = w().forum().Base();
    SignInThroughTheBrowser(w().browserPane().view(), base, user);
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE_WITH_TIMEOUT(label(kNameLabel), QStringLiteral("账号：") + user, 20000);
  }
  // The boards dialog, its boards listed.
  vantrel::ui::BoardsDialog* OpenBoards() {
    w().OpenBoards();
    vantrel::ui::BoardsDialog* dialog = w().boardsDialog();
    if (dialog == nullptr) return nullptr;
    auto* list = dialog->findChild<QListWidget*>(ControlName(kBoardsList));
    if (!QTest::qWaitFor([list] { return list->count() > 0; }, 20000)) return nullptr;
    return dialog;
  }
  void Tick(vantrel::ui::BoardsDialog* dialog, const std::set<std::string>& fids) {
    auto* list = dialog->findChild<QListWidget*>(ControlName(kBoardsList));
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      const bool on = fids.count(std::to_string(item->data(Qt::UserRole).toInt())) > 0;
      item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
  }
  void ReadBoards(vantrel::ui::BoardsDialog* dialog) {
    QSignalSpy done(dialog, &vantrel::ui::BoardsDialog::readDone);
    QTest::mouseClick(dialog->findChild<QPushButton*>(ControlName(kBoardsReadButton)), Qt::LeftButton);
    QVERIFY(done.wait(60000));
  }
  // The addresses the boards' pages give for the threads a read should keep, made absolute.
  std::string Expected(const std::string& fid, int pages, bool rewrite) {
    const vantrel::practice::Board* board = vantrel::practice::BoardByFid(fid);
    std::string out;
    for (int page = 1; page <= std::min(pages, board->Pages()); ++page) {
      for (const std::string& tid : board->PageThreads(page, false)) {
        if (std::find(board->pinned.begin(), board->pinned.end(), tid) != board->pinned.end()) continue;
        if (!out.empty()) out += "\r\n";
        const std::string k = std::to_string(page);  // the list's page, as its links name it
        out += forum.ForumUrl() + (rewrite ? "/thread-" + tid + "-1-" + k + ".html"
                                           : "/forum.php?mod=viewthread&tid=" + tid + "&extra=page%3D" + k);
      }
    }
    return out;
  }
  void StartRun() {
    Drive(w()).SetText(kReplyIntervalBox, "1");
    Drive(w()).SetText(kReplyTextBox, "这是自己论坛的一条回复内容");
    QTest::mouseClick(button(kStartButton), Qt::LeftButton);
    QVERIFY(button(kPauseButton)->isEnabled());
  }
  void PauseRun() {
    if (button(kPauseButton)->isEnabled()) QTest::mouseClick(button(kPauseButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(button(kStartButton)->isEnabled(), 10000);
  }

 private slots:
  void initTestCase() {
    QVERIFY(home.isValid());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("vantrel"));
    QVERIFY(forum.Start(0));
    QVERIFY(forum.StartMakerSite(0));
  }
  void cleanupTestCase() {
    Close();
    forum.Stop();
  }
  // Each case starts as a first start would, on the forum as it is by default.
  void cleanup() {
    if (app) PauseRun();
    Close();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QFile::remove(settingsFile());
    QFile::remove(vantrel::ui::KeptSettings::ThreadListFile(data));
    QFile::remove(data + QStringLiteral("/reply-record.tsv"));
    forum.SetFolder("");
    forum.SetRewrite(false);
    forum.SetBoardCharset(ForumServer::BoardCharset::Utf8);
  }

  // A build without a forum asks for it at first start and asks nothing of
  // any forum until it has one; the address given is kept for the next start.
  void aBuildWithoutAForumAsksForItAndAsksNothingBefore() {
    forum.ClearRequests();
    Open(QString());
    vantrel::ui::MoreSettingsDialog* dialog = ShownMoreSettings();
    QVERIFY(dialog != nullptr);
    auto* field = dialog->findChild<QLineEdit*>(ControlName(kForumAddressBox));
    QTRY_VERIFY(field->hasFocus());
    QTest::qWait(2000);  // past the list's load and the browser's start
    QVERIFY(!button(kStartButton)->isEnabled());
    QCOMPARE(ForumRequests().size(), std::size_t{0});
    QVERIFY(Count(forum.Requests(), "GET /Bypass/BYP2-3.html") >= 1);  // the maker's site, not the forum

    // A page of the forum, pasted: cut back to the forum.
    field->setText(QString::fromStdString(forum.BaseUrl()) + QStringLiteral("/forum.php?mod=guide&view=newthread"));
    dialog->accept();
    QTRY_VERIFY_WITH_TIMEOUT(Count(ForumRequests(), "GET /forum.php HTTP/1.1") >= 1, 20000);
    QVERIFY(button(kStartButton)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(QSettings(settingsFile(), QSettings::IniFormat).value("forum/address").toString(),
                              QString::fromStdString(forum.BaseUrl()) + u'/', 5000);

    // The next start of the same build is on that forum at once.
    forum.ClearRequests();
    Open(QString());
    QTRY_VERIFY_WITH_TIMEOUT(Count(ForumRequests(), "GET /forum.php HTTP/1.1") >= 1, 20000);
    QVERIFY(w().settingsPanel().moreSettingsDialog() == nullptr);
    QCOMPARE(w().forum().Base(), QString::fromStdString(forum.BaseUrl()));
  }

  // Another forum's cookies follow a change of forum, those the browser
  // kept from an earlier run too: signed in on both hosts, the account
  // panel reads each forum's own account, with no new sign-in.
  void theCookiesFollowAChangeOfForum() {
    const QString local = QStringLiteral("http://localhost:%1").arg(forum.Port());
    Open(QString::fromStdString(forum.BaseUrl()));
    SignIn(QStringLiteral("host-a"));
    if (QTest::currentTestFailed()) return;
    SetForumAddress(local + u'/');
    QCOMPARE(w().forum().Base(), local);
    // Signed in there with 自动登录: a cookie the browser keeps on the disk.
    SignInThroughTheBrowser(w().browserPane().view(), local, QStringLiteral("host-b"), true);
    QTRY_COMPARE_WITH_TIMEOUT(label(kNameLabel), QStringLiteral("账号：host-b"), 20000);
    SetForumAddress(QString::fromStdString(forum.BaseUrl()) + u'/');
    QTRY_COMPARE_WITH_TIMEOUT(label(kNameLabel), QStringLiteral("账号：host-a"), 20000);

    // The next start is on the first host; the other's kept cookie waits in the browser's files,
    // which the browser writes as it closes (on a thread of its own: the next start waits for it).
    Close();
    auto keptForLocalhost = [] {
      const vantrel::net::KeptCookies kept = vantrel::net::ReadBrowserCookies(
          vantrel::files::Paths::Utf8(vantrel::files::Paths::BrowserCookieFile()), QDateTime::currentSecsSinceEpoch());
      for (const auto& c : kept.cookies)
        if (c.domain == "localhost" && c.name == "vt_auth") return true;
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(keptForLocalhost(), 20000);
    Open(QString::fromStdString(forum.BaseUrl()));
    bool localCookie = false;
    for (const auto& c : vantrel::net::CookieStore::Instance().All()) localCookie |= c.domain == "localhost";
    QVERIFY(!localCookie);  // only the forum's own cross
    forum.ClearRequests();
    SetForumAddress(local + u'/');
    QTRY_COMPARE_WITH_TIMEOUT(label(kNameLabel), QStringLiteral("账号：host-b"), 20000);
    SetForumAddress(QString::fromStdString(forum.BaseUrl()) + u'/');
  }

  // Every address the program builds from the forum's keeps its folder:
  // the browser's page, the reply, the recommendation, the task and the
  // credit panel. Nothing goes to the host's root once the folder is set.
  void aForumUnderAFolderWorksEndToEnd() {
    QVERIFY(forum.SetFolder("bbs"));
    Open(QString::fromStdString(forum.BaseUrl()));
    QTRY_VERIFY_WITH_TIMEOUT(Count(ForumRequests(), "GET ") >= 1, 20000);
    SetForumAddress(QString::fromStdString(forum.ForumUrl()) + QStringLiteral("/forum.php?mod=forumdisplay&fid=2"));
    QCOMPARE(w().forum().Base(), QString::fromStdString(forum.ForumUrl()));
    QTRY_COMPARE_WITH_TIMEOUT(listTitle(), QStringLiteral("帖子号[0 个]"),
                              5000);  // the built-in list is not this forum's
    forum.ClearRequests();
    SignIn(QStringLiteral("folder-user"));
    if (QTest::currentTestFailed()) return;
    const std::string thread = forum.ForumUrl() + "/forum.php?mod=viewthread&tid=";
    Drive(w()).SetText(kThreadListBox, thread + "5001\r\n" + thread + "5002");
    StartRun();
    QTRY_VERIFY_WITH_TIMEOUT(label(kTotalCountLabel) == QStringLiteral("总共操作次数：2"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(Count(ForumRequests(), "GET /bbs/forum.php?mod=misc&action=recommend") >= 2, 10000);
    PauseRun();
    QTRY_VERIFY_WITH_TIMEOUT(label(kMoneyLabel).size() > 3, 10000);
    const auto requests = ForumRequests();
    QVERIFY(Count(requests, "POST /bbs/forum.php?mod=post&action=reply&fid=") >= 2);
    QCOMPARE(Count(requests, "GET /bbs/home.php?mod=task&do=apply&id=5 "), 1);
    QVERIFY(Count(requests, "GET /bbs/home.php?mod=spacecp&ac=credit&showcredit=1 ") >= 1);
    for (const auto& r : requests) {
      if (r.Header("User-Agent").find("MSIE") == std::string::npos) continue;  // the browser's own (its icon, say)
      QVERIFY2(r.Target().rfind("/bbs/", 0) == 0, r.requestLine.c_str());
      QVERIFY2(r.Target().find("//") == std::string::npos, r.requestLine.c_str());
    }
  }

  // 读取版块 lists the forum's boards by name in either charset, and fills
  // the list with their threads, the pinned ones left out, one page a
  // second at most; the list is kept as an imported one.
  void theBoardsDialogFillsTheListWithoutPinnedThreads_data() {
    QTest::addColumn<bool>("gbk");
    QTest::newRow("UTF-8") << false;
    QTest::newRow("GBK") << true;
  }
  void theBoardsDialogFillsTheListWithoutPinnedThreads() {
    QFETCH(bool, gbk);
    forum.SetBoardCharset(gbk ? ForumServer::BoardCharset::Gbk : ForumServer::BoardCharset::Utf8);
    Open(QString::fromStdString(forum.BaseUrl()));
    SignIn(QStringLiteral("boards-user"));
    if (QTest::currentTestFailed()) return;
    vantrel::ui::BoardsDialog* dialog = OpenBoards();
    QVERIFY(dialog != nullptr);
    auto* list = dialog->findChild<QListWidget*>(ControlName(kBoardsList));
    QCOMPARE(list->count(), static_cast<int>(vantrel::practice::Boards().size()));  // the members' board too
    for (int i = 0; i < list->count(); ++i) {
      const vantrel::practice::Board& board = vantrel::practice::Boards()[static_cast<std::size_t>(i)];
      QCOMPARE(list->item(i)->text(), QString::fromStdString(board.name + "（" + board.fid + "）"));
    }
    const vantrel::practice::Board& first = vantrel::practice::Boards().front();
    QVERIFY(first.Pages() >= 2 && !first.pinned.empty());
    Tick(dialog, {first.fid});
    dialog->findChild<QSpinBox*>(ControlName(kBoardPagesBox))->setValue(2);
    forum.ClearRequests();
    ReadBoards(dialog);
    QCOMPARE(Drive(w()).ReadText(kThreadListBox), Expected(first.fid, 2, false));
    const QString status = dialog->findChild<QLabel*>(ControlName(kBoardsStatus))->text();
    QVERIFY2(status.contains(QStringLiteral("略去：置顶 %1 个").arg(first.pinned.size())), qPrintable(status));
    const auto requests = ForumRequests();
    QCOMPARE(Count(requests, "GET /forum.php?mod=forumdisplay&fid=" + first.fid), 2);
    QVERIFY(requests.back().receivedMs - requests.front().receivedMs >= 1000);
    // Kept: the choice, and the list as the user's own.
    QTRY_COMPARE_WITH_TIMEOUT(QSettings(settingsFile(), QSettings::IniFormat).value("forum/boards").toString(),
                              QString::fromStdString(first.fid), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(vantrel::ui::KeptSettings::ThreadListFile(
                                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))),
                             5000);
    dialog->reject();
  }

  // With the forum's rewrite rules on, the boards' links are read as they
  // are and their threads are replied to.
  void boardsInRewriteFormAreReadAndRepliedTo() {
    forum.SetRewrite(true);
    Open(QString::fromStdString(forum.BaseUrl()));
    SignIn(QStringLiteral("rewrite-user"));
    if (QTest::currentTestFailed()) return;
    vantrel::ui::BoardsDialog* dialog = OpenBoards();
    QVERIFY(dialog != nullptr);
    const vantrel::practice::Board& board = vantrel::practice::Boards()[1];
    Tick(dialog, {board.fid});
    dialog->findChild<QSpinBox*>(ControlName(kBoardPagesBox))->setValue(1);
    ReadBoards(dialog);
    const std::string expected = Expected(board.fid, 1, true);
    QCOMPARE(Drive(w()).ReadText(kThreadListBox), expected);
    dialog->reject();
    forum.ClearRequests();
    StartRun();
    QTRY_VERIFY_WITH_TIMEOUT(Count(ForumRequests(), "POST /forum.php?mod=post&action=reply&fid=" + board.fid) >= 1,
                             30000);
    PauseRun();
    QVERIFY(Count(ForumRequests(), "GET /thread-") >= 1);  // the thread page, as the board links it
  }

  // A settings.ini seeded with the forum, its boards and the refill, and an
  // empty list: 启动 reads the boards and replies to their threads; when they
  // are all replied to, the boards are read again and the run waits for new
  // threads instead of pausing.
  void aSeededRefillStartsARunOnTheBoardsThreads() {
    Close();
    const vantrel::practice::Board* smallest = &vantrel::practice::Boards().front();
    for (const auto& b : vantrel::practice::Boards())
      if (!b.membersOnly && b.ThreadCount() < smallest->ThreadCount()) smallest = &b;
    QVERIFY(smallest->Pages() == 1);
    vantrel::files::Paths::MakePrivateFolder(QFileInfo(settingsFile()).path());
    {
      QSettings seeded(settingsFile(), QSettings::IniFormat);
      seeded.setValue("forum/address", QString::fromStdString(forum.BaseUrl()) + u'/');
      seeded.setValue("forum/boards", QString::fromStdString(smallest->fid));
      seeded.setValue("forum/refill", "true");
      seeded.setValue("checks/" + ControlName(kNoRepeatCheck), "true");
      seeded.setValue("checks/" + ControlName(kRecommendCheck), "false");
    }
    Open(QString());
    SignIn(QStringLiteral("refill-user"));
    if (QTest::currentTestFailed()) return;
    QCOMPARE(listTitle(), QStringLiteral("帖子号[0 个]"));
    forum.ClearRequests();
    StartRun();
    const std::size_t threads = smallest->byLastReply.size();
    QTRY_COMPARE_WITH_TIMEOUT(listTitle(), QStringLiteral("帖子号[%1 个]").arg(threads), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(label(kTotalCountLabel), QStringLiteral("总共操作次数：%1").arg(threads), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(label(kWaitLabel), QStringLiteral("等待时间：等待新帖"), 20000);
    QVERIFY(button(kPauseButton)->isEnabled());  // waiting, not paused
    const auto requests = ForumRequests();
    QCOMPARE(Count(requests, "GET /forum.php?mod=forumdisplay&fid=" + smallest->fid), 2);  // read, then again
    for (const std::string& pinned : smallest->pinned)
      QCOMPARE(Count(requests, "GET /forum.php?mod=viewthread&tid=" + pinned + "&"), 0);
  }
};

int main(int argc, char* argv[]) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  OwnForumTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "own_forum_test.moc"
