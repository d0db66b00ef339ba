#pragma once

#include "model/viewtype.h"
#include "paging/pendingpages.h"
#include "paging/periodpagers.h"
#include "paging/timegridpagers.h"
#include "views/agenda/agendaview.h"
#include "views/month/monthviewdelegate.h"

// The pagers of the layouts, each over its page class.

class MonthPageController
    : public paging::MonthPagerOf<paging::pending::MonthPage, MonthPageControllerDelegate, true> {
 public:
  using MonthPagerOf::MonthPagerOf;
};

class MonthPageControllerCW
    : public paging::MonthPagerOf<paging::pending::MonthPage, MonthPageControllerCWDelegate, false> {
 public:
  using MonthPagerOf::MonthPagerOf;
};

struct NoSecondDelegate {};

class MiniMonthPageController
    : public paging::MiniMonthPagerOf<paging::pending::MiniMonthPage, MiniMonthViewDelegate2> {
 public:
  using MiniMonthPagerOf::MiniMonthPagerOf;
};

class AgendaPageController : public paging::AgendaPagerOf<AgendaView, AgendaViewDelegate2> {
 public:
  using AgendaPagerOf::AgendaPagerOf;
};

class WeekViewPageController : public paging::WeekStripPagerOf<paging::pending::WeekStripPage, ViewType> {
 public:
  using WeekStripPagerOf::WeekStripPagerOf;
};

// Also the delegate of the twelve months of each of its year pages.
class YearPageController : public paging::YearPagerOf<paging::pending::YearPage, MonthViewDelegate> {
 public:
  using YearPagerOf::YearPagerOf;

  void monthClicked(foundation::Date month) override { yearMonthClicked(month); }
  void dateLabelClicked(DateLabelView* label) override;
  // A year page offers no new items.
  void newEvent(foundation::Date) override {}
  void newReminder(foundation::Date) override {}
};

// One page of each time grid: the all-day strip above the scrolling grid.
class WeekWeekContainer
    : public paging::TimeGridPage<paging::pending::AllDayScroll,
                                  paging::pending::GridScroll<paging::pending::WeekGrid>> {
 public:
  using TimeGridPage::TimeGridPage;
  auto* weekViewScrollView() const { return gridScrollView; }
};

class WeekDayContainer : public paging::TimeGridPage<paging::pending::AllDayScroll,
                                                     paging::pending::GridScroll<paging::pending::DayGrid>> {
 public:
  using TimeGridPage::TimeGridPage;
  auto* dayViewScrollView() const { return gridScrollView; }
};

class WeekWeekPageController
    : public paging::TimeGridPagerOf<WeekWeekContainer, WeekWeekPageControllerDelegate, NoSecondDelegate,
                                     paging::GridPeriod::Week> {
 public:
  using TimeGridPagerOf::TimeGridPagerOf;
  void awakeFromNib() { TimeGridPagerOf::awakeFromNib("WeekWeekContainer"); }
};

class WeekDayPageController : public paging::TimeGridPagerOf<WeekDayContainer, WeekDayPageControllerDelegate,
                                                             NoSecondDelegate, paging::GridPeriod::Day> {
 public:
  using TimeGridPagerOf::TimeGridPagerOf;
  void awakeFromNib() { TimeGridPagerOf::awakeFromNib("WeekDayContainer"); }
};
