/*
 * Turns points in the popover view into resize decisions: which cursor a strip shows, which edges
 * a press grabs and how large the content becomes during a drag. The functions keep no state, so
 * the caller stores the grip found at the press and passes it back with each later pointer
 * position.
 */
#include "popover/popoverresize.h"

#include <algorithm>
#include <cmath>

namespace popover {

namespace {

// Half-open, as cursor rectangles are: a point on the far edge is outside.
bool within(QPointF point, const QRectF& rect) {
  return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
         point.y() < rect.bottom();
}

}  // namespace

std::optional<ResizeCursor> resizeCursorAt(QPointF point, QSizeF size) {
  const qreal w = size.width();
  const qreal h = size.height();
  if (within(point, {0, h - 5, 5, 5})) return ResizeCursor::NortheastSouthwest;
  if (within(point, {w - 5, h - 5, 5, 5})) return ResizeCursor::NorthwestSoutheast;
  if (within(point, {5, h - 5, w - 10, 5})) return ResizeCursor::NorthSouth;
  if (within(point, {0, h - 40, 5, 35}) || within(point, {w - 5, h - 40, 5, 35}))
    return ResizeCursor::EastWest;
  return std::nullopt;
}

ResizeGrip resizeGripAt(QPointF point, QSizeF viewSize) {
  ResizeGrip grip;
  grip.horizontal = point.x() < 5 || point.x() > viewSize.width() - 5;
  grip.vertical = viewSize.height() - point.y() < 5;
  return grip;
}

QSizeF resizedContent(QSizeF content, ResizeGrip grip, QPointF pointer, QSizeF viewSize, bool portrait,
                      bool atScreenRightEdge) {
  const qreal f = atScreenRightEdge ? 0.5 : 1.0;
  const qreal rx = pointer.x();
  const qreal v = viewSize.width();
  qreal dW;
  // With f = 1 and a view 400 wide, x = -10 and x = 410 both widen by 10, while x = 30 takes off
  // 30 and x = 380 takes off 20.
  if (rx < 0)
    dW = f * std::abs(rx);
  else if (rx > v)
    dW = f * (rx - v);
  else if (rx <= v / 2)
    dW = -(rx * f);
  else
    dW = -(f * (v - rx));

  // Heights are measured upwards from the bottom edge.
  const qreal ry = viewSize.height() - pointer.y();
  // Stays 0 while the pointer is inside the upper half of the view.
  qreal dH = 0;
  if (ry < 0)
    dH = std::abs(ry) * 0.5;
  else if (ry <= viewSize.height() / 2)
    dH = ry * -0.5;

  qreal w = content.width();
  qreal h = content.height();
  // The minimum applies to a gripped axis; the other one passes through unchanged.
  if (grip.horizontal) w = std::max(portrait ? 300.0 : 400.0, w + dW);
  if (grip.vertical) h = std::max(portrait ? 535.0 : 420.0, h + dH);
  return {w, h};
}

}  // namespace popover
