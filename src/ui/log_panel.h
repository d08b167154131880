#pragma once

#include "files/day_log.h"
#include "ui/seams.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <ctime>
#include <memory>
#include <string_view>

class QMenu;
class QPoint;
class QWidget;

namespace vantrel::ui {

class LogModel;
class LogView;

// The activity log: its view (ID, 时间, 地址, 内容, 状态), its rows, its popup
// menu, and the day's log file, which only this panel writes. On the
// window's thread.
class LogPanel : public QObject {
  Q_OBJECT

 public:
  // `logFolder` empty: the rows are not kept in files.
  LogPanel(QWidget* window, const Seams& seams, QString logFolder);

  // Appends a row with its ID, its time and columns 2 to 4 (address,
  // content, status), and returns a handle that stays with that row. A row
  // that comes with its status is finished and goes to the day's file.
  int AddRow(std::string_view address, std::string_view content, std::string_view status);
  // Writes column 2, 3 or 4 of the row, or nothing once the user has deleted
  // or cleared it; the status finishes the row.
  void SetCell(int row, int column, std::string_view text);

  // The menu's actions on the selected row.
  void OpenSelectedAddress();
  void DeleteSelectedRow();
  void Clear();  // the window's rows; the log files stay

  LogView* view() const { return view_; }
  QMenu* menu() const { return menu_; }
  // The log holds the newest rows only, so that its memory stays bounded over
  // days; the numbers go on counting past it.
  static constexpr int kRowLimit = 10000;

 signals:
  void cleared();

 private:
  int SelectedRow() const;  // -1 when none is selected

  const Seams& seams_;
  LogView* view_;
  LogModel* rows_;  // each row with the handle AddRow gave it
  QMenu* menu_;
  int lastRow_ = 0;
  // The day's file and its IDs. What the bot wrote into a row is kept there
  // apart from the window's row, so that a row deleted or cleared meanwhile
  // still goes to the file whole.
  std::unique_ptr<files::DayLog> dayLog_;
  QHash<int, long long> ids_;  // each row's ID, by its handle
};

}  // namespace vantrel::ui
