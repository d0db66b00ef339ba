#pragma once

#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/date.h"

class DateLabelView;

// What the one-week strip reports to the popover controller. Called on the main thread.
class WeekViewDelegate {
 public:
  virtual ~WeekViewDelegate() = default;
  // A day cell was clicked; null when the click took the selection away.
  virtual void weekStripDateClicked(DateLabelView* label) = 0;
  // "New Event" or "New Reminder" of a day menu, with the prepared start and no template.
  virtual void newEvent(std::optional<foundation::Date> start, const VMEventPtr& templateEvent) = 0;
  virtual void newReminder(std::optional<foundation::Date> start, const VMReminderPtr& templateReminder) = 0;
};
