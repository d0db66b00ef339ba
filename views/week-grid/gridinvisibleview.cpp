/*
 * Paints the markers on a widget that lets mouse events through to what lies beneath and has no
 * system background of its own.
 */
#include "views/week-grid/gridinvisibleview.h"

#include <QPainter>
#include <QPainterPath>

WeekGridInvisibleView::WeekGridInvisibleView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void WeekGridInvisibleView::paintEvent(QPaintEvent*) {
  // Must run before the empty check, since the owner may fill `items` only now.
  if (beforePaint) beforePaint();
  if (items.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double h = height();
  for (qsizetype i = 0; i < items.size(); ++i) {
    const double x = markerX(i);
    // Each triangle is 5 wide and 5 high, 2 away from the strip's outer edge.
    const QPolygonF triangle =
        isTop ? QPolygonF({QPointF(x + 2.5, 2), QPointF(x, 7), QPointF(x + 5, 7)})
              : QPolygonF({QPointF(x + 2.5, h - 2), QPointF(x, h - 7), QPointF(x + 5, h - 7)});
    p.setBrush(items[i]);
    p.drawPolygon(triangle);
  }
}
