/*
 * Writes single events and reminders to the calendar store and keeps the caller's object in step
 * with it. The save functions hand the item over and, on a refusal, overwrite that same object
 * with what the store holds; the remove functions drop the attachments only after the store has
 * let the item go. All four return the store's result unchanged. The first calendar is written
 * through the store manager instead, so that this write can run without a reload.
 */
#include "popover/itemwrites.h"

#include "model/attachmentstore.h"
#include "model/calendarsets.h"
#include "model/eventstoremanager.h"
#include "platform/foundation/localization.h"
#include "popover/logging.h"

namespace popover {

namespace {

using calendarstore::Event;
using calendarstore::EventPtr;
using calendarstore::Reminder;
using calendarstore::ReminderPtr;
using calendarstore::Result;

constexpr double kDay = 86400;

// The occurrence of a series that the event stood for when it was read.
EventPtr occurrenceOf(const calendarstore::Store& store, const Event& event) {
  const double at = event.occurrenceDate;
  const calendarstore::CalendarFilter calendars =
      event.calendar ? calendarstore::CalendarFilter(QList<calendarstore::CalendarPtr>{event.calendar})
                     : std::nullopt;
  // The day on either side only narrows the query. The match itself needs the same identifier and
  // exactly the same occurrence date, so the neighbours in a daily series, which share the
  // identifier, fail on the date.
  for (const EventPtr& candidate : store.events(at - kDay, at + kDay, calendars)) {
    if (candidate->calendarItemIdentifier == event.calendarItemIdentifier && candidate->occurrenceDate == at)
      return candidate;
  }
  return nullptr;
}

void logFailure(const char* what, const calendarstore::Error& error) {
  qCWarning(lcPopover, "\"%s: %s\"", what, qPrintable(error.localizedDescription()));
}

}  // namespace

void restoreFromStore(calendarstore::Store& store, Event& event) {
  if (event.calendarItemIdentifier.isEmpty()) return;
  store.refreshSourcesIfNecessary();
  // The cast gives null when the store returns nothing or an item of another kind; the caller's
  // event then stays as it is.
  auto fresh = std::dynamic_pointer_cast<Event>(store.calendarItem(event.calendarItemIdentifier));
  if (!fresh) return;
  // The identifier alone does not tell which day of a series was meant, so the occurrence is
  // looked up by its date. If none is found, the item from the identifier lookup is used.
  if (fresh->hasRecurrenceRules() || event.isDetached) {
    if (EventPtr occurrence = occurrenceOf(store, event)) fresh = occurrence;
  }
  // Copies into the caller's object instead of swapping the pointer, so whoever else holds the
  // event sees the store's values too.
  event = *fresh;
}

void restoreFromStore(calendarstore::Store& store, Reminder& reminder) {
  if (reminder.calendarItemIdentifier.isEmpty()) return;
  store.refreshSourcesIfNecessary();
  if (auto fresh = std::dynamic_pointer_cast<Reminder>(store.calendarItem(reminder.calendarItemIdentifier)))
    reminder = *fresh;
}

Result saveEvent(calendarstore::Store& store, const EventPtr& event, calendarstore::Span span) {
  Result result = store.saveEvent(event, span, true);
  // The result is kept before the restore, so the caller still gets the error of the refused
  // write.
  if (!result) restoreFromStore(store, *event);
  return result;
}

Result saveReminder(calendarstore::Store& store, const ReminderPtr& reminder) {
  Result result = store.saveReminder(reminder, true);
  if (!result) restoreFromStore(store, *reminder);
  return result;
}

Result removeEvent(calendarstore::Store& store, const EventPtr& event, calendarstore::Span span) {
  Result result = store.removeEvent(event, span, true);
  if (result) {
    // A failure here is only logged: the event has already left the store, so the call still
    // reports success.
    if (auto removed = FileManager::removeAttachments(event.get(), nullptr); !removed)
      qCWarning(lcPopover, "\"%s\"", qPrintable(removed.error().description));
  } else {
    logFailure("The event was not deleted", result.error());
  }
  return result;
}

Result removeReminder(calendarstore::Store& store, const ReminderPtr& reminder) {
  Result result = store.removeReminder(reminder, true);
  if (result) {
    if (auto removed = FileManager::removeAttachments(nullptr, reminder.get()); !removed)
      qCWarning(lcPopover, "\"%s\"", qPrintable(removed.error().description));
  } else {
    logFailure("The reminder was not deleted", result.error());
  }
  return result;
}

std::expected<calendarstore::CalendarPtr, calendarstore::Error> createFirstCalendar(
    EventStoreManager& manager, calendarstore::EntityType type) {
  calendarstore::Store& store = manager.eventStore();
  calendarstore::SourcePtr source;
  for (const calendarstore::SourcePtr& each : store.sources()) {
    // The first source that passes wins, so the order of sources() decides where the calendar
    // goes.
    if (each->readOnly || each->sourceType == calendarstore::SourceType::Subscribed ||
        each->sourceType == calendarstore::SourceType::Birthdays)
      continue;
    source = each;
    break;
  }
  if (!source)
    return std::unexpected(calendarstore::Error{foundation::tr("No account takes a new calendar.")});
  std::shared_ptr<calendarstore::Calendar> calendar = store.newCalendar(type, source);
  const bool events = type == calendarstore::EntityType::Event;
  calendar->title = foundation::tr(events ? "Calendar" : "Reminders");
  calendar->color = QColor(27, 173, 248);
  calendar->holdsEvents = events;
  calendar->holdsReminders = !events;
  // A failed write sends no change notice: the guard lowers the count again.
  const Result saved = manager.withoutReload([&] { return store.saveCalendar(calendar, true); });
  if (!saved) {
    logFailure("The first calendar was not made", saved.error());
    return std::unexpected(saved.error());
  }
  // Without an active set the calendar is still returned; it just becomes no set's default.
  if (CalendarSetPtr set = CalendarSets::shared().activeSet()) {
    if (events)
      set->setDefaultCalendar(calendar->calendarIdentifier);
    else
      set->setDefaultList(calendar->calendarIdentifier);
    CalendarSets::shared().save(*set);
  }
  return calendarstore::CalendarPtr(calendar);
}

}  // namespace popover
