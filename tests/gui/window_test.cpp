// The window offscreen, without the browser engine: controls, operations from
// any thread, adjusters, Esc, the log and its menu, the thread-address list,
// the settings it publishes and what it shows of the bot's events, and the
// 更多设置 dialog with its ways in and the reply record it forgets.
#include "bot/events.h"
#include "bot/settings.h"
#include "files/default_replies.h"
#include "files/paths.h"
#include "files/thread_list.h"
#include "log_rows.h"
#include "net/code_pages.h"
#include "net/file_text.h"
#include "net/lines.h"
#include "platform/workers.h"
#include "ui/application.h"
#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/forum_place.h"
#include "ui/log_model.h"
#include "ui/log_view.h"
#include "ui/main_window.h"
#include "ui/more_settings_dialog.h"
#include "ui/settings_panel.h"
#include "ui/system_text_edit.h"
#include "ui/tray.h"
#include "window_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

using namespace vantrel::testing;
using vantrel::ui::ControlName;
using vantrel::ui::MainWindow;
using vantrel::ui::MoreSettingsDialog;
namespace controls = vantrel::controls;
using namespace vantrel::controls;
using vantrel::ui::Settings;

namespace {

// The forum address given to the windows that init() and the last list test build.
// BuiltinThreadList() is called with the same value for the expected list, so the two must stay
// one constant or the list comparisons fail.
const QString kBase = QStringLiteral("http://bbs.example.cn");

// Counts what a widget's tree paints: the paint events of one widget with
// their region, and the names of the others that painted.
struct Paints : QObject {
  // The widget whose paints are counted. Set it before the filter is installed: while it is null
  // no object matches, and each paint lands in elsewhere. It is only compared, not owned.
  QWidget* rows = nullptr;
  // Sum of the painted regions in the coordinates of rows. When rows is a log's viewport, it can
  // be compared directly with visualRect(), which uses the same coordinates.
  QRegion region;
  int count = 0;
  QStringList elsewhere;
  QRect elsewhereArea;  // where they painted, in their window
  // Meant for qApp->installEventFilter(), where it sees the paint events of the widgets in the
  // application, not just those of one tree. It returns false on both paths, so the widgets still
  // paint as they would without it.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    if (o == rows) {
      ++count;
      region += static_cast<QPaintEvent*>(e)->region();
    } else {
      // Class and object name are gathered for the failure message. A widget without an object
      // name leaves just the class name and a space.
      elsewhere << QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName();
      // A paint event's rectangle is relative to its widget, so it is moved by the widget's place
      // in its window before being united. A widget at (8, 8) that paints (0, 0, 10, 10) adds (8,
      // 8, 10, 10). The union is a bounding box: if it lies within some area, so does every paint
      // that went into it.
      if (auto* widget = qobject_cast<QWidget*>(o))
        elsewhereArea |= static_cast<QPaintEvent*>(e)->rect().translated(widget->mapTo(widget->window(), QPoint()));
    }
    return false;
  }
  // Forgets what was painted so far but keeps rows. Call it after Settle(), just before the change
  // to be measured, or leftover paints of an earlier step are counted with it.
  void Reset() {
    region = {};
    count = 0;
    elsewhere.clear();
    elsewhereArea = {};
  }
};

// The context switches of each of Qt's pool threads ("Thread (pooled)"), by
// thread id: a pool thread that worked since an earlier reading has a new
// entry or a higher count.
std::map<std::string, long> PoolThreadSwitches() {
  std::map<std::string, long> switches;
  // On Linux this folder holds one subfolder for each thread of the process, named by its thread
  // id, so the folder name can serve as the map's key.
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    // A thread may end between the listing and this read. The file then fails to open, the name
    // stays empty and the thread is passed over by the check below.
    std::ifstream comm(("/proc/self/task/" + tid + "/comm").toStdString());
    std::string name;
    std::getline(comm, name);
    // Linux keeps at most 15 bytes of a thread's name, and this name has exactly 15. A longer one
    // would have to be compared in its shortened form.
    if (name != "Thread (pooled)") continue;
    std::ifstream status(("/proc/self/task/" + tid + "/status").toStdString());
    // The status file has two matching lines, for voluntary and for involuntary switches, and both
    // are added up: 12 and 3 give 15. The number stands after a colon and a tab, and stol skips
    // the tab.
    long count = 0;
    for (std::string line; std::getline(status, line);)
      if (line.find("ctxt_switches:") != std::string::npos) count += std::stol(line.substr(line.find(':') + 1));
    switches[tid.toStdString()] = count;
  }
  return switches;
}

// Lets queued layouts and paints run.
void Settle() {
  // One pass is not enough, as a layout may post a paint and a paint may start a short timer. The
  // first call runs what is queued, the wait keeps the event loop going for 20 ms, and the last
  // call takes what was posted at its end.
  QCoreApplication::processEvents();
  QTest::qWait(20);
  QCoreApplication::processEvents();
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  // The window under test. The lambdas init() puts into its seams write to the members below, so
  // it has to end before this object does; cleanup() sees to that. One test resets it early, which
  // cleanup() tolerates.
  std::unique_ptr<MainWindow> w;
  QStringList opened;
  int trims = 0;
  bool quit = false;
  // The path the import button's file question answers with; empty stands for a cancelled
  // question. init() does not clear it, so a test has to set it before it clicks the import
  // button.
  QString nextImport;
  // One folder for the whole run, shared by the tests and removed with this object. File names
  // must therefore differ between tests, and "gone.txt" must not be created by any of them, since
  // importAndCancel() relies on its absence.
  QTemporaryDir dir;

  template <typename T>
  T* find(controls::Name name) {
    // Searches the window's children at every depth by object name, and the type has to fit as
    // well: QAbstractItemView finds the log whatever its own class is. On a miss the warning names
    // the control before the caller trips over the null pointer.
    T* c = w->findChild<T*>(ControlName(name));
    if (c == nullptr) qWarning("missing control %s", std::string(name).c_str());
    return c;
  }
  // The caption carries the number of thread addresses. Tests poll it to learn that a list has
  // arrived, because loading ends some time after the click or timer that began it.
  QString groupTitle() { return find<QGroupBox>(kThreadGroup)->title(); }
  template <typename T>
  static T* inDialog(MoreSettingsDialog* dialog, controls::Name name) {
    // Searching from the dialog instead of the window ties the result to the dialog the test
    // holds, even if another one were open beside it.
    T* c = dialog->findChild<T*>(ControlName(name));
    if (c == nullptr) qWarning("missing control %s", std::string(name).c_str());
    return c;
  }
  // The open 更多设置 dialog, once it is shown; null when none comes.
  MoreSettingsDialog* shownDialog() {
    // qWaitFor runs the event loop while it waits, up to 5 seconds. The panel is asked for its
    // pointer afresh each time because the dialog may not exist yet at the first look, and
    // visibility is asked too because a dialog exists before it is shown.
    if (!QTest::qWaitFor(
            [this] {
              return w->settingsPanel().moreSettingsDialog() != nullptr &&
                     w->settingsPanel().moreSettingsDialog()->isVisible();
            },
            5000))
      return nullptr;
    return w->settingsPanel().moreSettingsDialog();
  }
  // A right-click at a place of a control, as the window system delivers it.
  void rightClick(QWidget* target, QPoint at) {
    // The event needs the place twice, in the widget's coordinates and on the screen, where a menu
    // is positioned. sendEvent() delivers it before returning and does not take ownership, so a
    // local variable will do.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
  }
  void writeFile(const QString& path, const std::string& bytes) {
    // The stream is a temporary, so it is closed at the end of this statement and the bytes are in
    // the file before the caller clicks anything. Binary mode keeps "\r\n" and zero bytes as they
    // are given.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
  }

 private slots:
  // Must come before the first window is built: from here on QStandardPaths answers with its test
  // folders, so the tests do not write among the user's own data and cache files.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // Builds the window without the browser and replaces the calls that would reach the desktop. The
  // seams are set before qWaitForWindowExposed() first runs the event loop, so no timer can get to
  // the real ones. The test then starts with a window that is on screen, as geometry, focus and
  // paint checks need.
  void init() {
    Settings s;
    s.forumBase = kBase;
    // Its host turns up in the window's captions: botEventsShowTheirTexts() expects
    // "maker.example", without the scheme and without the port.
    s.makerSite = QStringLiteral("http://maker.example:9");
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
  // Ends the window with its timers and children. It is also called directly by a test that needs
  // a window with other settings, and does nothing harmful when the window is gone already.
  void cleanup() { w.reset(); }

  void initialState() {
    QCOMPARE(w->windowTitle(), QStringLiteral("Vantrel1.0"));
    QCOMPARE(w->frameGeometry().size(), QSize(989, 650));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->minimumSize(), w->maximumSize());

    struct Expect {
      controls::Name name;
      QRect place;
      const char* caption;
    };
    const Expect labels[] = {
        {kNameLabel, {16, 24, 96, 24}, "昵称："},
        {kLevelLabel, {112, 24, 96, 24}, "等级："},
        {kMoneyLabel, {16, 56, 72, 24}, "金钱："},
        {kPointsLabel, {112, 56, 72, 24}, "积分："},
        {kNextLevelLabel, {16, 80, 176, 24}, "升级还需：0 积分"},
        {kCurrentCountLabel, {16, 112, 176, 24}, "当前操作次数：0"},
        {kTotalCountLabel, {16, 136, 176, 24}, "总共操作次数：0"},
        {kErrorCountLabel, {16, 160, 176, 24}, "错误次数：0"},
        {kWaitLabel, {16, 184, 176, 24}, "等待时间：0"},
        {kReplyIntervalCaption, {8, 24, 56, 24}, "回复速度："},
        {kRestLengthCaption, {139, 54, 32, 24}, "休息："},
        {kRestLengthUnit, {232, 56, 16, 24}, "秒"},
    };
    for (const auto& e : labels) {
      auto* l = find<QLabel>(e.name);
      QVERIFY(l != nullptr);
      QCOMPARE(l->geometry(), e.place);
      QCOMPARE(l->text(), QString::fromUtf8(e.caption));
    }
    QCOMPARE(find<QLabel>(kAccountRuleLabel)->text(), QString(31, u'-'));
    QCOMPARE(find<QLabel>(kSettingsRuleLabel)->text(), QString(41, u'-'));
    QCOMPARE(find<QLabel>(kWaitLabel)->font().pixelSize(), 16);
    QVERIFY(find<QLabel>(kWaitLabel)->font().bold());

    const Expect groups[] = {{kAccountGroup, {8, 16, 216, 216}, "论坛信息"},
                             {kSettingsGroup, {240, 16, 256, 224}, "设置"},
                             {kThreadGroup, {8, 232, 216, 232}, "帖子号[]"},
                             {kReplyGroup, {240, 248, 248, 216}, "语言区"},
                             {kBrowserGroup, {504, 8, 472, 456}, "Skarvel论坛[登录]"}};
    for (const auto& e : groups) {
      auto* g = find<QGroupBox>(e.name);
      QVERIFY(g != nullptr);
      QCOMPARE(g->geometry(), e.place);
      QCOMPARE(g->title(), QString::fromUtf8(e.caption));
    }

    const Expect numbers[] = {{kReplyIntervalBox, {64, 24, 24, 24}, "20"},
                              {kAccountIntervalBox, {176, 24, 32, 24}, "60"},
                              {kRestAfterBox, {64, 56, 24, 24}, "20"},
                              {kRestLengthBox, {176, 56, 32, 24}, "120"}};
    for (const auto& e : numbers) {
      auto* box = find<QLineEdit>(e.name);
      QVERIFY(box != nullptr);
      QCOMPARE(box->geometry(), e.place);
      QCOMPARE(box->text(), QString::fromUtf8(e.caption));
      QCOMPARE(box->font().pixelSize(), 13);
      auto* adjuster = w->findChild<QWidget*>(box->objectName() + ControlName(kAdjusterSuffix));
      QVERIFY(adjuster != nullptr);
      QCOMPARE(adjuster->geometry(), QRect(e.place.right() + 1, e.place.top(), 18, e.place.height()));
    }

    const struct {
      controls::Name name;
      bool checked;
    } checks[] = {{kNoRepeatCheck, false},
                  {kRandomTextCheck, true},
                  {kRecommendCheck, true},
                  {kSignInCheck, true},
                  {kTrimMemoryCheck, true}};
    for (const auto& c : checks) QCOMPARE(find<QCheckBox>(c.name)->isChecked(), c.checked);
    QVERIFY(find<QPushButton>(kStartButton)->isEnabled());
    QVERIFY(!find<QPushButton>(kPauseButton)->isEnabled());
    QCOMPARE(find<QPushButton>(kPauseButton)->geometry(), QRect(128, 184, 80, 32));

    QCOMPARE(Drive(w).ReadText(kThreadListBox), std::string());
    QCOMPARE(Drive(w).ReadText(kReplyTextBox), vantrel::files::DefaultReplyTexts());

    auto* log = find<QAbstractItemView>(kLog);
    QCOMPARE(log->geometry(), QRect(8, 464, 968, 152));
    QCOMPARE(LogRowCount(log), 0);
    const QStringList titles = {"ID", "时间", "地址", "内容", "状态"};
    const int widths[] = {40, 100, 400, 240, 180};
    QHeaderView* header = LogHeader(log);
    QVERIFY(header != nullptr && header->isVisible());
    QCOMPARE(header->count(), 5);
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(header->model()->headerData(i, Qt::Horizontal).toString(), titles[i]);
      QCOMPARE(header->sectionSize(i), widths[i]);
    }

    QCOMPARE(Drive(w).TimerPeriod(kStartupTimer), 1000);
    QCOMPARE(Drive(w).TimerPeriod(kTrimTimer), 500);
  }

  // The rows spell out the arrows' ranges: 20 to 300 for the reply interval, 30 to 100 for the
  // account interval, 0 to 100 for the rest count, 0 to 400 for the rest length. A step past
  // either end comes out at the other. Text that is no number, or a number below the range, gives
  // the lowest value going up and the highest going down, so "5" up is 20 and not 6.
  void adjusters_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");
    QTest::newRow("300 up wraps") << ControlName(kReplyIntervalBox) << "300" << true << "20";
    QTest::newRow("20 down wraps") << ControlName(kReplyIntervalBox) << "20" << false << "300";
    QTest::newRow("150 up") << ControlName(kReplyIntervalBox) << "150" << true << "151";
    QTest::newRow("abc up") << ControlName(kReplyIntervalBox) << "abc" << true << "20";
    QTest::newRow("abc down") << ControlName(kReplyIntervalBox) << "abc" << false << "300";
    QTest::newRow("5 typed, up") << ControlName(kReplyIntervalBox) << "5" << true << "20";
    // Full-width digits, as a Chinese input method may type them, are read as the number they
    // show, and the result is written back in plain digits.
    QTest::newRow("full-width 25 up") << ControlName(kReplyIntervalBox) << "２５" << true << "26";
    QTest::newRow("rest count 0 down") << ControlName(kRestAfterBox) << "0" << false << "100";
    QTest::newRow("rest count 0 up") << ControlName(kRestAfterBox) << "0" << true << "1";
    QTest::newRow("info 100 up") << ControlName(kAccountIntervalBox) << "100" << true << "30";
    QTest::newRow("rest 400 up") << ControlName(kRestLengthBox) << "400" << true << "0";
    QTest::newRow("rest -3 down") << ControlName(kRestLengthBox) << "-3" << false << "400";
  }
  void adjusters() {
    QFETCH(QString, box);
    QFETCH(QString, before);
    QFETCH(bool, up);
    QFETCH(QString, after);
    auto* edit = w->findChild<QLineEdit*>(box);
    edit->setText(before);
    // The focus is first moved away from the box. Otherwise the last check would pass even if a
    // click on an arrow did not bring the focus to it.
    find<QPushButton>(kStartButton)->setFocus();
    auto* arrow =
        w->findChild<QToolButton*>(box + (up ? ControlName(kAdjusterUpSuffix) : ControlName(kAdjusterDownSuffix)));
    QVERIFY(arrow != nullptr);
    QTest::mouseClick(arrow, Qt::LeftButton);
    QCOMPARE(edit->text(), after);
    // The new number is left selected in full, so that typing right after a click replaces it
    // instead of adding digits to it.
    QCOMPARE(edit->selectedText(), after);
    QTRY_VERIFY(edit->hasFocus());
  }

  void escapeClosesUnlessUsed() {
    auto* box = find<QLineEdit>(kReplyIntervalBox);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // The key goes to the box that has the focus. A line edit has no use for it, so it passes on
    // to the window, which hides and asks to quit. The quit seam just sets a flag, so the test
    // process goes on. The other half, an Esc that a dialog uses, is checked with the 更多设置 dialog.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(quit);
    QVERIFY(!w->isVisible());
  }

  void editBoxesKeepTheSystemText() {
    // Only "\r\n" ends a line in this text. It therefore holds two lines, "a\nb" and "中文\rc", and
    // the break at the end starts no third one.
    const std::string text = "a\nb\r\n中文\rc\r\n";
    Drive(w).SetText(kReplyTextBox, text);
    QCOMPARE(Drive(w).ReadText(kReplyTextBox), text);
    auto* box = find<vantrel::ui::SystemTextEdit>(kReplyTextBox);
    QCOMPARE(box->LineCount(), 2);  // the bare "\n" and "\r" stay inside their lines
    // Inside the widget a bare line feed is held as a mark, since Qt would take the character
    // itself for a new line. ReadText() turns the mark back, which is why the text above comes out
    // byte for byte.
    QVERIFY(box->toPlainText().contains(vantrel::ui::kBareLineFeedMark));

    Drive(w).SetText(kReplyTextBox, "");
    box->setFocus();
    QTest::keyClicks(box, "ab");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "c");
    QCOMPARE(Drive(w).ReadText(kReplyTextBox), std::string("ab\r\nc"));

    // Shift+Return and pasted separators are line breaks like any other: the
    // count and the text read agree.
    auto* list = find<vantrel::ui::SystemTextEdit>(kThreadListBox);
    Drive(w).SetText(kThreadListBox, "");
    list->setFocus();
    QTest::keyClicks(list, "a");
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(list, "b");
    // Four kinds of separator are pasted after the typed "a" and "b": a line separator, "\r\n", a
    // bare "\r" and a paragraph separator. All come out as "\r\n", which makes six lines. This
    // differs from SetText(), where a bare "\r" stays inside its line.
    QApplication::clipboard()->setText(QStringLiteral("\u2028c\r\nd\re\u2029f"));
    list->paste();
    QCOMPARE(Drive(w).ReadText(kThreadListBox), std::string("a\r\nb\r\nc\r\nd\r\ne\r\nf"));
    QCOMPARE(groupTitle(), QStringLiteral("帖子号[6 个]"));
  }

  // The count is the number of "\r\n" breaks, plus one if text follows the last of them.
  // "a\r\nb\r\n" has two breaks and nothing after, so 2; "a\r\n\r\nb" has two breaks and a "b", so
  // 3, the empty line included; "a\nb\nc\n" has no such break and is one line.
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
    // A new window's caption has empty brackets, without a number. Putting "x" in first makes the
    // next call a real change in the row with empty content too, so its caption has to arrive at
    // "0 个".
    Drive(w).SetText(kThreadListBox, "x");
    Drive(w).SetText(kThreadListBox, content.toStdString());
    QCOMPARE(groupTitle(), caption);
    QCOMPARE(Drive(w).ReadText(kThreadListBox), content.toStdString());
  }

  void importAndCancel() {
    const QString path = dir.filePath(QStringLiteral("three.txt"));
    writeFile(path, "t1\r\nt2\r\nt3\r\n");
    Drive(w).SetText(kThreadListBox, "old");
    nextImport.clear();  // cancelled
    QTest::mouseClick(find<QPushButton>(kImportButton), Qt::LeftButton);
    // Nothing is expected to happen, so there is no condition to poll for. The fixed wait gives a
    // list loaded by mistake the time to show up.
    QTest::qWait(200);
    QCOMPARE(Drive(w).ReadText(kThreadListBox), std::string("old"));
    QCOMPARE(groupTitle(), QStringLiteral("帖子号[1 个]"));

    nextImport = path;
    QTest::mouseClick(find<QPushButton>(kImportButton), Qt::LeftButton);
    QTRY_COMPARE(groupTitle(), QStringLiteral("帖子号[3 个]"));
    QCOMPARE(Drive(w).ReadText(kThreadListBox), std::string("t1\r\nt2\r\nt3\r\n"));

    // UTF-16: only the bytes before the first zero byte arrive.
    const QString utf16 = dir.filePath(QStringLiteral("utf16.txt"));
    // The length is passed because the text contains zero bytes, at which a plain C string would
    // end: two bytes of mark and four characters of two bytes make 10. The literal is split after
    // \xFE since a hexadecimal escape takes in each hex digit that follows, and "a" is one.
    writeFile(utf16, std::string("\xFF\xFE"
                                 "a\0b\0\r\0\n\0",
                                 10));
    nextImport = utf16;
    QTest::mouseClick(find<QPushButton>(kImportButton), Qt::LeftButton);
    QTRY_COMPARE(groupTitle(), QStringLiteral("帖子号[1 个]"));
    // Three bytes come before the first zero: FF, FE and "a". The first two cannot occur in UTF-8,
    // so the expected text is made from the bytes with TextOfFile() instead of being written out
    // here.
    QCOMPARE(Drive(w).ReadText(kThreadListBox), vantrel::net::TextOfFile("\xFF\xFE"
                                                                         "a"));

    // A file that cannot be read empties the box.
    nextImport = dir.filePath(QStringLiteral("gone.txt"));
    QTest::mouseClick(find<QPushButton>(kImportButton), Qt::LeftButton);
    QTRY_COMPARE(groupTitle(), QStringLiteral("帖子号[0 个]"));

    // "清空" empties the box.
    Drive(w).SetText(kThreadListBox, "a\r\nb");
    QTest::mouseClick(find<QPushButton>(kClearListButton), Qt::LeftButton);
    QCOMPARE(Drive(w).ReadText(kThreadListBox), std::string());
  }

  void builtinListLoadsOnceAfterAboutASecond() {
    QTest::keyClicks(find<vantrel::ui::SystemTextEdit>(kThreadListBox), "typed");
    QCOMPARE(groupTitle(), QStringLiteral("帖子号[1 个]"));
    QTRY_COMPARE_WITH_TIMEOUT(groupTitle(), QStringLiteral("帖子号[10234 个]"), 5000);
    QCOMPARE(Drive(w).TimerPeriod(kStartupTimer), 0);
    const std::string list = vantrel::files::BuiltinThreadList(kBase.toStdString());
    QCOMPARE(Drive(w).ReadText(kThreadListBox), "typed" + list);  // joined to the typed line
    const QString scratch = vantrel::files::Paths::BuiltinListFile(vantrel::files::Paths::CacheFolder());
    QFile file(scratch);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), list);
  }

  // A window closed while its list is loading: the worker hands its list to
  // no one (under the address sanitizer, a touch of the window gone fails here).
  // The list may be handed over before the window is closed or after, and the
  // window's end may itself run queued calls (a tray icon or a dialog that
  // waits for the desktop as it goes does): a window that has begun to end
  // takes nothing.
  void aWindowGoneWhileItsListLoadsGetsNothing_data() {
    QTest::addColumn<bool>("handedOverFirst");
    QTest::addColumn<bool>("endRunsQueuedCalls");
    QTest::newRow("closed before the list is ready") << false << false;
    QTest::newRow("closed with the list handed over") << true << false;
    QTest::newRow("an end that runs queued calls") << true << true;
  }
  void aWindowGoneWhileItsListLoadsGetsNothing() {
    QFETCH(bool, handedOverFirst);
    QFETCH(bool, endRunsQueuedCalls);
    // The loading worker's task is held here, to be run at the moment the row names.
    std::vector<std::function<void()>> held;
    vantrel::platform::SetWorkerStarter([&held](std::function<void()> task) { held.push_back(std::move(task)); });
    auto realThreads = qScopeGuard([] { vantrel::platform::SetWorkerStarter({}); });
    QTRY_COMPARE_WITH_TIMEOUT(held.size(), std::size_t{1}, 5000);  // the load has begun
    QSignalSpy loaded(w.get(), &MainWindow::threadListLoaded);
    if (handedOverFirst) held[0]();  // its list is queued for the window
    if (endRunsQueuedCalls) {
      auto* lastChild = new QObject(w.get());
      connect(lastChild, &QObject::destroyed, [] { QCoreApplication::processEvents(); });
    }
    w.reset();
    if (!handedOverFirst) held[0]();
    QTest::qWait(100);
    QCOMPARE(loaded.count(), 0);
  }

  void logRowsAndMenu() {
    auto* log = find<QAbstractItemView>(kLog);
    int rows[3];
    // AddLogRow() returns a handle, not a position. Later writes go by it, so they still find
    // their row after rows above it have been deleted.
    for (int& row : rows) row = Drive(w).AddLogRow("", "", "");
    QCOMPARE(LogCell(log, 2, 0), QStringLiteral("3"));
    Drive(w).SetLogCell(rows[0], 2, (kBase + "/forum.php?mod=viewthread&tid=2295529").toStdString());
    Drive(w).SetLogCell(rows[1], 2, "file:///etc/passwd");
    Drive(w).SetLogCell(rows[2], 2, "javascript:alert(1)");
    Drive(w).SetLogCell(rows[2] + 7, 2, "nowhere");  // a row that does not exist: nothing happens
    Drive(w).SetLogCell(rows[0], 4, std::string("回帖成功"));
    QCOMPARE(LogCell(log, 0, 4), QStringLiteral("回帖成功"));

    const QStringList items = {"打开回帖地址", "删除", "清空"};
    QCOMPARE(w->logPanel().menu()->title(), ControlName(kLogMenu));
    QCOMPARE(w->logPanel().menu()->actions().size(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(w->logPanel().menu()->actions()[i]->text(), items[i]);

    // The menu's actions are taken by position throughout this test: 0 opens the address, 1
    // deletes the selected row, 2 clears the log. The loop above has just pinned that order.
    w->logPanel().menu()->actions()[0]->trigger();  // nothing selected
    QVERIFY(opened.isEmpty());
    for (int row : {1, 2}) {
      SelectLogRow(log, row);
      w->logPanel().menu()->actions()[0]->trigger();
    }
    QVERIFY(opened.isEmpty());  // only web addresses are opened
    SelectLogRow(log, 0);
    w->logPanel().menu()->actions()[0]->trigger();
    QCOMPARE(opened, QStringList{kBase + "/forum.php?mod=viewthread&tid=2295529"});

    SelectLogRow(log, 1);
    w->logPanel().menu()->actions()[1]->trigger();  // delete the row numbered 2
    QCOMPARE(LogRowCount(log), 2);
    // The rows with IDs 1 and 3 are left, so the new row becomes the third and gets ID 4.
    // Numbering by the count of rows would have given 3 a second time.
    const int added = Drive(w).AddLogRow("", "", "");
    QCOMPARE(LogCell(log, 1, 0), QStringLiteral("3"));
    QCOMPARE(LogCell(log, 2, 0), QStringLiteral("4"));  // never the ID of another row
    // A cycle writes into its own row, or nowhere once the user deleted it.
    Drive(w).SetLogCell(rows[1], 4, std::string("回帖成功"));
    // The third handle now belongs to the second place, as the row before it was deleted. A write
    // by position would have hit the row added last, whose status is checked to be still empty.
    Drive(w).SetLogCell(rows[2], 4, std::string("本主题已关闭"));
    QCOMPARE(LogCell(log, 1, 4), QStringLiteral("本主题已关闭"));
    QCOMPARE(LogCell(log, 2, 4), QString());
    w->logPanel().menu()->actions()[2]->trigger();
    QCOMPARE(LogRowCount(log), 0);
    Drive(w).SetLogCell(added, 4, std::string("回帖成功"));  // cleared: nowhere
    QCOMPARE(LogRowCount(log), 0);
    // IDs count on after 清空: the day's file never repeats one.
    Drive(w).AddLogRow("", "", "");
    QCOMPARE(LogCell(log, 0, 0), QStringLiteral("5"));
    QVERIFY(!LogCell(log, 0, 1).isNull());
  }

  void rightClickOpensLogMenuBesideThePointer() {
    auto* log = find<QAbstractItemView>(kLog);
    Drive(w).AddLogRow("", "", "");
    Drive(w).AddLogRow("", "", "");
    // The middle of the whole row, from its first column to its last, in the viewport's
    // coordinates. Both the click and the menu event below use this one place.
    const QPoint at =
        log->visualRect(log->model()->index(1, 0)).united(log->visualRect(log->model()->index(1, 4))).center();
    QTest::mouseClick(log->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
    QApplication::sendEvent(log->viewport(), &event);
    QTRY_VERIFY(w->logPanel().menu()->isVisible());
    // The menu opens 3 pixels right of and below the pointer, so the pointer does not already rest
    // on its first item.
    QCOMPARE(w->logPanel().menu()->pos(), log->viewport()->mapToGlobal(at) + QPoint(3, 3));
    QCOMPARE(log->currentIndex().row(), 1);
    w->logPanel().menu()->close();
  }

  // What the window paints as log rows come: a row added or finished among
  // the rows shown paints that row only; one below them paints nothing at
  // all, once the scroll bar's handle is as short as it gets, while the
  // scroll bar still reaches it.
  void aLogRowPaintsOnlyWhereItShows() {
    auto* log = find<QAbstractItemView>(kLog);
    Paints paints;
    paints.rows = log->viewport();
    qApp->installEventFilter(&paints);

    const int first = Drive(w).AddLogRow("http://a/1", "", "");
    Settle();
    const QRect firstRow =
        log->visualRect(log->model()->index(0, 0)).united(log->visualRect(log->model()->index(0, 4)));
    const int rowHeight = firstRow.height();
    // Makes sure that at least three rows fit into the view. The second row must be visible, or
    // the check of its paint would be looking at a row out of sight.
    QVERIFY(rowHeight > 0 && rowHeight < log->viewport()->height() / 3);

    paints.Reset();
    Drive(w).AddLogRow("http://a/2", "", "");
    Settle();
    QVERIFY(paints.count > 0);
    // The paint has to begin right under the first row and be one row tall. With rows 20 high, the
    // first covers 0 to 19 and the paint covers 20 to 39.
    QCOMPARE(paints.region.boundingRect().top(), firstRow.bottom() + 1);
    QCOMPARE(paints.region.boundingRect().height(), rowHeight);

    paints.Reset();
    Drive(w).SetLogCell(first, 4, std::string("回帖成功"));
    Settle();
    QVERIFY(paints.count > 0);
    // Containment and not equality, because painting just the changed cell of the row is as good
    // as painting the whole row.
    QVERIFY(firstRow.contains(paints.region.boundingRect()));

    // Enough rows that the scroll bar's handle has reached its shortest length. With fewer, each
    // new row would shrink it and the bar would rightly paint again.
    for (int i = 3; i <= 300; ++i) Drive(w).AddLogRow("http://a/" + std::to_string(i), "", "");
    Settle();
    QScrollBar* bar = log->verticalScrollBar();
    // The bar counts in rows, so the five rows added below must raise this maximum by exactly 5
    // although nothing is painted for them.
    const int reach = bar->maximum();
    QVERIFY(reach > 0);

    paints.Reset();
    int below = 0;
    for (int i = 0; i < 5; ++i) {
      below = Drive(w).AddLogRow("http://a/below", "", "");
      // Settling after each row keeps the paints from being merged or put off until after the
      // measurement.
      Settle();
    }
    Drive(w).SetLogCell(below, 4, std::string("回帖成功"));
    Settle();
    QCOMPARE(paints.count, 0);
    QVERIFY2(paints.elsewhere.isEmpty(), qPrintable(paints.elsewhere.join(QStringLiteral(", "))));
    QCOMPARE(bar->maximum(), reach + 5);
    bar->setValue(bar->maximum());
    Settle();
    // Half a row above the lower edge lies within the last visible row. It proves that the rows
    // added without a paint can be reached and show what was written to them while they were out
    // of view.
    QCOMPARE(log->indexAt(QPoint(1, log->viewport()->height() - rowHeight / 2)).row(), LogRowCount(log) - 1);
    QCOMPARE(LogCell(log, LogRowCount(log) - 1, 4), QStringLiteral("回帖成功"));
    qApp->removeEventFilter(&paints);
  }

  // While the log's first rows come, its scroll bars appear, the vertical
  // one's handle shrinks and the bar paints again with each row, and the
  // counts and the countdown change in their group box. All of it paints on
  // the window thread alone: Qt's raster engine hands a fill of many spans to
  // its thread pool and waits for it, a wake-up of the window thread for every
  // pool thread.
  void aCycleShownPaintsWithoutThePool() {
    auto* log = find<QAbstractItemView>(kLog);
    QScrollBar* bar = log->verticalScrollBar();
    QScrollBar* across = log->horizontalScrollBar();
    QTRY_COMPARE_WITH_TIMEOUT(groupTitle(), QStringLiteral("帖子号[10234 个]"), 5000);  // its box painted
    Settle();
    // The pattern matches every message that is not empty, so a warning that Qt prints from here
    // on, such as one about a misused painter, fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    // Read after the built-in list has come and settled, so that the work of painting it is
    // already in the numbers and is not blamed on the loop below.
    const std::map<std::string, long> before = PoolThreadSwitches();
    Paints paints;
    paints.rows = bar;
    qApp->installEventFilter(&paints);
    // Each round does what a cycle of the bot does to the window: a new row, a higher count and
    // another waiting time. Settling within the loop makes each round paint by itself.
    for (int i = 0; i < 40; ++i) {
      Drive(w).AddLogRow("http://a/" + std::to_string(i), "", "");
      Drive(w).SetCaption(kCurrentCountLabel, "当前操作次数：" + std::to_string(i + 1));
      Drive(w).SetCaption(kWaitLabel, "等待时间：" + std::to_string(i % 2));
      Settle();
    }
    qApp->removeEventFilter(&paints);
    // Both bars must really have appeared and have some length, or the loop would not have painted
    // what this test is about. The columns leave just 8 pixels free, so the vertical bar makes the
    // horizontal one necessary.
    QVERIFY(bar->isVisible() && across->isVisible());
    QVERIFY(bar->height() >= 128 && across->width() >= 128);
    QVERIFY(paints.count >= 20);  // the handle shrank row by row
    // A pool thread that is new since the first reading fails as well as one whose count rose. A
    // thread that has ended since is not in the second reading and is not compared.
    for (const auto& [tid, count] : PoolThreadSwitches()) {
      const auto was = before.find(tid);
      QVERIFY2(was != before.end() && was->second == count, tid.c_str());
    }
    // Each looks as a scroll bar of its place, range and value painted whole.
    for (QScrollBar* shown : {bar, across}) {
      // A plain scroll bar on the same parent, so it takes the same palette and style. The range
      // is set before the value, because setValue() confines the value to the range in force at
      // that moment.
      QScrollBar whole(shown->orientation(), shown->parentWidget());
      whole.setAutoFillBackground(true);
      whole.setGeometry(shown->geometry());
      whole.setRange(shown->minimum(), shown->maximum());
      whole.setPageStep(shown->pageStep());
      whole.setValue(shown->value());
      QCOMPARE(shown->grab().toImage(), whole.grab().toImage());
      whole.setValue(shown->maximum() / 2);
      // Compared a second time at another place of the handle, so a picture left over from the
      // first comparison would show.
      shown->setValue(shown->maximum() / 2);
      Settle();
      QCOMPARE(shown->grab().toImage(), whole.grab().toImage());
    }
  }

  // The group boxes keep their pictures; each looks as a group box of its
  // place, title and font painted anew, and so after a new title.
  void theGroupBoxesLookAsTheyAlwaysDid() {
    // The list is taken before the first twin is built, so no twin is compared with itself.
    const QList<QGroupBox*> boxes = w->findChildren<QGroupBox*>();
    QVERIFY(boxes.size() >= 4);
    const QColor window = w->palette().color(w->backgroundRole());
    auto picture = [&](QWidget* box) {
      QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(window);
      // render() is given no flags, so it draws neither the window's background nor the children.
      // That is why the image is filled with the window's colour first; otherwise the parts the
      // box leaves open would stay undefined.
      box->render(&image, QPoint(), QRegion(), {});  // the box alone, not what it holds
      return image;
    };
    for (QGroupBox* box : boxes) {
      // The twin is a plain group box with the same title, place, alignment and font. It lives for
      // one round of the loop and is gone before its parent, and it is put behind the real box so
      // that it does not cover it.
      QGroupBox twin(box->title(), box->parentWidget());
      twin.setGeometry(box->geometry());
      twin.setAlignment(box->alignment());
      twin.setFont(box->font());
      twin.lower();
      QCOMPARE(picture(box), picture(&twin));
      // A kept picture must be dropped when the title changes. The twin draws the new title
      // afresh, so an old picture would differ from it.
      box->setTitle(box->title() + QStringLiteral("[12 个]"));
      twin.setTitle(box->title());
      QCOMPARE(picture(box), picture(&twin));
    }
  }

  // A full log drops its oldest row for each new one: the rows in view stay
  // in view and paint nothing, and nothing else paints but the scroll bar
  // when its handle moves a pixel; when the oldest were in view, the rows
  // shown move up one place and are painted again.
  void aFullLogDroppingItsOldestKeepsTheRowsInView() {
    // A view in a frame of its own, not the window's log, so that the model's limit can be set to
    // 400 rows. The view has the size it has in the window, with a margin of 8 pixels around it.
    QWidget frame;
    auto* view = new vantrel::ui::LogView(&frame);
    auto* model = new vantrel::ui::LogModel(400, {"ID", "时间", "地址", "内容", "状态"}, view);
    view->setModel(model);
    view->setGeometry(8, 8, 968, 152);
    frame.resize(984, 168);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Numbers the rows from 1. The same number is the row's handle and the end of its address, so
    // an address tells which row it is after others have been dropped.
    int handle = 0;
    auto add = [&] {
      ++handle;
      model->Append(handle, {QString::number(handle), "", QStringLiteral("http://a/%1").arg(handle), "", ""});
    };
    for (int i = 0; i < 400; ++i) add();
    Settle();
    auto firstInView = [&] { return LogCell(view, view->indexAt(QPoint(1, 1)).row(), 2); };
    QCOMPARE(firstInView(), QStringLiteral("http://a/1"));

    Paints paints;
    paints.rows = view->viewport();
    qApp->installEventFilter(&paints);
    // The bar's value is the index of the top row, so 100 brings the row numbered 101 to the top.
    view->verticalScrollBar()->setValue(100);
    Settle();
    const QString shown = firstInView();
    QCOMPARE(shown, QStringLiteral("http://a/101"));
    paints.Reset();
    // Rows 401 to 403 push out rows 1 to 3, so the log now begins with row 4. Row 101 has moved
    // from index 100 to 97 and still has to be on top, which means that the scroll position has to
    // follow by 3.
    for (int i = 0; i < 3; ++i) {
      add();
      Settle();
    }
    QCOMPARE(LogRowCount(view), 400);
    QCOMPARE(LogCell(view, 0, 2), QStringLiteral("http://a/4"));
    QCOMPARE(firstInView(), shown);
    QCOMPARE(paints.count, 0);
    QScrollBar* bar = view->verticalScrollBar();
    // Brought into the frame's coordinates, the same ones elsewhereArea uses. The emptiness test
    // beside it is needed because contains() says no to an empty rectangle.
    const QRect barArea(bar->mapTo(&frame, QPoint()), bar->size());
    QVERIFY2(barArea.contains(paints.elsewhereArea) || paints.elsewhere.isEmpty(),
             qPrintable(paints.elsewhere.join(QStringLiteral(", "))));

    // Now the oldest rows are in view. Row 4 is the one dropped next, so row 5 takes its place at
    // the top and the rows shown cannot stay where they were.
    view->verticalScrollBar()->setValue(0);
    Settle();
    paints.Reset();
    add();
    Settle();
    QCOMPARE(firstInView(), QStringLiteral("http://a/5"));
    QVERIFY(paints.count > 0);
    // The last row is still reached by the scroll bar.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    Settle();
    QCOMPARE(view->indexAt(QPoint(1, view->viewport()->height() - 2)).row(), 399);
    qApp->removeEventFilter(&paints);
  }

  void operationsFromAnotherThreadTakeEffectBeforeReturning() {
    std::atomic<bool> done{false};
    std::string readBack;
    int period = -1;
    bool checked = true;
    // The worker writes to plain local variables. The main thread reads them after join(), so no
    // lock is needed, and done is atomic because it is polled while the worker still runs.
    std::thread worker([&] {
      Drive(w).SetCaption(kWaitLabel, std::string("正在发帖中..."));
      Drive(w).SetCaption(kWindow, std::string("Vantrel host- 启动中"));
      Drive(w).SetText(kReplyTextBox, std::string("一\r\n二"));
      readBack = Drive(w).ReadText(kReplyTextBox);
      Drive(w).SetTimerPeriod(kTrimTimer, 6000);
      period = Drive(w).TimerPeriod(kTrimTimer);
      Drive(w).SetEnabled(kPauseButton, true);
      checked = Drive(w).IsChecked(kNoRepeatCheck);
      const int row = Drive(w).AddLogRow("", "", "");
      Drive(w).SetLogCell(row, 3, std::string("内容"));
      done = true;
    });
    // The main thread keeps its event loop going here so the window can serve the worker's calls.
    // Calling join() straight away would leave the two threads waiting for each other.
    QTRY_VERIFY(done.load());
    worker.join();
    QCOMPARE(find<QLabel>(kWaitLabel)->text(), QStringLiteral("正在发帖中..."));
    QCOMPARE(w->windowTitle(), QStringLiteral("Vantrel host- 启动中"));
    QCOMPARE(readBack, std::string("一\r\n二"));
    QCOMPARE(period, 6000);
    QVERIFY(find<QPushButton>(kPauseButton)->isEnabled());
    QVERIFY(!checked);
    QCOMPARE(LogCell(find<QAbstractItemView>(kLog), 0, 3), QStringLiteral("内容"));
  }

  // A first start publishes the settings the bot starts with by itself.
  void firstStartPublishesTheBotsOwnDefaults() {
    std::vector<vantrel::bot::Settings> published;
    // Setting a sink calls it at once with the settings the window holds, so one entry is there
    // before any change.
    w->settingsPanel().SetSettingsSink([&](vantrel::bot::Settings s) { published.push_back(std::move(s)); });
    QCOMPARE(published.size(), 1u);
    // Compared through the bot's own table of settings, so that a row added to the table is
    // checked here without touching this test.
    const vantrel::bot::Settings own;
    for (const vantrel::bot::SettingRow& s : vantrel::bot::kSettingTable)
      QCOMPARE(vantrel::bot::ValueOf(published.back(), s), vantrel::bot::ValueOf(own, s));
  }

  // What the user sets goes to the bot as plain settings: once after each
  // change (or burst of changes), whoever made it, and before a click.
  void settingsArePublishedAfterEachChange() {
    std::vector<vantrel::bot::Settings> published;
    w->settingsPanel().SetSettingsSink([&](vantrel::bot::Settings s) { published.push_back(std::move(s)); });
    QCOMPARE(published.size(), 1u);  // what the window holds at once
    QCOMPARE(published.back().intervalSeconds, 20);
    QCOMPARE(published.back().accountIntervalSeconds, 60);
    QCOMPARE(published.back().restAfter, 20);
    QCOMPARE(published.back().restSeconds, 120);
    QVERIFY(!published.back().noRepeat && published.back().randomText && published.back().recommend &&
            published.back().signIn && published.back().trimMemory);
    QCOMPARE(*published.back().replyTexts, vantrel::files::DefaultReplyTexts());
    auto latest = [&] {
      QCoreApplication::processEvents();
      return published.back();
    };

    auto* interval = find<QLineEdit>(kReplyIntervalBox);
    interval->selectAll();
    QTest::keyClicks(interval, QStringLiteral("45"));
    QCOMPARE(latest().intervalSeconds, 45);
    interval->insert(QStringLiteral("６"));  // a full-width digit, as an input method gives it
    QCOMPARE(latest().intervalSeconds, 456);
    find<QLineEdit>(kRestAfterBox)->setText(QStringLiteral(" 3"));
    QCOMPARE(latest().restAfter, 3);  // the number the box's text reads as

    auto* noRepeat = find<QCheckBox>(kNoRepeatCheck);
    for (bool expected : {true, false}) {
      QTest::mouseClick(noRepeat, Qt::LeftButton, {}, QPoint(4, noRepeat->height() / 2));
      QCOMPARE(latest().noRepeat, expected);
    }

    auto* list = find<vantrel::ui::SystemTextEdit>(kThreadListBox);
    const std::size_t before = published.size();
    Drive(w).SetText(kThreadListBox, "1\r\n2");
    QCOMPARE(*latest().threads, std::string("1\r\n2"));
    QCOMPARE(published.size(), before + 1);
    list->moveCursor(QTextCursor::End);
    QTest::keyClicks(list, QStringLiteral("3"));
    QTest::keyClick(list, Qt::Key_Return);
    list->insertPlainText(QStringLiteral("中"));  // as an input method gives it
    QCOMPARE(*latest().threads, std::string("1\r\n23\r\n中"));
    std::thread worker([&] { Drive(w).SetText(kThreadListBox, ""); });
    QTRY_COMPARE(*latest().threads, std::string());
    worker.join();

    // A change just before a click goes with it.
    std::vector<int> seenByTheClick;
    QObject::connect(&w->settingsPanel(), &vantrel::ui::SettingsPanel::startClicked,
                     [&] { seenByTheClick.push_back(published.back().intervalSeconds); });
    interval->setText(QStringLiteral("7"));
    QTest::mouseClick(find<QPushButton>(kStartButton), Qt::LeftButton);
    QCOMPARE(seenByTheClick, std::vector<int>{7});
  }

  // Each thing the bot reports shows as the texts the user knows, in the order it came.
  void botEventsShowTheirTexts() {
    using namespace vantrel::bot;
    auto label = [&](controls::Name name) { return find<QLabel>(name)->text(); };
    auto* log = find<QAbstractItemView>(kLog);
    auto cell = [&](int row, int column) { return LogCell(log, row, column); };

    w->botView().RunningChanged(true);
    QTRY_VERIFY(!find<QPushButton>(kStartButton)->isEnabled());
    QVERIFY(find<QPushButton>(kPauseButton)->isEnabled());

    const struct {
      Wait wait;
      const char* text;
    } waits[] = {{{WaitStatus::kCountdown, 17}, "等待时间：17"},
                 {{WaitStatus::kCountdown, -3}, "等待时间：-3"},
                 {{WaitStatus::kPosting, 0}, "正在发帖中..."},
                 {{WaitStatus::kPaused, 0}, "等待时间：已暂停"},
                 {{WaitStatus::kResting, 0}, "等待时间：休息中"},
                 {{WaitStatus::kAllReplied, 0}, "等待时间：帖子已全部回复,已暂停"},
                 {{WaitStatus::kNoThreads, 0}, "等待时间：帖子号列表为空"},
                 {{WaitStatus::kNoTexts, 0}, "等待时间：回复内容为空"}};
    for (const auto& e : waits) {
      w->botView().WaitChanged(e.wait);
      QTRY_COMPARE(label(kWaitLabel), QString::fromUtf8(e.text));
    }
    const struct {
      RunCaption caption;
      const char* text;
    } captions[] = {{RunCaption::kGoingOn, "Vantrel - 启动中"},
                    {RunCaption::kCycleDone, "Vantrel maker.example- 启动中"},
                    {RunCaption::kResting, "Vantrel maker.example - 休息中"},
                    {RunCaption::kPaused, "Vantrel - 已暂停"}};
    for (const auto& e : captions) {
      w->botView().CaptionChanged(e.caption);
      QTRY_COMPARE(w->windowTitle(), QString::fromUtf8(e.text));
    }

    w->botView().SuccessCountsChanged(12, 3);
    w->botView().ErrorCountChanged(4);
    QTRY_COMPARE(label(kErrorCountLabel), QStringLiteral("错误次数：4"));
    QCOMPARE(label(kTotalCountLabel), QStringLiteral("总共操作次数：12"));
    QCOMPARE(label(kCurrentCountLabel), QStringLiteral("当前操作次数：3"));

    const std::string thread = "http://forum.example/forum.php?mod=viewthread&tid=1";
    const std::string task = "http://forum.example/home.php?mod=task&item=new";
    const struct {
      LogRow row;
      const char* content;
      const char* status;
    } rows[] = {
        {{thread, "回复内容", RowOutcome::kReplied}, "回复内容", "回帖成功"},
        {{thread, "回复内容", RowOutcome::kRepliedAndRecommended}, "回复内容", "回帖+支持成功"},
        {{thread, "回复内容", RowOutcome::kUnknownError}, "回复内容", "无知错误"},
        {{thread, "回复内容", RowOutcome::kTooShort}, "回复内容", "您的帖子小于 10 个字符的限制"},
        {{thread, "回复内容", RowOutcome::kNotSignedIn}, "回复内容", "您尚未登录或完善用户资料"},
        {{thread, "回复内容", RowOutcome::kTooSoon}, "回复内容", "您两次发表间隔少于20秒"},
        {{thread, "回复内容", RowOutcome::kTooSoon, {}, 15}, "回复内容", "您两次发表间隔少于15秒"},
        {{thread, "回复内容", RowOutcome::kClosed}, "回复内容", "本主题已关闭"},
        {{thread, "回复内容", RowOutcome::kGivenUp}, "回复内容", "超时已放弃"},
        {{thread, "回复内容", RowOutcome::kNoThreadPage}, "回复内容", "读取帖子页面失败"},
        {{thread, "回复内容", RowOutcome::kNoReplyForm}, "回复内容", "帖子页面无回复表单"},
        {{task, "", RowOutcome::kTaskApplied}, "申请每日签到任务", "申请成功"},
        {{task, "", RowOutcome::kTaskNotApplied}, "每日签到，本期您已申请过此任务，请下期再来", "申请失败"},
        {{task, "", RowOutcome::kTaskNotApplied, "抱歉，该任务不存在或已被删除"},
         "每日签到，抱歉，该任务不存在或已被删除",
         "申请失败"},
        {{task, "", RowOutcome::kRewardDrawn}, "领取每日签到任务", "领取成功"},
        // Answers beyond the fixed phrases: the forum's own words are the status.
        {{thread, "回复内容", RowOutcome::kForumRefused, "抱歉，验证码填写错误"}, "回复内容", "抱歉，验证码填写错误"},
        {{thread, "回复内容", RowOutcome::kForumRefused}, "回复内容", "论坛回答无法识别"},
        {{thread, "回复内容", RowOutcome::kHeldForModeration, "回复需要审核，请等待通过"},
         "回复内容",
         "回复需要审核，请等待通过"},
        {{thread, "回复内容", RowOutcome::kNotSignedIn, "抱歉，您尚未登录，没有权限在该版块回帖"},
         "回复内容",
         "抱歉，您尚未登录，没有权限在该版块回帖"},
    };
    RowId id = 0;
    for (const auto& e : rows) w->botView().RowAdded(++id, e.row);
    QTRY_COMPARE(LogRowCount(log), static_cast<int>(std::size(rows)));
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
      QCOMPARE(cell(i, 2), QString::fromStdString(rows[i].row.address));
      QCOMPARE(cell(i, 3), QString::fromUtf8(rows[i].content));
      QCOMPARE(cell(i, 4), QString::fromUtf8(rows[i].status));
    }
    // A reply whose recommendation is on its way: no status until its outcome comes.
    w->botView().RowAdded(100, {thread, "等待支持", RowOutcome::kPending});
    w->botView().RowAdded(101, {thread, "等待支持", RowOutcome::kPending});
    w->botView().RowAdded(102, {thread, "等待支持", RowOutcome::kPending});
    w->botView().RowAdded(103, {thread, "等待支持", RowOutcome::kPending});
    QTRY_COMPARE(LogRowCount(log), static_cast<int>(std::size(rows)) + 4);
    const int pending = LogRowCount(log) - 4;
    QCOMPARE(cell(pending, 4), QString());
    w->botView().RowFinished(101, RowOutcome::kReplied, "");
    w->botView().RowFinished(100, RowOutcome::kRepliedAndRecommended, "");
    w->botView().RowFinished(102, RowOutcome::kRecommendedBefore, "评价指数 3 您已评价过本主题");
    w->botView().RowFinished(103, RowOutcome::kNotRecommended, "抱歉，您的请求来路不正确或表单验证串不符，无法提交");
    QTRY_COMPARE(cell(pending, 4), QStringLiteral("回帖+支持成功"));
    QCOMPARE(cell(pending + 1, 4), QStringLiteral("回帖成功"));
    QTRY_COMPARE(cell(pending + 2, 4), QStringLiteral("回帖成功,已支持过"));
    QCOMPARE(cell(pending + 3, 4),
             QStringLiteral("回帖成功,支持失败：抱歉，您的请求来路不正确或表单验证串不符，无法提交"));

    w->botView().AccountReading();
    QTRY_COMPARE(label(kMoneyLabel), QStringLiteral("金钱："));
    vantrel::forum::AccountPanel panel;
    panel.name = "用户<b>";
    panel.money = "1234";
    panel.points = "567";
    panel.toNextLevel = "56";
    panel.level = "Lv.3";
    w->botView().AccountRead(panel);
    QTRY_COMPARE(label(kNameLabel), QStringLiteral("账号：用户<b>"));
    QCOMPARE(label(kMoneyLabel), QStringLiteral("金钱：1234"));
    QCOMPARE(label(kPointsLabel), QStringLiteral("积分：567"));
    QCOMPARE(label(kNextLevelLabel), QStringLiteral("升级还需：56 积分"));
    QCOMPARE(label(kLevelLabel), QStringLiteral("等级：Lv.3"));
    w->botView().AccountRead(vantrel::forum::AccountPanel{});
    QTRY_COMPARE(label(kNextLevelLabel), QStringLiteral("升级还需： 积分"));
    QCOMPARE(label(kNameLabel), QStringLiteral("账号："));
    // A forum that states no next level says so; a signed-out account says nobody is signed in.
    panel.toNextLevel.clear();
    panel.toNextLevelUnknown = true;
    w->botView().AccountRead(panel);
    QTRY_COMPARE(label(kNextLevelLabel), QStringLiteral("升级还需：论坛未提供"));
    vantrel::forum::AccountPanel signedOut;
    signedOut.signedOut = true;
    w->botView().AccountRead(signedOut);
    QTRY_COMPARE(label(kNameLabel), QStringLiteral("账号：未登录"));

    QStringList shown;
    w->seams().showMessage = [&](const QString& title, const QString& text) { shown << title + u'|' + text; };
    std::thread worker([&] {
      // The forum's stock words for a lost session still give the fixed message.
      w->botView().RunEnded({RunEnd::kNotSignedIn, {Notice::kNotSignedIn, "抱歉，您尚未登录，没有权限在该版块回帖"}});
      w->botView().RunEnded({RunEnd::kForumStopped, {Notice::kBanned, "抱歉，您的账号被禁用"}});
      w->botView().StepDone();  // the messages are events of the step that paused the bot
    });
    QTRY_COMPARE(shown.size(), 2);
    worker.join();
    QCOMPARE(shown[0], QStringLiteral("信息：|检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n"
                                      "2.请检查一下论坛是否完善资料"));
    QVERIFY2(shown[1].startsWith(QStringLiteral("信息：|检测到[抱歉，您的账号被禁用]\r\n1.")), qPrintable(shown[1]));
    // No worker waits for the user: the box is still open when the bot's thread goes on.
    w->seams().showMessage = nullptr;
    std::thread notWaiting([&] {
      w->botView().RunEnded({RunEnd::kNotSignedIn, {Notice::kNotSignedIn, {}}});
      w->botView().StepDone();
    });
    notWaiting.join();
    QMessageBox* open = nullptr;
    QTRY_VERIFY((open = w->findChild<QMessageBox*>(ControlName(kMessageBox))) != nullptr);
    QVERIFY(open->text().startsWith(QStringLiteral("检测到[您尚未登录或完善用户资料]")));
    open->done(QMessageBox::Ok);

    // Replies held for moderation: counted beside the errors, shown from the first one on.
    QVERIFY(!find<QLabel>(kHeldCountLabel)->isVisible());
    w->botView().HeldCountChanged(2);
    QTRY_COMPARE(label(kHeldCountLabel), QStringLiteral("待审核：2"));
    QVERIFY(find<QLabel>(kHeldCountLabel)->isVisible());
  }

  // 更多设置 opens from a right-click anywhere on the settings group and from
  // Ctrl+, wherever the focus is; OK (or Enter) hands both limits to the bot
  // and the window keeps them, Cancel (or Esc) changes nothing.
  void moreSettingsOpenAndApplyOrChangeNothing_data() {
    // Each of the two ways in is paired once with each of the four ways to close, over different
    // places in the window. Only OK and Enter apply the limits.
    QTest::addColumn<QString>("way");     // "menu" or "key"
    QTest::addColumn<QString>("target");  // the control clicked or focused; "" for the group's background
    QTest::addColumn<QString>("close");   // "ok", "enter", "cancel" or "esc"
    QTest::addColumn<bool>("applied");
    QTest::newRow("menu on the group's background, OK") << "menu"
                                                        << ""
                                                        << "ok" << true;
    QTest::newRow("menu on a caption, Enter") << "menu" << ControlName(kRestAfterCaption) << "enter" << true;
    QTest::newRow("menu on the separator, Cancel") << "menu" << ControlName(kSettingsRuleLabel) << "cancel" << false;
    QTest::newRow("menu on a check box, Esc") << "menu" << ControlName(kSignInCheck) << "esc" << false;
    QTest::newRow("Ctrl+, in the window, OK") << "key"
                                              << ""
                                              << "ok" << true;
    QTest::newRow("Ctrl+, in a numeric box, Enter") << "key" << ControlName(kReplyIntervalBox) << "enter" << true;
    QTest::newRow("Ctrl+, in the reply texts, Esc") << "key" << ControlName(kReplyTextBox) << "esc" << false;
    QTest::newRow("Ctrl+, in the thread list, Cancel") << "key" << ControlName(kThreadListBox) << "cancel" << false;
  }
  void moreSettingsOpenAndApplyOrChangeNothing() {
    QFETCH(QString, way);
    QFETCH(QString, target);
    QFETCH(QString, close);
    QFETCH(bool, applied);
    std::vector<vantrel::bot::Settings> published;
    w->settingsPanel().SetSettingsSink([&](vantrel::bot::Settings s) { published.push_back(std::move(s)); });
    QCOMPARE(published.back().spreadPercent, 0);
    QCOMPARE(published.back().dailyCap, 0);
    // Keyboard focus and shortcuts work in the active window, so the key rows depend on this.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));

    auto* group = find<QGroupBox>(kSettingsGroup);
    if (way == u"menu") {
      QWidget* clicked = target.isEmpty() ? group : w->findChild<QWidget*>(target);
      QVERIFY(clicked != nullptr);
      // The first place is a spot of the settings group that no control covers, which the next
      // line confirms. For a control it is its left edge at half height.
      const QPoint at = target.isEmpty() ? QPoint(240, 160) : QPoint(2, clicked->height() / 2);
      if (target.isEmpty()) QCOMPARE(group->childAt(at), nullptr);  // the background itself
      rightClick(clicked, at);
      QMenu* menu = w->settingsPanel().menu();
      QTRY_VERIFY(menu->isVisible());
      QCOMPARE(menu->pos(), clicked->mapToGlobal(at) + QPoint(3, 3));
      QCOMPARE(menu->actions().size(), 1);
      QAction* more = menu->actions().first();
      QCOMPARE(more->text(), QStringLiteral("更多设置..."));
      // Clicked with the mouse like a user would, so the menu's own handling of the click is
      // tested and not just the action.
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(more).center());
      QTRY_VERIFY(!menu->isVisible());
    } else {
      QWidget* focused = target.isEmpty() ? static_cast<QWidget*>(w.get()) : w->findChild<QWidget*>(target);
      QVERIFY(focused != nullptr);
      focused->setFocus();
      if (!target.isEmpty()) QTRY_VERIFY(focused->hasFocus());
      QTest::keyClick(focused, Qt::Key_Comma, Qt::ControlModifier);
    }
    MoreSettingsDialog* dialog = shownDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->objectName(), ControlName(kMoreSettingsDialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("更多设置"));
    QCOMPARE(dialog->parentWidget(), w.get());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(w->findChildren<MoreSettingsDialog*>().size(), 1);
    // What the user reads before touching anything: both limits off, no record to forget.
    auto* spread = inDialog<QSpinBox>(dialog, kSpreadBox);
    auto* cap = inDialog<QSpinBox>(dialog, kDailyCapBox);
    QVERIFY(spread != nullptr && cap != nullptr);
    QCOMPARE(spread->text(), QStringLiteral("0%"));
    // A cap of 0 means no limit and is shown in words, while a spread of 0 is shown as a plain
    // percentage.
    QCOMPARE(cap->text(), QStringLiteral("不限"));
    QCOMPARE(inDialog<QLabel>(dialog, kRecordLabel)->text(), QStringLiteral("回帖记录：0 个帖子"));
    QVERIFY(!inDialog<QPushButton>(dialog, kForgetRecordButton)->isEnabled());
    QVERIFY(inDialog<QLabel>(dialog, kSpreadHint)->text().contains(QStringLiteral("论坛")));

    spread->setFocus();
    spread->selectAll();
    QTest::keyClicks(spread, QStringLiteral("25"));
    cap->setFocus();
    cap->selectAll();
    QTest::keyClicks(cap, QStringLiteral("300"));
    QCOMPARE(spread->value(), 25);
    QCOMPARE(cap->value(), 300);
    // Taken after both numbers were typed. What the closing adds is then measured alone, and
    // typing by itself must not have changed the window's settings.
    const std::size_t publishedBefore = published.size();
    auto* buttons = inDialog<QDialogButtonBox>(dialog, kMoreSettingsButtons);
    if (close == u"ok") {
      QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    } else if (close == u"cancel") {
      QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    } else {
      // The key is sent to the box that was typed into last, so it has to get from a spin box to
      // the dialog: Return as OK, Esc as Cancel.
      QTest::keyClick(cap, close == u"enter" ? Qt::Key_Return : Qt::Key_Escape);
    }
    QTRY_VERIFY(w->settingsPanel().moreSettingsDialog() == nullptr);
    QVERIFY(!quit);  // Esc went to the dialog, not to the window
    QVERIFY(w->isVisible());
    QCoreApplication::processEvents();
    const int spreadNow = applied ? 25 : 0;
    const int capNow = applied ? 300 : 0;
    QCOMPARE(w->settingsPanel().CurrentSettings().spreadPercent, spreadNow);
    QCOMPARE(w->settingsPanel().CurrentSettings().dailyCap, capNow);
    // Both limits go out in one report when they are applied. After Cancel or Esc there is none at
    // all, so the last entry still holds the zeros.
    QCOMPARE(published.size(), publishedBefore + (applied ? 1 : 0));
    QCOMPARE(published.back().spreadPercent, spreadNow);
    QCOMPARE(published.back().dailyCap, capNow);
    // Nothing else the user set moved with them.
    QCOMPARE(published.back().intervalSeconds, 20);
    QCOMPARE(published.back().restSeconds, 120);

    // Opened again, it shows what the window holds now.
    w->settingsPanel().OpenMoreSettings();
    dialog = shownDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(inDialog<QSpinBox>(dialog, kSpreadBox)->value(), spreadNow);
    QCOMPARE(inDialog<QSpinBox>(dialog, kDailyCapBox)->value(), capNow);
    dialog->reject();
    QTRY_VERIFY(w->settingsPanel().moreSettingsDialog() == nullptr);
    // The sink writes to a local vector, while the window lives on until cleanup(). Taking the
    // sink away keeps a later report from reaching a vector that is gone.
    w->settingsPanel().SetSettingsSink(nullptr);
  }

  // Asked again while it is open (a second way in, the tray menu), the open
  // dialog is the one; once closed, a fresh one opens.
  // 更多设置's 论坛地址: a forum's address, or a page of it cut back to its
  // folder, is in use at once; anything else is refused with a message, and
  // the address in use stays.
  void forumAddressIsTakenCutBackOrRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("base");  // empty: refused
    QTest::newRow("folder") << "https://example.com/bbs/"
                            << "https://example.com/bbs";
    QTest::newRow("a pasted page") << "https://Example.com/bbs/forum.php?mod=forumdisplay&fid=2"
                                   << "https://example.com/bbs";
    QTest::newRow("a thread, rewritten") << "http://example.com:8080/a/b/thread-1-1-1.html"
                                         << "http://example.com:8080/a/b";
    QTest::newRow("no scheme") << "example.com/bbs"
                               << "";
    QTest::newRow("another scheme") << "ftp://example.com/"
                                    << "";
    QTest::newRow("a password") << "https://me:secret@example.com/"
                                << "";
    QTest::newRow("a bad port") << "http://example.com:99999/"
                                << "";
  }
  void forumAddressIsTakenCutBackOrRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, base);
    QStringList shown;
    w->seams().showMessage = [&shown](const QString&, const QString& text) { shown << text; };
    QSignalSpy changed(&w->forum(), &vantrel::ui::ForumPlace::changed);
    w->settingsPanel().OpenMoreSettings();
    MoreSettingsDialog* dialog = shownDialog();
    QVERIFY(dialog != nullptr);
    auto* field = inDialog<QLineEdit>(dialog, kForumAddressBox);
    QCOMPARE(field->text(), kBase + u'/');  // the build's forum, at a first start
    field->setText(typed);
    QPointer<MoreSettingsDialog> guard(dialog);
    dialog->accept();
    if (base.isEmpty()) {
      QCOMPARE(shown.size(), 1);
      QVERIFY2(shown[0].startsWith(QStringLiteral("论坛地址无效：")), qPrintable(shown[0]));
      QVERIFY(shown[0].contains(QStringLiteral("仍使用原来的地址 ") + kBase + u'/'));
      QVERIFY(dialog->isVisible());  // open, with the text to put right
      QCOMPARE(field->text(), typed);
      QCOMPARE(w->forum().Base(), kBase);
      QCOMPARE(changed.size(), 0);
      dialog->reject();
      return;
    }
    QVERIFY(shown.isEmpty());
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(w->forum().Base(), base);
    QCOMPARE(w->forum().KeptBase(), base);
    QCOMPARE(changed.size(), 1);
    QVERIFY(find<QPushButton>(kStartButton)->isEnabled());
    // Shown again as kept, with its one final "/".
    w->settingsPanel().OpenMoreSettings();
    dialog = shownDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(inDialog<QLineEdit>(dialog, kForumAddressBox)->text(), base + u'/');
    dialog->reject();
  }

  void forumAddressStaysWhileARunIsOn() {
    w->settingsPanel().OpenMoreSettings();
    MoreSettingsDialog* dialog = shownDialog();
    QVERIFY(dialog != nullptr);
    auto* field = inDialog<QLineEdit>(dialog, kForumAddressBox);
    QVERIFY(field->isEnabled());
    w->settingsPanel().ShowRunning(true);  // 启动 pressed with the dialog open
    QVERIFY(!field->isEnabled());
    field->setText(QStringLiteral("https://example.com/bbs/"));
    dialog->accept();
    QCOMPARE(w->forum().Base(), kBase);
    w->settingsPanel().ShowRunning(false);
    w->settingsPanel().OpenMoreSettings();
    dialog = shownDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(inDialog<QLineEdit>(dialog, kForumAddressBox)->isEnabled());
    dialog->reject();
  }

  // The built-in list is the build's forum's: a forum the user sets starts
  // with an empty list and says where one comes from; back on the build's
  // forum, the built-in list is there again. A list the user made stays.
  void theBuiltInListBelongsToTheBuildsForum() {
    QTRY_COMPARE_WITH_TIMEOUT(groupTitle(), QStringLiteral("帖子号[10234 个]"), 5000);
    w->forum().SetKept(QStringLiteral("https://example.com/bbs"));
    QTRY_COMPARE_WITH_TIMEOUT(groupTitle(), QStringLiteral("帖子号[0 个]"), 5000);
    QTRY_COMPARE(find<QLabel>(kWaitLabel)->text(), QStringLiteral("等待时间：请导入帖子号列表或读取版块"));
    Drive(w).SetText(kThreadListBox, "https://example.com/bbs/thread-1-1-1.html");
    QCOMPARE(find<QLabel>(kWaitLabel)->text(),
             QStringLiteral("等待时间：0"));  // the hint goes with the list's first line
    Drive(w).SetText(kThreadListBox, "");
    w->forum().SetKept(kBase);  // the build's forum, set by hand
    QTRY_COMPARE_WITH_TIMEOUT(groupTitle(), QStringLiteral("帖子号[10234 个]"), 5000);
    QVERIFY(Drive(w).ReadText(kThreadListBox).rfind(kBase.toStdString() + "/forum.php?mod=viewthread&tid=", 0) == 0);
  }

  void theRunsOwnForumHoldsAndAnEditIsKeptForLater() {
    Settings s;
    s.forumBase = kBase;
    s.runForumBase = QStringLiteral("http://127.0.0.1:9");
    s.withBrowser = false;
    w = std::make_unique<MainWindow>(s);
    w->show();
    QCOMPARE(w->forum().Base(), s.runForumBase);
    QVERIFY(w->forum().OffersBuiltinList());  // the tests' and the run command's forum has the built-in list
    QSignalSpy changed(&w->forum(), &vantrel::ui::ForumPlace::changed);
    w->settingsPanel().OpenMoreSettings();
    MoreSettingsDialog* dialog = shownDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(inDialog<QLineEdit>(dialog, kForumAddressBox)->text(), kBase + u'/');
    const QString note = inDialog<QLabel>(dialog, kForumAddressNote)->text();
    QVERIFY2(note.contains(QStringLiteral("--forum-base")) && note.contains(s.runForumBase), qPrintable(note));
    inDialog<QLineEdit>(dialog, kForumAddressBox)->setText(QStringLiteral("https://example.com/bbs/"));
    dialog->accept();
    QCOMPARE(w->forum().KeptBase(), QStringLiteral("https://example.com/bbs"));  // kept for the runs without the flag
    QCOMPARE(w->forum().Base(), s.runForumBase);
    QCOMPARE(changed.size(), 0);
  }

  void withoutAForumTheWindowAsksAndStartsNothing() {
    Settings s;
    s.withBrowser = false;
    w = std::make_unique<MainWindow>(s);
    w->show();
    QVERIFY(!find<QPushButton>(kStartButton)->isEnabled());
    w->OpenForum();
    MoreSettingsDialog* dialog = shownDialog();
    QVERIFY(dialog != nullptr);
    auto* field = inDialog<QLineEdit>(dialog, kForumAddressBox);
    QVERIFY(field->text().isEmpty());
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(inDialog<QLabel>(dialog, kForumAddressNote)->text().startsWith(QStringLiteral("请先填写论坛地址")));
    QTest::qWait(1300);  // past the list's loading: no forum, no built-in list
    QCOMPARE(groupTitle(), QStringLiteral("帖子号[0 个]"));
    field->setText(QStringLiteral("https://example.com/bbs/"));
    dialog->accept();
    QCOMPARE(w->forum().Base(), QStringLiteral("https://example.com/bbs"));
    QVERIFY(find<QPushButton>(kStartButton)->isEnabled());
  }

  void importSetsAsideTheLinesOfOtherForums() {
    w->forum().SetKept(QStringLiteral("https://example.com/bbs"));
    QStringList shown;
    w->seams().showMessage = [&shown](const QString&, const QString& text) { shown << text; };
    const std::string kept =
        "https://example.com/bbs/forum.php?mod=viewthread&tid=1\r\n"
        "中文一行\r\n"
        "http://EXAMPLE.com/bbs/thread-2-1-1.html\r\n";
    const QString file = dir.filePath(QStringLiteral("mixed.txt"));
    writeFile(file, vantrel::net::Utf8ToCp936(
                        "https://example.com/forum.php?mod=viewthread&tid=9\r\n" + kept.substr(0, kept.find("中文")) +
                        "http://other.example/bbs/thread-3-1-1.html\r\n" + kept.substr(kept.find("中文"))));
    nextImport = file;
    w->threadList().Import();
    QCOMPARE(Drive(w).ReadText(kThreadListBox), kept);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(QStringLiteral("有 2 行是其他论坛的地址")), qPrintable(shown[0]));
    // A file of this forum alone is taken as it is, and says nothing.
    writeFile(file, vantrel::net::Utf8ToCp936(kept));
    w->threadList().Import();
    QCOMPARE(Drive(w).ReadText(kThreadListBox), kept);
    QCOMPARE(shown.size(), 1);
  }

  // Asked again while it is open (a second way in, the tray menu), the open
  // dialog is the one; once closed, a fresh one opens.
  void moreSettingsIsOneAtATime() {
    w->settingsPanel().OpenMoreSettings();
    MoreSettingsDialog* first = shownDialog();
    QVERIFY(first != nullptr);
    // The 40 marks this dialog: if a later request replaced or refilled it, the number would be
    // lost.
    inDialog<QSpinBox>(first, kSpreadBox)->setValue(40);  // not applied yet
    // Turns null by itself when the dialog is deleted, so it can be asked later without touching
    // freed memory.
    QPointer<MoreSettingsDialog> guard(first);
    w->settingsPanel().OpenMoreSettings();
    QAction* trayItem = nullptr;
    for (QAction* a : w->tray()->menu()->actions())
      if (a->text() == u"更多设置...") trayItem = a;
    QVERIFY(trayItem != nullptr);
    trayItem->trigger();
    // Gives a second dialog, opened by mistake, the time to appear before the counts are checked.
    QTest::qWait(100);
    QVERIFY(!guard.isNull());
    QCOMPARE(w->settingsPanel().moreSettingsDialog(), first);
    QVERIFY(first->isVisible());
    QCOMPARE(w->findChildren<MoreSettingsDialog*>().size(), 1);
    QCOMPARE(inDialog<QSpinBox>(first, kSpreadBox)->value(), 40);  // what the user typed is still there

    first->reject();
    QTRY_VERIFY(guard.isNull());  // a closed dialog goes
    w->settingsPanel().OpenMoreSettings();
    MoreSettingsDialog* second = shownDialog();
    QVERIFY(second != nullptr);
    // The 40 was rejected with the first dialog, so the new one starts from the window's own
    // value.
    QCOMPARE(inDialog<QSpinBox>(second, kSpreadBox)->value(), 0);
    QCOMPARE(w->findChildren<MoreSettingsDialog*>().size(), 1);
    second->reject();
  }

  // 清除回帖记录 asks first; only a Yes forgets, once; the line shows the
  // record as it is afterwards, and a failure is told in the record's words.
  void forgettingTheReplyRecord_data() {
    // In the last row the record is asked to forget and fails, so forget counts 1 while the line
    // still says 3. The message must carry the reason as the record gave it.
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("failure");  // what forget answers; "" for done
    QTest::addColumn<int>("forgets");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("no") << false << "" << 0 << "回帖记录：3 个帖子" << QStringList();
    QTest::newRow("yes") << true << "" << 1 << "回帖记录：0 个帖子" << QStringList();
    QTest::newRow("yes, but the file stays")
        << true << "cannot remove /home/u/.local/share/vantrel/replied.txt: Permission denied" << 1
        << "回帖记录：3 个帖子"
        << QStringList{QStringLiteral("信息：|回帖记录无法清除：\r\ncannot remove "
                                      "/home/u/.local/share/vantrel/replied.txt: Permission denied")};
  }
  void forgettingTheReplyRecord() {
    QFETCH(bool, yes);
    QFETCH(QString, failure);
    QFETCH(int, forgets);
    QFETCH(QString, line);
    QFETCH(QStringList, messages);
    std::size_t threads = 3;
    int forgotten = 0;
    // A record made of local variables. threads answers with the current number at each call, and
    // forget reports success with an empty text, dropping the number to 0 only then.
    vantrel::ui::RecordAccess record;
    record.threads = [&threads] { return threads; };
    record.forget = [&] {
      ++forgotten;
      if (failure.isEmpty()) threads = 0;
      return failure.toStdString();
    };
    w->settingsPanel().SetRecordAccess(record);
    QStringList asked;
    QStringList shown;
    w->seams().askYesNo = [&](const QString& title, const QString& text) {
      asked << title + u'|' + text;
      return yes;
    };
    w->seams().showMessage = [&](const QString& title, const QString& text) { shown << title + u'|' + text; };
    std::vector<vantrel::bot::Settings> published;
    w->settingsPanel().SetSettingsSink([&](vantrel::bot::Settings s) { published.push_back(std::move(s)); });

    w->settingsPanel().OpenMoreSettings();
    MoreSettingsDialog* dialog = shownDialog();
    QVERIFY(dialog != nullptr);
    auto* recordLine = inDialog<QLabel>(dialog, kRecordLabel);
    auto* forget = inDialog<QPushButton>(dialog, kForgetRecordButton);
    QCOMPARE(recordLine->text(), QStringLiteral("回帖记录：3 个帖子"));
    QCOMPARE(forget->text(), QStringLiteral("清除回帖记录"));
    QVERIFY(forget->isEnabled());
    QCOMPARE(forgotten, 0);  // opening the dialog forgets nothing

    QTest::mouseClick(forget, Qt::LeftButton);
    // No polling here: the question, the forgetting and the new line all happen within the click,
    // as the seams answer at once instead of opening a box.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].startsWith(QStringLiteral("信息：|清除回帖记录？")), qPrintable(asked[0]));
    QCOMPARE(forgotten, forgets);
    QCOMPARE(recordLine->text(), line);
    QCOMPARE(shown, messages);
    QCOMPARE(forget->isEnabled(), threads > 0);  // nothing left: nothing to forget
    // The dialog stays open for the limits, and forgetting changed none of them.
    QVERIFY(dialog->isVisible());
    QCOMPARE(w->settingsPanel().moreSettingsDialog(), dialog);
    dialog->reject();
    QTRY_VERIFY(w->settingsPanel().moreSettingsDialog() == nullptr);
    QCoreApplication::processEvents();
    // The single report is the one that came with setting the sink; forgetting the record and
    // closing the dialog added none.
    QCOMPARE(published.size(), 1u);
    QCOMPARE(forgotten, forgets);  // Cancel does not undo or redo it
    w->settingsPanel().SetSettingsSink(nullptr);
  }

  void updateOfferAsksAndYesOpensTheDownloadAndEnds() {
    QStringList asked;
    bool yes = false;
    // -1 stands for "not ended", so that an exit code of 0 can be told from no call at all.
    int endedWith = -1;
    w->seams().askYesNo = [&](const QString& title, const QString& text) {
      asked << title + u'|' + text;
      return yes;
    };
    w->seams().endProgram = [&](int code) { endedWith = code; };
    // The version that runs now, and an empty one, lead to no question.
    for (const char* version : {"1.0", ""}) vantrel::ui::OfferUpdate(*w, "http://maker.example", version);
    QVERIFY(asked.isEmpty());
    // Answered with No: the question was asked, but nothing is opened and the program goes on.
    vantrel::ui::OfferUpdate(*w, "http://maker.example", "1.1");
    QCOMPARE(asked, QStringList{QStringLiteral("信息：|发现新版本,是否去官方下载？")});
    QCOMPARE(endedWith, -1);
    QVERIFY(opened.isEmpty());
    yes = true;
    // Answered with Yes: the address is opened with a slash added at its end, and the program ends
    // with code 0.
    vantrel::ui::OfferUpdate(*w, "http://maker.example", "2.0");
    QCOMPARE(opened, QStringList{QStringLiteral("http://maker.example/")});
    QCOMPARE(endedWith, 0);
  }

  void timerPeriodRule() {
    // The timer itself is looked up because TimerPeriod() tells the period but not how much of it
    // is left.
    auto* trim = w->findChild<QTimer*>(ControlName(kTrimTimer));
    Drive(w).SetTimerPeriod(kTrimTimer, 20000);
    QTest::qWait(1500);
    const int left = trim->remainingTime();
    QVERIFY(left < 19000);
    // After 1.5 seconds about 18500 ms are left. Had the same period started the count again,
    // about 20000 would be left, more than before. Code that sets the period over and over thus
    // cannot keep the timer from firing.
    Drive(w).SetTimerPeriod(kTrimTimer, 20000);  // the same period: the count goes on
    QVERIFY(trim->remainingTime() <= left);
    Drive(w).SetTimerPeriod(kTrimTimer, 30000);  // another period: counted afresh
    QVERIFY(trim->remainingTime() > 25000);
    QCOMPARE(Drive(w).TimerPeriod(kTrimTimer), 30000);
    // A negative period counts as 0 and stops the timer.
    Drive(w).SetTimerPeriod(kTrimTimer, -5);
    QCOMPARE(Drive(w).TimerPeriod(kTrimTimer), 0);
    QVERIFY(!trim->isActive());
  }

  void messagesGoThroughTheirSeamFromAnyThread() {
    QStringList shown;
    w->seams().showMessage = [&](const QString& title, const QString& text) {
      // A failed check in here returns from the lambda and not from the test. The message is then
      // not noted, so the comparison at the end fails as well.
      QCOMPARE(QThread::currentThread(), w->thread());
      shown << title + u'|' + text;
    };
    std::atomic<bool> returned{false};
    std::thread worker([&] {
      Drive(w).ShowMessage(std::string("信息："), std::string("一条消息"));
      returned = true;
    });
    QTRY_VERIFY(returned.load());
    worker.join();
    // Called on the window's own thread, the seam is run directly. Waiting for the event loop here
    // would mean waiting for itself.
    Drive(w).ShowMessage(std::string("标题"), std::string("窗口线程"));
    QCOMPARE(shown, QStringList({QStringLiteral("信息：|一条消息"), QStringLiteral("标题|窗口线程")}));
  }

  // By default Qt's labels and message boxes guess whether a text is markup. Each row is a text
  // that could be taken for it, and one names a local file as an image, so a wrong guess would
  // change what is shown or load something.
  void labelsAndMessagesShowTheirTextLiterally_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << QStringLiteral("账号：<b>x</b>");
    QTest::newRow("entity") << QStringLiteral("金钱：&lt;1&gt;");
    QTest::newRow("image") << QStringLiteral("等级：<img src=file:///etc/passwd>");
    QTest::newRow("link") << QStringLiteral("<a href=\"http://evil.example/\">点这里</a>");
  }
  void labelsAndMessagesShowTheirTextLiterally() {
    QFETCH(QString, text);
    for (controls::Name name : {kNameLabel, kMoneyLabel, kLevelLabel, kWaitLabel}) {
      Drive(w).SetCaption(name, vantrel::ui::ToUtf8(text));
      auto* label = find<QLabel>(name);
      QCOMPARE(label->textFormat(), Qt::PlainText);
      QCOMPARE(label->text(), text);
    }
    // A message from a worker: the box shows its text as text.
    std::atomic<bool> closed{false};
    // No message seam is set in this test, so the real box opens. ShowMessage() holds the worker
    // until the box is closed, hence the separate thread: the main thread has to find the box and
    // press its button.
    std::thread worker([&] {
      Drive(w).ShowMessage(std::string("信息："), vantrel::ui::ToUtf8(text));
      closed = true;
    });
    QMessageBox* box = nullptr;
    // The search is repeated until the box is up, as it appears some time after the worker's call.
    // It goes through the top-level widgets and asks for visibility and name, so another box would
    // not be taken for it.
    QTRY_VERIFY([&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* b = qobject_cast<QMessageBox*>(top);
        if (b != nullptr && b->isVisible() && b->objectName() == ControlName(kMessageBox)) box = b;
      }
      return box != nullptr;
    }());
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), text);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(closed.load());
    worker.join();
  }

  void builtinListIsLoadedWholeWhenItsScratchCopyCannotBeWritten() {
    cleanup();
    writeFile(dir.filePath(QStringLiteral("plain")), "a file where the cache folder should be");
    Settings s;
    s.forumBase = kBase;
    s.withBrowser = false;
    s.cacheFolder = dir.filePath(QStringLiteral("plain/cache"));
    w = std::make_unique<MainWindow>(s);
    QStringList messages;
    w->seams().showMessage = [&](const QString& title, const QString& m) { messages << title + u'|' + m; };
    QTRY_COMPARE_WITH_TIMEOUT(groupTitle(), QStringLiteral("帖子号[10234 个]"), 5000);
    QCOMPARE(Drive(w).ReadText(kThreadListBox), vantrel::files::BuiltinThreadList(kBase.toStdString()));
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY(messages[0].startsWith(QStringLiteral("信息：|帖子号列表的临时文件无法写入：\r\n")));
    QVERIFY(messages[0].contains(QStringLiteral("plain/cache/builtin-thread-list.txt")));
  }

  void trimmingOnlyWhenTheProcessGrewAndTheBoxIsChecked() {
    constexpr std::size_t kMiB = 1u << 20;
    // The real gauge reads the process's anonymous memory, in bytes.
    const std::size_t before = w->seams().anonymousBytes();
    QVERIFY(before > 0);
    {
      // Filling the array touches its pages, so they count as memory in use. The rise may fall
      // short of 32 MiB because other memory can be given back meanwhile. A gauge that answered in
      // kibibytes would rise by just 32768 and fail the lower bound.
      const QByteArray touched(32 * kMiB, '\1');  // written, so resident
      const std::size_t during = w->seams().anonymousBytes();
      QVERIFY2(during >= before + 24 * kMiB && during < before + 512 * kMiB,
               qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(during)));
    }

    // From here on the gauge shows what the test sets, starting at 1 MiB, while the real timer
    // keeps ticking every 500 ms.
    std::size_t anonymous = kMiB;
    w->seams().anonymousBytes = [&anonymous] { return anonymous; };
    QTest::qWait(1200);  // more than two ticks of the 500 ms timer
    QCOMPARE(trims, 0);  // not grown: nothing to give back

    anonymous = 8 * kMiB;
    QTRY_COMPARE_WITH_TIMEOUT(trims, 1, 2000);
    QTest::qWait(1200);
    QCOMPARE(trims, 1);  // the same growth is not trimmed twice a second

    // The wait of 700 ms lets at least one tick see the low value, from which growth is then
    // measured. So 7 MiB brings a trim although it is less than the 8 MiB seen before.
    anonymous = 2 * kMiB;  // given back, then grown again
    QTest::qWait(700);
    anonymous = 7 * kMiB;
    QTRY_COMPARE_WITH_TIMEOUT(trims, 2, 2000);

    // The gauge stays at 7 MiB, so this trim comes from clearing the log and not from growth.
    w->logPanel().menu()->actions()[2]->trigger();  // "清空": the log's memory is free now
    QTRY_COMPARE_WITH_TIMEOUT(trims, 3, 2000);

    find<QCheckBox>(kTrimMemoryCheck)->setChecked(false);
    anonymous = 64 * kMiB;
    QTest::qWait(1200);
    QCOMPARE(trims, 3);
    // The growth that was passed over while the box was unchecked still counts: once it is checked
    // again, the trim follows without any further growth.
    find<QCheckBox>(kTrimMemoryCheck)->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(trims, 4, 2000);
  }
};

// Provides main() with a QApplication and runs the slots above. The generated file is included
// after the class because a class with Q_OBJECT declared in a source file needs its meta-object
// code compiled in that same file.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
