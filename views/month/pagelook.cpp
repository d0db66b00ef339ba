/*
 * Supplies the day arithmetic and text drawing that the month grid and the week strip share.
 * pageDays turns a first date into a run of adjoining days with their fields. Texts go through
 * preparedText once and are then drawn by drawCentered or drawStaticText, with the painter already
 * set to the font they were prepared with.
 */
#include "views/month/pagelook.h"

#include <QDate>
#include <QPainter>

namespace pagelook {

bool isWeekend(foundation::Date day, const foundation::Calendar& calendar) {
  const int weekday = calendar.weekday(day);  // 1 = Sunday
  // Qt counts Monday as 1 and Sunday as 7, so 1 becomes 7 and 7 (Saturday) becomes 6.
  const auto qtDay = static_cast<Qt::DayOfWeek>(weekday == 1 ? 7 : weekday - 1);
  return !calendar.locale().weekdays().contains(qtDay);
}

QList<PageDay> pageDays(foundation::Date first, int count, const foundation::Calendar& calendar) {
  const foundation::DateComponents c = calendar.components(first);
  const QDate firstDay(c.year, c.month, c.day);
  const QList<Qt::DayOfWeek> workdays = calendar.locale().weekdays();
  QList<PageDay> days(count);
  foundation::Date start = calendar.startOfDay(first);
  for (int i = 0; i < count; ++i) {
    const QDate day = firstDay.addDays(i);
    const QDate next = day.addDays(1);
    PageDay& page = days[i];
    page.start = start;
    page.end = calendar.date({.year = next.year(), .month = next.month(), .day = next.day()});
    page.year = day.year();
    page.month = day.month();
    page.day = day.day();
    page.weekend = !workdays.contains(static_cast<Qt::DayOfWeek>(day.dayOfWeek()));
    // The next day starts exactly where this one ends, so the page has no gaps or overlaps.
    start = page.end;
  }
  return days;
}

void drawCentered(QPainter& painter, const QStaticText& text, const QRectF& rect) {
  const QSizeF size = text.size();
  painter.drawStaticText(
      QPointF(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2),
      text);
}

QStaticText preparedText(const QString& text, const QFont& font) {
  QStaticText prepared(text);
  // Plain text keeps a name with markup characters from being read as rich text.
  prepared.setTextFormat(Qt::PlainText);
  prepared.prepare(QTransform(), font);
  return prepared;
}

void drawStaticText(QPainter& painter, QPointF topLeft, const QStaticText& text, const QFont& font) {
  painter.drawStaticText(topLeft, text);
  if (!font.strikeOut() || text.text().isEmpty()) return;
  const QFontMetricsF metrics(font);
  // Measured down from the top: with ascent 12 and strike-out position 4 the line lies 8 below it.
  const qreal y = topLeft.y() + metrics.ascent() - metrics.strikeOutPos();
  painter.save();
  painter.setPen(QPen(painter.pen().color(), std::max<qreal>(1, metrics.lineWidth())));
  painter.drawLine(QPointF(topLeft.x(), y), QPointF(topLeft.x() + text.size().width(), y));
  painter.restore();
}

QFont systemFont(qreal pixelSize, QFont::Weight weight) {
  QFont font;
  // Qt takes pixel sizes above zero, so 0.4 becomes 1.
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setWeight(weight);
  return font;
}

}  // namespace pagelook
