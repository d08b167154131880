#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

namespace vantrel::ui {

// The activity log's rows: a ring of at most `limit` rows, the oldest first.
// Each row carries the handle the window gave it, so that a later status
// finds its row however many rows came or went since; handles only grow, so
// a row is found by a binary search. Column 0 gives the handle under
// Qt::UserRole.
class LogModel : public QAbstractTableModel {
 public:
  static constexpr int kColumns = 5;
  using Cells = std::array<QString, kColumns>;

  LogModel(int limit, const QStringList& headers, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // A row at the end; a full log drops its oldest row first. True when it dropped one.
  bool Append(int handle, Cells cells);
  // Writes a cell of the row with the handle; false when the row is gone.
  bool SetCell(int handle, int column, const QString& text);
  int Find(int handle) const;  // the row's place, or -1
  int HandleAt(int row) const;
  const QString& Cell(int row, int column) const;
  void Remove(int row);
  void Clear();

 private:
  struct Row {
    int handle = 0;
    Cells cells;
  };
  Row& At(int row) { return ring_[(head_ + static_cast<std::size_t>(row)) % ring_.size()]; }
  const Row& At(int row) const { return ring_[(head_ + static_cast<std::size_t>(row)) % ring_.size()]; }

  const int limit_;
  const QStringList headers_;
  // Grows to the limit, then turns: head_ is the oldest row's slot.
  std::vector<Row> ring_;
  std::size_t head_ = 0;
  int count_ = 0;
};

}  // namespace vantrel::ui
