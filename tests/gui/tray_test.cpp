// The tray on a real X display with a real tray host: minimising hides the
// window into the tray, real clicks on the icon restore it or open the tray
// menu, the menu's 更多设置 item brings the window back with its dialog, and
// the menu's exit item ends the real program. Run inside
// scripts/gui-session.sh with TRAY=1.
#include "ui/tray.h"
#include "bot/bot.h"
#include "net/code_pages.h"
#include "practice-forum/forum_server.h"
#include "shown_window.h"
#include "ui/control_name.h"
#include "ui/more_settings_dialog.h"
#include "window_driver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using vantrel::testing::ClickAt;
using vantrel::testing::IconsInTray;
using vantrel::testing::PlaceOf;
using vantrel::testing::ProgramWindow;
using vantrel::testing::SetWmState;
using vantrel::testing::WindowTree;
using vantrel::testing::WmState;
using vantrel::testing::XWindow;
using vantrel::ui::ControlName;
namespace controls = vantrel::controls;
using namespace vantrel::controls;

namespace {

constexpr int kWaitMs = 10000;

QPoint ScreenCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

// The window's place on the X server is centred on the screen (to the pixel
// that integer halving allows).
bool CentredOnScreen(quint32 window) {
  const QRect r = PlaceOf(window).rect;
  const QPoint d = r.center() - ScreenCentre();
  return r.size() == QSize(989, 650) && qAbs(d.x()) <= 1 && qAbs(d.y()) <= 1;
}

}  // namespace

class TrayTest : public QObject, vantrel::testing::ShownWindow {
  Q_OBJECT

 private:
  QString instance;  // the class name X shows for this process's windows

  QVector<XWindow> ourIcons() { return IconsInTray(instance); }

  // Shown again: the window manager's part of mapping it, then it must stay.
  void expectStaysShown() {
    QVERIFY(SetWmState(windowId(), WmState::Normal));
    QTest::qWait(500);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowState(), Qt::WindowNoState);
    QVERIFY(PlaceOf(windowId()).viewable);
    QVERIFY(ourIcons().isEmpty());
  }

  // Minimises and waits until the icon sits in the tray host; gives its centre.
  QPoint minimiseToTray() {
    minimise(QStringLiteral("showMinimized"));
    if (!QTest::qWaitFor([&] { return ourIcons().size() == 1; }, kWaitMs)) return {};
    return ourIcons().first().screenRect.center();
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kWaitMs);
    QVERIFY(vantrel::testing::TrayHostPanel().has_value());
  }

  void init() {
    ShowWindow();
    if (QTest::currentTestFailed()) return;
    // X names our windows by the program's name; the main window shows it.
    QTRY_VERIFY_WITH_TIMEOUT(PlaceOf(windowId()).viewable, kWaitMs);
    instance = vantrel::testing::InstanceOf(windowId());
    QVERIFY(!instance.isEmpty());
  }

  void cleanup() {
    w.reset();
    QTRY_VERIFY_WITH_TIMEOUT(ourIcons().isEmpty(), kWaitMs);
  }

  void minimisingHidesTheWindowInTheTray_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("showMinimized") << QStringLiteral("showMinimized");
    QTest::newRow("setWindowState") << QStringLiteral("setWindowState");
  }
  void minimisingHidesTheWindowInTheTray() {
    QFETCH(QString, how);
    QVERIFY(ourIcons().isEmpty());
    minimise(how);
    QTRY_VERIFY_WITH_TIMEOUT(w->isHidden(), kWaitMs);
    QVERIFY(w->tray()->icon()->isVisible());
    QCOMPARE(w->tray()->icon()->toolTip(), QStringLiteral("Vantrel"));
    // Off the screen for X too, and exactly one icon embedded in the tray host.
    QTRY_VERIFY_WITH_TIMEOUT(!PlaceOf(windowId()).viewable, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(ourIcons().size(), 1, kWaitMs);
    const QRect icon = ourIcons().first().screenRect;
    QVERIFY(icon.width() > 0 && icon.height() > 0);
    QVERIFY(vantrel::testing::TrayHostPanel()->screenRect.contains(icon.center()));
  }

  void leftClickOnTheIconRestoresCentred_data() {
    QTest::addColumn<int>("clicks");
    QTest::newRow("single click") << 1;
    QTest::newRow("double click") << 2;
  }
  void leftClickOnTheIconRestoresCentred() {
    QFETCH(int, clicks);
    // Moved away from the centre before it goes to the tray.
    w->move(20, 40);
    QTRY_COMPARE_WITH_TIMEOUT(PlaceOf(windowId()).rect.topLeft(), QPoint(20, 40), kWaitMs);
    const QPoint icon = minimiseToTray();
    QVERIFY(!icon.isNull());
    QVERIFY(w->isHidden());

    ClickAt(icon, 1, clicks);
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(PlaceOf(windowId()).viewable, kWaitMs);
    QCOMPARE(w->windowState(), Qt::WindowNoState);
    QTRY_VERIFY_WITH_TIMEOUT(CentredOnScreen(windowId()), kWaitMs);
    QVERIFY(!w->tray()->icon()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(ourIcons().isEmpty(), kWaitMs);
    expectStaysShown();
  }

  void rightClickOpensTheTrayMenuAndItsOpenItemRestores() {
    w->move(300, 120);
    QTRY_COMPARE_WITH_TIMEOUT(PlaceOf(windowId()).rect.topLeft(), QPoint(300, 120), kWaitMs);
    const QPoint icon = minimiseToTray();
    QVERIFY(!icon.isNull());

    ClickAt(icon, 3);
    QMenu* menu = w->tray()->menu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWaitMs);
    QCOMPARE(menu->title(), ControlName(kTrayMenu));
    QStringList items;
    for (QAction* a : menu->actions()) items << a->text();
    QCOMPARE(items,
             (QStringList{QStringLiteral("打开软件"), QStringLiteral("更多设置..."), QStringLiteral("退出软件")}));
    // Opened beside the pointer, on the screen as X has it.
    QTRY_COMPARE_WITH_TIMEOUT(PlaceOf(static_cast<quint32>(menu->winId())).rect.topLeft(), icon + QPoint(3, 3),
                              kWaitMs);
    // The window stays in the tray while the menu is open.
    QTest::qWait(300);
    QVERIFY(w->isHidden());
    QVERIFY(!PlaceOf(windowId()).viewable);
    QCOMPARE(ourIcons().size(), 1);

    QAction* open = menu->actions().at(0);
    ClickAt(menu->mapToGlobal(menu->actionGeometry(open).center()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), kWaitMs);
    QCOMPARE(w->windowState(), Qt::WindowNoState);
    QTRY_VERIFY_WITH_TIMEOUT(CentredOnScreen(windowId()), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ourIcons().isEmpty(), kWaitMs);
    expectStaysShown();
  }

  // The user whose window is in the tray reaches 更多设置 from the icon's
  // menu: the window comes back first, centred, with the dialog over it.
  void trayMenuMoreSettingsRestoresTheWindowWithTheDialog() {
    const QPoint icon = minimiseToTray();
    QVERIFY(!icon.isNull());
    QVERIFY(w->settingsPanel().moreSettingsDialog() == nullptr);

    ClickAt(icon, 3);
    QMenu* menu = w->tray()->menu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWaitMs);
    QAction* more = menu->actions().at(1);
    QCOMPARE(more->text(), QStringLiteral("更多设置..."));
    ClickAt(menu->mapToGlobal(menu->actionGeometry(more).center()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), kWaitMs);
    QCOMPARE(w->windowState(), Qt::WindowNoState);
    QTRY_VERIFY_WITH_TIMEOUT(CentredOnScreen(windowId()), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ourIcons().isEmpty(), kWaitMs);

    vantrel::ui::MoreSettingsDialog* dialog = w->settingsPanel().moreSettingsDialog();
    QVERIFY(dialog != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kWaitMs);
    QCOMPARE(dialog->parentWidget(), w.get());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    // On the X server too: mapped, and over the window.
    QTRY_VERIFY_WITH_TIMEOUT(PlaceOf(static_cast<quint32>(dialog->winId())).viewable, kWaitMs);
    QVERIFY(PlaceOf(windowId()).rect.intersects(PlaceOf(static_cast<quint32>(dialog->winId())).rect));

    dialog->reject();
    QTRY_VERIFY_WITH_TIMEOUT(w->settingsPanel().moreSettingsDialog() == nullptr, kWaitMs);
    expectStaysShown();
  }

  void movingTheShownWindowKeepsItShown() {
    // Start-up's first position change did nothing either.
    QVERIFY(ourIcons().isEmpty());
    QVERIFY(!w->tray()->icon()->isVisible());
    // Moved on the X server, as a window manager moves it for the user.
    vantrel::testing::RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(windowId()),
                                                          QStringLiteral("30"), QStringLiteral("50")});
    QTRY_COMPARE_WITH_TIMEOUT(w->pos(), QPoint(30, 50), kWaitMs);
    QTest::qWait(1500);  // longer than the watch for a late tray
    QVERIFY(w->isVisible());
    QVERIFY(!w->isMinimized());
    QVERIFY(PlaceOf(windowId()).viewable);
    QVERIFY(!w->tray()->icon()->isVisible());
    QVERIFY(ourIcons().isEmpty());
  }

  // The bot stops by itself (the forum says the user is not signed in, or
  // every thread of the list has its reply): a user whose window is in the
  // tray hears of it by the icon, besides the message box it shows today.
  void botStoppingByItselfNotifiesFromTheTray_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<QString>("notice");   // "" when none is due
    QTest::addColumn<QString>("message");  // the message box, "" when none
    const QString signInMessage =
        QStringLiteral("检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料");
    const QString allReplied = QStringLiteral("帖子已全部回复,已暂停");
    QTest::newRow("not signed in, in the tray") << "您尚未登录或完善用户资料" << true << signInMessage << signInMessage;
    QTest::newRow("not signed in, window shown") << "您尚未登录或完善用户资料" << false << "" << signInMessage;
    QTest::newRow("every thread replied, in the tray") << "回复发布成功" << true << allReplied << "";
    QTest::newRow("every thread replied, window shown") << "回复发布成功" << false << ""
                                                        << "";
  }
  void botStoppingByItselfNotifiesFromTheTray() {
    QFETCH(QString, answer);
    QFETCH(bool, inTray);
    QFETCH(QString, notice);
    QFETCH(QString, message);
    // The forum's side answers at once; the rest is the real bot, window and tray.
    vantrel::bot::BotConfig config;
    config.forumBase = "http://127.0.0.1:9";  // the forum of the list's thread
    config.clock = std::make_shared<vantrel::bot::SteadyClock>();
    const std::string answerBytes = vantrel::net::Utf8ToCp936(answer.toStdString());
    config.readReplyForm = [](std::string_view thread) {
      vantrel::forum::ReplyForm form;
      form.thread = std::string(thread);
      form.fid = "2";
      form.tid = "1";
      form.posttime = "1734350000";
      form.formhash = "abc123";
      return form;
    };
    config.submitReply = [answerBytes](std::string_view, const vantrel::forum::ReplyForm&, std::string_view) {
      return vantrel::forum::ClassifyReplyAnswer(answerBytes, true);
    };
    config.sendRecommendation = [](std::string_view, const vantrel::forum::ReplyForm&) {
      return vantrel::forum::Recommendation{};
    };
    config.readAccountPanel = [](std::string_view) { return vantrel::forum::AccountPanel{}; };
    config.pause = [](int) {};
    config.clockSeed = [] { return uint64_t{1}; };
    vantrel::bot::Bot bot(w->botView(), config);
    w->settingsPanel().SetSettingsSink([&bot](vantrel::bot::Settings s) { bot.Publish(std::move(s)); });
    QStringList messages;
    std::atomic<int> messagesClosed{0};
    w->seams().showMessage = [&](const QString&, const QString& text) {
      messages << text;
      ++messagesClosed;
    };
    Drive(w).SetText(kThreadListBox, "http://127.0.0.1:9/forum.php?mod=viewthread&tid=1");
    Drive(w).SetChecked(kSignInCheck, false);
    Drive(w).SetChecked(kNoRepeatCheck, true);
    if (inTray) QVERIFY(!minimiseToTray().isNull());
    QCOMPARE(w->isHidden(), inTray);

    QCoreApplication::processEvents();  // the settings just set go to the bot
    bot.StartBot();
    bot.OnTick(vantrel::bot::BotTimer::kReply);  // the first reply: refused, or the list's only thread answered
    if (answer != u"回复发布成功") {
      QTRY_VERIFY_WITH_TIMEOUT(messagesClosed.load() == 1, kWaitMs);
    } else {
      QTRY_COMPARE_WITH_TIMEOUT(bot.state().totalCount.load(), 1, kWaitMs);
      bot.OnTick(vantrel::bot::BotTimer::kReply);  // nothing left to reply to
    }
    QTRY_VERIFY_WITH_TIMEOUT(Drive(w).IsEnabled(kStartButton), kWaitMs);  // stopped by itself
    QTest::qWait(200);
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(w->tray()->noticesShown(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) QCOMPARE(w->tray()->lastNotice(), QStringLiteral("信息：|") + notice);
    bot.PauseBot();
    QTest::qWait(100);  // no worker of this bot is left when it goes
    w->settingsPanel().SetSettingsSink(nullptr);
  }

  // The exit item ends the process, so it is tried on the real program.
  void exitItemEndsTheProgram() {
    vantrel::practice::ForumServer forum;
    QVERIFY(forum.Start(0));
    QVERIFY(forum.StartMakerSite(0));
    QTemporaryDir cache;
    QVERIFY(cache.isValid());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    // What the program keeps goes to the same private folder.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), cache.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), cache.filePath(QStringLiteral("data")));
    ProgramWindow program(env, {QStringLiteral("--forum-base"), QString::fromStdString(forum.BaseUrl()),
                                QStringLiteral("--maker-site"), QString::fromStdString(forum.MakerUrl())});
    QVERIFY(program.Start());
    // Up and running once its browser box has asked the forum for its page.
    auto browserAsked = [&forum] {
      for (const auto& r : forum.Requests()) {
        if (r.requestLine == "GET /forum.php HTTP/1.1") return true;
      }
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(browserAsked(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(program.FindWindow(), kWaitMs);
    const quint32 main = program.Window();

    QVERIFY(SetWmState(main, WmState::Iconic));
    QTRY_VERIFY_WITH_TIMEOUT(!PlaceOf(main).viewable, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(IconsInTray(QStringLiteral("vantrel")).size(), 1, kWaitMs);
    const QPoint icon = IconsInTray(QStringLiteral("vantrel")).first().screenRect.center();

    ClickAt(icon, 3);
    // The menu is the program's window that opens beside the pointer.
    XWindow menu;
    auto findMenu = [&] {
      for (const XWindow& x : WindowTree()) {
        if (x.instance == u"vantrel" && x.screenRect.topLeft() == icon + QPoint(3, 3) && PlaceOf(x.id).viewable) {
          menu = x;
          return true;
        }
      }
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(findMenu(), kWaitMs);
    QVERIFY(!PlaceOf(main).viewable);
    // Three items of one height: the last holds the lowest third.
    ClickAt(QPoint(menu.screenRect.center().x(), menu.screenRect.top() + menu.screenRect.height() * 5 / 6), 1);

    QVERIFY(program.process().waitForFinished(kWaitMs));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(IconsInTray(QStringLiteral("vantrel")).isEmpty(), kWaitMs);
    QVERIFY(!program.HasWindow());
  }
};

QTEST_MAIN(TrayTest)
#include "tray_test.moc"
