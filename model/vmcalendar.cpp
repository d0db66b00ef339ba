/*
 * Answers date questions in the user's calendar and turns times and weekday names into display
 * order and text. The functions fetch the calendar anew on each call and keep no result, so they
 * follow a change of zone or first weekday. Reads go through the calendar of the calling thread,
 * while additions go through the autoupdating one. Functions that need another zone work on their
 * own copy.
 */
#include "model/vmcalendar.h"

#include "platform/foundation/formatting.h"

VMCalendar& VMCalendar::shared() {
  static VMCalendar calendar;
  return calendar;
}

namespace dates {

namespace {

// A reference to the calling thread's calendar: use it at once or copy it, and don't hand it to
// another thread.
const foundation::Calendar& current() { return VMCalendar::shared().calendar(); }

}  // namespace

Date today() { return startOfDay(foundation::now()); }
Date startOfDay(Date date) { return current().startOfDay(date); }
Date startOfWeek(Date date) { return current().startOfWeek(date); }
Date startOfMonth(Date date) { return current().startOfMonth(date); }
Date startOfYear(Date date) { return current().startOfYear(date); }

Date adding(Date date, int count, foundation::Calendar::Unit unit) {
  return VMCalendar::shared().autoupdatingCalendar().adding(date, count, unit);
}
Date addingDays(Date date, int days) { return adding(date, days, foundation::Calendar::Unit::Day); }
Date addingYears(Date date, int years) { return adding(date, years, foundation::Calendar::Unit::Year); }
Date nextDay(Date date) { return addingDays(date, 1); }

// 09:00 and 09:45 both give 10:00, and 23:30 gives midnight of the next day.
Date nextFullHour(Date date) {
  const foundation::Calendar calendar = current();
  foundation::DateComponents c = calendar.components(date);
  c.hour += 1;  // 24 carries into the next day
  c.minute = 0;
  c.second = 0;
  c.fraction = 0;
  return calendar.date(c);
}

int daysTo(Date from, Date to) { return current().daysBetween(from, to); }
bool isToday(Date date) { return startOfDay(date) == today(); }
int month(Date date) { return current().components(date).month; }

// 13:45 gives 825; the result lies between 0 and 1439.
int minutesOfDay(Date date) {
  const foundation::DateComponents c = current().components(date);
  return c.hour * 60 + c.minute;
}

int weekdayIndex(Date date) { return current().weekdayIndex(date); }

QString weekdaySymbol(Date date) {
  const foundation::Calendar calendar = current();
  const QStringList names = foundation::DateFormatter(calendar).weekdaySymbols(foundation::NameWidth::Wide);
  // Weekdays count from 1 and the list from 0; value() gives an empty string where the list has no
  // such entry.
  return names.value(calendar.weekday(date) - 1);
}

double secondsSince1970(Date date) { return date; }

Date converted(Date date, const QTimeZone& from, const QTimeZone& to) {
  if (!from.isValid() || !to.isValid()) return date;
  // A copy, because setTimeZone below must not change the calendar the thread shares.
  foundation::Calendar calendar = current();
  calendar.setTimeZone(from);
  foundation::DateComponents c = calendar.components(date);
  c.second = 0;
  c.fraction = 0;
  // The zone changes only after the components are read, so the same wall-clock digits name
  // another moment: 09:00 in Berlin becomes 09:00 in New York, usually six hours later.
  calendar.setTimeZone(to);
  return calendar.date(c);
}

}  // namespace dates

QString timeOfDayText(double seconds) {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  const foundation::Date start = calendar.startOfDay(foundation::now());
  // 34200 seconds after midnight reads as 09:30 on a day without a clock change.
  return foundation::DateFormatter(calendar).format(start + seconds, foundation::FormatStyle::None,
                                                    foundation::FormatStyle::Short);
}

QStringList rotatedToFirstWeekday(const QStringList& names) {
  const int first = VMCalendar::shared().calendar().firstWeekday();
  if (first == 1 || names.isEmpty()) return names;
  QStringList rotated;
  rotated.reserve(names.size());
  // With Monday first (2) the seven names are taken from index 1 on, and the last step, (1 + 6) %
  // 7 = 0, puts Sunday at the end.
  for (qsizetype i = 0; i < names.size(); ++i) rotated.append(names.at((first - 1 + i) % names.size()));
  return rotated;
}
