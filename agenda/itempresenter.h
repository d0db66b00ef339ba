#pragma once

#include <QString>
#include <optional>

#include "agenda/datahelper.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/date.h"

// What the shell asks of the popover's content when a link, a search result or a
// notification names an item: what the popover has loaded, and its item pages. The shell
// sits below the popover, so it reaches it only through this. Main thread.
class ItemPresenter {
 public:
  virtual ~ItemPresenter() = default;
  // The items of the period the popover shows.
  virtual const DataHelper& loadedItems() const = 0;
  virtual void showAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void newEvent(std::optional<foundation::Date> start, const VMEventPtr& templateEvent) = 0;
  virtual void newReminder(std::optional<foundation::Date> start, const VMReminderPtr& templateReminder) = 0;
  // A write the shell made for the user failed: the popover's error sheet.
  virtual void showWriteError(const QString& description) = 0;
};
