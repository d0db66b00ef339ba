/*
 * Maps moments of one day to y positions and quarter slots on a time grid, and slots back to
 * moments. The constructor asks the calendar once for the day's start, the shown range and the
 * next midnight; the conversions work from these. Wall-clock rows count the minutes the clock
 * shows, own-hour rows the time elapsed since the first shown hour.
 */
#include "views/week-grid/timescale.h"

#include <algorithm>
#include <cmath>

using foundation::Date;

HourRange HourRange::fromSettings(qint64 startsAt, qint64 endsAt) {
  HourRange range;
  range.first = int(std::clamp<qint64>(startsAt, 0, 23));
  // The lower bound is one past the start, so 20 and 6 become 20 to 21. The start is at most 23,
  // which keeps that bound within 24.
  range.last = int(std::clamp<qint64>(endsAt, range.first + 1, 24));
  return range;
}

TimeScale::TimeScale(Date day, HourRange range, double height, Rows rows,
                     const foundation::Calendar& calendar, double top)
    : calendar_(calendar),
      day_(calendar.startOfDay(day)),
      range_(range),
      mode_(rows),
      height_(height),
      top_(top) {
  foundation::DateComponents c = calendar_.components(day_);
  c.hour = c.minute = c.second = 0;
  c.fraction = 0;
  auto clock = [&](int hour) {
    foundation::DateComponents at = c;
    at.hour = hour;
    return calendar_.date(at);
  };
  visibleStart_ = clock(range_.first);
  visibleEnd_ = clock(range_.last);
  // Hour 24 must carry into the next day; adding 86400 seconds would miss midnight on a 23 or 25
  // hour day.
  nextMidnight_ = clock(24);
  // Most days run 24 even hours; placing a time then needs no calendar at all.
  evenDay_ = nextMidnight_ - day_ == 86400 && visibleStart_ - day_ == range_.first * 3600.0;
  if (mode_ == Rows::OwnHours) {
    rows_ = std::max(1.0, (visibleEnd_ - visibleStart_) / 3600.0);
    // Slots run on to midnight, past the last shown hour. A 23 hour day shown from hour 0 has 92.
    quarters_ = std::max(1, int((nextMidnight_ - visibleStart_) / 900));
  } else {
    rows_ = range_.hours();
    quarters_ = (24 - range_.first) * 4;
  }
}

double TimeScale::y(Date date) const {
  if (mode_ == Rows::OwnHours) return top_ + (date - visibleStart_) * hourHeight() / 3600;
  return top_ + minutesFromFirstHour(date) * hourHeight() / 60;
}

int TimeScale::minutesFromFirstHour(Date date) const {
  if (mode_ == Rows::OwnHours) return int(std::floor((date - visibleStart_) / 60));
  if (evenDay_ && date >= day_ && date < nextMidnight_)
    return int(std::floor((date - day_) / 60)) - range_.first * 60;
  const foundation::DateComponents c = calendar_.components(date);
  // A moment outside the day counts 1440 minutes per day, so with first hour 8 the next midnight
  // gives 1440 - 480 = 960.
  const int days = date >= day_ && date < nextMidnight_ ? 0 : calendar_.daysBetween(day_, date);
  return days * 1440 + c.hour * 60 + c.minute - range_.first * 60;
}

QList<TimeScale::Line> TimeScale::hourLines() const {
  QList<Line> lines;
  if (mode_ == Rows::OwnHours) {
    for (Date t = visibleStart_; t < visibleEnd_ - 1; t += 3600)
      lines.append({y(t), calendar_.components(t).hour});
  } else {
    for (int h = range_.first; h < range_.last; ++h)
      lines.append({top_ + (h - range_.first) * hourHeight(), h});
  }
  return lines;
}

int TimeScale::quarterAt(double y, OnLine onLine) const {
  const double q = (y - top_) / quarterHeight();
  // On a line, q = 5 gives slot 4 for QuarterAbove and 5 otherwise; q = 5.2 gives 5 for both.
  const int k = onLine == OnLine::QuarterAbove ? int(std::ceil(q)) - 1 : int(std::floor(q));
  return std::clamp(k, 0, quarters_ - 1);
}

Date TimeScale::quarterStart(int quarter) const {
  if (quarter >= quarters_) return nextMidnight_;
  return atMinutes(quarter * 15);
}

Date TimeScale::atMinutes(int minutes) const {
  if (mode_ == Rows::OwnHours) return visibleStart_ + minutes * 60.0;
  foundation::DateComponents c = calendar_.components(day_);
  c.hour = range_.first;
  // Minutes may exceed 59 and rely on the calendar to carry them: hour 8 with minute 90 means
  // 9:30.
  c.minute = minutes;
  c.second = 0;
  c.fraction = 0;
  return calendar_.date(c);
}

Date TimeScale::atClockHour(int hour) const {
  foundation::DateComponents c = calendar_.components(day_);
  c.hour = hour;
  c.minute = c.second = 0;
  c.fraction = 0;
  return calendar_.date(c);
}
