/*
 * Picks the events and reminders that touch one day and merges them into one display order.
 */
#include "popover/daysheet.h"

#include <algorithm>

#include "agenda/appointmentorder.h"
#include "model/vmcalendar.h"

namespace popover {

QList<VMAppointmentPtr> dayItems(const QList<VMEventPtr>& events, const QList<VMReminderPtr>& reminders,
                                 foundation::Date day) {
  const double dayStart = day;
  const double dayEnd = dates::adding(day, 1, foundation::Calendar::Unit::Day);
  QList<VMAppointmentPtr> items;
  for (const VMEventPtr& event : events) {
    const auto start = event->isMultidayCopy ? event->sortStartDateInterval : event->startDateInterval;
    const auto end = event->endDateInterval;
    // Both bounds are strict: an event that ends just as the day begins belongs to the day before.
    // One without a start or an end is left out.
    if (start && end && *start<dayEnd&& * end> dayStart) items.append(event);
  }
  for (const VMReminderPtr& reminder : reminders) {
    if (!reminder->startDate) continue;
    const double start = *reminder->startDate;
    const double end = reminder->dueDate.value_or(start);
    // A reminder without a due date has end equal to start, so `>=` keeps one that starts just as
    // the day begins.
    if (start < dayEnd && end >= dayStart) items.append(reminder);
  }
  // The sort is stable, so on a tie events stay before reminders.
  std::stable_sort(items.begin(), items.end(), [](const VMAppointmentPtr& a, const VMAppointmentPtr& b) {
    return appointmentPrecedes(a, b);
  });
  return items;
}

}  // namespace popover
