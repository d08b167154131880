// What the program keeps between runs, with the real window offscreen and real
// files in private XDG folders: the boxes, check boxes, reply texts and an
// edited thread list, the limits of 更多设置; unusable kept files; --reset-settings of the real
// program; the log's daily files and the window's row limit.
#include "first_limits.h"
#include "log_rows.h"
#include "net/code_pages.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "files/activity_log.h"
#include "files/default_replies.h"
#include "files/settings_file.h"
#include "files/thread_list.h"
#include "ui/forum_place.h"
#include "ui/kept_settings.h"
#include "ui/main_window.h"
#include "ui/more_settings_dialog.h"
#include "files/paths.h"
#include "ui/setting_controls.h"
#include "ui/single_instance.h"
#include "window_driver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSessionManager>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

using namespace vantrel::testing;
using vantrel::ui::ControlName;
using vantrel::ui::KeptSettings;
using vantrel::ui::MainWindow;
namespace controls = vantrel::controls;
using namespace vantrel::controls;

namespace {

// The numeric boxes and the check boxes in the order of the table of
// settings, with what a first start shows in them.
struct TextDefault {
  std::string_view box;
  std::string text;
};
struct CheckDefault {
  std::string_view box;
  bool checked;
};
const std::vector<TextDefault> kNumberDefaults = [] {
  std::vector<TextDefault> out;
  for (const vantrel::bot::SettingRow& s : vantrel::bot::kSettingTable)
    if (s.kind == vantrel::bot::SettingKind::kBox)
      out.push_back({vantrel::ui::ControlOf(s.id).name, std::to_string(s.first)});
  return out;
}();
const std::vector<CheckDefault> kCheckDefaults = [] {
  std::vector<CheckDefault> out;
  for (const vantrel::bot::SettingRow& s : vantrel::bot::kSettingTable)
    if (s.kind == vantrel::bot::SettingKind::kCheck) out.push_back({vantrel::ui::ControlOf(s.id).name, s.first != 0});
  return out;
}();

}  // namespace

namespace {

const QString kBase = QStringLiteral("http://bbs.example.cn");

// Lines the program writes to stderr between its making and Lines().
class StderrLines {
 public:
  explicit StderrLines(const QString& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrLines() { Restore(); }
  QStringList Lines() {
    Restore();
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith("vantrel: ")) lines << QString::fromUtf8(line);
    return lines;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QString file_;
  int saved_ = -1;
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class KeepingTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home;
  std::unique_ptr<MainWindow> w;
  QString nextImport;

  QString configFolder() const { return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation); }
  QString dataFolder() const { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
  QString settingsFile() const { return KeptSettings::SettingsFile(configFolder()); }
  QString listFile() const { return KeptSettings::ThreadListFile(dataFolder()); }
  QString todaysLogFile() const {
    return dataFolder() + QStringLiteral("/logs/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".csv");
  }

  void open() {
    vantrel::ui::Settings s;
    s.forumBase = kBase;
    s.withBrowser = false;
    s.keepUserData = true;
    w = std::make_unique<MainWindow>(s);
    w->seams().chooseImportFile = [this] { return nextImport; };
    w->seams().trimMemory = [] {};
    w->seams().showMessage = [](const QString&, const QString&) {};
  }
  template <typename T>
  T* find(controls::Name name) {
    return w->findChild<T*>(ControlName(name));
  }
  QAbstractItemView* log() { return find<QAbstractItemView>(kLog); }
  QString listTitle() { return find<QGroupBox>(kThreadGroup)->title(); }

  void expectFirstStartValues() {
    for (const TextDefault& d : kNumberDefaults)
      QCOMPARE(find<QLineEdit>(d.box)->text(), QString::fromUtf8(d.text.data(), qsizetype(d.text.size())));
    for (const CheckDefault& d : kCheckDefaults) QCOMPARE(find<QCheckBox>(d.box)->isChecked(), d.checked);
    QCOMPARE(Drive(w).ReadText(kReplyTextBox), vantrel::files::DefaultReplyTexts());
    QCOMPARE(w->settingsPanel().CurrentSettings().spreadPercent, 0);
    QCOMPARE(w->settingsPanel().CurrentSettings().dailyCap, 0);
  }

  // Every value a settings file of the version before 更多设置 held, none of
  // them a first-start value.
  static constexpr const char* kOldNumbers[] = {"33", "44", "5", "66"};
  static std::string OldReplies() { return "旧版本保存的回复\r\n第二条"; }
  void writeOldSettings(QSettings& old) {
    for (int i = 0; i < 4; ++i)
      old.setValue(QStringLiteral("numbers/") + ControlName(kNumberDefaults[i].box), QString::fromUtf8(kOldNumbers[i]));
    for (const CheckDefault& d : kCheckDefaults)
      old.setValue(QStringLiteral("checks/") + ControlName(d.box), !d.checked);
    const std::string bytes = vantrel::net::Utf8ToCp936(OldReplies());
    old.setValue(QStringLiteral("texts/") + ControlName(kReplyTextBox),
                 QByteArray(bytes.data(), qsizetype(bytes.size())));
  }
  void expectOldSettings() {
    for (int i = 0; i < 4; ++i)
      QCOMPARE(find<QLineEdit>(kNumberDefaults[i].box)->text(), QString::fromUtf8(kOldNumbers[i]));
    for (const CheckDefault& d : kCheckDefaults) QCOMPARE(find<QCheckBox>(d.box)->isChecked(), !d.checked);
    QCOMPARE(Drive(w).ReadText(kReplyTextBox), OldReplies());
  }

  // A finished row as the bot writes it, from a worker.
  int botRow(const std::string& address, const std::string& content, const std::string& status) {
    std::atomic<int> handle{0};
    std::thread worker([&] { handle = Drive(w).AddLogRow(address, content, status); });
    while (handle.load() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return handle.load();
  }

  // The day's file, without its mark, split into lines; the mark must be there.
  QList<QByteArray> logLines() {
    const QByteArray bytes = ReadAll(todaysLogFile());
    if (!bytes.startsWith("\xEF\xBB\xBF")) return {};
    QList<QByteArray> lines = bytes.mid(3).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) {
      if (!line.endsWith('\r')) return {};
      line.chop(1);
    }
    return lines;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home.isValid());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("runtime")).toUtf8());
    // The program's names, so that the folders are the program's own.
    QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("vantrel"));
    QCOMPARE(configFolder(), home.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel/vantrel")));
  }

  void init() {
    QDir(home.filePath(QStringLiteral("XDG_CONFIG_HOME"))).removeRecursively();
    QDir(home.filePath(QStringLiteral("XDG_DATA_HOME"))).removeRecursively();
  }
  void cleanup() { w.reset(); }

  void settingsAndAnEditedListComeBackInTheNextWindow() {
    StderrLines err(home.filePath(QStringLiteral("first.err")));
    open();
    expectFirstStartValues();
    QCOMPARE(err.Lines().size(), 1);  // where the settings will be kept
    QTRY_COMPARE_WITH_TIMEOUT(listTitle(), QStringLiteral("帖子号[10234 个]"), 5000);
    QTest::qWait(800);
    QVERIFY(!QFile::exists(listFile()));  // the built-in list is not the user's

    const QStringList numbers = {"45", "90", "3", "7"};
    for (int i = 0; i < 4; ++i) find<QLineEdit>(kNumberDefaults[i].box)->setText(numbers[i]);
    for (const CheckDefault& d : kCheckDefaults) find<QCheckBox>(d.box)->setChecked(!d.checked);
    const std::string replies = "第一条回复，\"引号\"\r\n=第二条\r\n带\n裸换行";
    Drive(w).SetText(kReplyTextBox, replies);
    // Lists are files in the forum's code page: imported, shown and kept as such.
    const std::string list = "http://bbs.example.cn/thread-1-1-1.html\r\n中文帖子\r\n\r\nhttp://bbs.example.cn/2\r\n";
    const std::string listBytes = vantrel::net::Utf8ToCp936(list);
    const QString importFile = home.filePath(QStringLiteral("list.txt"));
    QFile f(importFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(listBytes.data(), qint64(listBytes.size()));
    f.close();
    nextImport = importFile;
    w->threadList().Import();
    QCOMPARE(Drive(w).ReadText(kThreadListBox), list);

    // Half a second later it is on disk, with the window still open: a crash now loses nothing.
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(listFile()).toStdString(), listBytes, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(settingsFile()), 3000);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(dataFolder()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    // The last change goes when the window does.
    find<QLineEdit>(kRestLengthBox)->setText(QStringLiteral("8"));
    w.reset();

    StderrLines second(home.filePath(QStringLiteral("second.err")));
    open();
    const QStringList kept = {"45", "90", "3", "8"};
    for (int i = 0; i < 4; ++i) QCOMPARE(find<QLineEdit>(kNumberDefaults[i].box)->text(), kept[i]);
    for (const CheckDefault& d : kCheckDefaults) QCOMPARE(find<QCheckBox>(d.box)->isChecked(), !d.checked);
    QCOMPARE(Drive(w).ReadText(kReplyTextBox), replies);
    QCOMPARE(second.Lines(), QStringList());
    // The kept list takes the built-in list's place, byte for byte.
    QTRY_COMPARE_WITH_TIMEOUT(listTitle(), QStringLiteral("帖子号[4 个]"), 5000);
    QCOMPARE(Drive(w).ReadText(kThreadListBox), list);
  }

  // The session's end (signing out, shutting down) asks the program to keep
  // its data, and may end the process without an exit once it has answered:
  // a change made just before is on disk by then.
  void theSessionsEndKeepsTheLastChangeAtOnce() {
    open();
    const QString key = vantrel::files::KeptKey(vantrel::bot::SettingId::kRestLength);
    auto kept = [&] { return QSettings(settingsFile(), QSettings::IniFormat).value(key).toString(); };
    find<QLineEdit>(kRestLengthBox)->setText(QStringLiteral("8"));
    QTRY_COMPARE_WITH_TIMEOUT(kept(), QStringLiteral("8"), 3000);
    find<QLineEdit>(kRestLengthBox)->setText(QStringLiteral("9"));  // not kept yet
    QCOMPARE(kept(), QStringLiteral("8"));
    auto* session = qApp->findChild<QSessionManager*>();
    QVERIFY(session != nullptr);
    emit qApp->commitDataRequest(*session);
    QCOMPARE(kept(), QStringLiteral("9"));
  }

  // Files kept by earlier versions, byte for byte as they wrote them (reply
  // texts and lists in the forum's code page, logs in UTF-8 with a mark),
  // read back the same and go on in the same form.
  void filesKeptBeforeReadBackTheSame() {
    const std::string replies = "旧版本保存的回复，\"引号\"\r\n第二条回复内容";
    const std::string list = "http://bbs.example.cn/thread-1-1-1.html\r\n中文帖子\r\n";
    QVERIFY(vantrel::files::Paths::MakePrivateFolder(configFolder()));
    {
      QSettings old(settingsFile(), QSettings::IniFormat);
      old.setValue(QStringLiteral("numbers/") + ControlName(kReplyIntervalBox), QStringLiteral("33"));
      old.setValue(QStringLiteral("checks/") + ControlName(kRecommendCheck), QStringLiteral("false"));
      const std::string bytes = vantrel::net::Utf8ToCp936(replies);
      old.setValue(QStringLiteral("texts/") + ControlName(kReplyTextBox),
                   QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    QVERIFY(vantrel::files::Paths::MakePrivateFolder(dataFolder()));
    QVERIFY(vantrel::files::Paths::MakePrivateFolder(dataFolder() + QStringLiteral("/logs")));
    const QByteArray listBytes = QByteArray::fromStdString(vantrel::net::Utf8ToCp936(list));
    QFile listOut(listFile());
    QVERIFY(listOut.open(QIODevice::WriteOnly));
    listOut.write(listBytes);
    listOut.close();
    const QByteArray oldLog = QByteArray("\xEF\xBB\xBF") + "\"ID\",\"时间\",\"地址\",\"内容\",\"状态\"\r\n" +
                              "\"1\",\"2026-12-16 09:05:07\",\"http://a/1\",\"回复\",\"回帖成功\"\r\n";
    QFile logOut(todaysLogFile());
    QVERIFY(logOut.open(QIODevice::WriteOnly));
    logOut.write(oldLog);
    logOut.close();

    open();
    QCOMPARE(find<QLineEdit>(kReplyIntervalBox)->text(), QStringLiteral("33"));
    QVERIFY(!find<QCheckBox>(kRecommendCheck)->isChecked());
    QCOMPARE(Drive(w).ReadText(kReplyTextBox), replies);
    QTRY_COMPARE_WITH_TIMEOUT(listTitle(), QStringLiteral("帖子号[2 个]"), 5000);
    QCOMPARE(Drive(w).ReadText(kThreadListBox), list);
    QCOMPARE(w->settingsPanel().CurrentSettings().replyTexts->substr(0, 6), std::string("旧版"));

    // What changes is kept in the same form: the list in the code page, the log appended under its header.
    Drive(w).AppendText(kThreadListBox, "http://x/3");
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(listFile()), listBytes + "http://x/3", 3000);
    botRow("http://a/2", "新的回复", "回帖成功");
    const QByteArray log = ReadAll(todaysLogFile());
    QVERIFY(log.startsWith(oldLog));
    const QList<QByteArray> added = log.mid(oldLog.size()).split('\n');
    QCOMPARE(added.size(), 2);  // one line and its end
    QVERIFY(added[0].endsWith("\"http://a/2\",\"新的回复\",\"回帖成功\"\r"));
    w.reset();
    QSettings kept(settingsFile(), QSettings::IniFormat);
    QCOMPARE(kept.value(QStringLiteral("texts/") + ControlName(kReplyTextBox)).toByteArray().toStdString(),
             vantrel::net::Utf8ToCp936(replies));
  }

  void unusableKeptFilesGiveFirstStartValues_data() {
    QTest::addColumn<QByteArray>("content");  // or "<folder>" and "<bad values>"
    QTest::addColumn<bool>("laterChangesKept");
    QTest::addColumn<bool>("setAside");  // kept as settings.ini.damaged for the user to look at
    static const char garbage[] = "\x00\xFF[[[\n=\x01\xC3(\n[numbers\n%U";
    QTest::newRow("garbage bytes") << QByteArray(garbage, sizeof garbage - 1) << true << true;
    QTest::newRow("a folder in its place") << QByteArray("<folder>") << false << false;
    QTest::newRow("values that do not parse") << QByteArray("<bad values>") << true << false;
  }
  void unusableKeptFilesGiveFirstStartValues() {
    QFETCH(QByteArray, content);
    QFETCH(bool, laterChangesKept);
    QFETCH(bool, setAside);
    QVERIFY(QDir().mkpath(configFolder()));
    if (content == "<folder>") {
      QVERIFY(QDir().mkpath(settingsFile()));
    } else if (content == "<bad values>") {
      QSettings bad(settingsFile(), QSettings::IniFormat);
      const char* numbers[] = {"abc", "", "-3", "12a"};
      for (int i = 0; i < 4; ++i)
        bad.setValue(QStringLiteral("numbers/") + ControlName(kNumberDefaults[i].box), QString::fromUtf8(numbers[i]));
      for (const CheckDefault& d : kCheckDefaults)
        bad.setValue(QStringLiteral("checks/") + ControlName(d.box), QStringLiteral("maybe"));
      bad.setValue(QStringLiteral("texts/") + ControlName(kReplyTextBox), QStringLiteral("text, not bytes"));
      bad.setValue(QStringLiteral("more/spread_percent"), QStringLiteral("91"));
      bad.setValue(QStringLiteral("more/daily_cap"), QStringLiteral("abc"));
      bad.sync();
      QCOMPARE(bad.status(), QSettings::NoError);
    } else {
      QFile f(settingsFile());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    // A folder where the kept list should be: the built-in list comes instead.
    QVERIFY(QDir().mkpath(listFile()));
    {
      StderrLines err(home.filePath(QStringLiteral("bad.err")));
      open();
      expectFirstStartValues();
      const QStringList lines = err.Lines();
      QCOMPARE(lines.size(), 1);
      QVERIFY2(lines[0].contains(settingsFile()), qPrintable(lines[0]));
    }
    QTRY_COMPARE_WITH_TIMEOUT(listTitle(), QStringLiteral("帖子号[10234 个]"), 5000);

    // The window goes on; a change is kept over the bad file when it can be.
    StderrLines err(home.filePath(QStringLiteral("change.err")));
    find<QLineEdit>(kReplyIntervalBox)->setText(QStringLiteral("33"));
    QTest::qWait(1000);
    w.reset();
    open();
    QCOMPARE(find<QLineEdit>(kReplyIntervalBox)->text(),
             laterChangesKept ? QStringLiteral("33") : QStringLiteral("20"));
    QCOMPARE(QFile::exists(settingsFile() + QStringLiteral(".damaged")), setAside);
    if (setAside) QCOMPARE(ReadAll(settingsFile() + QStringLiteral(".damaged")), content);
    const QStringList lines = err.Lines();
    if (laterChangesKept) {
      QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
    } else {
      QVERIFY(!lines.isEmpty());
      QVERIFY2(lines[0].contains(QStringLiteral("cannot write the settings")), qPrintable(lines[0]));
    }
  }

  // The limits of 更多设置 are kept with the other settings: on disk soon
  // after OK, with the window still open, and back in the next window.
  // Characters GBK lacks, in the reply texts and the list, come back after a
  // restart: such a text is kept in UTF-8 behind a byte-order mark.
  void charactersOutsideGbkComeBackInTheNextWindow() {
    open();
    const std::string replies = "好帖👍支持一下楼主\r\n𠮷野家的回复";
    const std::string list = "http://bbs.example.cn/forum.php?mod=viewthread&tid=1\r\n帖子👍\r\n";
    Drive(w).SetText(kReplyTextBox, replies);
    Drive(w).SetText(kThreadListBox, list);
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(listFile()).toStdString(), "\xEF\xBB\xBF" + list, 3000);
    w.reset();
    QSettings kept(settingsFile(), QSettings::IniFormat);
    QCOMPARE(kept.value(QStringLiteral("texts/") + ControlName(kReplyTextBox)).toByteArray().toStdString(),
             "\xEF\xBB\xBF" + replies);
    open();
    QCOMPARE(Drive(w).ReadText(kReplyTextBox), replies);
    QTRY_COMPARE_WITH_TIMEOUT(listTitle(), QStringLiteral("帖子号[2 个]"), 5000);
    QCOMPARE(Drive(w).ReadText(kThreadListBox), list);
  }

  // 内存优化 kept off is off from the start: the trim follows what the
  // window restored, not what a first start shows.
  void memoryTrimKeptOffIsOffFromTheStart() {
    QVERIFY(vantrel::files::Paths::MakePrivateFolder(configFolder()));
    QSettings(settingsFile(), QSettings::IniFormat)
        .setValue(vantrel::files::KeptKey(vantrel::bot::SettingId::kTrimMemory), false);
    open();
    QVERIFY(!find<QCheckBox>(kTrimMemoryCheck)->isChecked());
    int trims = 0;
    w->seams().trimMemory = [&trims] { ++trims; };
    w->seams().anonymousBytes = [] { return std::size_t{64} << 20; };  // grown enough to be worth a trim
    QTest::qWait(1200);                                                // more than two ticks of the trim's timer
    QCOMPARE(trims, 0);
    find<QCheckBox>(kTrimMemoryCheck)->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(trims, 1, 2000);
    w->seams().trimMemory = [] {};
  }

  void moreSettingsComeBackInTheNextWindow() {
    open();
    QCOMPARE(w->settingsPanel().CurrentSettings().signInTask, 5);  // the forum's usual task at a first start
    w->settingsPanel().OpenMoreSettings();
    vantrel::ui::MoreSettingsDialog* dialog = w->settingsPanel().moreSettingsDialog();
    QVERIFY(dialog != nullptr);
    dialog->findChild<QSpinBox*>(ControlName(kSpreadBox))->setValue(15);
    dialog->findChild<QSpinBox*>(ControlName(kDailyCapBox))->setValue(250);
    dialog->findChild<QSpinBox*>(ControlName(kSignInTaskBox))->setValue(12);
    dialog->accept();
    auto keptValue = [this](const char* key) { return QSettings(settingsFile(), QSettings::IniFormat).value(key); };
    QTRY_COMPARE_WITH_TIMEOUT(keptValue("more/spread_percent").toString(), QStringLiteral("15"), 3000);
    QCOMPARE(keptValue("more/daily_cap").toString(), QStringLiteral("250"));
    QCOMPARE(keptValue("more/sign_in_task").toString(), QStringLiteral("12"));
    w.reset();

    StderrLines err(home.filePath(QStringLiteral("more.err")));
    open();
    QCOMPARE(w->settingsPanel().CurrentSettings().spreadPercent, 15);
    QCOMPARE(w->settingsPanel().CurrentSettings().dailyCap, 250);
    QCOMPARE(w->settingsPanel().CurrentSettings().signInTask, 12);
    QCOMPARE(err.Lines(), QStringList());
    for (const TextDefault& d : kNumberDefaults)  // the rest is as a first start left it
      QCOMPARE(find<QLineEdit>(d.box)->text(), QString::fromUtf8(d.text.data(), qsizetype(d.text.size())));

    // Turned off again, off is what is kept.
    RestoreFirstLimits(w->settingsPanel());
    w.reset();
    open();
    QCOMPARE(w->settingsPanel().CurrentSettings().spreadPercent, 0);
    QCOMPARE(w->settingsPanel().CurrentSettings().dailyCap, 0);
    QCOMPARE(w->settingsPanel().CurrentSettings().signInTask, 5);
  }

  // The forum's address and how its boards are read come back in the next
  // window; the list of a forum the user set starts empty, and the run's
  // own forum (--forum-base) is never kept.
  void theForumAndItsBoardsComeBackInTheNextWindow() {
    open();
    QCOMPARE(w->forum().Base(), kBase);
    QTRY_COMPARE_WITH_TIMEOUT(listTitle(), QStringLiteral("帖子号[10234 个]"), 5000);
    w->forum().SetKept(QStringLiteral("https://example.com/bbs"));
    vantrel::bot::BoardSettings boards;
    boards.boards = {36, 2};
    boards.pages = 3;
    boards.newestThreads = true;
    boards.pinned = true;
    boards.refill = true;
    w->settingsPanel().SetBoardSettings(boards);
    auto keptValue = [this](const char* key) { return QSettings(settingsFile(), QSettings::IniFormat).value(key); };
    QTRY_COMPARE_WITH_TIMEOUT(keptValue("forum/address").toString(), QStringLiteral("https://example.com/bbs/"), 3000);
    QCOMPARE(keptValue("forum/boards").toString(), QStringLiteral("36,2"));
    QCOMPARE(keptValue("forum/board_pages").toString(), QStringLiteral("3"));
    QCOMPARE(keptValue("forum/board_order").toString(), QStringLiteral("thread"));
    QCOMPARE(keptValue("forum/board_pinned").toString(), QStringLiteral("true"));
    QCOMPARE(keptValue("forum/refill").toString(), QStringLiteral("true"));
    w.reset();

    open();
    QCOMPARE(w->forum().Base(), QStringLiteral("https://example.com/bbs"));
    QCOMPARE(w->settingsPanel().boardSettings(), boards);
    QCOMPARE(w->settingsPanel().CurrentSettings().boards, boards);
    QTest::qWait(1300);
    QCOMPARE(listTitle(), QStringLiteral("帖子号[0 个]"));
    QCOMPARE(find<QLabel>(kWaitLabel)->text(), QStringLiteral("等待时间：请导入帖子号列表或读取版块"));
    w.reset();

    // Given for one run, another forum is used and not kept.
    vantrel::ui::Settings s;
    s.forumBase = kBase;
    s.runForumBase = QStringLiteral("http://127.0.0.1:9");
    s.withBrowser = false;
    s.keepUserData = true;
    w = std::make_unique<MainWindow>(s);
    QCOMPARE(w->forum().Base(), s.runForumBase);
    QCOMPARE(w->forum().KeptBase(), QStringLiteral("https://example.com/bbs"));
    w->SaveKept();
    w.reset();
    QCOMPARE(keptValue("forum/address").toString(), QStringLiteral("https://example.com/bbs/"));
  }

  // A settings.ini written by hand, as a user seeds it: an address without
  // its final "/", boards without quotes. Unusable values are named and keep
  // their first-start values.
  void forumSettingsWrittenByHandAreRead() {
    vantrel::files::Paths::MakePrivateFolder(configFolder());
    {
      QFile f(settingsFile());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("[forum]\naddress=http://127.0.0.1:8780/bbs/forum.php\nboards=2, 36\nrefill=true\nboard_pages=11\n");
    }
    StderrLines err(home.filePath(QStringLiteral("seeded.err")));
    open();
    QCOMPARE(w->forum().Base(), QStringLiteral("http://127.0.0.1:8780/bbs"));
    const vantrel::bot::BoardSettings boards = w->settingsPanel().boardSettings();
    QCOMPARE(boards.boards, (std::vector<int>{2, 36}));
    QVERIFY(boards.refill);
    QCOMPARE(boards.pages, vantrel::bot::BoardSettings::kFirstPages);
    QVERIFY2(err.Lines().join(u'\n').contains(QStringLiteral("forum/board_pages")),
             qPrintable(err.Lines().join(u'\n')));
    w.reset();

    {
      QFile f(settingsFile());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("[forum]\naddress=ftp://nowhere/\n");
    }
    open();
    QCOMPARE(w->forum().Base(), kBase);  // not a forum's address: the build's forum
  }

  // What settings.ini holds for the limits: a file from before them, without
  // their keys, loads as it always did and says nothing; a value that is no
  // whole number within its box's range is 0 and is named in the one line.
  void keptLimitsAreReadWithinTheirRanges_data() {
    QTest::addColumn<QString>("spread");  // "<none>": no such key
    QTest::addColumn<QString>("cap");
    QTest::addColumn<int>("spreadRead");
    QTest::addColumn<int>("capRead");
    QTest::addColumn<QStringList>("named");  // keys the line names; none: no line
    const QString none = QStringLiteral("<none>");
    const QString spreadKey = QStringLiteral("more/spread_percent");
    const QString capKey = QStringLiteral("more/daily_cap");
    QTest::newRow("a file from before the limits") << none << none << 0 << 0 << QStringList();
    QTest::newRow("one of them kept") << none << "12" << 0 << 12 << QStringList();
    QTest::newRow("both off") << "0"
                              << "0" << 0 << 0 << QStringList();
    QTest::newRow("both at their top") << "90"
                                       << "100000" << 90 << 100000 << QStringList();
    QTest::newRow("beyond their top") << "91"
                                      << "100001" << 0 << 0 << QStringList{spreadKey, capKey};
    QTest::newRow("no whole numbers") << "-5"
                                      << "1e3" << 0 << 0 << QStringList{spreadKey, capKey};
    QTest::newRow("blank and padded") << ""
                                      << " 7" << 0 << 0 << QStringList{spreadKey, capKey};
    QTest::newRow("one good, one not") << "30"
                                       << "x" << 30 << 0 << QStringList{capKey};
  }
  void keptLimitsAreReadWithinTheirRanges() {
    QFETCH(QString, spread);
    QFETCH(QString, cap);
    QFETCH(int, spreadRead);
    QFETCH(int, capRead);
    QFETCH(QStringList, named);
    QVERIFY(vantrel::files::Paths::MakePrivateFolder(configFolder()));
    {
      QSettings kept(settingsFile(), QSettings::IniFormat);
      writeOldSettings(kept);
      if (spread != u"<none>") kept.setValue(QStringLiteral("more/spread_percent"), spread);
      if (cap != u"<none>") kept.setValue(QStringLiteral("more/daily_cap"), cap);
    }
    StderrLines err(home.filePath(QStringLiteral("limits.err")));
    open();
    expectOldSettings();
    QCOMPARE(w->settingsPanel().CurrentSettings().spreadPercent, spreadRead);
    QCOMPARE(w->settingsPanel().CurrentSettings().dailyCap, capRead);
    const QStringList lines = err.Lines();
    QCOMPARE(lines.size(), named.isEmpty() ? 0 : 1);
    for (const QString& key : named) QVERIFY2(lines[0].contains(key), qPrintable(lines[0]));
    QVERIFY(!lines.join(u'\n').contains(ControlName(kReplyIntervalBox)));  // the old values were all usable

    // The next change writes the file whole: the old values as they were, the limits as read.
    find<QLineEdit>(kRestLengthBox)->setText(QStringLiteral("67"));
    w.reset();
    open();
    QCOMPARE(find<QLineEdit>(kRestLengthBox)->text(), QStringLiteral("67"));
    QCOMPARE(find<QLineEdit>(kReplyIntervalBox)->text(), QStringLiteral("33"));
    QCOMPARE(Drive(w).ReadText(kReplyTextBox), OldReplies());
    QCOMPARE(w->settingsPanel().CurrentSettings().spreadPercent, spreadRead);
    QCOMPARE(w->settingsPanel().CurrentSettings().dailyCap, capRead);
  }

  void resetSettingsForgetsWhatWasKeptButNotTheLog() {
    open();
    find<QLineEdit>(kReplyIntervalBox)->setText(QStringLiteral("55"));
    Drive(w).SetText(kThreadListBox, "typed");
    botRow("http://a/1", "x", std::string("回帖成功"));
    w.reset();
    QVERIFY(QFile::exists(settingsFile()));
    QVERIFY(QFile::exists(listFile()));
    QVERIFY(QFile::exists(todaysLogFile()));

    auto reset = [this](int* code) {
      QProcess program;
      program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());  // the XDG folders above
      program.start(QStringLiteral(VANTREL_PROGRAM), {QStringLiteral("--reset-settings")});
      if (!program.waitForFinished(30000)) return QString();
      *code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
      return QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    };
    {
      // While the program runs it would write its settings back: nothing is removed.
      vantrel::ui::SingleInstance running(vantrel::files::Paths::RuntimeFolder());
      QVERIFY(running.Claim());
      int code = -1;
      const QString said = reset(&code);
      QCOMPARE(code, 1);
      QVERIFY2(said.contains(QStringLiteral("running")), qPrintable(said));
      QVERIFY(QFile::exists(settingsFile()));
    }
    int code = -1;
    const QString said = reset(&code);
    QCOMPARE(code, 0);
    QVERIFY2(said.contains(settingsFile()) && said.contains(listFile()), qPrintable(said));
    QVERIFY(!QFile::exists(settingsFile()));
    QVERIFY(!QFile::exists(listFile()));
    QVERIFY(QFile::exists(todaysLogFile()));

    open();
    expectFirstStartValues();
    QTRY_COMPARE_WITH_TIMEOUT(listTitle(), QStringLiteral("帖子号[10234 个]"), 5000);

    QProcess help;
    help.start(QStringLiteral(VANTREL_PROGRAM), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(30000));
    QVERIFY(help.readAllStandardOutput().contains("--reset-settings"));
  }

  void finishedRowsGoToTheDayFileAsTheWindowShowsThem() {
    open();
    struct Row {
      std::string address, content, status;
    };
    const Row rows[] = {
        {"http://bbs.example.cn/forum.php?mod=viewthread&tid=1", std::string("中文回复内容"), std::string("回帖成功")},
        {"http://a/2", std::string("他说\"好\",然后走了"), std::string("回帖+支持成功")},
        {"http://a/3", "=HYPERLINK(\"http://evil\")", "-1+2"},
        {"@a", "+x", std::string("您两次发表间隔少于20秒")},
    };
    for (const Row& r : rows) botRow(r.address, r.content, r.status);
    // A row whose status is written again is not kept twice.
    Drive(w).SetLogCell(LogHandle(log(), 3), 4, std::string("再写一次"));

    const QList<QByteArray> lines = logLines();
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QByteArray("\"ID\",\"时间\",\"地址\",\"内容\",\"状态\""));
    const QStringList expected = {
        "\"1\",\"%1\",\"http://bbs.example.cn/forum.php?mod=viewthread&tid=1\",\"中文回复内容\",\"回帖成功\"",
        "\"2\",\"%1\",\"http://a/2\",\"他说\"\"好\"\",然后走了\",\"回帖+支持成功\"",
        "\"3\",\"%1\",\"http://a/3\",\"'=HYPERLINK(\"\"http://evil\"\")\",\"'-1+2\"",
        "\"4\",\"%1\",\"'@a\",\"'+x\",\"您两次发表间隔少于20秒\"",
    };
    for (int i = 0; i < 4; ++i) {
      const QString line = QString::fromUtf8(lines[i + 1]);
      // The time column holds the date and time of the window's time column.
      const QString time = line.section(u'"', 3, 3);
      const QDateTime at = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      QVERIFY2(at.isValid(), qPrintable(line));
      QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTime())) < 60);
      std::tm t{};
      t.tm_hour = at.time().hour();
      t.tm_min = at.time().minute();
      t.tm_sec = at.time().second();
      QCOMPARE(LogCell(log(), i, 1), QString::fromStdString(vantrel::files::LogTimeText(t)));
      QCOMPARE(line, expected[i].arg(time));
      QCOMPARE(LogCell(log(), i, 0), QString::number(i + 1));
      QCOMPARE(LogCell(log(), i, 3), QString::fromStdString(rows[i].content));
    }

    // A row the user deletes before the bot has finished it is kept whole all the same.
    const int handle = Drive(w).AddLogRow("http://a/5", "", "");
    SelectLogRow(log(), 4);
    w->logPanel().DeleteSelectedRow();
    Drive(w).SetLogCell(handle, 3, std::string("内容"));
    Drive(w).SetLogCell(handle, 4, std::string("回帖成功"));
    QCOMPARE(LogRowCount(log()), 4);
    QCOMPARE(logLines().size(), 6);
    QVERIFY(logLines().last().endsWith(",\"http://a/5\",\"内容\",\"回帖成功\""));

    // "清空" empties the window, not the file.
    w->logPanel().menu()->actions()[2]->trigger();
    QCOMPARE(LogRowCount(log()), 0);
    QCOMPARE(logLines().size(), 6);
    botRow("http://a/6", "y", std::string("回帖成功"));
    QCOMPARE(LogCell(log(), 0, 0), QStringLiteral("6"));  // numbering goes on: the file never repeats an ID
    QCOMPARE(logLines().size(), 7);

    // A new start of the program goes on with the day's numbering too.
    w.reset();
    open();
    botRow("http://a/7", "z", std::string("回帖成功"));
    QCOMPARE(LogCell(log(), 0, 0), QStringLiteral("7"));
    QSet<QByteArray> ids;
    for (const QByteArray& line : logLines().mid(1)) ids.insert(line.left(line.indexOf(',')));
    QCOMPARE(ids.size(), logLines().size() - 1);
  }

  void theWindowKeepsTheNewestRowsAndCountsOn() {
    open();
    constexpr int kOver = 25;
    std::vector<int> handles;
    for (int i = 1; i <= vantrel::ui::LogPanel::kRowLimit + kOver; ++i) {
      handles.push_back(Drive(w).AddLogRow("http://a/" + std::to_string(i), "", "ok"));
    }
    QCOMPARE(LogRowCount(log()), vantrel::ui::LogPanel::kRowLimit);
    QCOMPARE(LogCell(log(), 0, 0), QString::number(kOver + 1));
    QCOMPARE(LogCell(log(), 0, 2), QStringLiteral("http://a/%1").arg(kOver + 1));
    QCOMPARE(LogCell(log(), vantrel::ui::LogPanel::kRowLimit - 1, 0),
             QString::number(vantrel::ui::LogPanel::kRowLimit + kOver));
    // Every row is in the file, the ones the window let go too.
    const QList<QByteArray> lines = logLines();
    QCOMPARE(lines.size(), vantrel::ui::LogPanel::kRowLimit + kOver + 1);
    QVERIFY(lines[1].startsWith("\"1\","));
    QVERIFY(lines.last().startsWith(QByteArray::number(vantrel::ui::LogPanel::kRowLimit + kOver).prepend('"') + "\","));

    // A later status finds its row however far the window has turned, and
    // none for a row it let go.
    Drive(w).SetLogCell(handles[kOver - 1], 4, std::string("gone"));
    Drive(w).SetLogCell(handles[kOver], 4, std::string("oldest kept"));
    Drive(w).SetLogCell(handles.back(), 4, std::string("newest"));
    QCOMPARE(LogCell(log(), 0, 4), QStringLiteral("oldest kept"));
    QCOMPARE(LogCell(log(), vantrel::ui::LogPanel::kRowLimit - 1, 4), QStringLiteral("newest"));
    QCOMPARE(LogCell(log(), 1, 4), QStringLiteral("ok"));
    // A row deleted after the turn: the ones after it move up, in order, and keep their handles.
    SelectLogRow(log(), 7);
    w->logPanel().DeleteSelectedRow();
    QCOMPARE(LogRowCount(log()), vantrel::ui::LogPanel::kRowLimit - 1);
    QCOMPARE(LogCell(log(), 7, 2), QStringLiteral("http://a/%1").arg(kOver + 9));
    QCOMPARE(LogHandle(log(), vantrel::ui::LogPanel::kRowLimit - 2), handles.back());
    Drive(w).SetLogCell(handles[kOver + 7], 4, std::string("deleted"));
    Drive(w).SetLogCell(handles[kOver + 8], 4, std::string("moved up"));
    QCOMPARE(LogCell(log(), 7, 4), QStringLiteral("moved up"));
    const int next = Drive(w).AddLogRow("http://a/next", "", "");
    QCOMPARE(LogRowCount(log()), vantrel::ui::LogPanel::kRowLimit);
    QCOMPARE(LogCell(log(), vantrel::ui::LogPanel::kRowLimit - 1, 2), QStringLiteral("http://a/next"));
    Drive(w).SetLogCell(next, 4, std::string("next"));
    QCOMPARE(LogCell(log(), vantrel::ui::LogPanel::kRowLimit - 1, 4), QStringLiteral("next"));
    Drive(w).AddLogRow("http://a/after", "", "ok");  // full again: the oldest goes
    QCOMPARE(LogCell(log(), 0, 2), QStringLiteral("http://a/%1").arg(kOver + 2));
    QCOMPARE(LogCell(log(), vantrel::ui::LogPanel::kRowLimit - 2, 4), QStringLiteral("next"));
  }

  void aLogFileThatCannotBeWrittenIsSaidOnceAndTheRowsStay() {
    QVERIFY(QDir().mkpath(dataFolder()));
    QFile blocker(dataFolder() + QStringLiteral("/logs"));  // a file where the log folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    open();
    StderrLines err(home.filePath(QStringLiteral("log.err")));
    for (int i = 0; i < 3; ++i) botRow("http://a/" + std::to_string(i), "x", std::string("回帖成功"));
    QCOMPARE(LogRowCount(log()), 3);
    QCOMPARE(LogCell(log(), 2, 4), QStringLiteral("回帖成功"));
    const QStringList lines = err.Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(dataFolder() + QStringLiteral("/logs")), qPrintable(lines[0]));
  }
};

QTEST_MAIN(KeepingTest)
#include "keeping_test.moc"
