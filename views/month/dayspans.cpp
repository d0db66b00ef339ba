/*
 * Turns records into spans of days and deals them out to the day cells of a page. Records that
 * cannot be marked get no span; the others go to each cell whose day their span touches. Both
 * lists must be in order of days, since the walk stops early on the records and finds the first
 * cell by bisection.
 */
#include "views/month/dayspans.h"

#include <algorithm>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "views/month/datelabelview.h"

std::optional<DaySpan> dayCellSpan(const VMAppointment& record) {
  if (!record.sortStartDate || !record.sortStartDateInterval || !record.startDateInterval ||
      !record.endDateInterval || !record.normalizedStartDateInterval || !record.normalizedEndDateInterval)
    return std::nullopt;
  if (const auto* event = dynamic_cast<const VMEvent*>(&record)) {
    if (event->isMultidayCopy || !event->event) return std::nullopt;
  } else if (!dynamic_cast<const VMReminder*>(&record)) {
    return std::nullopt;
  }
  return coveredDays(record);
}

DaySpans dayCellSpans(const QList<VMAppointmentPtr>& records) {
  DaySpans spans;
  spans.reserve(records.size());
  // A null or unmarkable record still takes a slot, since distributeToCells looks spans up by the
  // record's index.
  for (const VMAppointmentPtr& record : records) spans.append(record ? dayCellSpan(*record) : std::nullopt);
  return spans;
}

void distributeToCells(const QList<VMAppointmentPtr>& records, const QList<DateLabelView*>& cells,
                       const DaySpans* spans) {
  QList<QList<VMAppointmentPtr>> lists(cells.size());
  if (!cells.isEmpty()) {
    const double first = cells.first()->date;
    const double afterLast = cells.last()->dateEnd;
    for (qsizetype r = 0; r < records.size(); ++r) {
      const VMAppointmentPtr& record = records[r];
      if (!record) continue;
      // Before the first day whatever its kind: no item covers a day after its end's.
      if (!spans && record->normalizedEndDateInterval && *record->normalizedEndDateInterval < first) continue;
      const std::optional<DaySpan> span = spans ? spans->at(r) : dayCellSpan(*record);
      if (!span) continue;
      if (span->last < first) continue;
      // Later records start no earlier, so none can reach the cells. dateEnd is already the next
      // day's start, hence >=.
      if (span->first >= afterLast) break;
      // The cells run in order of days: start at the first that ends after the item starts.
      const auto from = std::partition_point(cells.begin(), cells.end(), [&](const DateLabelView* cell) {
        return cell->dateEnd <= span->first;
      });
      for (qsizetype i = from - cells.begin(); i < cells.size(); ++i) {
        // The last day is included: an item covering the 3rd to the 5th reaches the 5th's cell and
        // stops at the 6th.
        if (cells[i]->date > span->last) break;
        lists[i].append(record);
      }
    }
  }
  for (qsizetype i = 0; i < cells.size(); ++i) cells[i]->setAppointments(std::move(lists[i]));
}
