#pragma once

#include "ui/seams.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QEvent;

namespace vantrel::bot {
class ReplyRecord;
}

namespace vantrel::ui {

class BoardsDialog;
class BotView;
class BrowserPane;
class ForumPlace;
class KeptSettings;
class LogPanel;
class MemoryTrim;
class MessageBoxes;
class SettingsPanel;
class SystemTextEdit;
class ThreadListPanel;
class Tray;

// Fixed settings of a run: where the forum and the maker's site are.
struct Settings {
  // The build's forum, a first start's (empty: the build has none, and the
  // program asks for it), and the one given for this run alone (--forum-base),
  // which holds over the user's. Both as ForumPlace takes them.
  QString forumBase;
  QString runForumBase;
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

// The one window: its parts laid out at their places, and its life (shown,
// minimised to the tray, closed, ended). What the user sets, what the bot
// reports, the log, the thread list and the browser are each a part's own.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(Settings settings, QWidget* parent = nullptr);
  ~MainWindow() override;

  Seams& seams() { return seams_; }
  const Settings& settings() const { return settings_; }

  SettingsPanel& settingsPanel() const { return *settingsPanel_; }
  BotView& botView() const { return *botView_; }
  LogPanel& logPanel() const { return *logPanel_; }
  ThreadListPanel& threadList() const { return *threadList_; }
  SystemTextEdit& replyTexts() const { return *replies_; }
  MessageBoxes& messages() const { return *messages_; }
  BrowserPane& browserPane() const { return *browser_; }
  MemoryTrim& memoryTrim() const { return *trim_; }
  ForumPlace& forum() const { return *forum_; }
  Tray* tray() const { return tray_; }

  // How a worker hands work to the window's thread: taken on the window's
  // thread before the worker starts; the work runs there later, or never
  // once the window has begun to end.
  using Handover = std::function<void(std::function<void(MainWindow&)>)>;
  Handover HandoverToWindow();
  // Ends the program with the exit code: the settings written, the tray icon
  // gone, then the event loop ends and the program ends the clean way.
  void EndProgram(int exitCode);
  void SaveKept();  // the kept settings and list, now
  // The end of the program: the page, then its profile, go now, so that
  // the browser writes its cookies to the disk. The window stays.
  void CloseBrowser();
  // After start-up: the browser opens the forum's front page, or, with no
  // forum yet, 更多设置 asks for its address.
  void OpenForum();
  // 读取版块, one at a time; asked again, the open one comes to the front.
  void OpenBoards();
  BoardsDialog* boardsDialog() const;
  // The reply record the boards' reader skips by; it lives as long as the program.
  void SetReplyRecord(const bot::ReplyRecord* record) { record_ = record; }

 signals:
  void threadListLoaded();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void DressWindow();
  void MakeParts();
  void KeepAcrossRuns();
  void ConnectParts();
  void CenterOnScreen();
  void ShowListHint();

  Settings settings_;
  Seams seams_;
  ForumPlace* forum_ = nullptr;
  Tray* tray_ = nullptr;
  MessageBoxes* messages_ = nullptr;
  BotView* botView_ = nullptr;
  SettingsPanel* settingsPanel_ = nullptr;
  ThreadListPanel* threadList_ = nullptr;
  SystemTextEdit* replies_ = nullptr;
  BrowserPane* browser_ = nullptr;
  LogPanel* logPanel_ = nullptr;
  MemoryTrim* trim_ = nullptr;
  QPointer<BoardsDialog> boards_;
  const bot::ReplyRecord* record_ = nullptr;
  KeptSettings* kept_ = nullptr;
  QObject* alive_ = nullptr;  // goes first when the window ends: see HandoverToWindow
  bool sizedToFrame_ = false;
};

}  // namespace vantrel::ui
