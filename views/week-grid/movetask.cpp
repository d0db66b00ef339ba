/*
 * Computes the dates a drag proposes for an event or reminder, and the title and auto-scroll
 * values that go with it. A task starts in `holding`, `pressed` records the mode and the grab
 * point, and each `draggedTo` returns a copy with new dates, so a refused step simply keeps the
 * old ones. Only `apply` touches the record, and it writes the dates together with the fields
 * derived from them.
 */
#include "views/week-grid/movetask.h"

#include <cmath>

#include "platform/foundation/formatting.h"

using foundation::Date;
using foundation::FormatStyle;

std::optional<MoveTask::Mode> MoveTask::modeFromRawValue(qint64 raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return Mode(raw);
}

// An event with a store record wins over a reminder, and a reminder needs both dates. `allDay` is
// set only for events.
std::optional<MoveTask> MoveTask::holding(const VMEventPtr& event, const VMReminderPtr& reminder) {
  MoveTask task;
  if (event && event->event) {
    task.event = event;
    task.start = event->event->startDate;
    task.end = event->event->endDate;
    task.allDay = event->event->isAllDay;
  } else if (reminder && reminder->startDate && reminder->dueDate) {
    task.reminder = reminder;
    task.start = *reminder->startDate;
    task.end = *reminder->dueDate;
  } else {
    return std::nullopt;
  }
  task.pressedStart = task.start;
  task.pressedEnd = task.end;
  return task;
}

VMAppointmentPtr MoveTask::item() const {
  if (event) return event;
  return reminder;
}

bool MoveTask::oneDay() const { return event ? event->oneDay : reminder && reminder->isOneDay; }

MoveTask MoveTask::pressed(Mode newMode, Slot slot, const foundation::Calendar& calendar) const {
  MoveTask next = *this;
  // The dates at the press become the new baseline of `changed()`, so a second press on a held
  // item does not count earlier drags.
  next.mode = newMode;
  next.dragged = false;
  next.pressedStart = start;
  next.pressedEnd = end;
  if (newMode != Mode::move) return next;
  next.anchorDays = calendar.daysBetween(start, slot.scale->day());
  const int startMinutes = slot.scale->minutesFromFirstHour(start) + 1440 * next.anchorDays;
  // Truncating to whole quarters makes later moves land on quarter marks. For an item starting 70
  // minutes after the first hour and pressed at quarter 8, (120 - 70) / 15 = 3.33 gives 45, and
  // the same slot proposes 120 - 45 = 75.
  next.anchorMinutes = int(std::trunc((slot.quarter * 15 - startMinutes) / 15.0)) * 15;
  return next;
}

MoveTask MoveTask::draggedTo(Slot slot, bool dayMoves, const foundation::Calendar& calendar) const {
  MoveTask next = *this;
  next.dragged = true;
  // Events need a length; a reminder may be due the moment it starts.
  auto ordered = [&](Date a, Date b) { return event ? a < b : a <= b; };
  switch (mode) {
    case Mode::start: {
      const Date ns = slot.scale->quarterStart(slot.quarter);
      if (ordered(ns, end)) next.start = ns;
      break;
    }
    case Mode::end: {
      // The end goes to the far edge of the quarter under the pointer, so that quarter belongs to
      // the item.
      const Date ne = slot.scale->quarterStart(slot.quarter + 1);
      if (ordered(start, ne)) next.end = ne;
      break;
    }
    case Mode::move:
      if (!oneDay()) {
        if (!dayMoves) break;
        // Measured from the current start, which moves along: grabbed one day in and dragged to
        // the third day after the start, the shift is 3 - 1 = 2, and the next step in that slot
        // gives 0.
        const int shift = calendar.daysBetween(start, slot.scale->day()) - anchorDays;
        next.start = calendar.addingDays(start, shift);
        next.end = calendar.addingDays(end, shift);
        break;
      }
      const Date duration = end - start;
      Date ns = slot.scale->atMinutes(slot.quarter * 15 - anchorMinutes);
      if (ns < slot.scale->day()) ns = calendar.startOfDay(start);
      // The item keeps its length and stays on one day: past midnight it ends at midnight.
      const Date day = calendar.startOfDay(ns);
      // A two-hour item dropped at 23:00 would end at 01:00, so it becomes 22:00 to midnight.
      // Ending exactly at midnight also comes here and keeps its start.
      if (calendar.startOfDay(ns + duration) != day) {
        next.end = calendar.startOfDay(calendar.addingDays(day, 1));
        next.start = next.end - duration;
      } else {
        next.start = ns;
        next.end = ns + duration;
      }
      break;
  }
  return next;
}

// The grid layouts read both the store event's dates and the record's copies, so all of them have
// to change together.
void MoveTask::apply() const {
  const foundation::Calendar calendar = foundation::Calendar::current();
  if (reminder) {
    reminder->setStartDate(start, false);
    reminder->setDueDate(end, false);
    return;
  }
  if (!event) return;
  calendarstore::Event& e = *event->event;
  e.startDate = start;
  e.endDate = end;
  event->startDateInterval = start;
  event->sortStartDate = start;
  event->sortStartDateInterval = start;
  event->normalizedStartDateInterval = calendar.startOfDay(start);
  // An end at a later midnight does not occupy that day.
  const Date endDay = calendar.startOfDay(end);
  // Requiring `end > start` keeps a zero-length event at midnight on its own day.
  const bool endsAtMidnight = end == endDay && end > start;
  event->normalizedEndDateInterval =
      endsAtMidnight ? calendar.startOfDay(calendar.addingDays(endDay, -1)) : endDay;
  // For 22:00 to midnight the last day starts before the event does, so the maximum gives 22:00.
  // From Monday 10:00 to Wednesday 00:00 it gives Tuesday 00:00.
  event->endDateInterval = endsAtMidnight ? std::max(*event->normalizedEndDateInterval, start) : end;
  // Needs the new dates already in `e`.
  event->oneDay = events::isOneDay(e);
  event->prepareTexts(true);
}

QString moveTitle(Date start, Date end, bool allDay) {
  const foundation::DateFormatter f;
  const foundation::Calendar& calendar = f.calendar();
  // An end at the next midnight counts as another day here, so both dates are written out.
  const bool sameDay = calendar.startOfDay(start) == calendar.startOfDay(end);
  if (allDay) {
    if (sameDay) return f.format(start, FormatStyle::Long, FormatStyle::None);
    return QStringLiteral("%1 - %2").arg(f.format(start, FormatStyle::Short, FormatStyle::None),
                                         f.format(end, FormatStyle::Short, FormatStyle::None));
  }
  if (start == end) return f.format(start, FormatStyle::Short, FormatStyle::Short);
  if (sameDay)
    return QStringLiteral("%1, %2 - %3")
        .arg(f.format(start, FormatStyle::Short, FormatStyle::None),
             f.format(start, FormatStyle::None, FormatStyle::Short),
             f.format(end, FormatStyle::None, FormatStyle::Short));
  return QStringLiteral("%1 - %2").arg(f.format(start, FormatStyle::Short, FormatStyle::Short),
                                       f.format(end, FormatStyle::Short, FormatStyle::Short));
}

// The nearer the edge, the smaller the request's size, down to 1 at or beyond it, so that 0 can
// mean no scrolling.
double autoScrollRequest(double d, double h) {
  if (d < 50) return d > 0 ? d : 1;
  if (d > h - 50) return d - h < 0 ? d - h : -1;
  return 0;
}

// A smaller request scrolls faster: 40 moves the origin by -2 and 1 by -9.8, while -20 moves it by
// 6. Each direction is clamped only at the end it runs towards.
std::optional<double> autoScrollStep(double request, double origin, double maxOrigin) {
  if (request > 0) return std::max(0.0, origin + (request - 50) * 0.2);
  if (request < 0) return std::min(maxOrigin, origin + (request + 50) * 0.2);
  return std::nullopt;
}
