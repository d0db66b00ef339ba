#pragma once

#include <QList>
#include <optional>

#include "model/vmevent.h"
#include "platform/foundation/date.h"

class DateLabelView;

// The days a day cell marks an item on: the days it covers. None for per-day copies,
// message rows and records missing a date.
using DaySpan = CoveredDays;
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
