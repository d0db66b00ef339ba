#pragma once

#include <QList>

#include "model/viewsettings.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"

// The shown hours of the time grids as the settings give them ("dayStartsAt", "dayEndsAt"),
// always a range of at least one hour inside 0–24: equal or inverted settings would make the
// hour rows infinitely tall.
struct HourRange {
  int first = 0;  // hour at the first line
  int last = 24;  // hour at the bottom edge

  static HourRange fromSettings(qint64 startsAt, qint64 endsAt);
  static HourRange of(const ViewSettings& settings) {
    return fromSettings(settings.dayStartsAt, settings.dayEndsAt);
  }
  int hours() const { return last - first; }
  bool operator==(const HourRange&) const = default;
};

// Where the hours of one day lie on a time grid, and back: the one mapping between times and
// y of both grids. The line of the first shown hour lies at `top`, the end of the last shown
// hour at `height` (the grid's bottom edge).
//
// A wall-clock scale (the week grid, whose seven columns share their hour labels) places a
// time by the hour and minute its clock shows; on a daylight-saving day the missing hour is
// skipped and the repeated one drawn twice over. A scale of the day's own hours (the day grid)
// has one row per hour the clock actually runs through, 23 or 25 on a daylight-saving day.
// Both turn a slot back into the moment the clock shows for it, never into midnight plus
// elapsed seconds.
class TimeScale {
 public:
  enum class Rows { WallClock, OwnHours };
  // A pointer exactly on a quarter line: the week grid gives the quarter above the line, the
  // day grid the one below.
  enum class OnLine { QuarterAbove, QuarterBelow };

  TimeScale() = default;
  TimeScale(foundation::Date day, HourRange range, double height, Rows rows,
            const foundation::Calendar& calendar, double top = 8);

  foundation::Date day() const { return day_; }  // start of the day
  HourRange range() const { return range_; }
  double top() const { return top_; }
  double height() const { return height_; }
  double rowCount() const { return rows_; }
  double hourHeight() const { return (height_ - top_) / rows_; }
  double quarterHeight() const { return hourHeight() / 4; }

  // The first and last moment of the shown hours of the day.
  foundation::Date visibleStart() const { return visibleStart_; }
  foundation::Date visibleEnd() const { return visibleEnd_; }

  // y of a moment of this day; not clamped, so times outside the shown hours lie above
  // `top` or below `height`.
  double y(foundation::Date date) const;
  // Hour lines: their y and the clock hour each stands for (0–23).
  struct Line {
    double y;
    int hour;
  };
  QList<Line> hourLines() const;

  // Quarter slot under y, counted from the first shown quarter, clamped to the day: a pointer
  // above the first line is the first quarter, one below the grid at most the last quarter
  // before midnight.
  int quarterAt(double y, OnLine onLine) const;
  int quarterCount() const { return quarters_; }  // quarters from the first shown to midnight
  // The moment the clock shows at the start of a slot; `quarterCount()` is the next midnight.
  foundation::Date quarterStart(int quarter) const;
  // The moment the clock shows `minutes` after this day's midnight (wall clock) or after its
  // first shown hour (own hours).
  foundation::Date atMinutes(int minutes) const;
  // The moment this day's clock shows the whole hour (24 is the next midnight).
  foundation::Date atClockHour(int hour) const;
  // The hour (0–23) the clock shows at a moment, as the calendar gives it.
  int clockHour(foundation::Date date) const {
    if (evenDay_ && date >= day_ && date < nextMidnight_) return int((date - day_) / 3600);
    return calendar_.components(date).hour;
  }
  // Minutes from the first shown hour to the date's slot start, as `atMinutes` counts them.
  int minutesFromFirstHour(foundation::Date date) const;

 private:
  foundation::Calendar calendar_{QTimeZone::utc(), QLocale::c()};
  foundation::Date day_ = 0;
  HourRange range_;
  Rows mode_ = Rows::WallClock;
  double height_ = 0;
  double top_ = 8;
  double rows_ = 24;
  int quarters_ = 96;
  foundation::Date visibleStart_ = 0;
  foundation::Date visibleEnd_ = 0;
  foundation::Date nextMidnight_ = 0;
  bool evenDay_ = false;  // no change of the clock's offset: minutes are elapsed minutes
};
