#pragma once

#include "bot/settings.h"
#include "ui/controls.h"
#include "files/settings_file.h"
#include "ui/group_box.h"
#include "ui/more_settings_dialog.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vantrel::ui {

class ForumPlace;
class MessageBoxes;
class SystemTextEdit;

// The settings (group "设置"): the numeric boxes with their adjusters, the
// check boxes, 启动 and 暂停, and the limits of 更多设置 (its dialog opens from
// the group's popup menu; no control of the window shows them). Whenever the user changes any of them, or the
// thread list or the reply texts, it publishes a plain bot::Settings: at once
// after a burst of changes, and before a click of 启动 or 暂停.
class SettingsPanel : public GroupBox {
  Q_OBJECT

 public:
  // `forum`: the forum 更多设置 shows and sets, and where it reads the task list.
  SettingsPanel(QWidget* window, ForumPlace& forum, MessageBoxes& messages);

  // The list and the texts it publishes with the settings.
  void SetTexts(SystemTextEdit* threads, SystemTextEdit* replies);

  // What the user set, as the bot reads it, and where it goes.
  bot::Settings CurrentSettings() const;
  void SetSettingsSink(std::function<void(bot::Settings)> sink);

  // What the user set, as settings.ini keeps it: the boxes' texts, the
  // checks, the limits and the boards' settings (the reply texts and the forum are kept elsewhere).
  files::KeptValues Values() const;
  // Puts kept values back: what a value does not hold stays as it is; limits
  // and the boards' pages beyond their ranges are brought into them.
  void Restore(const files::KeptValues& values);

  // While the bot runs 启动 is off and 暂停 on; without a forum 启动 is off too.
  void ShowRunning(bool running);
  bool running() const { return running_; }
  // The forum in use changed, or became known.
  void ForumChanged();

  // How the boards are read (读取版块), published and kept with the rest.
  bot::BoardSettings boardSettings() const { return boards_; }
  void SetBoardSettings(bot::BoardSettings values);
  // What 更多设置 shows of the kept reply record and how it forgets it.
  void SetRecordAccess(RecordAccess record) { record_ = std::move(record); }
  // 更多设置, modal to the window: from the group's popup menu, Ctrl+, and the
  // tray menu. One at a time; asked again, the open one comes to the front.
  // `askForum`: the program has no forum yet, and the dialog asks for it.
  void OpenMoreSettings(bool askForum = false);
  MoreSettingsDialog* moreSettingsDialog() const { return moreDialog_; }
  QMenu* menu() const { return menu_; }

 signals:
  // A box, a check box or a limit changed (not the list nor the texts).
  void changed();
  void startClicked();  // after what the user set went out
  void pauseClicked();
  void readBoardsRequested();       // 读取版块... in 更多设置
  void trimMemoryChanged(bool on);  // 内存优化 checked or not

 private:
  void AddMenu(QWidget* window);
  void AddBoxes();
  void AddChecks();
  void AddButtons();
  QPushButton* AddButton(controls::Name name, const char* caption, QRect place, void (SettingsPanel::*clicked)());
  // An adjuster's arrow: the box's number one up or down within its range;
  // beyond it, the other end.
  void Adjust(const bot::SettingRow& setting, bool up);
  void SetLimits(const files::KeptValues::PerSetting<int>& limits);
  ForumField ForumFieldToShow(bool askForum) const;
  TaskListReader TaskReader();
  void Changed();
  void SchedulePublish();
  void Publish();

  ForumPlace& forum_;
  MessageBoxes& messages_;
  bool running_ = false;
  bot::BoardSettings boards_;
  std::array<QLineEdit*, std::size(bot::kSettingTable)> boxes_{};
  std::array<QCheckBox*, std::size(bot::kSettingTable)> checks_{};
  QPushButton* start_ = nullptr;
  QPushButton* pause_ = nullptr;
  SystemTextEdit* threads_ = nullptr;
  SystemTextEdit* replies_ = nullptr;
  QMenu* menu_ = nullptr;
  std::function<void(bot::Settings)> sink_;
  bool publishDue_ = false;
  files::KeptValues::PerSetting<int> limits_;  // kLimit rows
  RecordAccess record_;
  QPointer<MoreSettingsDialog> moreDialog_;
};

}  // namespace vantrel::ui
