#include "popover/editorfields.h"

#include <QVariantList>

#include "controls/linktext.h"
#include "model/colortag.h"
#include "model/plistmanager.h"
#include "model/recurrencetexts.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/colorarchive.h"

namespace popover {

namespace {

using calendarstore::Alarm;
using calendarstore::Event;
using calendarstore::Reminder;
using calendarstore::StructuredLocation;
using foundation::Date;

// Title, place, notes, link, calendar, zone, all-day and dates: what an invitee may not change.
void writeOwnFields(Event& event, const EventPageFields& fields) {
  event.title = fields.title.trimmed();
  const QString place = fields.location.trimmed();
  if (fields.currentLocation) {
    // A coordinate without a text (another client's GEO alone) is still the event's place; a
    // place the user left alone is written back as stored.
    const bool kept = event.structuredLocation &&
                      event.structuredLocation->geoLocation == fields.currentLocation &&
                      (event.location.trimmed() == place || event.structuredLocation->title == place);
    if (!kept) event.structuredLocation = StructuredLocation{place, fields.currentLocation, 0};
    event.location = place;
  } else {
    event.structuredLocation.reset();
    event.location = place;
  }
  event.notes = notesWithColorTag(fields.notes, fields.currentColor);
  event.url = linkFromText(fields.url).value_or(QUrl());
  event.calendar = fields.currentCalendar;
  const bool exchange = event.calendar && event.calendar->source &&
                        event.calendar->source->sourceType == calendarstore::SourceType::Exchange;
  if (event.structuredLocation && exchange)
    event.timeZone = QTimeZone();
  else
    event.timeZone = fields.currentTimeZone.value_or(QTimeZone());
  event.isAllDay = fields.allDay;
  event.startDate = fields.dateStart;
  event.endDate = fields.dateEnd;
}

void writeTravelStart(Event& event, const EventPageFields& fields) {
  if (fields.currentTravelTime > 0 && fields.currentStartLocation && fields.currentRouting) {
    event.travelRouting = *fields.currentRouting;
    event.travelStartLocation = fields.currentStartLocation;
  } else {
    event.travelStartLocation.reset();
    event.travelRouting.clear();
  }
}

bool isLocationAlarm(const Alarm& alarm) { return alarm.structuredLocation.has_value(); }

// The alarms other than place alarms after new dates. A timed reminder's time alarm moves to
// the page's start in its own form (a relative one stays counted from its date), or one is
// made there; all day has none; without dates no alarm counts from them.
void keepTimeAlarms(Reminder& reminder, const QList<Alarm>& alarms, qsizetype timeAlarm,
                    const ReminderPageFields& fields) {
  QList<Alarm> kept;
  qsizetype moved = -1;
  const bool timed = fields.onADay && !fields.allDay;
  if (fields.datesChanged && timed && timeAlarm < 0)
    kept.append(Alarm{0, fields.dateStart, std::nullopt, {}});
  for (qsizetype i = 0; i < alarms.size(); ++i) {
    const Alarm& alarm = alarms.at(i);
    if (isLocationAlarm(alarm)) continue;
    if (!fields.datesChanged) {
      kept.append(alarm);
      continue;
    }
    if (i == timeAlarm) {
      if (!timed) continue;
      moved = kept.size();
    } else if (!alarm.absoluteDate && !fields.onADay) {
      continue;
    }
    kept.append(alarm);
  }
  reminder.alarms = kept;
  reminders::moveTimeAlarm(reminder, moved, fields.dateStart);
}

// The place shown keeps its alarm as stored but for the proximity chosen; another place with
// a coordinate replaces it; a place without one keeps the alarm of that place.
void writePlaceAlarm(Reminder& reminder, const QList<Alarm>& before, const QString& place,
                     const ReminderPageFields& fields) {
  const bool placeAlarm = fields.currentLocation && !place.isEmpty();
  std::optional<Alarm> samePlace;
  for (const Alarm& alarm : before) {
    if (!isLocationAlarm(alarm)) continue;
    const StructuredLocation& at = *alarm.structuredLocation;
    if (placeAlarm && !samePlace && at.title == place && at.geoLocation == fields.currentLocation) {
      samePlace = alarm;
      samePlace->proximity = proximityForSegment(fields.proximity);
    } else if (!placeAlarm && !place.isEmpty() && at.title == place) {
      reminder.alarms.append(alarm);
    }
  }
  if (samePlace) {
    reminder.alarms.append(*samePlace);
  } else if (placeAlarm) {
    Alarm alarm;
    alarm.structuredLocation = StructuredLocation{place, fields.currentLocation, 0};
    alarm.proximity = proximityForSegment(fields.proximity);
    reminder.alarms.append(alarm);
  }
  // The plain location follows the row too, so an old text never outlives a new place; the
  // place as stored keeps its text.
  if (!samePlace) reminder.location = place;
}

}  // namespace

QString notesWithColorTag(const QString& notes, const std::optional<QColor>& color) {
  if (!color) return notes;
  return notes + QStringLiteral("[!") + hexString(*color) + QStringLiteral("!]");
}

// Saved as the open button opens it: a link typed without a scheme is a web address, and
// other programs reading the file need the scheme to open it.
std::optional<QUrl> linkFromText(const QString& text) {
  const QString typed = text.trimmed();
  if (!typed.isEmpty() && !linktext::hasScheme(typed)) return linktext::linkFromText("https://" + typed);
  return linktext::linkFromText(text);
}

void storeCustomColors(const std::optional<QColor>& color, bool saveColor, const QList<QColor>& colors) {
  if (!saveColor || !color) return;
  QVariantList list;
  list.append(foundation::encodeColor(*color));
  for (const QColor& each : colors) list.append(foundation::encodeColor(each));
  PlistManager::shared().defaults().set(list, "customColors");
}

void writeEditedEvent(Event& event, const EventPageFields& fields, bool replyOnly) {
  if (replyOnly) return;
  if (!events::currentUserStatus(event)) {
    writeOwnFields(event, fields);
    event.attendees = fields.currentAttendees.value_or(QList<calendarstore::Participant>());
    if (fields.currentRepeat) {
      calendarstore::RecurrenceRule rule = *fields.currentRepeat;
      rule.recurrenceEnd = fields.currentEnd;
      event.recurrenceRules = {adjustedForLateMonthDay(rule, fields.dateStart)};
    } else {
      event.recurrenceRules.clear();
    }
  } else {
    // The own colour is the user's tag, not the organiser's content: an invitee sets it too,
    // and the notes stay as they are while it does not change.
    const std::optional<ColorTag> tag = firstColorTag(event.notes);
    const std::optional<QColor> stored = tag ? colorFromHex(tag->digits) : std::nullopt;
    const auto hex = [](const std::optional<QColor>& c) { return c ? hexString(*c) : QString(); };
    if (hex(stored) != hex(fields.currentColor))
      event.notes = notesWithColorTag(removingColorTag(event.notes).value_or(QString()), fields.currentColor);
  }
  event.travelTime = fields.currentTravelTime;
  writeTravelStart(event, fields);
  event.availability = fields.currentAvailability;
  event.privacyLevel = fields.currentPrivacyLevel;
  event.alarms = fields.currentAlarms.value_or(QList<Alarm>());
}

void writeNewEvent(Event& event, const EventPageFields& fields, bool isCopy) {
  writeOwnFields(event, fields);
  if (fields.currentTravelTime > 0) {
    event.travelTime = fields.currentTravelTime;
    writeTravelStart(event, fields);
  }
  event.attendees = fields.currentAttendees.value_or(QList<calendarstore::Participant>());
  event.availability = fields.currentAvailability;
  event.privacyLevel = fields.currentPrivacyLevel;
  if (fields.currentRepeat) {
    calendarstore::RecurrenceRule rule = *fields.currentRepeat;
    // A duplicate keeps its own rule's end; a new event takes the page's.
    if (!isCopy) rule.recurrenceEnd = fields.currentEnd;
    // The rule counts from the first day, as the occurrences do, not from the last.
    event.recurrenceRules = {adjustedForLateMonthDay(rule, fields.dateStart)};
  }
  event.alarms = fields.currentAlarms.value_or(QList<Alarm>());
}

void writeReminder(Reminder& reminder, const ReminderPageFields& fields) {
  reminder.title = fields.title.trimmed();
  const QString place = fields.location.trimmed();
  reminder.notes = notesWithColorTag(fields.notes, fields.currentColor);
  reminder.url = linkFromText(fields.url).value_or(QUrl());
  const QList<Alarm> before = reminder.alarms;
  // A place alarm that carries the time stays as stored; a new time alarm goes before it.
  qsizetype timeAlarm = reminders::timeAlarmIndex(reminder);
  if (timeAlarm >= 0 && isLocationAlarm(before.at(timeAlarm))) timeAlarm = -1;
  if (fields.datesChanged) {
    reminder.startDateComponents.reset();
    reminder.dueDateComponents.reset();
    if (fields.onADay) {
      reminders::setStartDate(reminder, fields.dateStart, fields.allDay);
      reminders::setDueDate(reminder, fields.dateEnd, fields.allDay);
    }
  }
  keepTimeAlarms(reminder, before, timeAlarm, fields);
  writePlaceAlarm(reminder, before, place, fields);
  // A stored priority the segment shows (2 shows as high) stays as it is.
  if (priorityForSegment(fields.priority) != priorityForSegment(segmentForPriority(reminder.priority)))
    reminder.priority = priorityForSegment(fields.priority);
  if (fields.currentRepeat) {
    calendarstore::RecurrenceRule rule = *fields.currentRepeat;
    rule.recurrenceEnd = fields.currentEnd;
    reminder.recurrenceRules = {rule};
  } else {
    reminder.recurrenceRules.clear();
  }
  reminder.calendar = fields.currentCalendar;
}

int segmentForPriority(int priority) {
  if (priority <= 0) return 0;
  if (priority <= 4) return 3;
  return priority == 5 ? 2 : 1;
}

int priorityForSegment(int segment) {
  switch (segment) {
    case 1:
      return 9;
    case 2:
      return 5;
    case 3:
      return 1;
    default:
      return 0;
  }
}

calendarstore::AlarmProximity proximityForSegment(int segment) {
  switch (segment) {
    case 1:
      return calendarstore::AlarmProximity::Enter;
    case 2:
      return calendarstore::AlarmProximity::Leave;
    default:
      return calendarstore::AlarmProximity::None;
  }
}

}  // namespace popover
