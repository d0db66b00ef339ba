#pragma once
// Calendars and store items in memory, for the tests of the views and lists.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "model/vmevent.h"
#include "platform/calendarstore/model.h"
#include "tests/support/environment.h"

namespace testsupport {

// A calendar of a local source titled "Home"; its identifier is its title.
inline calendarstore::CalendarPtr calendarIn(
    const QString& title, QColor color, bool writable = true,
    calendarstore::SourceType sourceType = calendarstore::SourceType::Local) {
  auto source = std::make_shared<calendarstore::Source>();
  source->title = "Home";
  source->sourceType = sourceType;
  auto calendar = std::make_shared<calendarstore::Calendar>();
  calendar->calendarIdentifier = title;
  calendar->title = title;
  calendar->color = color;
  calendar->source = source;
  calendar->allowsContentModifications = writable;
  return calendar;
}

// An event as the store hands it out, identified by its title: an all-day one ends a
// second before its exclusive end.
inline calendarstore::EventPtr storeEvent(const QString& title, foundation::Date start, foundation::Date end,
                                          calendarstore::CalendarPtr calendar, bool allDay = false) {
  auto e = std::make_shared<calendarstore::Event>();
  e->calendarItemIdentifier = title;
  e->eventIdentifier = title;
  e->title = title;
  e->calendar = std::move(calendar);
  e->startDate = start;
  e->endDate = allDay ? end - 1 : end;
  e->isAllDay = allDay;
  return e;
}

// A reminder starting and due at a wall-clock time (its day alone when all-day), or
// without dates; identified by its title.
inline calendarstore::ReminderPtr storeReminder(const QString& title, std::optional<QDateTime> due,
                                                bool allDay, calendarstore::CalendarPtr calendar) {
  auto r = std::make_shared<calendarstore::Reminder>();
  r->calendarItemIdentifier = title;
  r->title = title;
  r->calendar = std::move(calendar);
  if (due) {
    calendarstore::DateComponents components;
    components.year = due->date().year();
    components.month = due->date().month();
    components.day = due->date().day();
    if (!allDay) {
      components.hour = due->time().hour();
      components.minute = due->time().minute();
    }
    r->startDateComponents = components;
    r->dueDateComponents = components;
  }
  return r;
}

// What sets one view test's event apart: its calendar (the fixture's own when none) and
// whether it is all-day (its end is then the midnight after its last day).
struct EventOptions {
  calendarstore::CalendarPtr calendar;
  bool allDay = false;
};

// Display records of events for the views' tests, at wall-clock times in Berlin, each as the
// store and the loader hand it out: identified by its title, with a UID and its occurrence.
// The fixture names the calendar and attachment folder events default to.
class ViewRecords {
 public:
  VMEventPtr event(const QString& title, const char* start, const char* end,
                   EventOptions options = {}) const {
    auto e = storeEvent(title, dateIn(start, "Europe/Berlin"), dateIn(end, "Europe/Berlin"),
                        options.calendar ? options.calendar : eventCalendar, options.allDay);
    e->calendarItemExternalIdentifier = title + "-uid";
    e->occurrenceDate = e->startDate;
    auto record = std::make_shared<VMEvent>(e, eventAttachmentRoot);
    if (preparedTexts) record->prepareTexts(false);
    return record;
  }

  // A crowded hour: eight events from `start` to `end` on one day, in two calendars by turns.
  QList<VMAppointmentPtr> crowdedHour(const char* start, const char* end, const calendarstore::CalendarPtr& a,
                                      const calendarstore::CalendarPtr& b) const {
    QList<VMAppointmentPtr> items;
    for (int i = 0; i < 8; ++i)
      items.append(event(QString("Interview %1").arg(i + 1), start, end, {.calendar = i % 2 ? b : a}));
    return items;
  }
  // A cancelled event.
  VMEventPtr cancelled(const QString& title, const char* start, const char* end,
                       const calendarstore::CalendarPtr& calendar) const {
    VMEventPtr record = event(title, start, end, {.calendar = calendar});
    record->event->status = calendarstore::EventStatus::Canceled;
    return record;
  }

 protected:
  calendarstore::CalendarPtr eventCalendar;
  QString eventAttachmentRoot;
  // As a page that has drawn its records once holds them.
  bool preparedTexts = false;
};

}  // namespace testsupport
