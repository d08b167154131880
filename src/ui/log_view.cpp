#include "ui/log_view.h"

#include "ui/banded_picture.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <tuple>

namespace vantrel::ui {

namespace {

// A scroll bar that paints again only when what it shows changes. Past a few
// hundred rows the handle is as short as it gets: a row more, or one less at
// the front, changes the range and the value but not the picture.
class LogScrollBar : public QScrollBar {
 public:
  explicit LogScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {
    // Filled from its own palette, the bar is opaque: a repaint of it paints
    // nothing of the window and the view beneath it.
    setAutoFillBackground(true);
  }

 protected:
  void sliderChange(SliderChange change) override {
    if (painted_ && Picture() == shown_) return;
    QScrollBar::sliderChange(change);
  }
  void paintEvent(QPaintEvent* event) override {
    shown_ = Picture();
    painted_ = true;
    const QBrush background = palette().brush(backgroundRole());
    // Under the pointer or pressed, the bar shows what is hovered or held:
    // the scroll bar's own painting knows it.
    if (underMouse() || isSliderDown() || repeatAction() != SliderNoAction || background.style() != Qt::SolidPattern ||
        !BandedPicture::Fits(*this)) {
      QScrollBar::paintEvent(event);
      return;
    }
    // Painted in bands: see BandedPicture.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    BandedPicture picture;
    picture.Paint(*this, background.color(), [&](QPainter& painter) {
      style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    });
    QPainter out(this);
    picture.Draw(out, event->region());
  }

 private:
  // The handle's place and the ends it has reached, as they would be painted now.
  using Look = std::tuple<QRect, bool, bool, bool>;
  Look Picture() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    return {handle, value() == minimum(), value() == maximum(), isEnabled()};
  }

  Look shown_;
  bool painted_ = false;
};

}  // namespace

LogView::LogView(QWidget* parent) : QTableView(parent) {
  setShowGrid(false);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSortingEnabled(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBar(new LogScrollBar(Qt::Vertical));
  setHorizontalScrollBar(new LogScrollBar(Qt::Horizontal));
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

void LogView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  droppingFront_ = !parent.isValid() && start == 0 ? end - start + 1 : 0;
  QTableView::rowsAboutToBeRemoved(parent, start, end);
}

bool LogView::SetReach(int rows) {
  // The table view's own way lays its children out again, and that repaints
  // both scroll bars and what lies under them, for every row.
  QScrollBar* bar = verticalScrollBar();
  const int fit = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
  const int reach = std::max(0, rows - fit);
  if (!bar->isVisible() || bar->maximum() <= 0 || reach <= 0) return false;
  const QSignalBlocker quiet(bar);
  bar->setRange(0, reach);
  return true;
}

void LogView::RowCountChanged(int oldCount, int newCount) {
  const int droppedFront = droppingFront_;
  droppingFront_ = 0;
  if (newCount < oldCount && droppedFront == oldCount - newCount) {
    QScrollBar* bar = verticalScrollBar();
    const int firstShown = bar->value();
    if (SetReach(newCount)) {
      // The same rows stay in view, one place up in the model.
      {
        const QSignalBlocker quiet(bar);
        bar->setValue(std::max(0, firstShown - droppedFront));
      }
      verticalHeader()->setOffsetToSectionPosition(bar->value());
      if (firstShown < droppedFront) viewport()->update();  // the rows shown were among the dropped
      return;
    }
  }
  if (newCount <= oldCount) {
    rowCountChanged(oldCount, newCount);
    return;
  }
  // Rows added at the end: the rows above them keep their places.
  if (!SetReach(newCount)) updateGeometries();
  const int top = rowViewportPosition(oldCount);
  const int bottom = rowViewportPosition(newCount - 1) + rowHeight(newCount - 1);
  viewport()->update(QRect(0, top, viewport()->width(), bottom - top));  // clipped to what shows
}

}  // namespace vantrel::ui
