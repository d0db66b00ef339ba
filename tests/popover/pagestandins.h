/*
 * Stands in for the event and reminder editors, so that tests can drive the writes without real
 * pages. Once registerStandInPages has run, the shared registry builds these widgets under the
 * editors' names. The code under test hands a page its record, calendar, dates and delegate. The
 * test then changes the page's values and calls the delegate, which can read them back through
 * fields(). The record functions fetch stored items by title to open a page with.
 */
#pragma once
// Editor pages that hold their fields as a page would, for tests of the writes: a test sets
// the fields and calls the delegate the page was given.

#include <QWidget>
#include <optional>

#include "editors/event/eventpage.h"
#include "editors/reminder/reminderpage.h"
#include "model/eventstoremanager.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "resources/interfaceregistry.h"
#include "tests/platform/calendarstore/fixtures.h"

namespace popovertest {

using foundation::Date;

class StandInEventPage : public QWidget, public EventPage {
 public:
  QWidget* pageWidget() override { return this; }
  void setDelegate(EventViewDelegate* d) override { delegate = d; }
  void setDataHelper(DataHelper*) override {}
  void setCurrentEvent(const VMEventPtr& event) override { current = event; }
  void setCurrentCalendar(const calendarstore::CalendarPtr& c) override { values.currentCalendar = c; }
  // The dates handed to the page are kept apart from its fields: fields() does not return them
  // unless a test copies them into values.
  void setStartDate(std::optional<Date> s) override { start = s; }
  void setEndDate(std::optional<Date> e) override { end = e; }
  void setForceDate(bool f) override { force = f; }
  void setBackButtonHidden(bool) override {}
  VMEventPtr currentEvent() const override { return current; }
  bool currentEventIsCopy() const override { return false; }
  bool forceDate() const override { return force; }
  bool closePopover() const override { return false; }
  EventPageFields fields() const override { return values; }
  // What a page shows for its event when it opens.
  void load() {
    // Needs a current event, so setCurrentEvent has to come first. Changes made to values
    // afterwards do not touch the event, as the fields are copies.
    const calendarstore::Event& e = *current->event;
    values.title = e.title;
    values.location = e.location;
    values.dateStart = e.startDate;
    values.dateEnd = e.endDate;
    // An event without a valid zone leaves the field as it was.
    if (e.timeZone.isValid()) values.currentTimeZone = e.timeZone;
    if (!e.recurrenceRules.isEmpty()) {
      // Only the first rule is shown. Its end goes into a field of its own as well, so a test that
      // changes the end of a repeat has to set that field.
      values.currentRepeat = e.recurrenceRules.first();
      values.currentEnd = e.recurrenceRules.first().recurrenceEnd;
    }
    values.currentAlarms = e.alarms;
    values.currentAttendees = e.attendees;
  }
  EventViewDelegate* delegate = nullptr;
  VMEventPtr current;
  EventPageFields values;
  std::optional<Date> start, end;
  bool force = false;
};

// Works like the event page but has no load(), so a test fills the values itself. It also ignores
// the forced date and reports false for it.
class StandInReminderPage : public QWidget, public ReminderPage {
 public:
  QWidget* pageWidget() override { return this; }
  void setDelegate(ReminderViewDelegate* d) override { delegate = d; }
  void setDataHelper(DataHelper*) override {}
  void setCurrentReminder(const VMReminderPtr& r) override { current = r; }
  void setCurrentCalendar(const calendarstore::CalendarPtr& c) override { values.currentCalendar = c; }
  void setStartDate(std::optional<Date> s) override { start = s; }
  void setForceDate(bool) override {}
  void setBackButtonHidden(bool) override {}
  VMReminderPtr currentReminder() const override { return current; }
  bool forceDate() const override { return false; }
  bool closePopover() const override { return false; }
  ReminderPageFields fields() const override { return values; }
  ReminderViewDelegate* delegate = nullptr;
  VMReminderPtr current;
  ReminderPageFields values;
  std::optional<Date> start;
};

// A record of the stored event of that title in the week of 23 March 2026, or of the stored
// reminder, as a page is opened for it.
inline VMEventPtr eventRecord(EventStoreManager& manager, const QString& title) {
  // Takes the first event of that title the store lists, so titles should be unique within the
  // week. An event outside the week gives null, just like an unknown title.
  for (const calendarstore::EventPtr& e :
       manager.eventStore().events(storetest::at("2026-03-23T00:00"), storetest::at("2026-03-30T00:00")))
    if (e->title == title) return std::make_shared<VMEvent>(e);
  return nullptr;
}

inline VMReminderPtr reminderRecord(EventStoreManager& manager, const QString& title) {
  // Looks through all reminders without a range of dates, so one that has no date is found too.
  for (const calendarstore::ReminderPtr& r :
       manager.eventStore().reminders(calendarstore::ReminderPredicate::all()))
    if (r->title == title) return std::make_shared<VMReminder>(r);
  return nullptr;
}

// The stand-ins as the pages the writes open, in place of the editors' own.
inline void registerStandInPages() {
  // The registry is shared by the whole process, so a test that calls this should call
  // unregisterStandInPages when it is done.
  auto& registry = resources::InterfaceRegistry::shared();
  registry.registerWidget("Main", "EventViewController", [](QWidget* parent) {
    auto* page = new StandInEventPage;
    // From here the parent widget deletes the page. With a null parent that is left to whoever
    // asked for it.
    page->setParent(parent);
    return page;
  });
  registry.registerWidget("Main", "ReminderViewController", [](QWidget* parent) {
    auto* page = new StandInReminderPage;
    page->setParent(parent);
    return page;
  });
}

inline void unregisterStandInPages() {
  resources::InterfaceRegistry::shared().unregister("Main", "EventViewController");
  resources::InterfaceRegistry::shared().unregister("Main", "ReminderViewController");
}

}  // namespace popovertest
