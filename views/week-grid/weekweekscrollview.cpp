#include "views/week-grid/weekweekscrollview.h"

#include <QHash>

#include "model/vmcalendar.h"
#include "views/week-grid/gridinvisibleview.h"

WeekWeekScrollView::WeekWeekScrollView(QWidget* parent)
    : TimeGridScrollView(&ViewSettings::weekZoom, parent), grid_(new WeekWeekView) {
  setGrid(grid_, new WeekGridInvisibleView, new WeekGridInvisibleView);
}

bool WeekWeekScrollView::hasPeriod() const { return grid_->startDate().has_value(); }

bool WeekWeekScrollView::showsToday() const { return grid_->currentWeek(); }

std::optional<int> WeekWeekScrollView::firstHour() const {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  const foundation::Date start = *grid_->startDate(), end = *grid_->endDate();
  int first = 24;
  // Items share their starts (a series' time on each day): each start is turned into its
  // hour once, a zone lookup.
  QHash<foundation::Date, int> hours;
  for (const VMAppointmentPtr& item : grid_->appointments()) {
    std::optional<foundation::Date> date;
    if (auto* event = dynamic_cast<const VMEvent*>(item.get())) {
      if (event->event && !event->event->isAllDay && event->startDateInterval) date = event->event->startDate;
    } else if (auto* reminder = dynamic_cast<const VMReminder*>(item.get())) {
      date = reminder->startDate;
    }
    if (!date || *date < start || *date >= end) continue;
    auto hour = hours.find(*date);
    if (hour == hours.end()) hour = hours.insert(*date, calendar.components(*date).hour);
    first = std::min(first, *hour);
  }
  if (first == 24) return std::nullopt;
  return first;
}
