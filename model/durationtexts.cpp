/*
 * Builds the texts for lengths of time and alarm offsets, looking phrases up through tr and
 * filling in the numbers, and counts the days between two moments. In alarmText a fixed date is
 * formatted directly, a timed event's offset goes to countedText, and an all-day event's offset is
 * split into a day count and a time of day. Offsets are in seconds, negative before the start.
 */
#include "model/durationtexts.h"

#include <cmath>

#include "model/texthelpers.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"

using foundation::Calendar;
using foundation::Date;
using foundation::tr;

namespace {

constexpr qint64 kWeek = 604800, kDay = 86400, kHour = 3600;

QString number(qint64 n) { return QString::number(n); }

QString withTimeOfDay(const QString& text, double seconds) {
  return text + QStringLiteral(" (") + timeOfDayText(seconds) + u')';
}

// Weeks, days or hours when the length is a whole number of them, else minutes.
QString countedText(qint64 d, bool after) {
  // The largest unit is tried first, since whole weeks are whole days and hours too: 604800 gives
  // 1 week, not 7 days, while 5400 fits none and becomes 90 minutes.
  if (d % kWeek == 0) {
    const qint64 n = d / kWeek;
    return after ? beforeText(n, "1 week after", "%ld weeks after") : weeksBeforeText(n);
  }
  if (d % kDay == 0) {
    const qint64 n = d / kDay;
    return after ? beforeText(n, "1 day after", "%ld days after") : daysBeforeText(n);
  }
  if (d % kHour == 0) {
    const qint64 n = d / kHour;
    return after ? beforeText(n, "1 hour after", "%ld hours after") : hoursBeforeText(n);
  }
  return fillFormat(tr(after ? "%ld minutes after" : "%ld minutes before"), {number(d / 60)});
}

}  // namespace

QString durationText(double seconds, bool shortForm) {
  // Part minutes are cut off: 5399 seconds make m = 89, then h = 1 and r = 29.
  const qint64 m = static_cast<qint64>(std::trunc(seconds / 60));
  if (m < 60) return fillFormat(tr(shortForm ? "%d min" : "%d minutes"), {number(m)});
  const qint64 h = m / 60, r = m - 60 * h;
  if (r == 0) return h == 1 ? tr("1 hour") : fillFormat(tr("%d hours"), {number(h)});
  if (h == 1) return fillFormat(tr(shortForm ? "1 h, %d min" : "1 hour, %d minutes"), {number(r)});
  return fillFormat(tr(shortForm ? "%d h, %d min" : "%d hours, %d minutes"), {number(h), number(r)});
}

QString alarmAtEventText(bool allDay) { return tr(allDay ? "On day of event" : "At time of event"); }

QString beforeText(qint64 n, const char* one, const char* format) {
  return n == 1 ? tr(one) : fillFormat(tr(format), {number(n)});
}

QString weeksBeforeText(qint64 n) { return beforeText(n, "1 week before", "%ld weeks before"); }
QString daysBeforeText(qint64 n) { return beforeText(n, "1 day before", "%ld days before"); }
QString hoursBeforeText(qint64 n) { return beforeText(n, "1 hour before", "%ld hours before"); }

QString alarmText(const calendarstore::Alarm& alarm, bool allDay) {
  if (alarm.absoluteDate) {
    return foundation::DateFormatter().format(*alarm.absoluteDate, foundation::FormatStyle::Medium,
                                              foundation::FormatStyle::Short);
  }
  const double o = alarm.relativeOffset;
  if (!allDay) {
    if (o == 0) return alarmAtEventText(false);
    return countedText(static_cast<qint64>(std::fabs(o)), o > 0);
  }
  if (o > 0 && o < kDay) return withTimeOfDay(alarmAtEventText(true), o);
  if (o >= kDay) {
    // On a later day: whole days after the event's day, at its time of day there.
    const qint64 v = static_cast<qint64>(o);
    // For 118800, v / kDay is 1 and the rest is 32400: 1 day after, at 09:00.
    const QString days = (v / kDay) % 7 == 0 ? beforeText(v / kWeek, "1 week after", "%ld weeks after")
                                             : beforeText(v / kDay, "1 day after", "%ld days after");
    return v % kDay > 0 ? withTimeOfDay(days, static_cast<double>(v % kDay)) : days;
  }
  const qint64 d = static_cast<qint64>(std::fabs(o));
  // Counts back to the start of an earlier day, then forward to the time on it: -54000 gives d =
  // 54000, n = 1 and t = 32400, so 1 day before, at 09:00.
  const qint64 n = d / kDay + 1;
  const QString days = n % 7 == 0 ? weeksBeforeText(n / 7) : daysBeforeText(n);
  const qint64 t = kDay * n - d;
  return t > 0 ? withTimeOfDay(days, static_cast<double>(t)) : days;
}

int daysBetween(Date a, Date b) {
  const Calendar calendar = VMCalendar::shared().calendar();
  int days = calendar.daysBetween(b, a);
  // Day starts crossed, less the last day when it has not fully passed.
  if (days > 0 && calendar.addingDays(b, days) > a) --days;
  // The mirror case: from Tuesday 08:00 back to Monday 22:00 one day start is crossed, but a full
  // day back is Monday 08:00, before a, so -1 becomes 0.
  if (days < 0 && calendar.addingDays(b, days) < a) ++days;
  return days;
}
