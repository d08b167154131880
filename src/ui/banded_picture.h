#pragma once

#include <QColor>
#include <QImage>

#include <functional>
#include <vector>

class QPainter;
class QRegion;
class QWidget;

namespace vantrel::ui {

// A widget's picture held in bands of at most 64 lines. Qt's raster engine
// hands a fill or a copy of 96 lines or more to its thread pool and waits
// for it, which wakes the window thread once for each pool thread; nothing
// painted into or copied from a band reaches that pool.
class BandedPicture {
 public:
  // Paints `draw` over a fill of `under`, the whole of `widget`, in its
  // coordinates, once into each band, with a painter set up as one begun on
  // the widget would be.
  void Paint(const QWidget& widget, const QColor& under, const std::function<void(QPainter&)>& draw);
  // Copies the part of the picture inside `region` to `out`, at the same place.
  void Draw(QPainter& out, const QRegion& region) const;
  bool IsNull() const { return bands_.empty(); }

 private:
  std::vector<QImage> bands_;
  int bandHeight_ = 0;  // in the widget's coordinates
};

}  // namespace vantrel::ui
