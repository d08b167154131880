#pragma once

#include "forum/operations.h"
#include "files/settings_file.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vantrel::ui {

// What the window may do with the kept reply record, without knowing who
// keeps it. Both are called on the window's thread; an empty function is a
// record that is not there.
struct RecordAccess {
  std::function<std::size_t()> threads;  // threads the record names
  std::function<std::string()> forget;   // "" when forgotten, else why not
};

// The forum's task list, or why it gave none.
using TaskList = forum::Result<std::vector<forum::ForumTask>>;
// Reads the forum's task list away from the window's thread and hands it to
// `done` on the window's thread (never after the dialog is gone).
using TaskListReader = std::function<void(std::function<void(TaskList)> done)>;

// What 更多设置 shows of the forum's address, at its top.
struct ForumField {
  QString shown;        // the address the field holds (normalised, no final "/"); may be empty
  QString note;         // beside it: why the run uses another forum, or that it must be given; may be empty
  bool locked = false;  // a run is on: the address cannot change
  bool ask = false;     // the program has no forum yet: the field asks for it, in focus
};

// 更多设置: the forum's address, the limits, and the reply record's size
// with a way to forget it. OK hands the values to whoever opened it
// (accepted, then Limits() and ForumBase()); an address that is no forum's
// is refused with a message, and the dialog stays open with the old address
// in force. Cancel changes nothing. Forgetting happens at once, after a Yes.
class MoreSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  struct Questions {
    std::function<bool(const QString&, const QString&)> askYesNo;     // title, text; true for Yes
    std::function<void(const QString&, const QString&)> showMessage;  // title, text
  };

  // `limits`: the values of the kLimit rows of bot::kSettingTable the boxes show.
  MoreSettingsDialog(ForumField forum, const files::KeptValues::PerSetting<int>& limits, RecordAccess record,
                     Questions questions, TaskListReader readTasks, std::function<void()> readBoards, QWidget* parent);

  // The limits as the boxes hold them, one for each kLimit row.
  files::KeptValues::PerSetting<int> Limits() const;
  // After OK: the address the user gave (normalised), or empty when it did not change.
  QString ForumBase() const { return forumBase_; }
  // A run began or ended while the dialog is open.
  void LockForum(bool locked);

  // OK: closes unless the address given is no forum's.
  void accept() override;

 private:
  void AddForumField(QGridLayout* grid);
  int AddLimits(QGridLayout* grid, int row, const files::KeptValues::PerSetting<int>& limits);
  void AddTaskPicker(QGridLayout* grid, int row);
  void AddRecord(QGridLayout* grid, int row);
  void AddReadBoards(QGridLayout* grid, int row, std::function<void()> readBoards);
  QDialogButtonBox* AddButtons();
  QSpinBox* signInTask() const { return limitBoxes_[static_cast<std::size_t>(bot::SettingId::kSignInTask)]; }
  void ShowRecordCount();
  void ForgetRecord();
  void ReadTasks();
  void ShowTasks(const TaskList& tasks);

  ForumField forum_;
  QString forumBase_;
  RecordAccess record_;
  Questions questions_;
  TaskListReader readTasks_;
  QLineEdit* address_ = nullptr;
  QLabel* addressNote_ = nullptr;
  std::array<QSpinBox*, std::size(bot::kSettingTable)> limitBoxes_{};  // kLimit rows
  QPushButton* readTasksButton_ = nullptr;
  QComboBox* tasks_ = nullptr;
  QLabel* recordLine_ = nullptr;
  QPushButton* forget_ = nullptr;
};

}  // namespace vantrel::ui
