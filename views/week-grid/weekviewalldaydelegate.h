#pragma once

#include "model/vmevent.h"
#include "model/vmreminder.h"

// What the all-day strip above a week or day grid reports to the popover controller. Called
// on the main thread; exactly one of the two is present.
class WeekViewAllDayDelegate {
 public:
  virtual ~WeekViewAllDayDelegate() = default;
  // A single click on a bar (the first click of a double click).
  virtual void showAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
};
