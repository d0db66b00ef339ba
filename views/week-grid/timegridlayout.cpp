#include "views/week-grid/timegridlayout.h"

#include <algorithm>

#include "model/vmcalendar.h"

using foundation::Date;

namespace {

bool hasAllDates(const VMAppointment& a) {
  return a.sortStartDate && a.sortStartDateInterval && a.startDateInterval && a.endDateInterval &&
         a.normalizedStartDateInterval && a.normalizedEndDateInterval;
}

QString reminderText(const VMReminder& r, GridPiece::Kind kind, bool showTime) {
  const QString title = r.fullTitle.value_or(QString());
  const QString place = r.geoLocationTitle.value_or(QString());
  const QChar lf = u'\n';
  auto text = [&](const std::optional<QString>& a, const std::optional<QString>& b) {
    return title + lf + a.value_or(QString()) + QStringLiteral(" - ") + b.value_or(QString()) + lf + place;
  };
  switch (kind) {
    case GridPiece::Kind::box:
      if (!showTime) return title + lf + place;
      if (r.startDateInterval == r.endDateInterval)
        return title + lf + r.startNoneShort.value_or(QString()) + lf + place;
      return text(r.startNoneShort, r.dueNoneShort);
    case GridPiece::Kind::start:
      return text(r.startNoneShort, r.dueMediumShort);
    case GridPiece::Kind::end:
    case GridPiece::Kind::whole:
      return text(r.startMediumShort, r.dueNoneShort);
  }
  return title;
}

QString eventText(const VMEvent& e, GridPiece::Kind kind, bool showTime) {
  switch (kind) {
    case GridPiece::Kind::box:
      return (showTime ? e.titleNoneNoneLocation : e.titleLocation).value_or(QString());
    case GridPiece::Kind::start:
      return e.titleNoneMediumLocation.value_or(QString());
    case GridPiece::Kind::end:
    case GridPiece::Kind::whole:
      return e.titleMediumNoneLocation.value_or(QString());
  }
  return QString();
}

}  // namespace

int GridColumns::columnOf(Date date) const {
  const int n = int(days.size());
  int c = 0;
  while (c + 1 < n && date >= days[c + 1].day()) ++c;
  return c;
}

QPointF GridColumns::startPoint(Date date) const {
  const int c = columnOf(date);
  const TimeScale& scale = days[c];
  return {x0 + c * dayWidth, date <= scale.visibleStart() ? top : scale.y(date)};
}

QPointF GridColumns::endPoint(Date end, Date start) const {
  const int n = int(days.size());
  if (end >= days.last().visibleEnd()) return {x0 + n * dayWidth, height};
  int c = columnOf(end);
  // An end at a midnight closes the day before.
  if (end > start && end == days[c].day() && c > 0) return {x0 + c * dayWidth, height};
  const TimeScale& scale = days[c];
  return {x0 + (c + 1) * dayWidth, end >= scale.visibleEnd() ? height : scale.y(end)};
}

bool rectsIntersect(const QRectF& a, const QRectF& b) {
  // Called for every pair of pieces: no normalized copies.
  auto span = [](double start, double length) {
    return length < 0 ? std::pair{start + length, start} : std::pair{start, start + length};
  };
  const auto [ax0, ax1] = span(a.x(), a.width());
  const auto [bx0, bx1] = span(b.x(), b.width());
  if (!(ax0 < bx1 && bx0 < ax1)) return false;
  const auto [ay0, ay1] = span(a.y(), a.height());
  const auto [by0, by1] = span(b.y(), b.height());
  return ay0 < by1 && by0 < ay1;
}

bool cascade(QRectF& rect, std::span<const GridPiece> placed, double dayWidth, double quarterHeight,
             const GridMetrics& metrics) {
  bool moved = false;
  const double indent = metrics.indent * dayWidth;
  for (const GridPiece& piece : placed) {
    const QRectF& s = piece.rect;
    const QRectF extended(rect.x(), rect.y(), rect.width(), rect.height() + 1);
    if (rectsIntersect(s, extended)) {
      rect.setX(s.x() + indent);
      rect.setWidth(s.width() - indent);
      moved = true;
    } else if (rectsIntersect(s, rect)) {
      moved = true;
    }
  }
  const double q = std::floor(quarterHeight);
  const double least = std::max(q, metrics.minHeight);
  if (rect.height() < least) rect.setHeight(least);
  return moved;
}

int titleLengthIn(const QString& text, const std::optional<QString>& title) {
  if (title && text.startsWith(*title)) return int(title->size());
  const qsizetype lf = text.indexOf(u'\n');
  return int(lf < 0 ? text.size() : lf);
}

std::vector<GridPiece> layoutTimedItems(const QList<VMAppointmentPtr>& items, const GridColumns& columns,
                                        const GridMetrics& metrics, bool showReminders, bool showTime) {
  std::vector<GridPiece> pieces;
  if (columns.days.isEmpty()) return pieces;
  pieces.reserve(items.size() + 8);
  const Date rangeStart = columns.rangeStart, rangeEnd = columns.rangeEnd;
  const Date shownStart = columns.days.first().visibleStart(), shownEnd = columns.days.last().visibleEnd();
  const double dayWidth = columns.dayWidth, top = columns.top;
  const double hourHeight = columns.days.first().hourHeight();
  const double quarterHeight = columns.days.first().quarterHeight();
  const double itemWidth = dayWidth - metrics.itemInset;
  const double twoHours = 2 * hourHeight, tailHeight = 2 * hourHeight - 1;

  auto add = [&](GridPiece piece, const QRectF& rect, GridPiece::Kind kind, bool moved) {
    piece.kind = kind;
    piece.rect = rect;
    piece.moved = moved;
    piece.text =
        piece.event ? eventText(*piece.event, kind, showTime) : reminderText(*piece.reminder, kind, showTime);
    piece.titleLength = titleLengthIn(piece.text, piece.item->fullTitle);
    pieces.push_back(std::move(piece));
  };

  for (const VMAppointmentPtr& ptr : items) {
    VMAppointment* item = ptr.get();
    if (!item || !hasAllDates(*item) || item->allDay) continue;
    GridPiece piece;
    piece.item = item;
    Date start = 0, end = 0;
    bool oneDay = false;
    if (auto* event = dynamic_cast<VMEvent*>(item)) {
      if (event->isMultidayCopy || !event->event) continue;
      // A zero-length event at the very start still shows.
      const Date s = *event->startDateInterval, e = *event->endDateInterval;
      if (s >= rangeEnd || e < rangeStart || (e == rangeStart && s < e)) continue;
      // Texts are made once, on the first layout that needs them.
      if (!event->titleLocation || !event->titleNoneNoneLocation || !event->titleNoneMediumLocation ||
          !event->titleMediumNoneLocation)
        event->prepareTexts(false);
      piece.event = event;
      start = event->event->startDate;
      end = event->event->endDate;
      oneDay = event->oneDay;
      piece.travel = std::max(0.0, event->event->travelTime);
    } else if (auto* reminder = dynamic_cast<VMReminder*>(item)) {
      if (!showReminders || !reminder->startDate || !reminder->dueDate) continue;
      if (*reminder->startDateInterval >= rangeEnd || rangeStart >= *reminder->endDateInterval) continue;
      piece.reminder = reminder;
      start = *reminder->startDate;
      end = *reminder->dueDate;
      oneDay = reminder->isOneDay;
    } else {
      continue;
    }

    const QPointF p = columns.startPoint(start);
    const QPointF e = columns.endPoint(end, start);
    QPointF q = p;
    if (piece.travel > 0) {
      q = columns.startPoint(start - piece.travel);
      piece.band = p.y() - q.y();
    }
    QRectF r(q.x() + 0.5, q.y(), itemWidth, oneDay ? e.y() - q.y() - 1 : std::min(tailHeight, e.y()));

    // On a day between its first and last the all-day strip shows it.
    const bool firstOrLastDay = *item->normalizedStartDateInterval == columns.days.first().day() ||
                                *item->normalizedEndDateInterval == columns.days.first().day();
    if (!oneDay && metrics.wholeDayPieces && start < shownStart && end > shownEnd && firstOrLastDay) {
      r = QRectF(columns.x0 + 0.5, top, itemWidth, columns.height - top - 1);
      piece.band = 0;
      const bool moved = cascade(r, pieces, dayWidth, quarterHeight, metrics);
      add(piece, r, GridPiece::Kind::whole, moved);
      continue;
    }
    const bool moved = cascade(r, pieces, dayWidth, quarterHeight, metrics);
    if (oneDay) {
      add(piece, r, GridPiece::Kind::box, moved);
      continue;
    }
    if (*item->startDateInterval >= rangeStart) add(piece, r, GridPiece::Kind::start, moved);
    if (rangeEnd > *item->endDateInterval) {
      const double x = metrics.endPieceFullColumn ? e.x() - dayWidth : columns.x0;
      QRectF r2(x, std::max(top, e.y() - twoHours), metrics.endPieceFullColumn ? dayWidth : r.width(),
                r.height());
      piece.band = 0;
      const bool moved2 = cascade(r2, pieces, dayWidth, quarterHeight, metrics);
      add(piece, r2, GridPiece::Kind::end, moved2);
    }
  }
  return pieces;
}
