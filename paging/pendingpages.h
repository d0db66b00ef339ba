#pragma once

#include <QScrollArea>
#include <QWidget>
#include <optional>

#include "model/viewtype.h"
#include "paging/pagerbase.h"
#include "views/day-grid/daygridviewdelegate.h"
#include "views/month/minimonthviewdelegate.h"

// The pages the pagers hold, as far as the pagers and the layout switcher use them, for
// the pages whose own classes have not joined the program yet. No layout makes these:
// until a page's own class is registered under its layout, its pager stays empty.
namespace paging::pending {

using foundation::Date;

class MiniMonthPage : public QWidget {
 public:
  virtual void setDate(Date date) = 0;
  virtual void setAppointments(Appointments appointments) = 0;
  virtual std::optional<Date> selectedDate() const = 0;
  virtual const Appointments& appointments() const = 0;
  virtual void setDelegate(MiniMonthViewDelegate* delegate) = 0;
  virtual void setDelegate2(MiniMonthViewDelegate2* delegate) = 0;
};

// The day grid.
class DayGrid : public QWidget {
 public:
  virtual std::optional<Date> currentDate() const = 0;
  virtual const QList<VMAppointmentPtr>& appointments() const = 0;
  virtual void setDelegate(DayGridViewDelegate* delegate) = 0;
  virtual void setDelegate2(DayGridViewDelegate2* delegate) = 0;
  virtual void setTimersActive(bool active) = 0;
};

class DayGridScroll : public QScrollArea {
 public:
  virtual DayGrid* gridView() const = 0;
  virtual void setDate(Date date) = 0;
  virtual void setAppointments(const QList<VMAppointmentPtr>& appointments, bool scroll) = 0;
  virtual void scrollToFirstItem() = 0;
};

}  // namespace paging::pending
