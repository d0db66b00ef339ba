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
    return DaySpan{*record.startDateInterval, *record.endDateInterval};
  }
  if (dynamic_cast<const VMReminder*>(&record)) {
    double end = *record.endDateInterval;
    if (record.allDay && *record.normalizedEndDateInterval == end) end += 86399;
    return DaySpan{*record.startDateInterval, end};
  }
  return std::nullopt;
}

DaySpans dayCellSpans(const QList<VMAppointmentPtr>& records) {
  DaySpans spans;
  spans.reserve(records.size());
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
      // Before the first day whatever its kind: no span lasts past its end's day.
      if (!spans && record->startDateInterval && record->endDateInterval &&
          std::max(*record->endDateInterval + 86399, *record->startDateInterval) < first)
        continue;
      const std::optional<DaySpan> span = spans ? spans->at(r) : dayCellSpan(*record);
      if (!span) continue;
      if (span->last() < first) continue;
      if (span->start >= afterLast) break;
      const double last = span->last();
      // The cells run in order of days: start at the first that ends after the item starts.
      const auto from = std::partition_point(cells.begin(), cells.end(), [&](const DateLabelView* cell) {
        return cell->dateEnd <= span->start;
      });
      for (qsizetype i = from - cells.begin(); i < cells.size(); ++i) {
        if (cells[i]->date > last) break;
        if (cells[i]->dateEnd > span->start) lists[i].append(record);
      }
    }
  }
  for (qsizetype i = 0; i < cells.size(); ++i) cells[i]->setAppointments(std::move(lists[i]));
}
