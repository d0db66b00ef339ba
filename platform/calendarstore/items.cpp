// Public item objects made from the compact records.
#include "platform/calendarstore/internal.h"
#include "platform/foundation/chunks.h"

namespace calendarstore::detail {

namespace {

// Works on a copy because the flag depends on the calendar's source, not on the file: the record's
// own participant stays unmarked. A calendar without a source marks nobody.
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
  item.attachments = c.attachments;
  // An override takes its rules from the master, so a moved occurrence still reports how its
  // series repeats. Without a master the component's own rules are used.
  const ComponentData& series = r.hasMaster ? r.components[0] : c;
  item.recurrenceRules = series.publicRules;
  item.creationDate = c.created;
  item.lastModifiedDate = c.lastModified;
  item.file = r.stamp;
}

}  // namespace

// Matching by address is sound because each entry also holds a reference, so a listed calendar
// cannot be freed and its address reused. The returned reference points into the vector, and a
// later call that adds a calendar may invalidate it.
const CalendarPtr& EventMaking::calendar(const CalendarPtr& shared) {
  for (const auto& [key, own] : calendars_) {
    if (key == shared.get()) return own;
  }
  // Shares the calendar's ownership through a count of this thread's own.
  calendars_.emplace_back(shared.get(), CalendarPtr(std::make_shared<CalendarPtr>(shared), shared.get()));
  return calendars_.back().second;
}

namespace {

// Each thread's own copies of the zones, made from the zone's id, kept for the thread's life.
struct OwnZones {
  std::vector<std::pair<ZonePtr, QTimeZone>> zones;
  std::optional<QTimeZone> utc;
};
thread_local OwnZones ownZones;

}  // namespace

// `zone` must not be null. Copy the result before the next call, since adding another zone can
// move the stored ones; makeEvent does so by assigning it.
const QTimeZone& EventMaking::zone(const ZonePtr& zone) {
  for (const auto& [key, own] : ownZones.zones) {
    if (key == zone) return own;
  }
  ownZones.zones.emplace_back(zone, foundation::unsharedCopy(zone->qtZone()));
  return ownZones.zones.back().second;
}

const QTimeZone& EventMaking::utc() {
  if (!ownZones.utc) ownZones.utc = foundation::unsharedCopy(QTimeZone::utc());
  return *ownZones.utc;
}

// Without `making` the event refers to the shared calendar and zones directly; with it, to the
// copies kept there.
EventPtr makeEvent(const FileRecord& r, const Occurrence& o, const CalendarPtr& shared, EventMaking* making) {
  EventPtr e = making && making->batch() ? foundation::makeChunked<Event>() : std::make_shared<Event>();
  const ComponentData& c = *o.component;
  const CalendarPtr& calendar = making ? making->calendar(shared) : shared;
  fillItem(*e, r, c, calendar);
  e->eventIdentifier = r.itemIdentifier;
  e->isAllDay = c.start.isDate;
  e->startDate = static_cast<Date>(o.start);
  // An all-day event from 0 to 86400 ends at 86399; the max keeps an empty one from ending before
  // it starts.
  e->endDate = static_cast<Date>(e->isAllDay ? std::max(o.start, o.end - 1) : o.end);
  // All-day and floating events match no branch below and keep an invalid zone.
  if (!e->isAllDay) {
    if (c.start.isUtc)
      e->timeZone = making ? making->utc() : QTimeZone::utc();
    else if (c.start.zone && c.start.zone->qtZone().isValid())
      e->timeZone = making ? making->zone(c.start.zone) : c.start.zone->qtZone();
    else if (c.start.zone)
      // A zone known only from the file's own definition has no system name; UTC keeps the
      // moments exact, so a write or a share never turns it into a floating time.
      e->timeZone = making ? making->utc() : QTimeZone::utc();
  }
  e->occurrenceDate = static_cast<Date>(o.occurrence);
  // A lone override has no series to be detached from, so it reports false even though makeItem
  // passes true for it.
  e->isDetached = o.detached && r.hasMaster;
  const ComponentData::Rare& rare = c.rare();
  e->structuredLocation = rare.structuredLocation;
  e->availability = c.availability;
  e->status = c.status;
  if (rare.organizer) e->organizer = withCurrentUser(*rare.organizer, *calendar);
  for (const Participant& p : rare.attendees) e->attendees.append(withCurrentUser(p, *calendar));
  e->travelTime = rare.travelTime;
  e->travelStartLocation = rare.travelStart;
  e->travelRouting = rare.routing;
  e->privacyLevel = c.privacyLevel;
  return e;
}

// Relies on components[0] existing; parseData returns no record without components.
ReminderPtr makeReminder(const FileRecord& r, const CalendarPtr& calendar) {
  auto m = std::make_shared<Reminder>();
  const ComponentData& c = r.components[0];
  fillItem(*m, r, c, calendar);
  const ComponentData::Rare& rare = c.rare();
  m->priority = rare.priority;
  m->isCompleted = rare.completed;
  m->completionDate = rare.completionDate;
  m->startDateComponents = rare.startComponents;
  m->dueDateComponents = rare.dueComponents;
  return m;
}

// The series itself (or a lone override): what a lookup by identifier answers.
CalendarItemPtr makeItem(const FileRecord& r, const CalendarPtr& calendar) {
  if (r.isTodo) return makeReminder(r, calendar);
  // The master, or the first override read when there is none.
  const ComponentData& c = r.components[0];
  const Zone& user = userZone();
  const qint64 start = c.start.utc(user);
  // A floating all-day end is counted on the wall clock and then converted, so it falls on
  // midnight across a clock change: on a 23-hour day, 86400 wall seconds become 82800 real ones.
  // Timed events add exact seconds.
  const qint64 end = c.start.isDate
                         ? (c.start.isFloating() ? user.toUtc(c.start.wall + c.duration) : start + c.duration)
                         : start + c.duration;
  // An override is identified by its original start, not the one it was moved to.
  return makeEvent(r, {&c, start, end, c.recurrenceId.valid ? c.recurrenceId.utc(user) : start, !r.hasMaster},
                   calendar);
}

}  // namespace calendarstore::detail
