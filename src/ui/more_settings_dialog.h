#pragma once

#include "forum/operations.h"
#include "ui/files/settings_file.h"

#include <QDialog>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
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

// Reads the forum's task list away from the window's thread and hands the
// tasks to `done` on the window's thread (never after the dialog is gone).
using TaskListReader = std::function<void(std::function<void(std::vector<forum::ForumTask>)> done)>;

// 更多设置: the two limits, and the reply record's size with a way to forget
// it. OK hands the limits to whoever opened it (accepted, then Values());
// Cancel changes nothing. Forgetting happens at once, after a Yes.
class MoreSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  struct Questions {
    std::function<bool(const QString&, const QString&)> askYesNo;     // title, text; true for Yes
    std::function<void(const QString&, const QString&)> showMessage;  // title, text
  };

  MoreSettingsDialog(MoreSettings values, RecordAccess record, Questions questions, TaskListReader readTasks,
                     QWidget* parent);

  MoreSettings Values() const;

 private:
  void ShowRecordCount();
  void ForgetRecord();
  void ReadTasks();
  void ShowTasks(const std::vector<forum::ForumTask>& tasks);

  RecordAccess record_;
  Questions questions_;
  TaskListReader readTasks_;
  QSpinBox* spread_;
  QSpinBox* dailyCap_;
  QSpinBox* signInTask_;
  QPushButton* readTasksButton_;
  QComboBox* tasks_;
  QLabel* recordLine_;
  QPushButton* forget_;
};

}  // namespace vantrel::ui
