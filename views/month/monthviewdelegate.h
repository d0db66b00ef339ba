#pragma once

#include "platform/foundation/date.h"

class DateLabelView;

// What a month grid reports: to the popover controller for the month-list pages, to the
// year pager for the months of a year page. Called on the main thread.
class MonthViewDelegate {
 public:
  virtual ~MonthViewDelegate() = default;
  // The month title was clicked; the start of the shown month.
  virtual void monthClicked(foundation::Date month) = 0;
  // A day cell was clicked once.
  virtual void dateLabelClicked(DateLabelView* label) = 0;
  // "New Event" or "New Reminder" of a day menu: noon of that day, or for today the next full hour.
  virtual void newEvent(foundation::Date on) = 0;
  virtual void newReminder(foundation::Date on) = 0;
};
