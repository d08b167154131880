#pragma once

#include <QTableView>

namespace vantrel::ui {

// The activity log's view: a list of rows of one height under a header, a
// row selected whole. A row added at the end costs what it shows: below the
// visible rows it lays out and paints nothing (the scroll bar's range
// follows), among them it paints the rows it fills. Any other change of the
// row count (a row deleted, the oldest dropped, the log cleared) lays the
// rows out again as a table view does.
class LogView : public QTableView {
 public:
  explicit LogView(QWidget* parent = nullptr);

 private:
  // Takes the place of the table view's own handler of a new row count.
  void RowCountChanged(int oldCount, int newCount);
};

}  // namespace vantrel::ui
