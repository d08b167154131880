#pragma once

#include "ui/files/settings_file.h"

#include <QDialog>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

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

  MoreSettingsDialog(MoreSettings values, RecordAccess record, Questions questions, QWidget* parent);

  MoreSettings Values() const;

 private:
  void ShowRecordCount();
  void ForgetRecord();

  RecordAccess record_;
  Questions questions_;
  QSpinBox* spread_;
  QSpinBox* dailyCap_;
  QLabel* recordLine_;
  QPushButton* forget_;
};

}  // namespace vantrel::ui
