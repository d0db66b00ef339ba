#include "paging/pagers.h"

#include "views/month/datelabelview.h"

namespace paging {

QList<VMAppointmentPtr> recordsOverlapping(const QList<VMAppointmentPtr>& records, foundation::Date from,
                                           foundation::Date to) {
  QList<VMAppointmentPtr> within;
  within.reserve(records.size() / 2);
  constexpr qsizetype ahead = 16;
  for (qsizetype i = 0; i < records.size(); ++i) {
    // The dates lie in a record's first two cache lines; the records lie all over memory.
    if (i + ahead < records.size()) {
      const char* next = reinterpret_cast<const char*>(records[i + ahead].get());
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
    }
    const VMAppointment* record = records[i].get();
    if (record && record->startDateInterval && record->endDateInterval &&
        (*record->startDateInterval >= to ||
         std::max(*record->startDateInterval, *record->endDateInterval) < from))
      continue;
    within.append(records[i]);
  }
  return within;
}

}  // namespace paging

void YearPageController::dateLabelClicked(DateLabelView* label) {
  if (label) yearDayClicked(label->date);
}
