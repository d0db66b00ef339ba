/*
 * Builds the resize cursors from image resources: a kind gives a name, the name an image, and the
 * image a pixmap at a whole-number scale.
 */
#include "popover/resizecursors.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "resources/resourcefiles.h"

namespace popover {

namespace {
constexpr int kHotSpot = 9;
}

QString resizeCursorImageName(ResizeCursor kind) {
  switch (kind) {
    case ResizeCursor::EastWest:
      return QStringLiteral("resizeeastwest");
    case ResizeCursor::NorthSouth:
      return QStringLiteral("resizenorthsouth");
    case ResizeCursor::NortheastSouthwest:
      return QStringLiteral("resizenortheastsouthwest");
    case ResizeCursor::NorthwestSoutheast:
      return QStringLiteral("resizenorthwestsoutheast");
  }
  return {};
}

QPixmap resizeCursorPixmap(ResizeCursor kind, int scale) {
  const QImage base = resources::image(resizeCursorImageName(kind));
  if (base.isNull()) return {};
  // Vector images are drawn anew at each scale rather than blown up.
  QImageReader reader(QStringLiteral(":/images/") + resizeCursorImageName(kind) + QStringLiteral(".svg"));
  reader.setScaledSize(base.size() * scale);
  QImage image = reader.canRead() ? reader.read() : base.scaled(base.size() * scale);
  // Marks the enlarged pixels as denser, so a 2x image keeps the base image's size on screen and
  // the hot spot still falls on the same point.
  image.setDevicePixelRatio(scale);
  return QPixmap::fromImage(image);
}

QCursor resizeCursor(ResizeCursor kind, qreal devicePixelRatio) {
  // Fractional ratios round up to keep the image sharp: 1.25 gives 2, while 3.5 gives 4 and is
  // held to 3.
  const int scale = std::clamp(int(std::ceil(devicePixelRatio)), 1, 3);
  const QPixmap pixmap = resizeCursorPixmap(kind, scale);
  if (pixmap.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(pixmap, kHotSpot, kHotSpot);
}

}  // namespace popover
