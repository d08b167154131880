#pragma once

#include "ui/group_box.h"
#include "ui/seams.h"

#include <string>

class QTimer;

namespace vantrel::ui {

class ForumPlace;
class KeptSettings;
class MessageBoxes;
class SystemTextEdit;

// The thread-address list (group "帖子号[n 个]"): the box, 导入 and 清空, and
// the list's loading a second after start: the kept list if the user kept
// one, else the built-in list. Files are read and written on a worker.
class ThreadListPanel : public GroupBox {
  Q_OBJECT

 public:
  struct Place {
    const ForumPlace* forum = nullptr;  // the forum whose list it is
    QString cacheFolder;                // the built-in list's scratch copy
  };
  ThreadListPanel(QWidget* window, Place place, const Seams& seams, MessageBoxes& messages);

  SystemTextEdit* box() const { return box_; }
  void SetKept(KeptSettings* kept) { kept_ = kept; }

  // The kept list if the user kept one, else the built-in list when the
  // forum in use is the build's, read on a worker.
  void Load();
  // 导入: a file the user picks, read on the worker that calls it. Lines of
  // another forum than the one in use are set aside, and the user told how many.
  void Import();
  // The forum in use changed: a list the user keeps stays, any other is
  // replaced by the new forum's built-in list or by none.
  void ForumChanged();
  // A list read from the forum's boards: kept as an imported one is.
  void TakeList(const std::string& text);
  // The group's title counts the list's lines; on every change of the box.
  void ShowCount();

 signals:
  void loaded();
  // 读取版块... in the box's popup menu.
  void readBoardsRequested();

 private:
  void Loaded(const std::string& text, bool fromKeptFile, const std::string& failure);

  const Place place_;
  const Seams& seams_;
  MessageBoxes& messages_;
  SystemTextEdit* box_;
  QTimer* startup_;
  KeptSettings* kept_ = nullptr;
};

}  // namespace vantrel::ui
