#pragma once

#include <QPointF>
#include <QRectF>
#include <utility>

// Rectangle tests as the platform's drawing layer has them, for every hit test of the pages
// (QRectF's own disagree on edges and empty rectangles). A rectangle of negative size is the
// one it spans. It holds the points from its left and top edges up to, but not on, its right
// and bottom ones, so an empty one holds none. Two intersect when they share more than an
// edge, so touching ones do not, while an empty one inside another does.

namespace rectsdetail {
// The first and last coordinate of one side, without a normalized copy: the time grids test
// every pair of their pieces.
inline std::pair<double, double> span(double start, double length) {
  return length < 0 ? std::pair{start + length, start} : std::pair{start, start + length};
}
}  // namespace rectsdetail

inline bool rectContains(const QRectF& rect, QPointF point) {
  const auto [x0, x1] = rectsdetail::span(rect.x(), rect.width());
  const auto [y0, y1] = rectsdetail::span(rect.y(), rect.height());
  return point.x() >= x0 && point.x() < x1 && point.y() >= y0 && point.y() < y1;
}

inline bool rectsIntersect(const QRectF& a, const QRectF& b) {
  const auto [ax0, ax1] = rectsdetail::span(a.x(), a.width());
  const auto [bx0, bx1] = rectsdetail::span(b.x(), b.width());
  if (!(ax0 < bx1 && bx0 < ax1)) return false;
  const auto [ay0, ay1] = rectsdetail::span(a.y(), a.height());
  const auto [by0, by1] = rectsdetail::span(b.y(), b.height());
  return ay0 < by1 && by0 < ay1;
}
