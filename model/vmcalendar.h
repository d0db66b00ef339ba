#pragma once

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"

// The one place through which date arithmetic obtains the user's calendar. It
// keeps no calendar: each read answers with the zone, locale and first weekday
// in force at that moment, so a change of the user's settings applies from the
// next call on.
class VMCalendar {
 public:
  static VMCalendar& shared();

  // For starts of periods, components, weekday names and day counts.
  const foundation::Calendar& calendar() const { return foundation::Calendar::currentOfThread(); }
  // For adding days, months or years (wrapping off). The same settings here; kept
  // apart so that every caller states which kind of operation it does.
  foundation::Calendar autoupdatingCalendar() const { return foundation::Calendar::current(); }

 private:
  VMCalendar() = default;
};

// Date operations every view, list and editor agrees on. Pure functions of their
// arguments and the user's current settings; safe from any thread.
namespace dates {

using foundation::Date;

// The start of the present day.
Date today();
Date startOfDay(Date date);
// The first day of the date's week, counted from the user's first weekday.
Date startOfWeek(Date date);
Date startOfMonth(Date date);
Date startOfYear(Date date);

Date adding(Date date, int count, foundation::Calendar::Unit unit);
Date addingDays(Date date, int days);
Date addingYears(Date date, int years);
Date nextDay(Date date);
// The start of the hour after the date's hour: always later than the date.
Date nextFullHour(Date date);

// Whole days from the start of `from`'s day to the start of `to`'s day.
int daysTo(Date from, Date to);
bool isToday(Date date);
int month(Date date);
// Hour × 60 + minute on the wall clock; seconds are ignored.
int minutesOfDay(Date date);
// Column 0–6 counted from the user's first weekday.
int weekdayIndex(Date date);
// The full stand-alone name of the date's weekday in the user's language.
QString weekdaySymbol(Date date);
double secondsSince1970(Date date);
// The moment a clock in `to` shows the wall-clock time (to the minute) that the
// date shows in `from`; the date unchanged when either zone is unusable.
Date converted(Date date, const QTimeZone& from, const QTimeZone& to);

}  // namespace dates

// The locale's short time of the start of today plus the given seconds.
QString timeOfDayText(double seconds);

// Weekday names given Sunday first, reordered to start at the user's first weekday.
QStringList rotatedToFirstWeekday(const QStringList& names);
