#pragma once

#include <QAbstractScrollArea>
#include <QWidget>
#include <optional>

#include "model/viewtype.h"
#include "paging/pagerbase.h"
#include "views/month/minimonthviewdelegate.h"

class MonthViewDelegate;
class WeekViewDelegate;
class WeekViewAllDayDelegate;
class WeekGridViewDelegate;
class WeekGridViewDelegate2;
class DayGridViewDelegate;
class DayGridViewDelegate2;
class MonthGridView;

// The pages the pagers hold, as far as the pagers and the layout switcher use them, for
// the pages whose own classes have not joined the program yet. No layout makes these:
// until a page's own class is registered under its layout, its pager stays empty.
namespace paging::pending {

using foundation::Date;

class MonthPage : public QWidget {
 public:
  using QWidget::update;
  virtual void update(Date date, bool reset) = 0;
  virtual void setAppointments(Appointments appointments) = 0;
  virtual std::optional<Date> selectedDate() const = 0;
  virtual const Appointments& appointments() const = 0;
  virtual void setVisibleMonth(bool visible) = 0;
  virtual void setDelegate(MonthViewDelegate* delegate) = 0;
};

class MiniMonthPage : public QWidget {
 public:
  virtual void setDate(Date date) = 0;
  virtual void setAppointments(Appointments appointments) = 0;
  virtual std::optional<Date> selectedDate() const = 0;
  virtual const Appointments& appointments() const = 0;
  virtual void setDelegate(MiniMonthViewDelegate* delegate) = 0;
  virtual void setDelegate2(MiniMonthViewDelegate2* delegate) = 0;
};

class WeekStripPage : public QWidget {
 public:
  using QWidget::update;
  virtual void update(Date date, ViewType type) = 0;
  virtual void setAppointments(Appointments appointments) = 0;
  virtual std::optional<Date> selectedDate() const = 0;
  virtual ViewType type() const = 0;
  virtual void setVisibleWeek(bool visible) = 0;
  virtual void setDelegate(WeekViewDelegate* delegate) = 0;
};

class YearPage : public QWidget {
 public:
  using QWidget::update;
  virtual void update(Date date) = 0;
  virtual void setAppointments(Appointments appointments) = 0;
  virtual void setDelegate(MonthViewDelegate* delegate) = 0;
};

class AllDayView : public QWidget {
 public:
  virtual QList<VMAppointmentPtr> appointments() const = 0;
  virtual std::optional<Date> startDate() const = 0;
  virtual bool isDayView() const = 0;
  virtual void setDelegate(WeekViewAllDayDelegate* delegate) = 0;
};

class AllDayScroll : public QAbstractScrollArea {
 public:
  using QWidget::update;
  virtual void update(const QList<VMAppointmentPtr>& appointments, Date date, ViewType type) = 0;
  AllDayView* allDayView = nullptr;
};

template <class Delegate, class Delegate2>
class GridView : public QWidget {
 public:
  virtual QList<VMAppointmentPtr> appointments() const = 0;
  virtual void setDelegate(Delegate* delegate) = 0;
  virtual void setDelegate2(void* clipboard) = 0;  // the pager, as the grid's second delegate
  virtual void setTimersActive(bool active) = 0;
};

template <class Grid>
class GridScroll : public QAbstractScrollArea {
 public:
  // The week (day) the grid shows, and the first moment of it.
  virtual void setDate(Date date) = 0;
  virtual std::optional<Date> shownDate() const = 0;
  virtual void setAppointments(const QList<VMAppointmentPtr>& appointments, bool scroll) = 0;
  virtual void scrollToFirstItem() = 0;
  Grid* gridView = nullptr;
};

using WeekGrid = GridView<WeekGridViewDelegate, WeekGridViewDelegate2>;
using DayGrid = GridView<DayGridViewDelegate, DayGridViewDelegate2>;

}  // namespace paging::pending
