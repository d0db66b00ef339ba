#pragma once

#include <QLocale>
#include <QTimeZone>
#include <optional>

#include "platform/foundation/date.h"

namespace foundation {

// The fields of a moment as a wall clock in a calendar's zone reads them
// (Gregorian; weekday 1 is Sunday).
struct DateComponents {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  double fraction = 0.0;  // of a second, 0 <= fraction < 1
  int weekday = 5;        // filled in by Calendar::components, ignored by Calendar::date
};

// Gregorian calendar arithmetic in one time zone and locale. A small value:
// copy it freely and use a copy from any thread.
//
// Additions of days, weeks, months and years work on the wall clock and never
// wrap: they carry into the larger units, and a day the target month lacks
// becomes its last day (31 January + 1 month = 28 or 29 February). Hours,
// minutes and seconds add elapsed time. Where a wall-clock time does not exist
// (the clocks jump forward), it is moved forward by the length of the jump;
// where it exists twice, the earlier moment is taken.
class Calendar {
 public:
  enum class Unit { Second, Minute, Hour, Day, Week, Month, Year };

  // First weekday and minimum days in the first week come from the locale.
  Calendar(QTimeZone zone, QLocale locale);

  // The user's zone and locale as they are now (see date.h).
  static Calendar current();
  // The same without a copy: the one this thread keeps, replaced in place when the settings
  // change. Loads ask for it for every record on every thread of the pool, and copies of one
  // locale shared by all threads (the C locale's) contend for its reference count.
  static const Calendar& currentOfThread();
  // Pins the first weekday of current() whatever the locale says.
  static void setFirstWeekdayForTesting(std::optional<int> weekday);

  const QTimeZone& timeZone() const { return zone_; }
  void setTimeZone(QTimeZone zone) { zone_ = std::move(zone); }
  const QLocale& locale() const { return locale_; }

  // 1 = Sunday … 7 = Saturday, as the platform counts weekdays.
  int firstWeekday() const { return firstWeekday_; }
  void setFirstWeekday(int weekday);
  // Days of the new year the first week must hold (1 = the week of 1 January; 4 = ISO).
  int minimumDaysInFirstWeek() const { return minimumDaysInFirstWeek_; }
  void setMinimumDaysInFirstWeek(int days);

  DateComponents components(Date date) const;
  // The moment the wall clock shows these fields; out-of-range fields carry
  // (hour 24 is 00:00 of the next day, month 13 January of the next year).
  Date date(const DateComponents& components) const;

  // The first existing moment of the date's day (midnight, or the end of a
  // daylight-saving jump over midnight).
  Date startOfDay(Date date) const;
  Date startOfWeek(Date date) const;
  Date startOfMonth(Date date) const;
  Date startOfYear(Date date) const;

  Date adding(Date date, int count, Unit unit) const;
  Date addingDays(Date date, int days) const { return adding(date, days, Unit::Day); }
  Date addingWeeks(Date date, int weeks) const { return adding(date, weeks, Unit::Week); }
  Date addingMonths(Date date, int months) const { return adding(date, months, Unit::Month); }
  Date addingYears(Date date, int years) const { return adding(date, years, Unit::Year); }
  Date addingHours(Date date, int hours) const { return adding(date, hours, Unit::Hour); }

  // Whole calendar days from the day of `from` to the day of `to`; negative
  // when `to` lies on an earlier day. A 23- or 25-hour day counts as one.
  int daysBetween(Date from, Date to) const;

  // 1 = Sunday … 7 = Saturday.
  int weekday(Date date) const;
  // Column 0–6 of the date's weekday counted from the first weekday.
  int weekdayIndex(Date date) const;
  int weekOfYear(Date date) const;
  int yearForWeekOfYear(Date date) const;

 private:
  QTimeZone zone_;
  QLocale locale_;
  int firstWeekday_ = 1;
  int minimumDaysInFirstWeek_ = 1;
};

}  // namespace foundation
