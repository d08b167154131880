// The window offscreen, without the browser engine: controls, operations from
// any thread, adjusters, Esc, the log and its menu, the thread-address list.
#include "bot/default_replies.h"
#include "bot/thread_list.h"
#include "bot/workers.h"
#include "net/text.h"
#include "ui/cp936.h"
#include "ui/main_window.h"
#include "ui/system_text_edit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

using vantrel::ui::MainWindow;
using vantrel::ui::Settings;

namespace {

const QString kBase = QStringLiteral("http://bbs.example.cn");

std::string G(const char* utf8) { return vantrel::net::Utf8ToCp936(utf8); }

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<MainWindow> w;
  QStringList opened;
  int trims = 0;
  bool quit = false;
  QString nextImport;
  QTemporaryDir dir;

  template <typename T>
  T* find(const char* name) {
    T* c = w->findChild<T*>(QString::fromUtf8(name));
    if (c == nullptr) qWarning("missing control %s", name);
    return c;
  }
  QString groupTitle() { return find<QGroupBox>("分组框3")->title(); }
  void writeFile(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
  }

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void init() {
    Settings s;
    s.forumBase = kBase;
    s.withBrowser = false;
    w = std::make_unique<MainWindow>(s);
    opened.clear();
    trims = 0;
    quit = false;
    w->seams().openAddress = [this](const QString& a) { opened << a; };
    w->seams().trimMemory = [this] { ++trims; };
    w->seams().quit = [this] { quit = true; };
    w->seams().chooseImportFile = [this] { return nextImport; };
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  }
  void cleanup() { w.reset(); }

  void initialState() {
    QCOMPARE(w->windowTitle(), QStringLiteral("Vantrel1.0"));
    QCOMPARE(w->frameGeometry().size(), QSize(989, 650));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->minimumSize(), w->maximumSize());

    struct Expect {
      const char* name;
      QRect place;
      const char* caption;
    };
    const Expect labels[] = {
        {"标签5", {16, 24, 96, 24}, "昵称："},
        {"标签2", {112, 24, 96, 24}, "等级："},
        {"标签6", {16, 56, 72, 24}, "金钱："},
        {"标签7", {112, 56, 72, 24}, "积分："},
        {"标签19", {16, 80, 176, 24}, "升级还需：0 积分"},
        {"标签9", {16, 112, 176, 24}, "当前操作次数：0"},
        {"标签10", {16, 136, 176, 24}, "总共操作次数：0"},
        {"标签18", {16, 160, 176, 24}, "错误次数：0"},
        {"标签12", {16, 184, 176, 24}, "等待时间：0"},
        {"标签1", {8, 24, 56, 24}, "回复速度："},
        {"标签4", {139, 54, 32, 24}, "休息："},
        {"标签17", {232, 56, 16, 24}, "秒"},
    };
    for (const auto& e : labels) {
      auto* l = find<QLabel>(e.name);
      QVERIFY(l != nullptr);
      QCOMPARE(l->geometry(), e.place);
      QCOMPARE(l->text(), QString::fromUtf8(e.caption));
    }
    QCOMPARE(find<QLabel>("标签8")->text(), QString(31, u'-'));
    QCOMPARE(find<QLabel>("标签11")->text(), QString(41, u'-'));
    QCOMPARE(find<QLabel>("标签12")->font().pixelSize(), 16);
    QVERIFY(find<QLabel>("标签12")->font().bold());

    const Expect groups[] = {{"分组框2", {8, 16, 216, 216}, "论坛信息"},
                             {"分组框1", {240, 16, 256, 224}, "设置"},
                             {"分组框3", {8, 232, 216, 232}, "帖子号[]"},
                             {"分组框4", {240, 248, 248, 216}, "语言区"},
                             {"分组框6", {504, 8, 472, 456}, "Skarvel论坛[登录]"}};
    for (const auto& e : groups) {
      auto* g = find<QGroupBox>(e.name);
      QVERIFY(g != nullptr);
      QCOMPARE(g->geometry(), e.place);
      QCOMPARE(g->title(), QString::fromUtf8(e.caption));
    }

    const Expect numbers[] = {{"编辑框1", {64, 24, 24, 24}, "20"},
                              {"编辑框6", {176, 24, 32, 24}, "60"},
                              {"编辑框3", {64, 56, 24, 24}, "20"},
                              {"编辑框4", {176, 56, 32, 24}, "120"}};
    for (const auto& e : numbers) {
      auto* box = find<QLineEdit>(e.name);
      QVERIFY(box != nullptr);
      QCOMPARE(box->geometry(), e.place);
      QCOMPARE(box->text(), QString::fromUtf8(e.caption));
      QCOMPARE(box->font().pixelSize(), 13);
      auto* adjuster = w->findChild<QWidget*>(box->objectName() + QStringLiteral("_调节器"));
      QVERIFY(adjuster != nullptr);
      QCOMPARE(adjuster->geometry(), QRect(e.place.right() + 1, e.place.top(), 18, e.place.height()));
    }

    const struct {
      const char* name;
      bool checked;
    } checks[] = {{"选择框1", false}, {"选择框2", true}, {"选择框3", true}, {"选择框4", true}, {"选择框5", true}};
    for (const auto& c : checks) QCOMPARE(find<QCheckBox>(c.name)->isChecked(), c.checked);
    QVERIFY(find<QPushButton>("按钮1")->isEnabled());
    QVERIFY(!find<QPushButton>("按钮2")->isEnabled());
    QCOMPARE(find<QPushButton>("按钮2")->geometry(), QRect(128, 184, 80, 32));

    QCOMPARE(w->ReadText("编辑框5"), std::string());
    QCOMPARE(w->ReadText("编辑框7"), vantrel::bot::DefaultReplyTexts());

    auto* log = find<QTreeWidget>("超级列表框1");
    QCOMPARE(log->geometry(), QRect(8, 464, 968, 152));
    QCOMPARE(log->topLevelItemCount(), 0);
    const QStringList titles = {"ID", "时间", "地址", "内容", "状态"};
    const int widths[] = {40, 100, 400, 240, 180};
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(log->headerItem()->text(i), titles[i]);
      QCOMPARE(log->columnWidth(i), widths[i]);
    }

    QCOMPARE(w->TimerPeriod("时钟_启动"), 1000);
    QCOMPARE(w->TimerPeriod("时钟2"), 500);
    for (const char* t : {"时钟1", "时钟_等待时间倒计时", "时钟_防卡死", "时钟_休息", "时钟_取用户信息"}) {
      QCOMPARE(w->TimerPeriod(t), 0);
    }
  }

  void adjusters_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");
    QTest::newRow("300 up wraps") << "编辑框1"
                                  << "300" << true << "20";
    QTest::newRow("20 down wraps") << "编辑框1"
                                   << "20" << false << "300";
    QTest::newRow("150 up") << "编辑框1"
                            << "150" << true << "151";
    QTest::newRow("abc up") << "编辑框1"
                            << "abc" << true << "20";
    QTest::newRow("abc down") << "编辑框1"
                              << "abc" << false << "300";
    QTest::newRow("5 typed, up") << "编辑框1"
                                 << "5" << true << "20";
    QTest::newRow("full-width 25 up") << "编辑框1"
                                      << "２５" << true << "26";
    QTest::newRow("rest count 0 down") << "编辑框3"
                                       << "0" << false << "100";
    QTest::newRow("rest count 0 up") << "编辑框3"
                                     << "0" << true << "1";
    QTest::newRow("info 100 up") << "编辑框6"
                                 << "100" << true << "30";
    QTest::newRow("rest 400 up") << "编辑框4"
                                 << "400" << true << "0";
    QTest::newRow("rest -3 down") << "编辑框4"
                                  << "-3" << false << "400";
  }
  void adjusters() {
    QFETCH(QString, box);
    QFETCH(QString, before);
    QFETCH(bool, up);
    QFETCH(QString, after);
    auto* edit = w->findChild<QLineEdit*>(box);
    edit->setText(before);
    find<QPushButton>("按钮1")->setFocus();
    auto* arrow = w->findChild<QToolButton*>(box + (up ? QStringLiteral("_上") : QStringLiteral("_下")));
    QVERIFY(arrow != nullptr);
    QTest::mouseClick(arrow, Qt::LeftButton);
    QCOMPARE(edit->text(), after);
    QCOMPARE(edit->selectedText(), after);
    QTRY_VERIFY(edit->hasFocus());
  }

  void escapeClosesUnlessUsed() {
    auto* box = find<QLineEdit>("编辑框1");
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(quit);
    QVERIFY(!w->isVisible());
  }

  void editBoxesKeepTheSystemText() {
    const std::string text = "a\nb\r\n" + G("中文") + "\rc\r\n";
    w->SetText("编辑框7", text);
    QCOMPARE(w->ReadText("编辑框7"), text);
    auto* box = find<vantrel::ui::SystemTextEdit>("编辑框7");
    QCOMPARE(box->LineCount(), 2);  // the bare "\n" and "\r" stay inside their lines
    QVERIFY(box->toPlainText().contains(vantrel::ui::kBareLineFeedMark));

    w->SetText("编辑框7", "");
    box->setFocus();
    QTest::keyClicks(box, "ab");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "c");
    QCOMPARE(w->ReadText("编辑框7"), std::string("ab\r\nc"));

    // Shift+Return and pasted separators are line breaks like any other: the
    // count and the text read agree.
    auto* list = find<vantrel::ui::SystemTextEdit>("编辑框5");
    w->SetText("编辑框5", "");
    list->setFocus();
    QTest::keyClicks(list, "a");
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(list, "b");
    QApplication::clipboard()->setText(QStringLiteral("\u2028c\r\nd\re\u2029f"));
    list->paste();
    QCOMPARE(w->ReadText("编辑框5"), std::string("a\r\nb\r\nc\r\nd\r\ne\r\nf"));
    QCOMPARE(groupTitle(), QStringLiteral("帖子号[6 个]"));
  }

  void threadCount_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("caption");
    QTest::newRow("empty") << QByteArray() << "帖子号[0 个]";
    QTest::newRow("two lines with trailing break") << QByteArray("a\r\nb\r\n") << "帖子号[2 个]";
    QTest::newRow("empty line between") << QByteArray("a\r\n\r\nb") << "帖子号[3 个]";
    QTest::newRow("single break") << QByteArray("\r\n") << "帖子号[1 个]";
    QTest::newRow("bare line feeds") << QByteArray("a\nb\nc\n") << "帖子号[1 个]";
  }
  void threadCount() {
    QFETCH(QByteArray, content);
    QFETCH(QString, caption);
    w->SetText("编辑框5", "x");
    w->SetText("编辑框5", content.toStdString());
    QCOMPARE(groupTitle(), caption);
    QCOMPARE(w->ReadText("编辑框5"), content.toStdString());
  }

  void importAndCancel() {
    const QString path = dir.filePath(QStringLiteral("three.txt"));
    writeFile(path, "t1\r\nt2\r\nt3\r\n");
    w->SetText("编辑框5", "old");
    nextImport.clear();  // cancelled
    QTest::mouseClick(find<QPushButton>("按钮3"), Qt::LeftButton);
    QTest::qWait(200);
    QCOMPARE(w->ReadText("编辑框5"), std::string("old"));
    QCOMPARE(groupTitle(), QStringLiteral("帖子号[1 个]"));

    nextImport = path;
    QTest::mouseClick(find<QPushButton>("按钮3"), Qt::LeftButton);
    QTRY_COMPARE(groupTitle(), QStringLiteral("帖子号[3 个]"));
    QCOMPARE(w->ReadText("编辑框5"), std::string("t1\r\nt2\r\nt3\r\n"));

    // UTF-16: only the bytes before the first zero byte arrive.
    const QString utf16 = dir.filePath(QStringLiteral("utf16.txt"));
    writeFile(utf16, std::string("\xFF\xFE"
                                 "a\0b\0\r\0\n\0",
                                 10));
    nextImport = utf16;
    QTest::mouseClick(find<QPushButton>("按钮3"), Qt::LeftButton);
    QTRY_COMPARE(groupTitle(), QStringLiteral("帖子号[1 个]"));
    QCOMPARE(w->ReadText("编辑框5").size(), vantrel::ui::ToCp936(vantrel::ui::FromCp936("\xFF\xFE"
                                                                                        "a"))
                                                .size());

    // A file that cannot be read empties the box.
    nextImport = dir.filePath(QStringLiteral("gone.txt"));
    QTest::mouseClick(find<QPushButton>("按钮3"), Qt::LeftButton);
    QTRY_COMPARE(groupTitle(), QStringLiteral("帖子号[0 个]"));

    // "清空" empties the box.
    w->SetText("编辑框5", "a\r\nb");
    QTest::mouseClick(find<QPushButton>("按钮4"), Qt::LeftButton);
    QCOMPARE(w->ReadText("编辑框5"), std::string());
  }

  void builtinListLoadsOnceAfterAboutASecond() {
    QTest::keyClicks(find<vantrel::ui::SystemTextEdit>("编辑框5"), "typed");
    QCOMPARE(groupTitle(), QStringLiteral("帖子号[1 个]"));
    QTRY_COMPARE_WITH_TIMEOUT(groupTitle(), QStringLiteral("帖子号[10234 个]"), 5000);
    QCOMPARE(w->TimerPeriod("时钟_启动"), 0);
    const std::string list = vantrel::bot::BuiltinThreadList(kBase.toStdString());
    QCOMPARE(w->ReadText("编辑框5"), "typed" + list);  // joined to the typed line
    const QString scratch = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tz.txt";
    QFile file(scratch);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), list);
  }

  void logRowsAndMenu() {
    auto* log = find<QTreeWidget>("超级列表框1");
    for (int i = 0; i < 3; ++i) QCOMPARE(w->AddLogRow(), i);
    QCOMPARE(log->topLevelItem(2)->text(0), QStringLiteral("3"));
    w->SetLogCell(0, 2, (kBase + "/forum.php?mod=viewthread&tid=2295529").toStdString());
    w->SetLogCell(1, 2, "file:///etc/passwd");
    w->SetLogCell(2, 2, "javascript:alert(1)");
    w->SetLogCell(7, 2, "nowhere");  // a row that does not exist: nothing happens
    w->SetLogCell(0, 4, G("回帖成功"));
    QCOMPARE(log->topLevelItem(0)->text(4), QStringLiteral("回帖成功"));

    const QStringList items = {"打开回帖地址", "删除", "清空"};
    QCOMPARE(w->logMenu()->title(), QStringLiteral("菜单"));
    QCOMPARE(w->logMenu()->actions().size(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(w->logMenu()->actions()[i]->text(), items[i]);

    w->logMenu()->actions()[0]->trigger();  // nothing selected
    QVERIFY(opened.isEmpty());
    for (int row : {1, 2}) {
      log->setCurrentItem(log->topLevelItem(row));
      w->logMenu()->actions()[0]->trigger();
    }
    QVERIFY(opened.isEmpty());  // only web addresses are opened
    log->setCurrentItem(log->topLevelItem(0));
    w->logMenu()->actions()[0]->trigger();
    QCOMPARE(opened, QStringList{kBase + "/forum.php?mod=viewthread&tid=2295529"});

    log->setCurrentItem(log->topLevelItem(1));
    w->logMenu()->actions()[1]->trigger();  // delete the row numbered 2
    QCOMPARE(log->topLevelItemCount(), 2);
    w->AddLogRow();
    QCOMPARE(log->topLevelItem(1)->text(0), QStringLiteral("3"));
    QCOMPARE(log->topLevelItem(2)->text(0), QStringLiteral("3"));
    w->logMenu()->actions()[2]->trigger();
    QCOMPARE(log->topLevelItemCount(), 0);
    QCOMPARE(w->AddLogRow(), 0);
    QCOMPARE(log->topLevelItem(0)->text(0), QStringLiteral("1"));
    QVERIFY(!log->topLevelItem(0)->text(1).isNull());
  }

  void rightClickOpensLogMenuBesideThePointer() {
    auto* log = find<QTreeWidget>("超级列表框1");
    w->AddLogRow();
    w->AddLogRow();
    const QPoint at = log->visualItemRect(log->topLevelItem(1)).center();
    QTest::mouseClick(log->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
    QApplication::sendEvent(log->viewport(), &event);
    QTRY_VERIFY(w->logMenu()->isVisible());
    QCOMPARE(w->logMenu()->pos(), log->viewport()->mapToGlobal(at) + QPoint(3, 3));
    QCOMPARE(log->currentItem(), log->topLevelItem(1));
    w->logMenu()->close();
  }

  void operationsFromAnotherThreadTakeEffectBeforeReturning() {
    std::atomic<bool> done{false};
    std::string readBack;
    int period = -1;
    bool checked = true;
    std::thread worker([&] {
      w->SetCaption("标签12", G("正在发帖中..."));
      w->SetCaption("窗口", G("Vantrel host- 启动中"));
      w->SetText("编辑框7", G("一\r\n二"));
      readBack = w->ReadText("编辑框7");
      w->SetTimerPeriod("时钟_防卡死", 6000);
      period = w->TimerPeriod("时钟_防卡死");
      w->SetEnabled("按钮2", true);
      checked = w->IsChecked("选择框1");
      const int row = w->AddLogRow();
      w->SetLogCell(row, 3, G("内容"));
      done = true;
    });
    QTRY_VERIFY(done.load());
    worker.join();
    QCOMPARE(find<QLabel>("标签12")->text(), QStringLiteral("正在发帖中..."));
    QCOMPARE(w->windowTitle(), QStringLiteral("Vantrel host- 启动中"));
    QCOMPARE(readBack, G("一\r\n二"));
    QCOMPARE(period, 6000);
    QVERIFY(find<QPushButton>("按钮2")->isEnabled());
    QVERIFY(!checked);
    QCOMPARE(find<QTreeWidget>("超级列表框1")->topLevelItem(0)->text(3), QStringLiteral("内容"));
  }

  void timerPeriodRule() {
    auto* guard = w->findChild<QTimer*>(QStringLiteral("时钟_防卡死"));
    w->SetTimerPeriod("时钟_防卡死", 20000);
    QTest::qWait(1500);
    const int left = guard->remainingTime();
    QVERIFY(left < 19000);
    w->SetTimerPeriod("时钟_防卡死", 20000);  // the same period: the count goes on
    QVERIFY(guard->remainingTime() <= left);
    w->SetTimerPeriod("时钟_防卡死", 30000);  // another period: counted afresh
    QVERIFY(guard->remainingTime() > 25000);
    QCOMPARE(w->TimerPeriod("时钟_防卡死"), 30000);
    w->SetTimerPeriod("时钟_防卡死", -5);
    QCOMPARE(w->TimerPeriod("时钟_防卡死"), 0);
    QVERIFY(!guard->isActive());
  }

  void trimmingFollowsTheCheckBox() {
    QTRY_VERIFY_WITH_TIMEOUT(trims >= 2, 3000);
    find<QCheckBox>("选择框5")->setChecked(false);
    const int before = trims;
    QTest::qWait(1200);
    QCOMPARE(trims, before);
    find<QCheckBox>("选择框5")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(trims > before, 2000);
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
