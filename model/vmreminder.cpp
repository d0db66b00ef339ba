/*
 * Derives the display record of a reminder and edits the dates and alarms of the stored reminder.
 * Start and due are kept as components that may lack a time, and moments are worked out from them
 * with the user's calendar or the components' own zone. The record's start is the moment the time
 * alarm rings, so changing a date also means adjusting that alarm. The editing functions therefore
 * look up the alarm before they replace the components it is counted from.
 */
#include "model/vmreminder.h"

#include "model/attachmentstore.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"

using calendarstore::Alarm;
using calendarstore::DateComponents;
using calendarstore::Reminder;
using foundation::Calendar;
using foundation::Date;
using foundation::DateFormatter;
using foundation::FormatStyle;

namespace {

// An all-day date leaves hour and minute unset, which is what isAllDay later goes by. Seconds are
// dropped: 09:30:45 is stored as 09:30.
DateComponents componentsOf(Date date, bool allDay) {
  const foundation::DateComponents c = VMCalendar::shared().calendar().components(date);
  DateComponents out;
  out.year = c.year;
  out.month = c.month;
  out.day = c.day;
  if (!allDay) {
    out.hour = c.hour;
    out.minute = c.minute;
  }
  out.timeZone = foundation::currentTimeZone();
  return out;
}

bool isLocationAlarm(const Alarm& alarm) {
  return alarm.structuredLocation.has_value() || alarm.proximity != calendarstore::AlarmProximity::None;
}

// The pointer leads into the reminder's alarm list and lasts only while that list is unchanged.
const Alarm* firstLocationAlarm(const Reminder& r) {
  for (const Alarm& a : r.alarms)
    if (a.structuredLocation) return &a;
  return nullptr;
}

}  // namespace

VMReminder::VMReminder(calendarstore::ReminderPtr r, const std::optional<QString>& attachmentRoot)
    : reminder(std::move(r)) {
  refresh(attachmentRoot);
}

void VMReminder::refresh(const std::optional<QString>& attachmentRoot) {
  const Reminder& r = *reminder;
  isReminder = true;
  fullTitleNoAttachment = reminders::titleWithPriority(r);
  applyAttachmentMark(FileManager::attachments(nullptr, &r, attachmentRoot).value_or(QStringList()));

  startDate = reminders::alarmDate(r);
  dueDate = reminders::dueDate(r);
  // Each date stands in for the other, so from here on either both are set or neither is.
  if (!startDate) startDate = dueDate;
  if (!dueDate) dueDate = startDate;
  allDay = reminders::isAllDay(r);
  startDateInterval = startDate;
  endDateInterval = dueDate;

  // Cleared first because a refreshed reminder may have lost its dates, and the block below then
  // sets nothing.
  startNoneShort = startMediumShort = dueNoneShort = dueMediumShort = std::nullopt;
  normalizedStartDateInterval = normalizedEndDateInterval = std::nullopt;
  sortStartDate = sortStartDateInterval = std::nullopt;
  isOneDay = false;
  if (startDate && dueDate) {
    // A start after the due pulls the due up to it, so the record never ends before it starts.
    if (*startDate > *dueDate) dueDate = endDateInterval = startDate;
    const DateFormatter formatter;
    // The texts are made before an all-day due is moved to the end of its day, so they show the
    // due as stored.
    startNoneShort = formatter.format(*startDate, FormatStyle::None, FormatStyle::Short);
    dueNoneShort = formatter.format(*dueDate, FormatStyle::None, FormatStyle::Short);
    startMediumShort = formatter.format(*startDate, FormatStyle::Medium, FormatStyle::Short);
    dueMediumShort = formatter.format(*dueDate, FormatStyle::Medium, FormatStyle::Short);
    const Calendar calendar = formatter.calendar();
    normalizedStartDateInterval = calendar.startOfDay(*startDate);
    normalizedEndDateInterval = calendar.startOfDay(*dueDate);
    // A due at the very start of the day after the start day still counts as one day.
    isOneDay = normalizedStartDateInterval == normalizedEndDateInterval ||
               *normalizedStartDateInterval == calendar.addingDays(*dueDate, -1);
    // Runs after isOneDay, which relies on the due still being at midnight: a start on Monday
    // 09:00 with a due on Tuesday 00:00 counts as one day.
    if (allDay && endDateInterval == normalizedEndDateInterval) {
      // The day's last second by its own length: a day the clocks change has 23 or 25 hours.
      dueDate = calendar.startOfDay(calendar.addingDays(*dueDate, 1)) - 1;
      endDateInterval = dueDate;
    }
    sortStartDate = startDate;
    sortStartDateInterval = startDateInterval;
  }

  geoLocation = reminders::alarmGeoLocation(r);
  geoLocationTitle = reminders::alarmLocationTitle(r);
  applyRecordColor(r.notes, r.calendar.get());
}

// Updates the stored reminder and the record's start alone. The texts, the sort dates and isOneDay
// keep their values until the next refresh.
void VMReminder::setStartDate(Date date, bool allDayFlag) {
  reminders::setStartDate(*reminder, date, allDayFlag);
  startDate = startDateInterval = date;
  normalizedStartDateInterval = VMCalendar::shared().calendar().startOfDay(date);
}

void VMReminder::setDueDate(Date date, bool allDayFlag) {
  reminders::setDueDate(*reminder, date, allDayFlag);
  dueDate = endDateInterval = date;
  normalizedEndDateInterval = VMCalendar::shared().calendar().startOfDay(date);
}

namespace reminders {

void setStartDate(Reminder& r, Date date, bool allDay) {
  // Looked up before the start changes, because which alarm has a moment depends on the components
  // present.
  const qsizetype timeAlarm = timeAlarmIndex(r);
  r.startDateComponents = componentsOf(date, allDay);
  // The alarm is set to ring at the new start. For an all-day start the components mean midnight,
  // so a date at 09:00 gives an alarm counted from the start an offset of 32400.
  moveTimeAlarm(r, timeAlarm, date);
}

void setDueDate(Reminder& r, std::optional<Date> date, bool allDay) {
  // The time alarm keeps ringing where it did: one counted from the due is counted anew.
  const qsizetype timeAlarm = timeAlarmIndex(r);
  // The moment must be taken while the old due is still in place. With a due of 12:00 and an
  // offset of -3600 the alarm rings at 11:00; after a move to 14:00 the offset becomes -10800 and
  // it still rings at 11:00.
  const std::optional<Date> rings = alarmDate(r);
  if (!date)
    r.dueDateComponents.reset();
  else
    r.dueDateComponents = componentsOf(*date, allDay);
  // An alarm with a fixed date or one counted from the start doesn't depend on the due and is left
  // alone. When the due was removed there is no base to count from, and the offset stays as it
  // was.
  if (timeAlarm >= 0 && rings && r.alarms.at(timeAlarm).relativeToDue) moveTimeAlarm(r, timeAlarm, *rings);
}

// The first alarm that rings at a known moment, or -1. An index returned here promises a fixed
// date or a base date that can be worked out, and alarmDate relies on that.
qsizetype timeAlarmIndex(const Reminder& r) {
  for (qsizetype i = 0; i < r.alarms.size(); ++i) {
    const Alarm& a = r.alarms.at(i);
    // A place alarm rings at a moment only when it carries a fixed one.
    if (a.absoluteDate) return i;
    if (a.structuredLocation) continue;
    // "At time of event" is an offset of 0 as well; only a location alarm has no moment then.
    if (a.relativeOffset == 0 && isLocationAlarm(a)) continue;
    if (dateOf(a.relativeToDue ? r.dueDateComponents : r.startDateComponents)) return i;
  }
  return -1;
}

void moveTimeAlarm(Reminder& r, qsizetype index, Date start) {
  // Takes the -1 of timeAlarmIndex as "nothing to move".
  if (index < 0 || index >= r.alarms.size()) return;
  Alarm& a = r.alarms[index];
  // An alarm keeps its kind: a fixed one gets a new date, a relative one a new offset.
  if (a.absoluteDate) {
    a.absoluteDate = start;
    return;
  }
  if (const std::optional<Date> base = dateOf(a.relativeToDue ? r.dueDateComponents : r.startDateComponents))
    a.relativeOffset = start - *base;
}

bool isAllDay(const Reminder& r) {
  // One date without a time is enough, even if the other has one. A reminder without any date is
  // not all-day.
  return (r.startDateComponents && !r.startDateComponents->hasTime()) ||
         (r.dueDateComponents && !r.dueDateComponents->hasTime());
}

std::optional<Date> dateOf(const std::optional<DateComponents>& c) {
  // Year, month and day are all required; a missing time reads as 0, so an all-day date becomes
  // its midnight.
  if (!c || !c->year || !c->month || !c->day) return std::nullopt;
  Calendar calendar = VMCalendar::shared().calendar();
  // Components with their own zone are read in it, on a copy of the calendar; the others use the
  // user's zone.
  if (c->timeZone.isValid()) calendar.setTimeZone(c->timeZone);
  foundation::DateComponents f;
  f.year = *c->year;
  f.month = *c->month;
  f.day = *c->day;
  f.hour = c->hour.value_or(0);
  f.minute = c->minute.value_or(0);
  f.second = c->second.value_or(0);
  return calendar.date(f);
}

std::optional<Date> alarmDate(const Reminder& r) {
  const std::optional<Date> start = dateOf(r.startDateComponents);
  // Without alarms the start itself counts. With alarms that all lack a moment the answer is
  // nothing, even if a start is stored, and refresh then falls back to the due.
  if (r.alarms.isEmpty()) return start;
  const qsizetype i = timeAlarmIndex(r);
  if (i < 0) return std::nullopt;
  const Alarm& a = r.alarms.at(i);
  if (a.absoluteDate) return a.absoluteDate;
  // A due of 10:00 with an offset of -900 rings at 09:45.
  return *dateOf(a.relativeToDue ? r.dueDateComponents : r.startDateComponents) + a.relativeOffset;
}

std::optional<Date> dueDate(const Reminder& r) { return dateOf(r.dueDateComponents); }

std::optional<calendarstore::Coordinate> alarmGeoLocation(const Reminder& r) {
  const Alarm* a = firstLocationAlarm(r);
  // An alarm can name a place without coordinates, so this may be empty while the title is
  // present.
  return a ? a->structuredLocation->geoLocation : std::nullopt;
}

std::optional<QString> alarmLocationTitle(const Reminder& r) {
  const Alarm* a = firstLocationAlarm(r);
  if (!a) return std::nullopt;
  return a->structuredLocation->title;
}

QString titleWithPriority(const Reminder& r) {
  // Priorities 1 to 4 get three marks, 5 gets two and anything above gets one; 0 and below leave
  // the title bare.
  const char* mark = r.priority <= 0 ? "" : r.priority <= 4 ? "!!! " : r.priority == 5 ? "!! " : "! ";
  return QLatin1String(mark) + r.title;
}

}  // namespace reminders
