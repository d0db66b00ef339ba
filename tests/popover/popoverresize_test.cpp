/*
 * Checks the arithmetic behind resizing the popover by its edges: which press grabs an edge, what
 * content size a drag to a pointer position yields, and which cursor a hover shows. These checks
 * pass plain points and sizes without a window, so one expectation does not depend on another. The
 * last test draws the cursors themselves.
 */
#include "popover/popoverresize.h"

#include <gtest/gtest.h>

#include "popover/resizecursors.h"

namespace {

using popover::ResizeCursor;

TEST(PopoverResize, onlyAPressStrictlyWithinFivePointsOfAnEdgeGrabsIt) {
  const QSizeF view(350, 600);
  // A distance of exactly 5 is already outside. In a view 350 wide, x = 345.1 lies 4.9 from the
  // right edge and grabs it; y = 595 lies 5 from the bottom and does not.
  EXPECT_FALSE(popover::resizeGripAt({5, 300}, view).horizontal);
  EXPECT_TRUE(popover::resizeGripAt({4.9, 300}, view).horizontal);
  EXPECT_TRUE(popover::resizeGripAt({345.1, 300}, view).horizontal);
  EXPECT_FALSE(popover::resizeGripAt({100, 595}, view).vertical);
  EXPECT_TRUE(popover::resizeGripAt({100, 595.1}, view).vertical);
  EXPECT_FALSE(popover::resizeGripAt({100, 3}, view).active());  // the top hangs from the status item
}

TEST(PopoverResize, theEdgeApproachesThePointerAndKeepsItsMinimum) {
  const QSizeF view(350, 600);
  const QSizeF content(350, 600);
  // 20 pt below the bottom grows the height by 10; 20 pt beyond the right edge the width by 20,
  // or by 10 at the right end of the screen.
  EXPECT_EQ(popover::resizedContent(content, {false, true}, {100, 620}, view, true, false), QSizeF(350, 610));
  EXPECT_EQ(popover::resizedContent(content, {true, false}, {370, 300}, view, true, false), QSizeF(370, 600));
  EXPECT_EQ(popover::resizedContent(content, {true, false}, {370, 300}, view, true, true), QSizeF(360, 600));
  // Back inside, by the distance from the nearer side.
  EXPECT_EQ(popover::resizedContent(content, {true, false}, {330, 300}, view, true, false), QSizeF(330, 600));
  // x = -10 lies 10 outside the left side, so the width grows by 10, from 350 to 360.
  EXPECT_EQ(popover::resizedContent(content, {true, false}, {-10, 300}, view, true, false), QSizeF(360, 600));
  // Minimums: 300 × 535 portrait, 400 × 420 landscape.
  EXPECT_EQ(popover::resizedContent(content, {true, true}, {200, 450}, view, true, false), QSizeF(300, 535));
  // x = 260 is 240 from the right edge and 500 - 240 = 260, which the landscape minimum lifts to
  // 400.
  EXPECT_EQ(popover::resizedContent({500, 450}, {true, true}, {260, 300}, {500, 450}, false, false),
            QSizeF(400, 420));
}

TEST(PopoverResize, cursorStripsLieAlongTheLowerEdgesOnly) {
  const QSizeF view(300, 600);
  EXPECT_EQ(popover::resizeCursorAt({2, 580}, view), ResizeCursor::EastWest);
  EXPECT_EQ(popover::resizeCursorAt({298, 561}, view), ResizeCursor::EastWest);
  EXPECT_FALSE(popover::resizeCursorAt({2, 559}, view));  // 41 pt above the bottom
  EXPECT_EQ(popover::resizeCursorAt({150, 597}, view), ResizeCursor::NorthSouth);
  // Near two edges at once, the corner's diagonal cursor wins over both straight ones.
  EXPECT_EQ(popover::resizeCursorAt({4, 599}, view), ResizeCursor::NortheastSouthwest);
  EXPECT_EQ(popover::resizeCursorAt({296, 596}, view), ResizeCursor::NorthwestSoutheast);
  EXPECT_FALSE(popover::resizeCursorAt({150, 300}, view));
}

TEST(ResizeCursors, haveTheirHotSpotAtNineNineAndADrawingPerScale) {
  for (ResizeCursor kind : {ResizeCursor::EastWest, ResizeCursor::NorthSouth,
                            ResizeCursor::NortheastSouthwest, ResizeCursor::NorthwestSoutheast}) {
    const QCursor cursor = popover::resizeCursor(kind, 1);
    EXPECT_EQ(cursor.hotSpot(), QPoint(9, 9));
    EXPECT_FALSE(cursor.pixmap().isNull());
    const QPixmap twice = popover::resizeCursorPixmap(kind, 2);
    EXPECT_EQ(twice.devicePixelRatio(), 2);
    EXPECT_EQ(twice.size(), popover::resizeCursorPixmap(kind, 1).size() * 2);
  }
}

}  // namespace
