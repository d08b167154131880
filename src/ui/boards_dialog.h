#pragma once

#include "bot/settings.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace vantrel::bot {
class ReplyRecord;
struct Harvest;
}  // namespace vantrel::bot

namespace vantrel::ui {

// 读取版块: the forum's boards by name, read from its front page; the user
// ticks boards, the pages of each and the order, and 读取 reads them on a
// worker, one page a second at most, as the browser's session. The threads
// found become the thread list, kept as an imported one. What the user
// chose is kept at once (forum/boards and the rest). The window never
// waits for a read; closing the dialog ends one under way.
class BoardsDialog : public QDialog {
  Q_OBJECT

 public:
  struct Hooks {
    std::string forumBase;  // the forum whose boards are read
    // What is skipped as closed, gone, barred or replied; lives as long as the program (null: nothing is).
    const bot::ReplyRecord* record = nullptr;
    std::function<bool()> noRepeat;                         // 回帖不重复, as the window shows it now
    std::function<void(const bot::BoardSettings&)> keep;    // the user's choice changed
    std::function<void(const std::string& list)> takeList;  // the threads read, "\r\n" between them
  };
  BoardsDialog(bot::BoardSettings chosen, Hooks hooks, QWidget* parent);
  ~BoardsDialog() override;

  // Reads the ticked boards (the 读取 button).
  void Read();
  bool reading() const { return reading_; }
  // 关闭 and Esc: a read under way ends too.
  void reject() override;

 signals:
  void boardsListed();  // the front page's boards are shown (or why not)
  void readDone();      // a read ended, its outcome shown

 private:
  void ShowChoice();
  void ConnectControls();
  void LayOut();
  void ListBoards();
  void ShowBoards(bool answered, const std::string& failure, const std::vector<std::pair<int, std::string>>& boards);
  void ShowHarvest(const bot::Harvest& harvest);
  void Keep();
  bot::BoardSettings Chosen() const;
  void Cancel();

  Hooks hooks_;
  bot::BoardSettings chosen_;
  QListWidget* boards_;
  QSpinBox* pages_;
  QComboBox* order_;
  QCheckBox* pinned_;
  QCheckBox* refill_;
  QPushButton* read_;
  QPushButton* cancel_;
  QProgressBar* progress_;
  QLabel* status_;
  bool reading_ = false;
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace vantrel::ui
