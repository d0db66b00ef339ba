#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/vmreminder.h"
#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

class DataHelper;
class ReminderPage;
class QWidget;

// What the reminder page holds when it asks to be saved. The segment numbers are those of
// the page's controls: proximity 1 arriving, 2 leaving, any other none; priority 0 none,
// 1 low, 2 medium, 3 high.
struct ReminderPageFields {
  QString title;
  QString location;
  std::optional<calendarstore::Coordinate> currentLocation;
  int proximity = 0;
  QString notes;  // without the colour tag
  QString url;
  bool onADay = false;  // the reminder has a date
  bool allDay = false;  // the date has no time of day
  // The dates are to be written; false when the user left the dates of an existing reminder
  // alone, whose dates and time alarms then stay as stored.
  bool datesChanged = true;
  foundation::Date dateStart = 0;  // the alarm moment of a timed reminder
  foundation::Date dateEnd = 0;    // the due date
  int priority = 0;
  std::optional<calendarstore::RecurrenceRule> currentRepeat;
  std::optional<calendarstore::RecurrenceEnd> currentEnd;
  calendarstore::CalendarPtr currentCalendar;
  QStringList currentAttachments;
  std::optional<QColor> currentColor;
  bool saveCurrentColor = false;
  QList<QColor> currentColors;
};

// The page's requests, answered by the popover controller. Called on the main thread.
class ReminderViewDelegate {
 public:
  virtual ~ReminderViewDelegate() = default;
  virtual void closeReminderEditor(ReminderPage* page) = 0;
  virtual void cancelReminderEditor(ReminderPage* page) = 0;
  virtual void saveEditedReminder(ReminderPage* page) = 0;
  // Save when the page has no current reminder or was opened for a given date.
  virtual void saveNewReminder(ReminderPage* page) = 0;
  // Save while the save button reads "Complete".
  virtual void completeReminder(ReminderPage* page) = 0;
  virtual void deleteReminder(ReminderPage* page) = 0;
};

// The reminder page as the popover controller sees it. Its widget registers as
// ("Main", "ReminderViewController").
class ReminderPage {
 public:
  virtual ~ReminderPage() = default;
  virtual QWidget* pageWidget() = 0;

  virtual void setDelegate(ReminderViewDelegate* delegate) = 0;
  virtual void setDataHelper(DataHelper* dataHelper) = 0;
  // The reminder opened, or the template of a new one.
  virtual void setCurrentReminder(const VMReminderPtr& reminder) = 0;
  virtual void setCurrentCalendar(const calendarstore::CalendarPtr& calendar) = 0;
  virtual void setStartDate(std::optional<foundation::Date> start) = 0;
  virtual void setForceDate(bool forceDate) = 0;
  virtual void setBackButtonHidden(bool hidden) = 0;

  virtual VMReminderPtr currentReminder() const = 0;
  virtual bool forceDate() const = 0;
  virtual bool closePopover() const = 0;
  virtual ReminderPageFields fields() const = 0;
};
