/*
 * Turns a page size into day cells and a point back into a day offset. forPage sets the sizes that
 * the other methods work from. Offset 0 fills the top row, and later offsets go two to a row
 * beneath it.
 */
#include "views/agenda/agendageometry.h"

#include <algorithm>
#include <cmath>

AgendaGeometry AgendaGeometry::forPage(QSizeF size, int textSizeOffset) {
  AgendaGeometry g;
  const int n = std::clamp(textSizeOffset, -4, 4);
  g.width = size.width();
  g.height = size.height();
  g.fontOffset = n;
  g.fontSize = n + 11;
  g.eventHeight = n + 20;
  g.dayWidth = g.width * 0.5;
  g.dayHeight = g.height * 0.25;
  return g;
}

int AgendaGeometry::rowOfOffset(int dayOffset) {
  if (dayOffset == 0) return 0;
  // Offset 3 gives 2 / 2 + 1 = row 2. Negative offsets come out at 0 or below, which the maximum
  // turns into row 0.
  return std::max(0, (dayOffset - 1) / 2 + 1);
}

QRectF AgendaGeometry::cellRect(int k) const {
  if (k == 0) return {0, 0, width, dayHeight};
  const int row = (k - 1) / 2 + 1;
  const int column = (k - 1) % 2;
  return {column * dayWidth, row * dayHeight, dayWidth, dayHeight};
}

QRectF AgendaGeometry::titleBand(int k) const {
  const QRectF cell = cellRect(k);
  return {cell.x(), cell.y(), cell.width(), dayHeaderHeight};
}

QRectF AgendaGeometry::titleTextRect(int k) const {
  const QRectF cell = cellRect(k);
  return {cell.x(), cell.y() + 2, cell.width() - 5, dayHeaderHeight - 2};
}

// An odd negative offset has remainder -1 in C++, hence the comparison with 0 and not with 1.
qreal AgendaGeometry::xForOffset(int d) const { return d == 0 || d % 2 != 0 ? 0 : width * 0.5; }

qreal AgendaGeometry::yForOffset(int d) const { return rowOfOffset(d) * dayHeight + dayHeaderHeight; }

int AgendaGeometry::dayOffsetAt(QPointF p) const {
  // A default geometry has zero cell sizes, which must not reach the divisions below.
  if (dayHeight <= 0 || dayWidth <= 0) return 0;
  // Truncation toward zero, so a point just above or left of the page still counts as
  // the first row or column.
  const auto row = static_cast<int>(std::clamp(std::trunc(p.y() / dayHeight), -1e6, 1e6));
  const auto column = static_cast<int>(std::clamp(std::trunc(p.x() / dayWidth), -1e6, 1e6));
  // The top row is one day across its whole width, so the column is ignored there. Row 2, column 1
  // gives 4 - 1 + 1 = offset 4.
  return row == 0 ? 0 : 2 * row - 1 + column;
}

qsizetype lastRectContaining(const QList<QRectF>& rects, QPointF point) {
  for (qsizetype i = rects.size() - 1; i >= 0; --i)
    if (rectContains(rects[i], point)) return i;
  return -1;
}
