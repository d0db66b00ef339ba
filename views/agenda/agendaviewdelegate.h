#pragma once

#include <QString>
#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/date.h"

// What the week agenda page asks of the popover controller. Called on the main thread;
// where an event and a reminder are passed, one of the two is present.
class AgendaViewDelegate {
 public:
  virtual ~AgendaViewDelegate() = default;

  // The held item's dates as the navigation title (shown at 20 px, regular weight); none
  // restores the title of the visible period.
  virtual void updateNavigationTitle(const std::optional<QString>& title) = 0;
  // Makes the day the popover's selected date and reloads.
  virtual void selectDay(foundation::Date day) = 0;
  // Opens the item's editor unless an editor page is shown already.
  virtual void openAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  // Lists every item of the day in a sheet.
  virtual void showDay(foundation::Date day) = 0;
  // Opens the new-event (new-reminder) editor on the moment's day, with the copied item's
  // time of day when one is given.
  virtual void newEvent(foundation::Date on, const VMEventPtr& copying) = 0;
  virtual void newReminder(foundation::Date on, const VMReminderPtr& copying) = 0;
  // Saves the item's current (dragged) dates once access is granted; a repeating event for
  // this and future occurrences.
  virtual void saveMoved(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void toggleCompleted(const VMReminderPtr& reminder) = 0;
  // Deletes after the popover's own confirmation.
  virtual void deleteAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void shareByMail(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void copyLink(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
};

// The clipboard the three pages of the agenda pager share; its holder is the pager.
class AgendaViewDelegate2 {
 public:
  virtual ~AgendaViewDelegate2() = default;

  virtual VMEventPtr copiedEvent() = 0;
  virtual VMReminderPtr copiedReminder() = 0;
  // Stores both; two nulls clear the clipboard.
  virtual void setCopied(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
};
