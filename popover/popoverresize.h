#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// The popover hangs from the status item: it is resized by its side edges near the
// bottom, its bottom edge and its two bottom corners. Points are in the popover view's
// own coordinates (origin top left).
namespace popover {

enum class ResizeCursor { EastWest, NorthSouth, NortheastSouthwest, NorthwestSoutheast };

// The cursor strip under a point of a view of `size`: the side strips from 5 to 40 pt
// above the bottom, the bottom strip between the corners, the 5 × 5 pt corners.
std::optional<ResizeCursor> resizeCursorAt(QPointF point, QSizeF size);

struct ResizeGrip {
  bool horizontal = false;  // a drag on the left or right edge
  bool vertical = false;    // a drag on the bottom edge
  bool active() const { return horizontal || vertical; }
};
// A press strictly within 5 pt of the left, right or bottom edge.
ResizeGrip resizeGripAt(QPointF point, QSizeF viewSize);

// The popover's content size after one drag event at `pointer`. Outside the view the edge
// follows the pointer; back inside it gives way by the pointer's distance from the nearer
// side, halved when the popover already reaches the right end of the screen (it grows to
// both sides there). Never below 300 × 535 in portrait, 400 × 420 in landscape.
QSizeF resizedContent(QSizeF content, ResizeGrip grip, QPointF pointer, QSizeF viewSize, bool portrait,
                      bool atScreenRightEdge);

}  // namespace popover
