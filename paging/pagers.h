/*
 * Binds the generic pager templates to their page classes and delegate protocols, which gives the
 * concrete pagers that the layout containers hold. Loading, swiping and the handing on of records
 * and settings stay in the templates, so the classes here add little beyond inherited
 * constructors. PagerBase accepts a loaded page only if it is of exactly the page class named
 * here, not of a subclass.
 */
#pragma once

#include "model/viewtype.h"
#include "paging/periodpagers.h"
#include "paging/timegridpagers.h"
#include "views/agenda/agendaview.h"
#include "views/day-grid/weekdayscrollview.h"
#include "views/day-grid/weekdayview.h"
#include "views/month/datelabelview.h"
#include "views/month/minimonthview.h"
#include "views/month/monthview.h"
#include "views/month/monthviewdelegate.h"
#include "views/month/weekview.h"
#include "views/month/yearview.h"
#include "views/week-grid/weekalldayview.h"
#include "views/week-grid/weekgridviewdelegate.h"
#include "views/week-grid/weekweekscrollview.h"
#include "views/week-grid/weekweekview.h"

// The pagers of the layouts, each over its page class.

class MonthPageController : public paging::MonthPagerOf<MonthView, MonthPageControllerDelegate, true> {
 public:
  using MonthPagerOf::MonthPagerOf;
};

// Uses the same page class as MonthPageController. Both delegate protocols declare the same two
// steps, so a class deriving from both answers them with one pair of overrides.
class MonthPageControllerCW : public paging::MonthPagerOf<MonthView, MonthPageControllerCWDelegate, false> {
 public:
  using MonthPagerOf::MonthPagerOf;
};

class MiniMonthPageController : public paging::MiniMonthPagerOf<MiniMonthView, MiniMonthViewDelegate2> {
 public:
  using MiniMonthPagerOf::MiniMonthPagerOf;
};

class AgendaPageController : public paging::AgendaPagerOf<AgendaView, AgendaViewDelegate2> {
 public:
  using AgendaPagerOf::AgendaPagerOf;
};

class WeekViewPageController : public paging::WeekStripPagerOf<WeekView, ViewType> {
 public:
  using WeekStripPagerOf::WeekStripPagerOf;
};

// Also the delegate of the twelve months of each of its year pages.
class YearPageController : public paging::YearPagerOf<YearView, MonthViewDelegate> {
 public:
  using YearPagerOf::YearPagerOf;

  void monthClicked(foundation::Date month) override { yearMonthClicked(month); }
  void dateLabelClicked(DateLabelView* label) override;
  // A year page offers no new items.
  void newEvent(foundation::Date) override {}
  void newReminder(foundation::Date) override {}
};

// One page of each time grid: the all-day strip above the scrolling grid.
class WeekWeekContainer : public paging::TimeGridPage<WeekAllDayScrollView, WeekWeekScrollView> {
 public:
  using TimeGridPage::TimeGridPage;
  // The inherited gridScrollView under the week grid's name; both give the same object.
  WeekWeekScrollView* weekViewScrollView() const { return gridScrollView; }
};

class WeekDayContainer : public paging::TimeGridPage<WeekAllDayScrollView, WeekDayScrollView> {
 public:
  using TimeGridPage::TimeGridPage;
  WeekDayScrollView* dayViewScrollView() const { return gridScrollView; }
};

class WeekWeekPageController
    : public paging::TimeGridPagerOf<WeekWeekContainer, WeekWeekPageControllerDelegate, WeekGridViewDelegate2,
                                     paging::GridPeriod::Week> {
 public:
  using TimeGridPagerOf::TimeGridPagerOf;
  // Hides the base's version that takes a layout name, so callers use this one without arguments.
  void awakeFromNib() { TimeGridPagerOf::awakeFromNib("WeekWeekContainer"); }
};

// Its delegate steps by single days and so, unlike the week grid's, takes no fromWeekStart.
class WeekDayPageController : public paging::TimeGridPagerOf<WeekDayContainer, WeekDayPageControllerDelegate,
                                                             DayGridViewDelegate2, paging::GridPeriod::Day> {
 public:
  using TimeGridPagerOf::TimeGridPagerOf;
  // The base has to be named in the call: plain awakeFromNib would find this function, which takes
  // no argument.
  void awakeFromNib() { TimeGridPagerOf::awakeFromNib("WeekDayContainer"); }
};
