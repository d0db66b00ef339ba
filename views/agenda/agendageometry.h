#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "model/rects.h"

// Where a week agenda page puts its seven days: the selected day (offset 0) across the top
// quarter, the six days after it in two columns of three rows, offsets 1, 3, 5 on the left
// and 2, 4, 6 on the right. A value of the page's size and text-size offset; every pixel the
// page draws or hit-tests comes from here.
struct AgendaGeometry {
  qreal width = 0;
  qreal height = 0;
  qreal fontOffset = 0;  // the text-size setting, -4 to +4
  qreal fontSize = 11;   // item texts
  qreal eventHeight = 20;
  qreal yOffset = 3.5;  // text inset inside a row
  qreal dayWidth = 0;   // half the width
  qreal dayHeight = 0;  // a quarter of the height
  qreal dayHeaderHeight = 20;
  qreal dayFontSize = 12;

  // The numbers for a page; an offset outside -4 to +4 (a hand-edited setting) is clamped.
  static AgendaGeometry forPage(QSizeF size, int textSizeOffset);

  // The cell row (0 to 3) of a day offset; days before the page count as row 0, days after
  // it run on below the page (offset 7 and 8 are row 4).
  static int rowOfOffset(int dayOffset);
  QRectF cellRect(int dayOffset) const;
  QRectF titleBand(int dayOffset) const;
  QRectF titleTextRect(int dayOffset) const;
  // Left edge of a day's cell, and top of its item area below the title band.
  qreal xForOffset(int dayOffset) const;
  qreal yForOffset(int dayOffset) const;
  // The day offset under a point; points beside or below the page give offsets outside
  // 0 to 6 by the same rule (below the left column 7, below the right one 8).
  int dayOffsetAt(QPointF point) const;
};

// The last of the rectangles that holds the point (the one drawn on top), or -1.
qsizetype lastRectContaining(const QList<QRectF>& rects, QPointF point);
