#include "views/agenda/agendahold.h"

#include "model/vmcalendar.h"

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
  if (e.hasRecurrenceRules() || e.isDetached) key.occurrence = e.occurrenceDate;
  return key;
}

const VMAppointment* AgendaHold::record() const {
  if (event) return event.get();
  return reminder.get();
}

std::optional<AgendaItemKey> AgendaHold::key() const {
  const VMAppointment* held = record();
  return held ? agendaItemKey(*held) : std::nullopt;
}

bool AgendaHold::holds(const VMAppointment& candidate) const {
  const VMAppointment* held = record();
  if (!held) return false;
  if (held == &candidate) return true;
  if (candidate.isReminder != held->isReminder) return false;
  const std::optional<AgendaItemKey> mine = key();
  return mine && agendaItemKey(candidate) == mine;
}

bool AgendaHold::take(const VMAppointmentPtr& candidate) {
  release();
  if (auto e = std::dynamic_pointer_cast<VMEvent>(candidate); e && e->event)
    event = std::move(e);
  else if (auto r = std::dynamic_pointer_cast<VMReminder>(candidate); r && r->reminder)
    reminder = std::move(r);
  if (!isHeld()) return false;
  ++serial;
  taken_ = dates();
  return true;
}

void AgendaHold::release() {
  event.reset();
  reminder.reset();
  moveDay.reset();
  daysOffset = 0;
  taken_.reset();
}

std::optional<std::pair<Date, Date>> AgendaHold::dates() const {
  if (event) return std::pair(event->event->startDate, event->event->endDate);
  if (reminder && reminder->startDate && reminder->dueDate)
    return std::pair(*reminder->startDate, *reminder->dueDate);
  return std::nullopt;
}

bool AgendaHold::isWhereTaken() const { return dates() == taken_; }

bool AgendaHold::isModifiable() const {
  const calendarstore::CalendarItem* item =
      event ? static_cast<const calendarstore::CalendarItem*>(event->event.get())
            : (reminder ? reminder->reminder.get() : nullptr);
  return item && item->calendar && item->calendar->allowsContentModifications;
}

bool AgendaHold::isAllDay() const {
  if (event) return event->event->isAllDay;
  return reminder && reminder->allDay;
}

void AgendaHold::rebind(const QList<VMAppointmentPtr>& records) {
  const std::optional<AgendaItemKey> mine = key();
  if (!mine) return;
  for (const VMAppointmentPtr& record : records) {
    // A per-day copy of a multi-day event stands for one of its days, not for the event.
    if (!record || record->isMultidayCopy || record->isReminder == mine->isEvent) continue;
    if (agendaItemKey(*record) != mine) continue;
    if (mine->isEvent)
      event = std::static_pointer_cast<VMEvent>(record);
    else
      reminder = std::static_pointer_cast<VMReminder>(record);
    return;
  }
}

bool AgendaHold::moveTo(Date day) {
  const std::optional<std::pair<Date, Date>> current = dates();
  if (!current || !isModifiable()) return false;
  const foundation::Calendar calendar = VMCalendar::shared().autoupdatingCalendar();
  const int shift = VMCalendar::shared().calendar().daysBetween(current->first, day) - daysOffset;
  const Date start = calendar.addingDays(current->first, shift);
  const Date end = calendar.addingDays(current->second, shift);
  if (event) {
    event->setDates(start, end);
  } else {
    const bool allDay = reminder->allDay;
    reminder->setStartDate(start, allDay);
    reminder->setDueDate(end, allDay);
  }
  return true;
}
