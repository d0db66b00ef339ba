#include "agenda/appointmentorder.h"

#include "model/vmevent.h"

namespace {

// Per-day copies are placed by the start of their own day.
std::optional<double> dayKey(const VMAppointment& x) {
  return x.isMultidayCopy ? x.sortStartDateInterval : x.normalizedStartDateInterval;
}

double startKey(const VMAppointment& x) {
  return (x.isMultidayCopy ? x.sortStartDateInterval : x.startDateInterval).value_or(0);
}

bool titlePrecedes(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

}  // namespace

bool appointmentPrecedes(const VMAppointment& a, const VMAppointment& b) {
  bool timesDecide = true;
  if (dayKey(a) == dayKey(b)) {
    if (a.allDay != b.allDay) return a.allDay;
    if (a.allDay) {
      // Of two all-day items on one day, the one that began on an earlier day
      // first, then the one that ends on an earlier day.
      if (a.normalizedStartDateInterval != b.normalizedStartDateInterval)
        return a.startDateInterval.value_or(0) < b.startDateInterval.value_or(0);
      if (a.normalizedEndDateInterval != b.normalizedEndDateInterval)
        return a.normalizedEndDateInterval < b.normalizedEndDateInterval;
      timesDecide = false;
    }
  }
  if (timesDecide) {
    if (startKey(a) != startKey(b)) return startKey(a) < startKey(b);
    if (a.endDateInterval != b.endDateInterval) return a.endDateInterval < b.endDateInterval;
  }
  return titlePrecedes(a.fullTitleNoAttachment.value_or(QString()),
                       b.fullTitleNoAttachment.value_or(QString()));
}

bool appointmentPrecedes(const std::shared_ptr<VMAppointment>& a, const std::shared_ptr<VMAppointment>& b) {
  return appointmentPrecedes(*a, *b);
}

bool pastEventPrecedes(const VMEvent& a, const VMEvent& b) {
  if (a.normalizedStartDateInterval == b.normalizedStartDateInterval) {
    const bool allDayA = a.event && a.event->isAllDay;
    const bool allDayB = b.event && b.event->isAllDay;
    if (allDayA != allDayB) return allDayA;
  }
  if (a.startDateInterval != b.startDateInterval) return a.startDateInterval < b.startDateInterval;
  if (a.endDateInterval == b.endDateInterval)
    return titlePrecedes(a.event ? a.event->title : QString(), b.event ? b.event->title : QString());
  return a.endDateInterval < b.endDateInterval;
}

bool pastEventPrecedes(const std::shared_ptr<VMEvent>& a, const std::shared_ptr<VMEvent>& b) {
  return pastEventPrecedes(*a, *b);
}
