#pragma once

#include "bot/events.h"
#include "bot/settings.h"
#include "ui/more_settings_dialog.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class QGroupBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QTimer;
class QMenu;
class QWebEngineView;
class QWebEngineProfile;

namespace vantrel::ui {

class KeptSettings;
class LogModel;
class LogView;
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
  std::function<std::size_t()> anonymousBytes;                      // anonymous memory resident
  std::function<void()> quit;                                       // the window was closed
  std::function<void(int)> endProgram;                              // instead of ending the process at once
};

// The one window: every control at its place, what the user sets published
// to the bot as plain settings, and what the bot reports shown in the
// captions, rows, message boxes and tray notices. Texts are UTF-8; the
// control operations work from any thread.
class MainWindow : public QWidget, public bot::Observer {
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

  // What the user set, as the bot reads it, and where it goes whenever a
  // control changes (at once after a burst of changes, and before a click).
  bot::Settings CurrentSettings() const;
  void SetSettingsSink(std::function<void(bot::Settings)> sink);
  // The limits of 更多设置: no control of the window shows them; they go out
  // with the other settings and are kept with them. Values beyond their
  // boxes' ranges are brought into them.
  MoreSettings moreSettings() const { return more_; }
  void SetMoreSettings(MoreSettings values);
  // What 更多设置 shows of the kept reply record and how it forgets it.
  void SetRecordAccess(RecordAccess record) { record_ = std::move(record); }
  // 更多设置, modal to the window: from the settings group's popup menu,
  // Ctrl+, and the tray menu. One at a time; asked again, the open one comes
  // to the front.
  void OpenMoreSettings();
  MoreSettingsDialog* moreSettingsDialog() const { return moreDialog_; }
  QMenu* settingsMenu() const { return settingsMenu_; }

  // Control operations, by the controls' layout names; texts in UTF-8, edit
  // boxes with "\r\n" between lines. Each is done when it returns.
  std::string ReadText(std::string_view box);
  void SetText(std::string_view box, std::string_view text);
  void AppendText(std::string_view box, std::string_view text);
  // Labels, group boxes, and the window itself under controls::kWindow.
  void SetCaption(std::string_view control, std::string_view caption);
  std::string Caption(std::string_view control);
  bool IsChecked(std::string_view checkBox);
  void SetEnabled(std::string_view button, bool enabled);
  bool IsEnabled(std::string_view button);
  // The window's own timers (start-up load, memory trimming): the same
  // period changes nothing; another above 0 starts the count afresh; 0 or
  // less stops the timer, which then reads 0.
  int TimerPeriod(std::string_view timer);
  void SetTimerPeriod(std::string_view timer, int ms);
  // Activity log: AddLogRow appends a row with its number, its time and
  // columns 2 to 4 (address, content, status), and returns a handle that
  // stays with that row; SetLogCell writes column 2, 3 or 4 of the row, or
  // nothing once the user has deleted or cleared it.
  int AddLogRow(std::string_view address, std::string_view content, std::string_view status);
  void SetLogCell(int row, int column, std::string_view text);
  // A message with an OK button. The calling thread waits until it is closed;
  // the window stays usable meanwhile.
  void ShowMessage(std::string_view title, std::string_view text);
  // A notice by the tray icon, for a user whose window is hidden in the tray;
  // nothing while the window is shown. Returns at once.
  void ShowNotice(std::string_view title, std::string_view text);
  bool AskYesNo(std::string_view title, std::string_view text);  // true for Yes
  // A message box with OK that nobody waits for; on the window's thread.
  void ShowMessageLater(std::string_view title, std::string_view text);
  // Shows a web address in the user's default browser.
  void OpenAddress(std::string_view address);
  // How a worker hands work to the window's thread: taken on the window's
  // thread before the worker starts; the work runs there later, or never
  // once the window has begun to end (a QPointer to the window itself stays
  // set until the window is all but gone, and its end may run queued calls).
  using Handover = std::function<void(std::function<void(MainWindow&)>)>;
  Handover HandoverToWindow();
  // Ends the program with the exit code: the settings written, the tray icon
  // gone, then the event loop ends and the program ends the clean way.
  void EndProgram(int exitCode);
  void SaveKept();  // the kept settings and list, now
  // The end of the program: the page, then its profile, go now, so that
  // the browser writes its cookies to the disk. The window stays.
  void CloseBrowser();
  // The end of the program: the message boxes still open close, so that a
  // worker waiting for one goes on and ends.
  void CloseMessages();

  // bot::Observer: queued to the window's thread, shown in the order they came.
  void RunningChanged(bool running) override;
  void WaitChanged(bot::Wait wait) override;
  void CaptionChanged(bot::RunCaption caption) override;
  void SuccessCountsChanged(int total, int current) override;
  void ErrorCountChanged(int errors) override;
  void HeldCountChanged(int held) override;
  void RowAdded(bot::RowId row, const bot::LogRow& content) override;
  void RowFinished(bot::RowId row, bot::RowOutcome outcome, const std::string& words) override;
  void AccountReading() override;
  void AccountRead(const forum::AccountPanel& panel) override;
  void Notify(const bot::Message& message) override;
  void ShowMessage(const bot::Message& message) override;
  void StepDone() override;

  // Thread-address list.
  // The kept list if the user kept one, else the built-in list, read on a worker.
  void LoadThreadList();
  void ImportThreadList();  // on a worker
  void ShowThreadCount();   // on the window's thread, on every change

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

  Tray* tray() const { return tray_; }
  // The 500 ms tick of 内存优化: gives freed heap back to the system when
  // there is something worth giving.
  void TrimWorkingSet();
  static constexpr std::size_t kTrimWorthBytes = 4u << 20;

  QWebEngineView* browser() const { return browser_; }
  // The browser's profile: kept on disk for the program, so the user stays
  // signed in; off the record for window tests that keep nothing.
  QWebEngineProfile* browserProfile() const { return profile_; }

 signals:
  void threadListLoaded();
  void moreSettingsChanged();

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
  // Runs f on the window's thread after what is already queued there; returns at once.
  void Later(std::function<void()> f);
  // Shows what the bot reported, in the order it reported it: on the window's
  // thread at once (after what is still queued), from a worker queued, with
  // one wake-up of the window for a burst of reports.
  void Show(std::function<void()> f);
  void ShowQueued();
  void SettingsChanged();
  void PublishSettings();
  QWidget* Control(std::string_view name) const;
  // The controls found by name, kept: every tick and every published
  // setting reads some, and a search walks the whole tree of widgets.
  mutable QHash<QString, QPointer<QWidget>> controls_;
  void ShowLogMenu(const QPoint& globalPos);
  int SelectedLogRow() const;  // -1 when none is selected
  void ListLoaded(const std::string& text, bool fromKeptFile, const std::string& failure);
  void KeepLogRow(int row);

  Settings settings_;
  Seams seams_;
  QHash<QString, QTimer*> timers_;
  QHash<QString, std::function<void()>> timerHandlers_;
  QHash<QString, std::function<void()>> clickHandlers_;
  std::function<void(bot::Settings)> settingsSink_;
  bool publishDue_ = false;
  std::string makerHost_;               // the caption names the maker's site
  QHash<bot::RowId, int> pendingRows_;  // the bot's rows that wait for their outcome, and their handles
  std::mutex showMutex_;
  std::deque<std::function<void()>> toShow_;
  bool showPosted_ = false;
  SystemTextEdit* threadBox_ = nullptr;
  SystemTextEdit* replyBox_ = nullptr;
  QGroupBox* threadGroup_ = nullptr;
  LogView* log_ = nullptr;
  LogModel* logRows_ = nullptr;  // each row with the handle AddLogRow gave it
  int lastLogRow_ = 0;
  long long lastLogId_ = 0;  // the ID of the newest row; a start takes the day's file's highest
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
  QMenu* settingsMenu_ = nullptr;
  MoreSettings more_;
  RecordAccess record_;
  QPointer<MoreSettingsDialog> moreDialog_;
  Tray* tray_ = nullptr;
  QWebEngineView* browser_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
  QObject* alive_ = nullptr;  // goes first when the window ends: see HandoverToWindow
  bool sizedToFrame_ = false;
  // Memory trimming: due after the log was cleared or the window hidden, or
  // when the process's anonymous memory has grown by kTrimWorthBytes since
  // its low point.
  bool trimDue_ = false;
  std::size_t anonymousLow_ = 0;
};

}  // namespace vantrel::ui
