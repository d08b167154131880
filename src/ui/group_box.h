#pragma once

#include <QGroupBox>
#include <QStyleOptionGroupBox>

#include "ui/banded_picture.h"

namespace vantrel::ui {

// A group box that keeps its picture. A label inside it that changes (a
// count, the countdown) repaints the box beneath it: the box copies that area
// of the picture it keeps instead of drawing its frame and laying out its
// title again. The picture is drawn again when anything it shows changes.
class GroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BandedPicture picture_;
  QStyleOptionGroupBox shown_;  // what the picture was drawn from
  QColor shownUnder_;
  QFont shownFont_;
  qreal shownRatio_ = 0;
  const QStyle* shownStyle_ = nullptr;
};

}  // namespace vantrel::ui
