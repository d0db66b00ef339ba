/*
 * Keeps hold of one agenda item while it is pressed, dragged or shown in a menu, and moves it by
 * whole days. take fills the hold, moveTo shifts it and writes the dates to the record, and
 * release empties it. When records are reloaded, rebind finds the same item again through
 * agendaItemKey, since the old pointers no longer identify it.
 */
#include "views/agenda/agendahold.h"

#include "model/vmcalendar.h"
#include "views/week-grid/itemmenu.h"

using foundation::Date;

std::optional<AgendaItemKey> agendaItemKey(const VMAppointment& record) {
  if (record.isReminder) {
    const auto* reminder = dynamic_cast<const VMReminder*>(&record);
    if (!reminder || !reminder->reminder) return std::nullopt;
    return AgendaItemKey{false, reminder->reminder->calendarItemIdentifier, std::nullopt};
  }
  const auto* event = dynamic_cast<const VMEvent*>(&record);
  if (!event || !event->event) return std::nullopt;
  const calendarstore::Event& e = *event->event;
  AgendaItemKey key{true, e.eventIdentifier, std::nullopt};
  // Occurrences share an identifier, so the date tells them apart; a detached one needs it even if
  // it has no rules itself.
  if (e.hasRecurrenceRules() || e.isDetached) key.occurrence = e.occurrenceDate;
  return key;
}

const VMAppointment* AgendaHold::record() const {
  if (task.event) return task.event.get();
  return task.reminder.get();
}

bool AgendaHold::holds(const VMAppointment& candidate) const {
  const VMAppointment* held = record();
  if (!held) return false;
  if (held == &candidate) return true;
  if (candidate.isReminder != held->isReminder) return false;
  const std::optional<AgendaItemKey> mine = agendaItemKey(*held);
  // Without a key for the held item only the pointer comparison above can match; two missing keys
  // must not count as equal.
  return mine && agendaItemKey(candidate) == mine;
}

bool AgendaHold::take(const VMAppointmentPtr& candidate) {
  // The old hold is dropped first, so it is gone even when the new candidate is refused.
  release();
  std::optional<MoveTask> held;
  if (auto e = std::dynamic_pointer_cast<VMEvent>(candidate))
    held = MoveTask::holding(e, nullptr);
  else if (auto r = std::dynamic_pointer_cast<VMReminder>(candidate); r && r->reminder)
    held = MoveTask::holding(nullptr, r);
  if (!held) return false;
  // The grids' value leaves a reminder's all-day flag to the grid; here it comes along.
  if (held->reminder) held->allDay = held->reminder->allDay;
  task = *held;
  ++serial;
  return true;
}

void AgendaHold::release() {
  const bool dragged = task.dragged;
  task = MoveTask();
  task.dragged = dragged;  // until the next press
  moveDay.reset();
  daysOffset = 0;
}

bool AgendaHold::isModifiable() const { return isWritable(task.event, task.reminder); }

void AgendaHold::rebind(const QList<VMAppointmentPtr>& records) {
  const VMAppointment* held = record();
  const std::optional<AgendaItemKey> mine = held ? agendaItemKey(*held) : std::nullopt;
  if (!mine) return;
  for (const VMAppointmentPtr& fresh : records) {
    // A per-day copy of a multi-day event stands for one of its days, not for the event.
    if (!fresh || fresh->isMultidayCopy || fresh->isReminder == mine->isEvent) continue;
    if (agendaItemKey(*fresh) != mine) continue;
    if (mine->isEvent) {
      // The static cast relies on agendaItemKey, which gives an event key only after its
      // dynamic_cast to VMEvent succeeded; the reminder branch relies on it likewise.
      task.event = std::static_pointer_cast<VMEvent>(fresh);
      task.start = task.event->event->startDate;
      task.end = task.event->event->endDate;
    } else {
      task.reminder = std::static_pointer_cast<VMReminder>(fresh);
      // A fresh reminder lacking a date is still held, with the start and end the hold had before.
      if (!task.reminder->startDate || !task.reminder->dueDate) return;
      task.start = *task.reminder->startDate;
      task.end = *task.reminder->dueDate;
    }
    return;
  }
}

bool AgendaHold::moveTo(Date day) {
  if (!isHeld() || !isModifiable()) return false;
  const foundation::Calendar calendar = VMCalendar::shared().autoupdatingCalendar();
  // Measured from the current start, so a repeated step on the same day shifts by 0. With
  // daysOffset 1, an item starting Monday and a pointer on Thursday give 3 - 1 = 2, a start on
  // Wednesday.
  const int shift = VMCalendar::shared().calendar().daysBetween(task.start, day) - daysOffset;
  task.start = calendar.addingDays(task.start, shift);
  task.end = calendar.addingDays(task.end, shift);
  if (task.event) {
    task.event->setDates(task.start, task.end);
  } else {
    task.reminder->setStartDate(task.start, task.allDay);
    task.reminder->setDueDate(task.end, task.allDay);
  }
  return true;
}
