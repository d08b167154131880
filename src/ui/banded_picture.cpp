#include "ui/banded_picture.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vantrel::ui {

namespace {
// Device pixels. The pool takes fills of 96 spans or more, and a frame drawn
// round the whole widget puts both its long sides into every band.
constexpr int kBandPixels = 32;
}  // namespace

void BandedPicture::Paint(const QWidget& widget, const QColor& under, const std::function<void(QPainter&)>& draw) {
  bands_.clear();
  const QRect whole = widget.rect();
  const qreal ratio = widget.devicePixelRatioF();
  const int length = std::max(1, static_cast<int>(std::floor(kBandPixels / ratio)));
  const bool across = whole.width() > whole.height();  // bands side by side
  // Each band is painted within the whole picture, clipped to it by the
  // engine (a style sets clips of its own), so that it comes out as the
  // whole would, then copied out.
  QImage picture((QSizeF(whole.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  for (int start = 0; start < (across ? whole.width() : whole.height()); start += length) {
    const QRect place =
        across ? QRect(start, 0, length, whole.height()) & whole : QRect(0, start, whole.width(), length) & whole;
    const QRect pixels((QPointF(place.topLeft()) * ratio).toPoint(), (QSizeF(place.size()) * ratio).toSize());
    picture.paintEngine()->setSystemClip(QRegion(pixels));
    QPainter painter(&picture);
    painter.fillRect(place, under);
    painter.setPen(QPen(widget.palette().brush(widget.foregroundRole()), 1));
    painter.setBackground(widget.palette().brush(widget.backgroundRole()));
    painter.setFont(widget.font());
    draw(painter);
    painter.end();
    QImage band = picture.copy(pixels);
    band.setDevicePixelRatio(ratio);
    bands_.emplace_back(place, std::move(band));
  }
}

bool BandedPicture::Fits(const QWidget& widget) { return widget.devicePixelRatioF() == 1.0; }

void BandedPicture::Draw(QPainter& out, const QRegion& region) const {
  for (const QRect& asked : region) {
    for (const auto& [place, band] : bands_) {
      const QRect shown = asked & place;
      if (shown.isEmpty()) continue;
      const qreal ratio = band.devicePixelRatio();
      const QRectF source(QPointF(shown.topLeft() - place.topLeft()) * ratio, QSizeF(shown.size()) * ratio);
      out.drawImage(QRectF(shown), band, source);
    }
  }
}

}  // namespace vantrel::ui
