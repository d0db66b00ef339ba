/*
 * Connects the week grid to the shared scroll view: it supplies the grid and answers whether a
 * week is set, whether it holds today and which hour its earliest timed item starts in.
 */
#include "views/week-grid/weekweekscrollview.h"

#include "model/vmcalendar.h"
#include "views/week-grid/gridinvisibleview.h"

WeekWeekScrollView::WeekWeekScrollView(QWidget* parent)
    : TimeGridScrollView(&ViewSettings::weekZoom, parent), grid_(new WeekWeekView) {
  setGrid(grid_, new WeekGridInvisibleView, new WeekGridInvisibleView);
}

bool WeekWeekScrollView::hasPeriod() const { return grid_->startDate().has_value(); }

bool WeekWeekScrollView::showsToday() const { return grid_->currentWeek(); }

// Needs a week to be set, as both dates are dereferenced at once. Items at 9:30 and 14:00 give 9;
// all-day events and starts outside the week are passed over.
std::optional<int> WeekWeekScrollView::firstHour() const {
  const GridColumns& columns = grid_->columns();
  const foundation::Date start = *grid_->startDate(), end = *grid_->endDate();
  if (columns.days.isEmpty()) return std::nullopt;
  // A clock hour is at most 23, so 24 still standing after the loop means nothing was found.
  int first = 24;
  for (const VMAppointmentPtr& item : grid_->appointments()) {
    std::optional<foundation::Date> date;
    if (auto* event = dynamic_cast<const VMEvent*>(item.get())) {
      if (event->event && !event->event->isAllDay && event->startDateInterval) date = event->event->startDate;
    } else if (auto* reminder = dynamic_cast<const VMReminder*>(item.get())) {
      date = reminder->startDate;
    }
    if (!date || *date < start || *date >= end) continue;
    // Its own day's scale turns it into an hour, most days without the calendar.
    first = std::min(first, columns.days[columns.columnOf(*date)].clockHour(*date));
    if (first == 0) break;
  }
  if (first == 24) return std::nullopt;
  return first;
}
