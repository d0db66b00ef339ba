#pragma once

#include <memory>

#include "platform/foundation/date.h"

class VMEvent;
class VMReminder;

// What the pagers report to their owner, the popover controller: one step per swipe
// that settles on a neighbouring page. Called on the main thread.

class MonthPageControllerDelegate {
 public:
  virtual ~MonthPageControllerDelegate() = default;
  virtual void nextMonth() = 0;
  virtual void previousMonth() = 0;
};

class MonthPageControllerCWDelegate {
 public:
  virtual ~MonthPageControllerCWDelegate() = default;
  virtual void nextMonth() = 0;
  virtual void previousMonth() = 0;
};

class MiniMonthPageControllerDelegate {
 public:
  virtual ~MiniMonthPageControllerDelegate() = default;
  virtual void nextMonth() = 0;
  virtual void previousMonth() = 0;
};

// fromWeekStart: the step counts from the first day of the selected week (true, the week
// strip) or from the selected day itself (false, the week agenda).
class WeekViewPageControllerDelegate {
 public:
  virtual ~WeekViewPageControllerDelegate() = default;
  virtual void nextWeek(bool fromWeekStart) = 0;
  virtual void previousWeek(bool fromWeekStart) = 0;
};

class AgendaPageControllerDelegate {
 public:
  virtual ~AgendaPageControllerDelegate() = default;
  virtual void nextWeek(bool fromWeekStart) = 0;
  virtual void previousWeek(bool fromWeekStart) = 0;
};

class WeekWeekPageControllerDelegate {
 public:
  virtual ~WeekWeekPageControllerDelegate() = default;
  virtual void nextWeek(bool fromWeekStart) = 0;
  virtual void previousWeek(bool fromWeekStart) = 0;
};

class WeekDayPageControllerDelegate {
 public:
  virtual ~WeekDayPageControllerDelegate() = default;
  virtual void nextDay() = 0;
  virtual void previousDay() = 0;
};

class YearPageControllerDelegate {
 public:
  virtual ~YearPageControllerDelegate() = default;
  virtual void nextYear() = 0;
  virtual void previousYear() = 0;
  // A day, or the first day of a month whose title was clicked (today for the current month).
  virtual void yearDayClicked(foundation::Date date) = 0;
};

namespace paging {

// The Copy/Paste item the three pages of one pager share, so an item copied on one
// page can be pasted on another after swiping. Each pager has its own. `ClipboardProtocol` is
// the pages' second-delegate protocol, whose three requirements this answers.
template <class ClipboardProtocol>
class PagerClipboard : public ClipboardProtocol {
 public:
  // The pages name the three requirements one of two ways; these answer both, and
  // whichever the page's protocol declares is the override.
  std::shared_ptr<VMEvent> getCopyEvent() { return copyEvent; }
  std::shared_ptr<VMReminder> getCopyReminder() { return copyReminder; }
  // Replaces both at once; none and none empties it.
  void setCopy(const std::shared_ptr<VMEvent>& event, const std::shared_ptr<VMReminder>& reminder) {
    copyEvent = event;
    copyReminder = reminder;
  }
  std::shared_ptr<VMEvent> copiedEvent() { return copyEvent; }
  std::shared_ptr<VMReminder> copiedReminder() { return copyReminder; }
  void setCopied(const std::shared_ptr<VMEvent>& event, const std::shared_ptr<VMReminder>& reminder) {
    setCopy(event, reminder);
  }

  std::shared_ptr<VMEvent> copyEvent;
  std::shared_ptr<VMReminder> copyReminder;
};

}  // namespace paging
