#include "ui/banded_picture.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vantrel::ui {

namespace {
constexpr int kBandLines = 64;  // device lines; the pool takes fills of 96 or more
}

void BandedPicture::Paint(const QWidget& widget, const QColor& under, const std::function<void(QPainter&)>& draw) {
  bands_.clear();
  const QSize size = widget.size();
  const qreal ratio = widget.devicePixelRatioF();
  bandHeight_ = std::max(1, static_cast<int>(std::floor(kBandLines / ratio)));
  for (int top = 0; top < size.height(); top += bandHeight_) {
    const QSize band(size.width(), std::min(bandHeight_, size.height() - top));
    QImage image((QSizeF(band) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(under);
    QPainter painter(&image);
    painter.setPen(QPen(widget.palette().brush(widget.foregroundRole()), 1));
    painter.setBackground(widget.palette().brush(widget.backgroundRole()));
    painter.setFont(widget.font());
    painter.translate(0, -top);
    draw(painter);
    painter.end();
    bands_.push_back(std::move(image));
  }
}

void BandedPicture::Draw(QPainter& out, const QRegion& region) const {
  for (const QRect& part : region) {
    for (std::size_t i = 0; i < bands_.size(); ++i) {
      const int top = static_cast<int>(i) * bandHeight_;
      const QImage& band = bands_[i];
      const QRect place = part & QRect(QPoint(0, top), band.deviceIndependentSize().toSize());
      if (place.isEmpty()) continue;
      const qreal ratio = band.devicePixelRatio();
      const QRectF source(place.x() * ratio, (place.y() - top) * ratio, place.width() * ratio, place.height() * ratio);
      out.drawImage(QRectF(place), band, source);
    }
  }
}

}  // namespace vantrel::ui
