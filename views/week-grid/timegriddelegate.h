#pragma once

#include <QString>
#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/date.h"

// What a time grid (the week grid and the day grid alike) asks of the popover controller.
// Called on the main thread; of an event and a reminder argument exactly one is present. The
// grids never write to the calendar store: a drag writes the new dates into the record and
// hands it over, and the controller asks for access and saves it (a repeating event for this
// and future events).
class TimeGridViewDelegate {
 public:
  virtual ~TimeGridViewDelegate() = default;
  // The held item's time while it is held or dragged (shown at 20 px, regular weight); none
  // restores the title of the visible period.
  virtual void updateNavigationTitle(const std::optional<QString>& title) = 0;
  // A double click on an item, or a click on an item of a calendar that allows no changes.
  virtual void showAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  // A drag ended with new dates, already written into the record.
  virtual void saveMovedEvent(const VMEventPtr& event) = 0;
  virtual void saveMovedReminder(const VMReminderPtr& reminder) = 0;
  // "Duplicate", "Paste", "New Event" / "New Reminder": a new item at that start, copying the
  // template when one is given.
  virtual void newEvent(std::optional<foundation::Date> start, const VMEventPtr& templateEvent) = 0;
  virtual void newReminder(std::optional<foundation::Date> start, const VMReminderPtr& templateReminder) = 0;
  // "Complete" (completed true) or "Not Completed" (false): sets the reminder's completion to
  // that value; it never flips what the store holds by then.
  virtual void toggleCompleted(const VMReminderPtr& reminder, bool completed) = 0;
  virtual void deleteAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void shareByMail(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void copyLink(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
};

// The one-item Copy/Paste clipboard a page controller keeps for its three grids.
class TimeGridViewDelegate2 {
 public:
  virtual ~TimeGridViewDelegate2() = default;
  virtual VMEventPtr copiedEvent() = 0;
  virtual VMReminderPtr copiedReminder() = 0;
  // Replaces both; null and null empties the clipboard.
  virtual void setCopied(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
};
