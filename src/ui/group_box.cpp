#include "ui/group_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

namespace vantrel::ui {

namespace {

bool SameLook(const QStyleOptionGroupBox& a, const QStyleOptionGroupBox& b) {
  return a.rect == b.rect && a.state == b.state && a.direction == b.direction && a.palette == b.palette &&
         a.palette.currentColorGroup() == b.palette.currentColorGroup() && a.fontMetrics == b.fontMetrics &&
         a.text == b.text && a.textAlignment == b.textAlignment && a.textColor == b.textColor &&
         a.lineWidth == b.lineWidth && a.midLineWidth == b.midLineWidth && a.features == b.features &&
         a.subControls == b.subControls && a.activeSubControls == b.activeSubControls;
}

// The colour the window paints beneath a widget that paints no background of its own.
QBrush BrushBeneath(const QWidget& widget) {
  const QWidget* below = widget.parentWidget();
  while (below != nullptr && !below->isWindow() && !below->autoFillBackground()) below = below->parentWidget();
  return below != nullptr ? below->palette().brush(below->backgroundRole()) : QBrush();
}

}  // namespace

void GroupBox::paintEvent(QPaintEvent* event) {
  const QBrush under = BrushBeneath(*this);
  if (under.style() != Qt::SolidPattern || isCheckable() || autoFillBackground() || !BandedPicture::Fits(*this)) {
    QGroupBox::paintEvent(event);
    return;
  }
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  const qreal ratio = devicePixelRatioF();
  if (picture_.IsNull() || !SameLook(option, shown_) || under.color() != shownUnder_ || font() != shownFont_ ||
      ratio != shownRatio_ || style() != shownStyle_) {
    picture_.Paint(*this, under.color(), [&](QPainter& painter) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);  // as the box's own style painter
      style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    });
    shown_ = option;
    shownUnder_ = under.color();
    shownFont_ = font();
    shownRatio_ = ratio;
    shownStyle_ = style();
  }
  QPainter out(this);
  picture_.Draw(out, event->region());
}

}  // namespace vantrel::ui
