#pragma once

#include "bot/window_port.h"
#include "ui/control_mirror.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <ctime>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QMenu;
class QWebEngineView;
class QWebEngineProfile;

namespace vantrel::ui {

class KeptSettings;
class SystemTextEdit;
class Tray;

// Fixed settings of a run: where the forum and the maker's site are.
struct Settings {
  QString forumBase;
  QString makerSite;
  bool withBrowser = true;    // widget tests run without the browser engine
  QString cacheFolder;        // the built-in list's scratch copy; empty: the user's cache folder
  int updateCheckMs = 10000;  // how long start-up waits for the maker's update page
  // The boxes, check boxes, reply texts and an edited thread list are kept
  // between runs in the user's folders, and each finished log row goes to
  // the day's log file there. The program keeps them; a window test that does
  // not test keeping leaves it off.
  bool keepUserData = false;
};

// Places where the world is slow or interactive; tests replace them.
struct Seams {
  std::function<QString()> chooseImportFile;                        // "" when cancelled
  std::function<void(const QString&)> openAddress;                  // the default browser
  std::function<bool(const QString&, const QString&)> askYesNo;     // title, text
  std::function<void(const QString&, const QString&)> showMessage;  // title, text; returns when closed
  std::function<void()> trimMemory;                                 // give freed heap back
  std::function<std::size_t()> freeHeapBytes;                       // what the heap holds unused
  std::function<void()> quit;                                       // the window was closed
};

// The one window: every control at its place, its timers, and the control
// operations from any thread, so the bot can work it.
class MainWindow : public QWidget, public bot::WindowPort {
  Q_OBJECT

 public:
  explicit MainWindow(Settings settings, QWidget* parent = nullptr);
  ~MainWindow() override;

  Seams& seams() { return seams_; }
  const Settings& settings() const { return settings_; }

  // Points the browser at the forum's index; start-up's last step.
  void OpenForumPage();

  // A handler for a timer's tick, run on the window's thread.
  void SetTimerHandler(const QString& timer, std::function<void()> handler);
  // A handler for a button's click.
  void SetClickHandler(const QString& button, std::function<void()> handler);

  // WindowPort.
  std::string ReadText(std::string_view box) override;
  void SetText(std::string_view box, std::string_view text) override;
  void AppendText(std::string_view box, std::string_view text) override;
  void SetCaption(std::string_view control, std::string_view caption) override;
  std::string Caption(std::string_view control) override;
  bool IsChecked(std::string_view checkBox) override;
  void SetEnabled(std::string_view button, bool enabled) override;
  bool IsEnabled(std::string_view button) override;
  int TimerPeriod(std::string_view timer) override;
  void SetTimerPeriod(std::string_view timer, int ms) override;
  int AddLogRow(std::string_view address, std::string_view content, std::string_view status) override;
  void SetLogCell(int row, int column, std::string_view text) override;
  void ShowMessage(std::string_view title, std::string_view text) override;
  void ShowNotice(std::string_view title, std::string_view text) override;
  bool AskYesNo(std::string_view title, std::string_view text) override;
  void OpenAddress(std::string_view address) override;
  void EndProgram(int exitCode) override;
  void Together(const std::function<void()>& steps) override { OnWindowThread(steps); }

  // Thread-address list.
  void LoadThreadList();         // on a worker: the kept list if the user kept one, else the built-in list
  void LoadBuiltinThreadList();  // on a worker
  void ImportThreadList();       // on a worker
  void ShowThreadCount();        // on the window's thread, on every change

  // Adjusters of the numeric boxes; up is true for the up arrow.
  void Adjust(const QString& box, bool up);

  // Log menu actions on the selected row.
  void OpenSelectedAddress();
  void DeleteSelectedRow();
  void ClearLog();  // the window's rows; the log files stay
  QMenu* logMenu() const { return logMenu_; }
  // The log holds the newest rows only, so that its memory stays bounded over
  // days; the numbers go on counting past it.
  static constexpr int kLogRowLimit = 10000;
  KeptSettings* keptSettings() const { return kept_; }
  QString logFolder() const { return logFolder_; }

  Tray* tray() const { return tray_; }
  // The 500 ms tick of 内存优化: gives freed heap back to the system when
  // there is something worth giving.
  void TrimWorkingSet();
  static constexpr std::size_t kTrimWorthBytes = 4u << 20;

  QWebEngineView* browser() const { return browser_; }
  // The browser's profile: kept on disk for the program, so the user stays
  // signed in; off the record for window tests that keep nothing.
  QWebEngineProfile* browserProfile() const { return profile_; }
  // Where the kept profile lives: the user's data folder.
  static QString BrowserFolder();

 signals:
  void threadListLoaded();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  QWebEngineProfile* MakeBrowserProfile();
  void BuildTimers();
  void BuildMenus();
  void CenterOnScreen();
  // Runs f on the window's thread and waits for it.
  void OnWindowThread(const std::function<void()>& f);
  QWidget* Control(std::string_view name) const;
  void ShowLogMenu(const QPoint& globalPos);
  void AppendLoadedList(std::string_view text, bool fromKeptFile);
  void KeepLogRow(int row);

  Settings settings_;
  Seams seams_;
  QHash<QString, QTimer*> timers_;
  QHash<QString, std::function<void()>> timerHandlers_;
  QHash<QString, std::function<void()>> clickHandlers_;
  ControlMirror mirror_;  // what workers read without waiting for this thread
  SystemTextEdit* threadBox_ = nullptr;
  SystemTextEdit* replyBox_ = nullptr;
  QGroupBox* threadGroup_ = nullptr;
  QTreeWidget* log_ = nullptr;
  QHash<int, QTreeWidgetItem*> logRows_;  // by the handle AddLogRow gave
  int lastLogRow_ = 0;
  int droppedLogRows_ = 0;  // the oldest rows gone for the limit since the last 清空
  // Rows on their way to the log file: what the bot wrote into them, kept
  // apart from the window's row so that a row deleted or cleared meanwhile
  // is still kept whole. A row is finished when its status is written.
  struct UnfinishedRow {
    std::tm time{};
    QString cells[5];
  };
  QHash<int, UnfinishedRow> unfinishedRows_;
  QString logFolder_;  // empty: the rows are not kept
  bool logFailing_ = false;
  KeptSettings* kept_ = nullptr;
  QMenu* logMenu_ = nullptr;
  Tray* tray_ = nullptr;
  QWebEngineView* browser_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
  bool sizedToFrame_ = false;
  // Memory trimming: due after the log was cleared or the window hidden, or
  // when the free heap has grown by kTrimWorthBytes since its low point.
  bool trimDue_ = false;
  std::size_t freeHeapLow_ = 0;
};

}  // namespace vantrel::ui
