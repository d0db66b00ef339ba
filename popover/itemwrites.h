#pragma once

#include <expected>

#include "platform/calendarstore/store.h"

class EventStoreManager;

// The popover's writes of one item to the calendar store. A write the store refuses (no
// access, a read-only calendar, a file another program changed since it was read) puts the
// item back to what the store holds, so nothing is drawn or kept that was not saved; the
// caller shows the error.
namespace popover {

// The item as the store holds it now (the occurrence of a series the event stands for), with
// the store's folders read again first, since a refusal often comes from a change on disk not
// yet seen; nothing changes for an item that was never saved or is gone.
void restoreFromStore(calendarstore::Store& store, calendarstore::Event& event);
void restoreFromStore(calendarstore::Store& store, calendarstore::Reminder& reminder);

calendarstore::Result saveEvent(calendarstore::Store& store, const calendarstore::EventPtr& event,
                                calendarstore::Span span);
calendarstore::Result saveReminder(calendarstore::Store& store, const calendarstore::ReminderPtr& reminder);
// Removes the item and, once it is gone, its attachment folder.
calendarstore::Result removeEvent(calendarstore::Store& store, const calendarstore::EventPtr& event,
                                  calendarstore::Span span);
calendarstore::Result removeReminder(calendarstore::Store& store, const calendarstore::ReminderPtr& reminder);

// A first calendar (events) or list (reminders) for a user who has none, in the first source
// that takes one, made the active calendar set's default. The store's change notice of the
// write is not a reason to reload.
std::expected<calendarstore::CalendarPtr, calendarstore::Error> createFirstCalendar(
    EventStoreManager& manager, calendarstore::EntityType type);

}  // namespace popover
