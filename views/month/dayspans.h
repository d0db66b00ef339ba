#pragma once

#include <QList>
#include <optional>

#include "model/vmappointment.h"
#include "platform/foundation/date.h"

class DateLabelView;

// Which days an item marks. An item covers the days from its start's day to the day
// that holds its last moment: an end exactly at midnight belongs to the day before it,
// an all-day event's end (one second before its exclusive end) to its last day, and an
// item without length to the day it sits on.
struct DaySpan {
  foundation::Date start = 0;
  foundation::Date end = 0;
  // The latest moment the item holds: just before its end, or its start when it has no length.
  foundation::Date last() const { return end > start ? end - 1 : start; }
};

// The span a day cell marks an item by: timed and all-day events by their occurrence,
// reminders from start to due, an all-day reminder due at the start of its day to that
// day's last second. None for per-day copies, message rows and records missing a date.
std::optional<DaySpan> dayCellSpan(const VMAppointment& record);

// The spans of records, read out once for pages that share them (the months of a year).
using DaySpans = QList<std::optional<DaySpan>>;
DaySpans dayCellSpans(const QList<VMAppointmentPtr>& records);

// Gives each cell, in order of days, the records that touch its day, in the order given.
// The records come sorted by start: the walk ends at the first one that starts after the
// last cell. Every cell's records are replaced; the cells are not redrawn. `spans`, when
// given, are the records' spans in the same order.
void distributeToCells(const QList<VMAppointmentPtr>& records, const QList<DateLabelView*>& cells,
                       const DaySpans* spans = nullptr);
