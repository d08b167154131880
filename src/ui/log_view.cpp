#include "ui/log_view.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace vantrel::ui {

LogView::LogView(QWidget* parent) : QTableView(parent) {
  setShowGrid(false);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSortingEnabled(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  // Every row is as high as an item with a line of the log's text, Latin and Chinese.
  QStyleOptionViewItem item;
  initViewItemOption(&item);
  item.features |= QStyleOptionViewItem::HasDisplay;
  item.text = QStringLiteral("Xg回帖");
  rows->setDefaultSectionSize(style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), this).height());
  QHeaderView* columns = horizontalHeader();
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setHighlightSections(false);
  columns->setSectionsClickable(true);
  columns->setStretchLastSection(false);
  disconnect(rows, &QHeaderView::sectionCountChanged, this, nullptr);
  connect(rows, &QHeaderView::sectionCountChanged, this, &LogView::RowCountChanged);
}

void LogView::RowCountChanged(int oldCount, int newCount) {
  if (newCount <= oldCount) {
    rowCountChanged(oldCount, newCount);
    return;
  }
  // Rows added at the end: the rows above them keep their places.
  updateGeometries();
  const int top = rowViewportPosition(oldCount);
  const int bottom = rowViewportPosition(newCount - 1) + rowHeight(newCount - 1);
  viewport()->update(QRect(0, top, viewport()->width(), bottom - top));  // clipped to what shows
}

}  // namespace vantrel::ui
