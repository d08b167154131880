#pragma once

#include "bot/events.h"
#include "ui/group_box.h"

#include <QHash>

#include <deque>
#include <functional>
#include <mutex>
#include <string>

class QLabel;

namespace vantrel::ui {

class LogPanel;
class MessageBoxes;
class SettingsPanel;
class Tray;

// What the bot reports, shown: the account panel and the counters (group
// "论坛信息"), which it owns, and the window's caption, 启动 and 暂停, the
// log's rows, the tray's notices and the message boxes, which it is given.
// Reports come from any thread; they are shown on the window's thread in the
// order they came, with one wake-up of the window for a step's reports.
class BotView : public GroupBox, public bot::Observer {
 public:
  struct Targets {
    QWidget* window = nullptr;  // its caption is the run's caption
    SettingsPanel* settings = nullptr;
    LogPanel* log = nullptr;
    Tray* tray = nullptr;
    MessageBoxes* messages = nullptr;
    std::string makerHost;                             // the caption names the maker's site
    std::function<void(const std::string&)> takeList;  // a list the run read from the boards
  };
  explicit BotView(QWidget* window);
  void SetTargets(Targets targets) { targets_ = std::move(targets); }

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
  // Returns at once: the box shows on the window's thread, after what came before it.
  void RunEnded(const bot::Ending& ending) override;
  // A stop's message box with OK; returns at once.
  void ShowMessage(const bot::Message& message);
  void ThreadListRead(const std::string& list) override;
  void StepDone() override;

  // A hint of the window's own in the wait label, until the bot's next word
  // there or ClearHint, which puts back what the label said before it.
  void ShowHint(const QString& hint);
  void ClearHint();

 private:
  QLabel* AddLabel(std::string_view name, const QString& caption, QRect place);
  // On the window's thread at once (after what is still queued), from a worker queued.
  void Show(std::function<void()> f);
  void ShowQueued();

  Targets targets_;
  QLabel* name_;
  QLabel* level_;
  QLabel* money_;
  QLabel* points_;
  QLabel* nextLevel_;
  QLabel* current_;
  QLabel* total_;
  QLabel* errors_;
  QLabel* held_;
  QLabel* wait_;
  QString beforeHint_;                  // what the wait label said before a hint; null while none is shown
  QHash<bot::RowId, int> pendingRows_;  // the bot's rows that wait for their outcome, and their log handles
  std::mutex mutex_;
  std::deque<std::function<void()>> toShow_;
  bool showPosted_ = false;
};

}  // namespace vantrel::ui
