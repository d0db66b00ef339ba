/*
 * Pins down the arithmetic that lays out seven days on one page: the first day across the full top
 * row, the other six in two columns below it. A page size and a text size offset go into forPage,
 * and the cell, title and text origins are read from the result. dayOffsetAt runs the other way,
 * from a point to a day, and also has to answer for points off the page. The free rectangle
 * helpers at the end settle what counts as touching and which of two overlapping rectangles wins.
 */
#include "views/agenda/agendageometry.h"

#include <gtest/gtest.h>

TEST(AgendaGeometry, numbersFollowTheSizeAndTheTextSizeOffset) {
  struct Case {
    int offset;
    qreal fontSize, eventHeight;
  };
  // The offset is added to a font size of 11 and an event height of 20, but held between -4 and 4,
  // so 9 gives the same 15 and 24 as 4, and -30 the same 7 and 16 as -4.
  for (const Case c :
       {Case{-4, 7, 16}, Case{0, 11, 20}, Case{4, 15, 24}, Case{9, 15, 24}, Case{-30, 7, 16}}) {
    const AgendaGeometry g = AgendaGeometry::forPage({480, 600}, c.offset);
    EXPECT_EQ(g.fontSize, c.fontSize) << c.offset;
    EXPECT_EQ(g.eventHeight, c.eventHeight) << c.offset;
    EXPECT_EQ(g.dayHeaderHeight, 20) << "the title band does not follow the text size";
    EXPECT_EQ(g.dayFontSize, 12);
    EXPECT_EQ(g.yOffset, 3.5);
    EXPECT_EQ(g.dayWidth, 240);
    EXPECT_EQ(g.dayHeight, 150);
  }
}

TEST(AgendaGeometry, theSelectedDayIsOnTopAndTheOthersInTwoColumns) {
  for (const QSizeF size : {QSizeF(300, 400), QSizeF(720, 480)}) {
    const AgendaGeometry g = AgendaGeometry::forPage(size, 0);
    const qreal w = size.width(), h = size.height() / 4;
    EXPECT_EQ(g.cellRect(0), QRectF(0, 0, w, h));
    EXPECT_EQ(g.titleTextRect(0), QRectF(0, 2, w - 5, 18));
    // Odd offsets are in the left column and even ones in the right, two to a row: offset 3 starts
    // row 2 at x = 0, offset 4 the same row at w / 2.
    const QList<QPointF> origins{{0, h}, {w / 2, h}, {0, 2 * h}, {w / 2, 2 * h}, {0, 3 * h}, {w / 2, 3 * h}};
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(g.cellRect(k), QRectF(origins[k - 1], QSizeF(w / 2, h))) << k;
      EXPECT_EQ(g.titleBand(k), QRectF(origins[k - 1], QSizeF(w / 2, 20))) << k;
      EXPECT_EQ(g.titleTextRect(k), QRectF(origins[k - 1] + QPointF(0, 2), QSizeF(w / 2 - 5, 18))) << k;
      EXPECT_EQ(g.xForOffset(k), origins[k - 1].x()) << k;
      // Content starts below the title band, hence 20 more than the top of the cell.
      EXPECT_EQ(g.yForOffset(k), origins[k - 1].y() + 20) << k;
      // Every point of a cell maps back to its day.
      EXPECT_EQ(g.dayOffsetAt(g.cellRect(k).center()), k);
      EXPECT_EQ(g.dayOffsetAt(g.cellRect(k).topLeft()), k);
    }
    EXPECT_EQ(g.xForOffset(0), 0);
    EXPECT_EQ(g.yForOffset(0), 20);
    for (int before : {-1, -2, -9})
      EXPECT_EQ(g.yForOffset(before), 20) << "days before the page: the top row";
    // h is one row, so this point is the bottom right corner of the top row. The right half there
    // still belongs to day 0, as that row has no columns.
    EXPECT_EQ(g.dayOffsetAt({w - 1, h - 1}), 0);
  }
}

TEST(AgendaGeometry, pointsOffThePageMapToDaysBeyondIt) {
  const AgendaGeometry g = AgendaGeometry::forPage({400, 400}, 0);
  // Rows are 100 high here, so y = 401 is row 4, which would hold offsets 7 and 8. A drag relies
  // on this to reach days after the page.
  EXPECT_EQ(g.dayOffsetAt({10, 401}), 7) << "below the left column";
  EXPECT_EQ(g.dayOffsetAt({390, 401}), 8) << "below the right column";
  EXPECT_EQ(g.dayOffsetAt({10, -30}), 0) << "above the page: the selected day";
  // Left of the page counts as the left column; y = 150 is row 1, so the day is 1.
  EXPECT_EQ(g.dayOffsetAt({-10, 150}), 1);
  EXPECT_EQ(AgendaGeometry::forPage({0, 0}, 0).dayOffsetAt({5, 5}), 0) << "no size, no division by zero";
}

TEST(AgendaGeometry, rectanglesTouchingDoNotIntersect) {
  EXPECT_FALSE(rectsIntersect({0, 0, 10, 10}, {10, 0, 10, 10}));
  EXPECT_FALSE(rectsIntersect({0, 0, 10, 10}, {0, 10, 10, 10}));
  EXPECT_TRUE(rectsIntersect({0, 0, 10, 10}, {9.5, 9.5, 10, 10}));
  EXPECT_FALSE(rectsIntersect({0, 0, 0, 10}, {0, 0, 10, 10})) << "an empty rectangle meets nothing";
  EXPECT_TRUE(rectContains({0, 0, 10, 10}, {0, 0}));
  EXPECT_FALSE(rectContains({0, 0, 10, 10}, {10, 5}));
  EXPECT_EQ(lastRectContaining({{0, 0, 10, 10}, {5, 5, 10, 10}}, {6, 6}), 1) << "the one drawn last wins";
  EXPECT_EQ(lastRectContaining({{0, 0, 10, 10}}, {20, 20}), -1);
}
