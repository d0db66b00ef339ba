#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "model/viewsettings.h"
#include "model/viewtype.h"
#include "model/vmappointment.h"
#include "platform/foundation/date.h"

class MonthGridView;
class PopoverViewController;
class TableView;

// What the popover controller asks of the layout switcher and the pagers of the layout it
// shows: the one place that knows which pager of which container gets what.
class PopoverLayouts {
 public:
  virtual ~PopoverLayouts() = default;

  virtual QWidget* widget() = 0;
  virtual ViewType currentLayout() const = 0;
  virtual void setLayout(ViewType type, bool force, bool save, bool portrait) = 0;
  virtual void setDelegates(PopoverViewController* controller) = 0;

  // The settings every layout's pages and lists show by.
  virtual void setViewSettings(const ViewSettings& settings) = 0;
  // The period of the shown layout's pagers.
  virtual void showDate(foundation::Date date) = 0;
  // The records of the shown layout's pagers (none: no items); the time grids also take the
  // selected date and whether to scroll to the first item.
  virtual void setAppointments(const std::optional<QList<VMAppointmentPtr>>& appointments,
                               foundation::Date selected, bool scrollToTop) = 0;
  // The same, where only records within the `touched` spans changed: pages that show none of
  // them may keep what they laid out.
  virtual void patchAppointments(const std::optional<QList<VMAppointmentPtr>>& appointments,
                                 foundation::Date selected, bool scrollToTop,
                                 const QList<std::pair<foundation::Date, foundation::Date>>& touched) {
    (void)touched;
    setAppointments(appointments, selected, scrollToTop);
  }
  // A changed text size of the shown layout.
  virtual void redisplay() = 0;
  virtual void zoom(bool in) = 0;
  // The day list on screen of MonthList, WeekList or List, else none.
  virtual TableView* dayList() = 0;
  // The middle month page of the shown MonthList layout, else none.
  virtual MonthGridView* monthPage() = 0;
  // The now-line and auto-scroll timers of the six time-grid pages.
  virtual void setGridTimersActive(bool active, bool shownLayoutOnly) = 0;
  // The List layout's search panel lists reminders.
  virtual void setSearchReminders(bool reminders) = 0;
};
