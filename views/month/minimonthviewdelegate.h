#pragma once

#include <QString>
#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/date.h"

// What the Month layout's page asks of the popover controller. Called on the main thread; of
// an event and a reminder argument one is present. The page never writes to the calendar
// store: it writes a dropped item's new dates into its record and hands it over, and the
// controller asks for access and saves it (a repeating event for this and future events).
class MiniMonthViewDelegate {
 public:
  virtual ~MiniMonthViewDelegate() = default;
  // A "..." overflow mark was clicked: list that day's items.
  virtual void showDay(foundation::Date day) = 0;
  // An item was clicked without being dragged.
  virtual void openAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  // "Duplicate", "Paste" and "New Event" / "New Reminder": a new item on that day, from the
  // copied item when one is given.
  virtual void newEvent(foundation::Date on, const VMEventPtr& copying) = 0;
  virtual void newReminder(foundation::Date on, const VMReminderPtr& copying) = 0;
  // The pressed item's dates as the navigation title (shown at 20 px, regular weight); none
  // restores the title of the visible period.
  virtual void updateNavigationTitle(const std::optional<QString>& title) = 0;
  virtual void shareByMail(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void copyLink(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void deleteAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  // A dropped item, its new dates already written into it.
  virtual void saveMovedEvent(const VMEventPtr& event) = 0;
  virtual void saveMovedReminder(const VMReminderPtr& reminder) = 0;
  // "Complete" of the item menu.
  virtual void toggleCompleted(const VMReminderPtr& reminder) = 0;
};

// The Copy/Paste clipboard that the page's pager keeps for its three pages.
class MiniMonthViewDelegate2 {
 public:
  virtual ~MiniMonthViewDelegate2() = default;
  virtual VMEventPtr getCopyEvent() = 0;
  virtual VMReminderPtr getCopyReminder() = 0;
  // Replaces both; null and null empties the clipboard.
  virtual void setCopy(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
};
