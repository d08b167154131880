#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>
#include <utility>
#include <vector>

class QPainter;
class QRegion;
class QWidget;

namespace vantrel::ui {

// A widget's picture held in bands at most 32 pixels long, across its longer
// side. Qt's raster engine hands a fill of 96 spans or more to its thread
// pool and waits for it, which wakes the window thread once for each pool
// thread; a thin line draws one span for each of its pixels. Nothing painted
// into or copied from a band reaches that pool.
class BandedPicture {
 public:
  // Paints `draw` over a fill of `under`, the whole of `widget`, in its
  // coordinates, once into each band, with a painter set up as one begun on
  // the widget would be.
  void Paint(const QWidget& widget, const QColor& under, const std::function<void(QPainter&)>& draw);
  // Copies what the picture holds inside `region` to `out`, at the same place.
  void Draw(QPainter& out, const QRegion& region) const;
  bool IsNull() const { return bands_.empty(); }
  // Whether `widget` is painted through bands: at a device pixel ratio of 1,
  // where every band's edge falls on a device pixel and the picture is
  // copied pixel for pixel, also into a grab of the widget.
  static bool Fits(const QWidget& widget);

 private:
  std::vector<std::pair<QRect, QImage>> bands_;  // each band's place in the widget, and its picture
};

}  // namespace vantrel::ui
