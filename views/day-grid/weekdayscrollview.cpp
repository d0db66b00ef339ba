#include "views/day-grid/weekdayscrollview.h"

#include "model/vmcalendar.h"

WeekDayScrollView::WeekDayScrollView(QWidget* parent)
    : TimeGridScrollView(&ViewSettings::dayZoom, parent), grid_(new WeekDayView) {
  setGrid(grid_, new DayGridInvisibleView, new DayGridInvisibleView);
}

bool WeekDayScrollView::showsToday() const {
  return grid_->currentDate() == grid_->viewSettings().clock.today;
}

std::optional<int> WeekDayScrollView::firstHour() const {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  const foundation::Date day = *grid_->currentDate();
  int first = 24;
  for (const VMAppointmentPtr& item : grid_->appointments()) {
    std::optional<foundation::Date> start, end;
    if (auto* event = dynamic_cast<const VMEvent*>(item.get())) {
      if (!event->event || event->event->isAllDay) continue;
      start = event->event->startDate;
      end = event->event->endDate;
    } else if (auto* reminder = dynamic_cast<const VMReminder*>(item.get())) {
      if (!reminder->startDate || !reminder->dueDate) continue;
      start = reminder->startDate;
      end = reminder->dueDate;
    } else {
      continue;
    }
    const std::optional<double> startDay = item->normalizedStartDateInterval;
    if (startDay == day) {
      first = std::min(first, calendar.components(*start).hour);
    } else if (startDay && *startDay < day && item->normalizedEndDateInterval == day &&
               *end < dates::nextDay(day)) {
      // An item from an earlier day that ends today: the hour it ends, as the list gives it.
      // One that ends at the midnight after lies over the whole day, as one that ends later.
      first = calendar.components(*end).hour;
    }
  }
  if (first == 24) return std::nullopt;
  return first;
}
