#pragma once

// The activity log as the window tests read it: its view, and its rows'
// cells through the view's model, row 0 the oldest.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QString>

namespace vantrel::testing {

inline int LogRowCount(const QAbstractItemView* log) { return log->model()->rowCount(); }

inline QString LogCell(const QAbstractItemView* log, int row, int column) {
  return log->model()->index(row, column).data().toString();
}

// The handle AddLogRow gave the row.
inline int LogHandle(const QAbstractItemView* log, int row) {
  return log->model()->index(row, 0).data(Qt::UserRole).toInt();
}

// The header over the columns, as the user sees it.
inline QHeaderView* LogHeader(const QAbstractItemView* log) {
  for (QHeaderView* header : log->findChildren<QHeaderView*>())
    if (header->orientation() == Qt::Horizontal) return header;
  return nullptr;
}

// Selects the row as a click on it does.
inline void SelectLogRow(QAbstractItemView* log, int row) { log->setCurrentIndex(log->model()->index(row, 0)); }

}  // namespace vantrel::testing
