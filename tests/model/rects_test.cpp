/*
 * Pins down the edge rules of rectContains() and rectsIntersect() with tables of named rows, which
 * cover empty rectangles and negative sizes as well as plain ones. A loop runs each row and
 * streams its name, so a failure tells which case broke.
 */
#include "model/rects.h"

#include <gtest/gtest.h>

namespace {

struct PointRow {
  const char* name;
  QRectF rect;
  QPointF point;
  bool inside;
};

// Points count as inside when left <= x < right and top <= y < bottom. A rectangle without width
// or height therefore holds nothing, not even its own corner. Negative sizes are normalised first:
// x 40 with width -30 spans 10 to 40, so 10 is inside and 40, where it starts, is not.
TEST(Rects, aRectangleHoldsItsLeftAndTopEdgesButNotItsRightAndBottomOnes) {
  const QRectF r(10, 20, 30, 40);  // x 10 to 40, y 20 to 60
  const PointRow rows[] = {
      {"middle", r, {25, 40}, true},
      {"top left corner", r, {10, 20}, true},
      {"left edge", r, {10, 40}, true},
      {"top edge", r, {25, 20}, true},
      {"right edge", r, {40, 40}, false},
      {"bottom edge", r, {25, 60}, false},
      {"bottom right corner", r, {40, 60}, false},
      {"just inside the right edge", r, {39.999, 59.999}, true},
      {"left of it", r, {9.999, 40}, false},
      {"above it", r, {25, 19.999}, false},
      {"zero width, on its edge", QRectF(10, 20, 0, 40), {10, 40}, false},
      {"zero height, on its edge", QRectF(10, 20, 30, 0), {25, 20}, false},
      {"zero size, on its point", QRectF(10, 20, 0, 0), {10, 20}, false},
      {"negative width: the span to its left", QRectF(40, 20, -30, 40), {25, 40}, true},
      {"negative width: its start is the right edge", QRectF(40, 20, -30, 40), {40, 40}, false},
      {"negative width: its end is the left edge", QRectF(40, 20, -30, 40), {10, 40}, true},
      {"negative height: the span above", QRectF(10, 60, 30, -40), {25, 20}, true},
      {"negative height: its start is the bottom edge", QRectF(10, 60, 30, -40), {25, 60}, false},
  };
  for (const PointRow& row : rows) EXPECT_EQ(rectContains(row.rect, row.point), row.inside) << row.name;
}

struct PairRow {
  const char* name;
  QRectF a, b;
  bool intersect;
};

// The rows fit strict comparisons both ways: a.left < b.right and b.left < a.right, and the same
// vertically. A zero-width rectangle at x 20 thus intersects the span 10 to 30, one at x 10 fails
// on 10 < 10, and two equal points fail on 20 < 20.
TEST(Rects, rectanglesIntersectWhenTheyShareMoreThanAnEdge) {
  const QRectF b(10, 10, 20, 20);  // 10 to 30 both ways
  const PairRow rows[] = {
      {"overlapping", QRectF(20, 20, 20, 20), b, true},
      {"one inside the other", QRectF(15, 15, 5, 5), b, true},
      {"the same", b, b, true},
      {"touching on the right", QRectF(30, 10, 10, 20), b, false},
      {"touching below", QRectF(10, 30, 20, 10), b, false},
      {"touching at a corner", QRectF(30, 30, 5, 5), b, false},
      {"apart", QRectF(40, 40, 5, 5), b, false},
      {"overlapping by a sliver", QRectF(29.999, 10, 10, 20), b, true},
      {"zero width inside", QRectF(20, 15, 0, 5), b, true},
      {"zero height inside", QRectF(15, 20, 5, 0), b, true},
      {"zero width on the left edge", QRectF(10, 15, 0, 5), b, false},
      {"zero size on the same point", QRectF(20, 20, 0, 0), QRectF(20, 20, 0, 0), false},
      {"negative size overlapping", QRectF(25, 25, -10, -10), b, true},
      {"negative size touching on the left", QRectF(10, 10, -5, 20), b, false},
      {"both negative and overlapping", QRectF(25, 25, -10, -10), QRectF(30, 30, -20, -20), true},
  };
  for (const PairRow& row : rows) {
    EXPECT_EQ(rectsIntersect(row.a, row.b), row.intersect) << row.name;
    // Intersection has to be symmetric, so each pair is also tried with its arguments swapped.
    EXPECT_EQ(rectsIntersect(row.b, row.a), row.intersect) << row.name << ", the other way round";
  }
}

}  // namespace
