#pragma once

#include <QTableView>

namespace vantrel::ui {

// The activity log's view: a list of rows of one height under a header, a
// row selected whole. A row added at the end costs what it shows: below the
// visible rows it lays out and paints nothing (the scroll bar's range
// follows), among them it paints the rows it fills. The oldest rows dropped
// from the front leave the rows in view where they are, or, when they were
// in view themselves, repaint the rows shown. Any other change of the row
// count (a row deleted, the log cleared) lays the rows out again as a table
// view does.
class LogView : public QTableView {
 public:
  explicit LogView(QWidget* parent = nullptr);

 protected:
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

 private:
  // The scroll bar's range and page for `rows` rows, set without laying the
  // view out again; false while the rows fit and the bar is not shown.
  bool SetReach(int rows);
  int droppingFront_ = 0;  // rows about to go from the front
  // Takes the place of the table view's own handler of a new row count.
  void RowCountChanged(int oldCount, int newCount);
};

}  // namespace vantrel::ui
