#pragma once

#include <optional>

#include "model/vmappointment.h"
#include "platform/calendarstore/model.h"

// The display record of one reminder. Its start is the moment of its alarm (or its start
// date), its due its due date, each standing in for the other; after a refresh both are
// present or both absent, and the due is never before the start.
class VMReminder : public VMAppointment {
 public:
  explicit VMReminder(calendarstore::ReminderPtr reminder,
                      const std::optional<QString>& attachmentRoot = std::nullopt);

  calendarstore::ReminderPtr reminder;
  std::optional<QString> startNoneShort;
  std::optional<QString> startMediumShort;
  std::optional<QString> dueNoneShort;
  std::optional<QString> dueMediumShort;
  std::optional<foundation::Date> startDate;
  std::optional<foundation::Date> dueDate;               // an all-day due at the last second of its day
  std::optional<calendarstore::Coordinate> geoLocation;  // of the location alarm
  std::optional<QString> geoLocationTitle;
  bool isOneDay = false;

  virtual void refresh(const std::optional<QString>& attachmentRoot);
  // After a drag: rewrite the reminder's components and move the record's dates at once, so
  // the item is drawn in its new place before the store reports the save. Texts, the one-day
  // flag and the sort date wait for the next refresh.
  virtual void setStartDate(foundation::Date date, bool allDay);
  virtual void setDueDate(foundation::Date date, bool allDay);
};

using VMReminderPtr = std::shared_ptr<VMReminder>;

// How the program gives a reminder its dates (as date components) and reads them back.
namespace reminders {

// Year, month, day (and hour and minute unless all-day) in the user's calendar and zone. The
// time alarm moves to the new start in its own form.
void setStartDate(calendarstore::Reminder& reminder, foundation::Date date, bool allDay);
// Nothing clears the due. The time alarm keeps ringing where it did.
void setDueDate(calendarstore::Reminder& reminder, std::optional<foundation::Date> date, bool allDay);
// The alarm that gives the reminder's start: the first that rings at a moment, a fixed one or
// one counted from a date the reminder has (a place alarm only at a fixed one); -1 for none.
qsizetype timeAlarmIndex(const calendarstore::Reminder& reminder);
// The alarm at `index` rings at `start` by the reminder's dates as they are now: a fixed one
// gets the moment, a relative one the offset from its own date.
void moveTimeAlarm(calendarstore::Reminder& reminder, qsizetype index, foundation::Date start);
// Start or due components without a time of day.
bool isAllDay(const calendarstore::Reminder& reminder);
// The time alarm's moment (fixed, or relative to the start or, where the alarm says so, to the
// due), or the start without alarms. A place alarm gives none.
std::optional<foundation::Date> alarmDate(const calendarstore::Reminder& reminder);
std::optional<foundation::Date> dueDate(const calendarstore::Reminder& reminder);
std::optional<calendarstore::Coordinate> alarmGeoLocation(const calendarstore::Reminder& reminder);
std::optional<QString> alarmLocationTitle(const calendarstore::Reminder& reminder);
// "!!! ", "!! " or "! " by priority (1–4, 5, 6–9), then the title.
QString titleWithPriority(const calendarstore::Reminder& reminder);

// The moment of date components in their zone (the user's when they carry none).
std::optional<foundation::Date> dateOf(const std::optional<calendarstore::DateComponents>& components);

}  // namespace reminders
