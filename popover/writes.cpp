/*
 * Carries out the popover's changes to events and reminders: it prepares editor pages, asks the
 * store for access, writes a page's fields to its item, saves, and then dismisses the page or
 * shows the error. Access answers and questions come back through callbacks, so pages are held by
 * QPointer and looked up again, while records are held by shared pointer. Edits and drags change
 * the item in memory before the save, which is why a cancelled question or a refused drag has to
 * put the stored state back. Attachments are copied only after the store accepted the item.
 */
#include "popover/writes.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "model/attachmentstore.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"
#include "platform/ui/workspace.h"
#include "popover/editorfields.h"
#include "popover/itemwrites.h"
#include "popover/logging.h"
#include "resources/interfaceregistry.h"

namespace popover {

namespace {

using calendarstore::EntityType;
using calendarstore::Span;
using foundation::Date;
using foundation::tr;

// Finds the page again inside a callback. The QPointer turns null when the widget is destroyed, so
// a page closed in the meantime gives nullptr, as does a widget of another type; callers must test
// the result.
template <typename Page>
Page* pageFrom(const QPointer<QWidget>& widget) {
  return widget ? dynamic_cast<Page*>(widget.data()) : nullptr;
}

// A failed copy is logged and nothing more: the callers have saved the item by then, so the save
// still counts and the page still closes.
void logAttachments(const std::expected<void, AttachmentError>& copied) {
  if (!copied) qCWarning(lcPopover, "\"%s\"", qPrintable(copied.error().description));
}

// Any type other than Event gets the reminders text.
QString noAccess(EntityType type) {
  return type == EntityType::Event ? tr("Quenby has no access to your calendars.")
                                   : tr("Quenby has no access to your reminders.");
}

// The default calendar for a new item, a first one made when the user has none; with none
// to write to, the folder where calendars live is shown instead.
calendarstore::CalendarPtr calendarForNewItem(EventStoreManager& manager, EntityType type) {
  // Three steps, each tried only when the one before gave nothing: the default calendar, a newly
  // made one, the folder. The result can still be null, and the caller must then give up on the
  // new item.
  calendarstore::CalendarPtr calendar = manager.defaultCalendar(type);
  // Making a first calendar is tried only when the store has at least one source. If it fails,
  // `calendar` stays null and the folder is opened below.
  if (!calendar && !manager.eventStore().sources().isEmpty()) {
    if (auto made = createFirstCalendar(manager, type)) calendar = *made;
  }
  if (!calendar) ui::Workspace::shared().openURL(QUrl::fromLocalFile(manager.eventStore().root()));
  return calendar;
}

// The page for a new item of `type`, set to the calendar new items go to; none, and no page
// left over, when there is no such page or no calendar to write to.
template <class Page>
std::pair<QWidget*, Page*> newItemPage(EventStoreManager& manager, const char* className, EntityType type) {
  // The returned pair is one object seen two ways: the widget to present and the page interface to
  // fill. Until the caller presents it, nobody else is handed the widget, so the failure path here
  // has to delete it.
  QWidget* widget = resources::InterfaceRegistry::shared().instantiate<QWidget>("Main", className);
  auto* page = dynamic_cast<Page*>(widget);
  // The calendar is looked up only for a page of the right type, because the lookup may create a
  // calendar or open a folder, which must not happen for a page that cannot be shown.
  const calendarstore::CalendarPtr calendar = page ? calendarForNewItem(manager, type) : nullptr;
  if (!calendar) {
    delete widget;
    return {nullptr, nullptr};
  }
  // Set first as a default; newEvent and newReminder replace it with the template's calendar when
  // the template has a stored item.
  page->setCurrentCalendar(calendar);
  return {widget, page};
}

// The start of a new item without a given one: the coming full hour, on the selected day.
Date defaultStart(std::optional<Date> selected) {
  // At 14:20 the next full hour is 15:00. With today or no day selected that is the result; with
  // another day selected, 900 minutes / 60 gives 15, and 15 hours are added to that day. Both the
  // comparison with today and the addition count on the selected day being a midnight.
  const Date next = dates::nextFullHour(foundation::now());
  if (!selected || *selected == dates::today()) return next;
  const int hour = dates::minutesOfDay(next) / 60;
  return dates::adding(*selected, hour, foundation::Calendar::Unit::Hour);
}

// The start of a new item on a day: the copied start's time of day, else noon (today: the
// coming full hour).
Date startOnDay(Date day, std::optional<Date> copiedStart) {
  // The given day may carry a time of day, which is dropped first so that the offsets below count
  // from midnight.
  const Date midnight = dates::startOfDay(day);
  // The difference is the copied start's distance from its own midnight, in seconds: a copy of a
  // 09:30 item adds 34,200 to the new day's midnight.
  if (copiedStart) return midnight + (*copiedStart - dates::startOfDay(*copiedStart));
  constexpr double kNoon = 12 * 60 * 60;
  return midnight != dates::today() ? midnight + kNoon : dates::nextFullHour(foundation::now());
}

}  // namespace

// Both references are kept, not copied, so the manager and the presenter must outlive this object.
Writes::Writes(EventStoreManager& manager, WritesPresenter& presenter)
    : manager_(manager), presenter_(presenter) {}

// The callbacks passed here capture `this`, so they may run only while this object lives. The weak
// pointer to `alive_` expires together with it, and an answer that arrives later is dropped
// without touching any member.
void Writes::requestAccess(EntityType type, std::function<void(bool granted)> answer) {
  manager_.eventStore().requestAccess(
      type, [alive = std::weak_ptr<int>(alive_), answer = std::move(answer)](bool granted) {
        if (alive.lock()) answer(granted);
      });
}

// Opening and starting items --------------------------------------------------------------------

void Writes::showAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) {
  // The event wins when both records are given, and with neither nothing happens. The page gets
  // its delegate, record, data helper and calendar before it is presented.
  auto& registry = resources::InterfaceRegistry::shared();
  QWidget* widget = nullptr;
  if (event) {
    widget = registry.instantiate<QWidget>("Main", "EventViewController");
    auto* page = dynamic_cast<EventPage*>(widget);
    // The widget is not presented yet, so it is deleted here when it is not the expected page;
    // deleting a null widget does nothing.
    if (!page) return delete widget;
    page->setDelegate(presenter_.eventPageDelegate());
    page->setCurrentEvent(event);
    page->setDataHelper(presenter_.pageDataHelper());
    // A record without a stored item opens with no calendar chosen.
    page->setCurrentCalendar(event->event ? event->event->calendar : nullptr);
  } else if (reminder) {
    widget = registry.instantiate<QWidget>("Main", "ReminderViewController");
    auto* page = dynamic_cast<ReminderPage*>(widget);
    if (!page) return delete widget;
    page->setDelegate(presenter_.reminderPageDelegate());
    page->setCurrentReminder(reminder);
    page->setDataHelper(presenter_.pageDataHelper());
    page->setCurrentCalendar(reminder->reminder ? reminder->reminder->calendar : nullptr);
  } else {
    return;
  }
  // Only an event's page may go over the sheet; a reminder's page is presented with `onSheet`
  // false.
  presenter_.presentPage(widget, {.onSheet = event != nullptr});
}

// The page starts with the default calendar, then takes over the template's record and calendar,
// and last its dates. Without a usable page or calendar newItemPage has already cleaned up, so
// returning is enough.
void Writes::newEvent(std::optional<Date> start, const VMEventPtr& templateEvent) {
  const auto [widget, page] = newItemPage<EventPage>(manager_, "EventViewController", EntityType::Event);
  if (!page) return;
  if (templateEvent) {
    page->setCurrentEvent(templateEvent);
    if (templateEvent->event) page->setCurrentCalendar(templateEvent->event->calendar);
  }
  // A given start wins over the template's dates. Only a template with no start skips the date
  // setters below.
  if (templateEvent && !start) {
    // A copy without a start of its own keeps the template's dates, and is still a new event.
    page->setForceDate(true);
  } else {
    const Date begin = start.value_or(defaultStart(presenter_.selectedDay()));
    page->setStartDate(begin);
    // Forced only when the caller gave the start; a start worked out by defaultStart is set but
    // not forced.
    page->setForceDate(start.has_value());
    // The setting is in minutes and dates add seconds: a duration of 90 puts the end 5,400 seconds
    // after the start.
    page->setEndDate(begin + double(PlistManager::shared().defaults().integerForKey("defaultDuration")) * 60);
  }
  page->setDelegate(presenter_.eventPageDelegate());
  page->setDataHelper(presenter_.pageDataHelper());
  presenter_.presentPage(widget, {.newItem = true});
}

// Works like newEvent, except that the start is set with or without a template and there is no end
// to set.
void Writes::newReminder(std::optional<Date> start, const VMReminderPtr& templateReminder) {
  const auto [widget, page] =
      newItemPage<ReminderPage>(manager_, "ReminderViewController", EntityType::Reminder);
  if (!page) return;
  if (templateReminder) {
    page->setCurrentReminder(templateReminder);
    if (templateReminder->reminder) page->setCurrentCalendar(templateReminder->reminder->calendar);
  }
  page->setStartDate(start.value_or(defaultStart(presenter_.selectedDay())));
  page->setForceDate(start.has_value());
  page->setDelegate(presenter_.reminderPageDelegate());
  page->setDataHelper(presenter_.pageDataHelper());
  presenter_.presentPage(widget, {.newItem = true});
}

void Writes::newEventOn(Date day, const VMEventPtr& copying) {
  // A record without a stored event has no start to copy, so it is dropped as the template too and
  // the new event goes to noon, or to the next full hour today.
  const bool copied = copying && copying->event;
  newEvent(startOnDay(day, copied ? std::optional(copying->event->startDate) : std::nullopt),
           copied ? copying : nullptr);
}

// The record itself carries the optional start here, so a copied reminder without one gets the
// day's default time but still serves as the template.
void Writes::newReminderOn(Date day, const VMReminderPtr& copying) {
  newReminder(startOnDay(day, copying ? copying->startDate : std::nullopt), copying);
}

// Saves after a drag, completion ----------------------------------------------------------------

void Writes::saveMovedEvent(const VMEventPtr& event) {
  if (!event || !event->event) return;
  requestAccess(EntityType::Event, [this, event](bool granted) {
    calendarstore::Store& store = manager_.eventStore();
    calendarstore::Result saved;
    if (granted) {
      const Span span = event->event->hasRecurrenceRules() ? Span::FutureEvents : Span::ThisEvent;
      saved = saveEvent(store, event->event, span);
    } else {
      // Without access no save is tried, so the moved dates are undone here. The refusal is then
      // turned into a store error, so that it takes the same path as a failed save.
      restoreFromStore(store, *event->event);
      saved = std::unexpected(calendarstore::Error{noAccess(EntityType::Event)});
    }
    // The record is derived from the item, so it is refreshed after either outcome, and before
    // redistribute draws the loaded records again.
    event->refresh(std::nullopt);
    event->prepareTexts(true);
    if (!saved) {
      // Back where the store has it.
      presenter_.redistribute();
      presenter_.showStoreError(saved.error().localizedDescription());
    }
  });
}

// Follows saveMovedEvent, but without a span to choose and without texts to prepare again.
void Writes::saveMovedReminder(const VMReminderPtr& reminder) {
  if (!reminder || !reminder->reminder) return;
  requestAccess(EntityType::Reminder, [this, reminder](bool granted) {
    calendarstore::Store& store = manager_.eventStore();
    calendarstore::Result saved;
    if (granted) {
      saved = saveReminder(store, reminder->reminder);
    } else {
      restoreFromStore(store, *reminder->reminder);
      saved = std::unexpected(calendarstore::Error{noAccess(EntityType::Reminder)});
    }
    reminder->refresh(std::nullopt);
    if (!saved) {
      presenter_.redistribute();
      presenter_.showStoreError(saved.error().localizedDescription());
    }
  });
}

// With both given only the event is saved; with neither this does nothing.
void Writes::saveMoved(const VMEventPtr& event, const VMReminderPtr& reminder) {
  if (event)
    saveMovedEvent(event);
  else if (reminder)
    saveMovedReminder(reminder);
}

// Writes straight to the store, so access must have been granted before the call; the
// toggleCompleted overloads see to that.
void Writes::setCompleted(const VMReminderPtr& reminder, bool completed) {
  if (!reminder || !reminder->reminder) return;
  calendarstore::Reminder& item = *reminder->reminder;
  // Asking for the state the reminder already has ends here, which keeps its original completion
  // date instead of replacing it with the current time.
  if (item.isCompleted == completed) return;
  item.isCompleted = completed;
  // The flag and the date change together: completed has a date, open has none.
  item.completionDate = completed ? std::optional<Date>(foundation::now()) : std::nullopt;
  const calendarstore::Result saved = saveReminder(manager_.eventStore(), reminder->reminder);
  if (!saved) {
    // The record has to be refreshed before redistribute, which draws from the records.
    reminder->refresh(std::nullopt);
    presenter_.redistribute();
    presenter_.showStoreError(saved.error().localizedDescription());
  }
}

// Works out the wanted state before access is asked for, then hands it to the overload that waits
// for the answer.
void Writes::toggleCompleted(const VMReminderPtr& reminder) {
  if (!reminder || !reminder->reminder) return;
  // What the user saw and chose now, whatever the store holds when access is answered.
  toggleCompleted(reminder, !reminder->reminder->isCompleted);
}

// The item is changed only after access is granted, so a refusal leaves nothing to undo.
void Writes::toggleCompleted(const VMReminderPtr& reminder, bool completed) {
  if (!reminder) return;
  requestAccess(EntityType::Reminder, [this, reminder, completed](bool granted) {
    if (granted) setCompleted(reminder, completed);
  });
}

// For a caller that already holds the access answer; no second request is made.
void Writes::toggleCompleted(bool granted, const VMReminderPtr& reminder, bool completed) {
  if (granted) setCompleted(reminder, completed);
}

// Deletes ---------------------------------------------------------------------------------------

void Writes::deleteAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) {
  // Access is settled before any question is asked. The null page tells confirmDelete that no
  // editor is open, so there is nothing to dismiss.
  if (event) {
    requestAccess(EntityType::Event, [this, event](bool granted) {
      if (!granted) return presenter_.showStoreError(noAccess(EntityType::Event));
      confirmDelete(event, nullptr);
    });
  } else if (reminder) {
    requestAccess(EntityType::Reminder, [this, reminder](bool granted) {
      if (!granted) return presenter_.showStoreError(noAccess(EntityType::Reminder));
      confirmDelete(reminder, nullptr);
    });
  }
}

// Expects access to be granted already. The actual delete sits in `remove`, which runs at once or
// from the answer to a question; it holds the event by shared pointer and the page by QPointer, so
// both a closed page and a dropped record are handled.
void Writes::confirmDelete(const VMEventPtr& event, EventPage* page) {
  if (!event || !event->event) return;
  QPointer<QWidget> pageWidget = page ? page->pageWidget() : nullptr;
  const auto remove = [this, event, pageWidget, hadPage = page != nullptr](Span span) {
    const calendarstore::Result removed = removeEvent(manager_.eventStore(), event->event, span);
    if (!removed) {
      // The page stays, with the error, so nothing looks deleted that is not.
      presenter_.showStoreError(removed.error().localizedDescription());
    } else if (hadPage && pageWidget) {
      presenter_.dismissPage(pageWidget);
    }
    // Reached after success and failure alike, so the popover closes on an outside click again
    // either way.
    presenter_.setPopoverTransient(true);
  };
  const bool repeating = event->event->hasRecurrenceRules();
  if (!repeating && !page) return remove(Span::ThisEvent);
  if (repeating) {
    presenter_.ask(event->event->title, tr("This is a repeating event. Delete future events too?"),
                   {tr("Yes"), tr("No"), tr("Cancel")}, [this, remove](int answer) {
                     // The index follows the button list: 0 deletes this and later occurrences, 1
                     // only this one. Closing the sheet another way reports the last button, 2,
                     // and so deletes nothing.
                     if (answer == 0) return remove(Span::FutureEvents);
                     if (answer == 1) return remove(Span::ThisEvent);
                     // Cancel keeps the item and the page.
                     presenter_.setPopoverTransient(true);
                   });
  } else {
    presenter_.ask(event->event->title, tr("Delete Event?"), {tr("Yes"), tr("No")},
                   [this, remove](int answer) {
                     // Here the last button is No, index 1, so closing the sheet keeps the event.
                     if (answer == 0) return remove(Span::ThisEvent);
                     presenter_.setPopoverTransient(true);
                   });
  }
}

// Has no repeating case: from a menu the reminder goes at once, and from its page after one
// question.
void Writes::confirmDelete(const VMReminderPtr& reminder, ReminderPage* page) {
  if (!reminder || !reminder->reminder) return;
  QPointer<QWidget> pageWidget = page ? page->pageWidget() : nullptr;
  const auto remove = [this, reminder, pageWidget, hadPage = page != nullptr] {
    const calendarstore::Result removed = removeReminder(manager_.eventStore(), reminder->reminder);
    if (!removed)
      presenter_.showStoreError(removed.error().localizedDescription());
    else if (hadPage && pageWidget)
      presenter_.dismissPage(pageWidget);
    presenter_.setPopoverTransient(true);
  };
  if (!page) return remove();
  presenter_.ask(reminder->reminder->title, tr("Delete Reminder?"), {tr("Yes"), tr("No")},
                 [this, remove](int answer) {
                   if (answer == 0) return remove();
                   presenter_.setPopoverTransient(true);
                 });
}

// The event page ----------------------------------------------------------------------------

void Writes::closeEventEditor(EventPage* page) {
  // The popover's state is put back even when no page is given.
  presenter_.setPopoverTransient(true);
  presenter_.restoreToolbar();
  if (page) presenter_.dismissPage(page->pageWidget());
}

void Writes::cancelEventEditor(EventPage* page) { closeEventEditor(page); }

void Writes::saveEditedEvent(EventPage* page, bool replyOnly) {
  if (!page) return;
  // Only the widget pointer goes into the callback, because the page may be closed before access
  // is answered; in that case nothing is saved.
  QPointer<QWidget> widget = page->pageWidget();
  requestAccess(EntityType::Event, [this, widget, replyOnly](bool granted) {
    // Refused, nothing is written and the page stays with what the user typed.
    if (!granted) return presenter_.showStoreError(noAccess(EntityType::Event));
    if (auto* page = pageFrom<EventPage>(widget)) updateEvent(page, replyOnly);
  });
  // Runs right away, without waiting for the access answer.
  presenter_.restoreToolbar();
}

void Writes::saveNewEvent(EventPage* page) {
  if (!page) return;
  QPointer<QWidget> widget = page->pageWidget();
  requestAccess(EntityType::Event, [this, widget](bool granted) {
    if (!granted) return presenter_.showStoreError(noAccess(EntityType::Event));
    if (auto* page = pageFrom<EventPage>(widget)) createEvent(page);
  });
  presenter_.setPopoverTransient(true);
  presenter_.restoreToolbar();
}

void Writes::deleteEvent(EventPage* page) {
  if (page && page->currentEvent()) {
    QPointer<QWidget> widget = page->pageWidget();
    // The record is taken now, so the delete concerns the event the page showed when the user
    // asked, even if the page's record changes before the answer. A page gone by then means no
    // delete.
    const VMEventPtr event = page->currentEvent();
    requestAccess(EntityType::Event, [this, widget, event](bool granted) {
      auto* page = pageFrom<EventPage>(widget);
      if (!granted) return presenter_.showStoreError(noAccess(EntityType::Event));
      if (page) confirmDelete(event, page);
    });
  }
  presenter_.restoreToolbar();
}

// Writes the fields into the shared event first and asks afterwards, so the item in memory is
// already changed while the question shows. The span passed on settles it: a value saves the
// change, none restores the event.
void Writes::updateEvent(EventPage* page, bool replyOnly) {
  const EventPageFields fields = page->fields();
  // Done before the record is checked, so the custom colors are stored even when there is no event
  // to save or the question is later cancelled.
  storeCustomColors(fields.currentColor, fields.saveCurrentColor, fields.currentColors);
  const VMEventPtr record = page->currentEvent();
  if (!record || !record->event) return;
  const calendarstore::EventPtr event = record->event;
  writeEditedEvent(*event, fields, replyOnly);
  // Tested after the fields were written, so it is the event as edited that decides whether to
  // ask.
  if (!event->hasRecurrenceRules()) return saveEditedEventWithSpan(page, event, Span::ThisEvent);
  QPointer<QWidget> widget = page->pageWidget();
  presenter_.ask(event->title, tr("This is a repeating event. Update future events too?"),
                 {tr("Yes"), tr("No"), tr("Cancel")}, [this, widget, event](int answer) {
                   const std::optional<Span> span = answer == 0   ? std::optional(Span::FutureEvents)
                                                    : answer == 1 ? std::optional(Span::ThisEvent)
                                                                  : std::nullopt;
                   // If the page was closed while the question showed, this passes a null page.
                   // The event itself is held by the callback, so the answer still applies to it.
                   saveEditedEventWithSpan(pageFrom<EventPage>(widget), event, span);
                 });
}

// The page keeps what the user typed when the question was cancelled or the store refused.
void Writes::saveEditedEventWithSpan(EventPage* page, const calendarstore::EventPtr& event,
                                     std::optional<Span> span) {
  // Works with a null page: the event is still saved or restored, but there is no record to
  // refresh, no attachment list to copy and no page to dismiss.
  const VMEventPtr record = page ? page->currentEvent() : nullptr;
  const auto refreshRecord = [&] {
    if (!record) return;
    record->refresh(std::nullopt);
    record->prepareTexts(true);
  };
  if (!span) {
    restoreFromStore(manager_.eventStore(), *event);
    return refreshRecord();
  }
  const calendarstore::Result saved = saveEvent(manager_.eventStore(), event, *span);
  // Comes before the error check, so the record is brought up to date after a refused save as
  // well.
  refreshRecord();
  if (!saved) return presenter_.showStoreError(saved.error().localizedDescription());
  if (page)
    logAttachments(FileManager::copyAttachments(page->fields().currentAttachments, event.get(), nullptr));
  presenter_.setPopoverTransient(true);
  if (page) presenter_.dismissPage(page->pageWidget());
}

// The new event exists only in memory until the save succeeds. A refusal returns before the
// attachments and the dismissal, so the page stays open with its contents for another try.
void Writes::createEvent(EventPage* page) {
  const EventPageFields fields = page->fields();
  storeCustomColors(fields.currentColor, fields.saveCurrentColor, fields.currentColors);
  calendarstore::Store& store = manager_.eventStore();
  const calendarstore::EventPtr event = store.newEvent();
  // The copy flag comes from the page, since an event page can be prefilled from a template.
  writeNewEvent(*event, fields, page->currentEventIsCopy());
  const calendarstore::Result saved = store.saveEvent(event, Span::ThisEvent, true);
  if (!saved) return presenter_.showStoreError(saved.error().localizedDescription());
  logAttachments(FileManager::copyAttachments(fields.currentAttachments, event.get(), nullptr));
  presenter_.setPopoverTransient(true);
  presenter_.dismissPresented(page->pageWidget());
}

// The reminder page -------------------------------------------------------------------------

void Writes::closeReminderEditor(ReminderPage* page) {
  presenter_.setPopoverTransient(true);
  presenter_.restoreToolbar();
  if (page) presenter_.dismissPage(page->pageWidget());
}

void Writes::cancelReminderEditor(ReminderPage* page) { closeReminderEditor(page); }

void Writes::saveEditedReminder(ReminderPage* page) {
  if (page && page->currentReminder()) {
    QPointer<QWidget> widget = page->pageWidget();
    requestAccess(EntityType::Reminder, [this, widget](bool) {
      if (auto* page = pageFrom<ReminderPage>(widget)) updateReminder(page);
    });
  }
  presenter_.restoreToolbar();
}

void Writes::saveNewReminder(ReminderPage* page) {
  if (!page) return;
  QPointer<QWidget> widget = page->pageWidget();
  requestAccess(EntityType::Reminder, [this, widget](bool) {
    if (auto* page = pageFrom<ReminderPage>(widget)) createReminder(page);
  });
  presenter_.restoreToolbar();
}

// Closes the page first and completes the reminder afterwards, once access is answered.
void Writes::completeReminder(ReminderPage* page) {
  if (!page) return;
  presenter_.setPopoverTransient(true);
  presenter_.enablePeriodSteps();
  // Taken before the dismissal, so that the page is not needed afterwards; the shared pointer
  // carries the reminder on to the access callback.
  const VMReminderPtr reminder = page->currentReminder();
  presenter_.dismissPresented(page->pageWidget());
  // Complete means completed, also when it was completed elsewhere meanwhile.
  if (reminder && reminder->reminder) toggleCompleted(reminder, true);
}

void Writes::deleteReminder(ReminderPage* page) {
  if (page && page->currentReminder()) {
    QPointer<QWidget> widget = page->pageWidget();
    // As in deleteEvent, the reminder is fixed at the time of the request, and the delete goes
    // ahead only if its page still exists when the answer arrives.
    const VMReminderPtr reminder = page->currentReminder();
    requestAccess(EntityType::Reminder, [this, widget, reminder](bool granted) {
      auto* page = pageFrom<ReminderPage>(widget);
      if (!granted) return presenter_.showStoreError(noAccess(EntityType::Reminder));
      if (page) confirmDelete(reminder, page);
    });
  }
  presenter_.restoreToolbar();
}

// Saves without a question, as a reminder's save takes no span. The fields are read once, so the
// written values and the attachments come from the same state of the page.
void Writes::updateReminder(ReminderPage* page) {
  const ReminderPageFields fields = page->fields();
  storeCustomColors(fields.currentColor, fields.saveCurrentColor, fields.currentColors);
  const VMReminderPtr record = page->currentReminder();
  if (!record || !record->reminder) return;
  writeReminder(*record->reminder, fields);
  const calendarstore::Result saved = saveReminder(manager_.eventStore(), record->reminder);
  // Refreshed before the result is checked, so the record follows the item after a refusal too,
  // while the page stays open.
  record->refresh(std::nullopt);
  if (!saved) return presenter_.showStoreError(saved.error().localizedDescription());
  logAttachments(FileManager::copyAttachments(fields.currentAttachments, nullptr, record->reminder.get()));
  presenter_.setPopoverTransient(true);
  presenter_.dismissPresented(page->pageWidget());
}

// The counterpart of createEvent: the reminder is made by the store, filled by the same
// writeReminder that edits use, and the page is dismissed only after the save succeeded.
void Writes::createReminder(ReminderPage* page) {
  const ReminderPageFields fields = page->fields();
  storeCustomColors(fields.currentColor, fields.saveCurrentColor, fields.currentColors);
  calendarstore::Store& store = manager_.eventStore();
  const calendarstore::ReminderPtr reminder = store.newReminder();
  writeReminder(*reminder, fields);
  const calendarstore::Result saved = store.saveReminder(reminder, true);
  if (!saved) return presenter_.showStoreError(saved.error().localizedDescription());
  logAttachments(FileManager::copyAttachments(fields.currentAttachments, nullptr, reminder.get()));
  presenter_.setPopoverTransient(true);
  presenter_.dismissPresented(page->pageWidget());
}

}  // namespace popover
