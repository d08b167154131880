#include "ui/log_model.h"

#include <utility>

namespace vantrel::ui {

LogModel::LogModel(int limit, const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), limit_(limit < 1 ? 1 : limit), headers_(headers) {}

int LogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int LogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant LogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_ || index.column() >= kColumns) return {};
  const Row& row = At(index.row());
  if (role == Qt::DisplayRole) return row.cells[static_cast<std::size_t>(index.column())];
  if (role == Qt::UserRole && index.column() == 0) return row.handle;
  return {};
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
    return headers_.at(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

bool LogModel::Append(int handle, Cells cells) {
  const bool drop = count_ >= limit_;
  if (drop) {
    beginRemoveRows({}, 0, 0);
    At(0) = Row{};
    head_ = (head_ + 1) % ring_.size();
    --count_;
    endRemoveRows();
  }
  beginInsertRows({}, count_, count_);
  // Below the limit the ring is still growing, and its head is at slot 0.
  if (static_cast<std::size_t>(count_) == ring_.size()) {
    ring_.push_back(Row{handle, std::move(cells)});
  } else {
    At(count_) = Row{handle, std::move(cells)};
  }
  ++count_;
  endInsertRows();
  return drop;
}

int LogModel::Find(int handle) const {
  int low = 0;
  int high = count_ - 1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const int h = At(mid).handle;
    if (h == handle) return mid;
    if (h < handle) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return -1;
}

bool LogModel::SetCell(int handle, int column, const QString& text) {
  const int row = Find(handle);
  if (row < 0 || column < 0 || column >= kColumns) return false;
  QString& cell = At(row).cells[static_cast<std::size_t>(column)];
  if (cell == text) return true;
  cell = text;
  const QModelIndex at = index(row, column);
  emit dataChanged(at, at, {Qt::DisplayRole});
  return true;
}

int LogModel::HandleAt(int row) const { return row >= 0 && row < count_ ? At(row).handle : -1; }

const QString& LogModel::Cell(int row, int column) const {
  static const QString kNone;
  if (row < 0 || row >= count_ || column < 0 || column >= kColumns) return kNone;
  return At(row).cells[static_cast<std::size_t>(column)];
}

void LogModel::Remove(int row) {
  if (row < 0 || row >= count_) return;
  beginRemoveRows({}, row, row);
  // The rows after it move up one place; the ring keeps its head.
  for (int i = row; i + 1 < count_; ++i) At(i) = std::move(At(i + 1));
  At(count_ - 1) = Row{};
  --count_;
  endRemoveRows();
}

void LogModel::Clear() {
  beginResetModel();
  ring_.clear();
  ring_.shrink_to_fit();
  head_ = 0;
  count_ = 0;
  endResetModel();
}

}  // namespace vantrel::ui
