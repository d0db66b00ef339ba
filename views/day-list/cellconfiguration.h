#pragma once

#include "agenda/tableevents.h"
#include "platform/foundation/date.h"
#include "views/day-list/daylistlook.h"

class TableCellViewEvent;
class TableCellViewReminder;
class TableGroupRow;

// What every row of the day list shows: texts, fonts and colours, the colour mark or
// checkbox, and icons. Cells are reused, so everything is set afresh.
namespace daylist {

void configureHeader(const TableEvents& row, TableGroupRow& view, const DayListLookPtr& look);
// `selectedDate` is the day the list shows: the copies of a multi-day event on other days
// go without icons.
void configureEvent(const TableEvents& row, TableCellViewEvent& cell, const DayListLookPtr& look,
                    foundation::Date selectedDate, const ViewClock& clock);
// `checked` is what the box shows: the stored state, or the user's tick while its delay runs.
void configureReminder(const TableEvents& row, TableCellViewReminder& cell, const DayListLookPtr& look,
                       bool checked, const ViewClock& clock);

}  // namespace daylist
