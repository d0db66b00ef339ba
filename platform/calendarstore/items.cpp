// Public item objects made from the compact records.
#include "platform/calendarstore/internal.h"

namespace calendarstore::detail {

namespace {

Participant withCurrentUser(Participant p, const Calendar& calendar) {
  p.isCurrentUser = calendar.source && calendar.source->isOwnAddress(p.emailAddress);
  return p;
}

void fillItem(CalendarItem& item, const FileRecord& r, const ComponentData& c, const CalendarPtr& calendar) {
  item.calendarItemIdentifier = r.itemIdentifier;
  item.calendarItemExternalIdentifier = r.uid;
  item.title = c.title;
  item.location = c.location;
  item.notes = c.notes;
  item.url = c.url;
  item.calendar = calendar;
  item.alarms = c.alarms;
  const ComponentData& series = r.hasMaster ? r.components[0] : c;
  item.recurrenceRules = series.publicRules;
  item.creationDate = c.created;
  item.lastModifiedDate = c.lastModified;
  item.file = r.stamp;
}

}  // namespace

EventPtr makeEvent(const FileRecord& r, const Occurrence& o, const CalendarPtr& calendar) {
  auto e = std::make_shared<Event>();
  const ComponentData& c = *o.component;
  fillItem(*e, r, c, calendar);
  e->eventIdentifier = r.itemIdentifier;
  e->isAllDay = c.start.isDate;
  e->startDate = static_cast<Date>(o.start);
  e->endDate = static_cast<Date>(e->isAllDay ? std::max(o.start, o.end - 1) : o.end);
  if (!e->isAllDay) {
    if (c.start.isUtc)
      e->timeZone = QTimeZone::utc();
    else if (c.start.zone)
      // A zone known only from the file's own definition has no system name; UTC keeps the
      // moments exact, so a write or a share never turns it into a floating time.
      e->timeZone = c.start.zone->qtZone().isValid() ? c.start.zone->qtZone() : QTimeZone::utc();
  }
  e->occurrenceDate = static_cast<Date>(o.occurrence);
  e->isDetached = o.detached && r.hasMaster;
  e->structuredLocation = c.structuredLocation;
  e->availability = c.availability;
  e->status = c.status;
  if (c.organizer) e->organizer = withCurrentUser(*c.organizer, *calendar);
  for (const Participant& p : c.attendees) e->attendees.append(withCurrentUser(p, *calendar));
  e->travelTime = c.travelTime;
  e->travelStartLocation = c.travelStart;
  e->travelRouting = c.routing;
  e->privacyLevel = c.privacyLevel;
  return e;
}

ReminderPtr makeReminder(const FileRecord& r, const CalendarPtr& calendar) {
  auto m = std::make_shared<Reminder>();
  const ComponentData& c = r.components[0];
  fillItem(*m, r, c, calendar);
  m->priority = c.priority;
  m->isCompleted = c.completed;
  m->completionDate = c.completionDate;
  m->startDateComponents = c.startComponents;
  m->dueDateComponents = c.dueComponents;
  return m;
}

// The series itself (or a lone override): what a lookup by identifier answers.
CalendarItemPtr makeItem(const FileRecord& r, const CalendarPtr& calendar) {
  if (r.isTodo) return makeReminder(r, calendar);
  const ComponentData& c = r.components[0];
  const Zone& user = userZone();
  const qint64 start = c.start.utc(user);
  const qint64 end = c.start.isDate
                         ? (c.start.isFloating() ? user.toUtc(c.start.wall + c.duration) : start + c.duration)
                         : start + c.duration;
  return makeEvent(r, {&c, start, end, c.recurrenceId.valid ? c.recurrenceId.utc(user) : start, !r.hasMaster},
                   calendar);
}

}  // namespace calendarstore::detail
