/*
 * Paints the connector between two time rows, and the rows themselves, each a date label beside a
 * time editor. Both widgets read their style, colour or selected state only while painting.
 * Setting one of these does not schedule a redraw, so the owner must call update() to make a
 * change visible.
 */
#include "editors/panels/timeviewmiddle.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "controls/editformats.h"
#include "controls/focuswheel.h"
#include "model/theme.h"

namespace panels {

// Raw 2 gives Right, while 3 or -1 gives nothing. A new enumerator needs the upper limit raised
// with it.
std::optional<TimeViewMiddleStyle> timeViewMiddleStyleFromRawValue(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<TimeViewMiddleStyle>(raw);
}

TimeViewMiddle::TimeViewMiddle(QWidget* parent) : QWidget(parent) {}

void TimeViewMiddle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  painter.fillRect(bounds, color_);
  const QColor background = ThemeManager::shared().backgroundColor();
  painter.setPen(QPen(background, 1.0));
  painter.setBrush(background);
  // Drawn with the origin at the bottom left, as the shape is defined; the chevron is
  // symmetric about the middle, so only its points' order differs.
  const double x0 = bounds.left(), y0 = bounds.top(), w = bounds.width(), h = bounds.height();
  // Left open on its left side, so stroking it draws two lines only. In a block 10 wide and 40
  // high it runs (0,0), (10,20), (0,40).
  QPainterPath chevron;
  chevron.moveTo(x0, y0);
  chevron.lineTo(w, h * 0.5);
  chevron.lineTo(x0, h);
  switch (style) {
    case TimeViewMiddleStyle::Left:
      painter.drawPath(chevron);  // filled and stroked: the fill closes the triangle
      break;
    case TimeViewMiddleStyle::No:
      painter.strokePath(chevron, painter.pen());
      break;
    case TimeViewMiddleStyle::Right: {
      painter.strokePath(chevron, painter.pen());
      QPainterPath right;
      // Two triangles, above and below the chevron, that meet at its tip. Filling them leaves the
      // pointing triangle in color_.
      right.moveTo(x0, y0);
      right.lineTo(w, h * 0.5);
      right.lineTo(x0, h);
      right.lineTo(w, h);
      right.lineTo(w, y0);
      painter.fillPath(right, background);
      break;
    }
  }
}

TimeView::TimeView(QWidget* parent)
    : QWidget(parent), dateView(new QLabel(this)), timeView(new QDateTimeEdit(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(dateView, 1);
  layout->addWidget(timeView);
  timeView->setLocale(editformats::locale());
  timeView->setDisplayFormat(editformats::timeFormat());
  focuswheel::stepOnlyWhenFocused(timeView);
}

void TimeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), selected ? QColor(235, 235, 241) : QColor(Qt::white));
}

}  // namespace panels
