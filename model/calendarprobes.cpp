/*
 * Answers two questions about a calendar from the store passed in, keeping nothing between calls,
 * so each answer reflects the store at that moment.
 */
#include "model/calendarprobes.h"

#include "platform/calendarstore/store.h"

// Access is checked first, so without authorization for events the calendar itself is not asked
// and the answer is false.
bool supportsInvitees(const calendarstore::Calendar& calendar, const calendarstore::Store& eventStore) {
  if (eventStore.authorizationStatus(calendarstore::EntityType::Event) !=
      calendarstore::AuthorizationStatus::Authorized) {
    return false;
  }
  return calendar.acceptsAttendees();
}

QList<calendarstore::CalendarPtr> writableCalendarsOfSource(const calendarstore::Calendar& calendar,
                                                            calendarstore::EntityType type,
                                                            const calendarstore::Store& eventStore) {
  QList<calendarstore::CalendarPtr> writable;
  if (!calendar.source) return writable;
  const QList<calendarstore::CalendarPtr> ofSource = eventStore.calendars(calendar.source, type);
  for (const calendarstore::CalendarPtr& candidate : ofSource) {
    if (candidate->allowsContentModifications) writable.append(candidate);
  }
  return writable;
}
