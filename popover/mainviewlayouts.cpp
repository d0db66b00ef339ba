#include "popover/mainviewlayouts.h"

#include "model/plistmanager.h"
#include "paging/mainviewcontroller.h"
#include "paging/pagers.h"
#include "popover/loadspans.h"
#include "popover/popoverviewcontroller.h"
#include "views/day-list/tableview.h"

namespace {

bool showCalendarWeeks() { return PlistManager::shared().defaults().boolForKey("showCalendarWeeks"); }

TableView* listOf(TableViewContainer* container) { return container ? container->tableView : nullptr; }

// A page class that is still a stand-in offers no zoom and no day cells yet.
template <class Scroll>
void zoomScroll(Scroll* scroll, bool in) {
  if constexpr (requires { scroll->zoomIn(true); }) in ? scroll->zoomIn(true) : scroll->zoomOut(true);
}

template <class Page>
MonthGridView* dayCells(Page* page) {
  return dynamic_cast<MonthGridView*>(page);
}

// The pages of a layout show its three periods around the selected date; a MonthList load
// also holds the day list's months ahead, which its grids never draw. Handing each layout only
// the records that overlap its pages spares the pages the rest.
std::optional<QList<VMAppointmentPtr>> forPages(const std::optional<QList<VMAppointmentPtr>>& appointments,
                                                ViewType layout, foundation::Date selected) {
  if (!appointments) return appointments;
  const ViewType pages =
      layoutKind(layout) == ViewType::landscape_MonthList ? ViewType::landscape_Month : layout;
  const auto window = popover::eventWindow(pages, selected, selected);
  if (!window) return appointments;
  QList<VMAppointmentPtr> shown;
  shown.reserve(appointments->size());
  for (const VMAppointmentPtr& record : *appointments) {
    const bool before = record->endDateInterval && *record->endDateInterval < window->from;
    const bool after = record->startDateInterval && *record->startDateInterval >= window->to;
    if (!before && !after) shown.append(record);
  }
  return shown;
}

}  // namespace

MainViewLayouts::MainViewLayouts() : main_(new MainViewController) {}

MainViewLayouts::~MainViewLayouts() {
  // The switcher lives in the popover's widget tree once it is shown there.
  if (main_ && !main_->parent()) delete main_;
}

QWidget* MainViewLayouts::widget() { return main_; }

ViewType MainViewLayouts::currentLayout() const { return main_->currentLayout; }

void MainViewLayouts::setLayout(ViewType type, bool force, bool save, bool portrait) {
  main_->setLayout(type, force, save, portrait);
}

void MainViewLayouts::setDelegates(PopoverViewController* controller) {
  LayoutDelegates delegates;
  delegates.monthPager = controller;
  delegates.monthPagerCW = controller;
  delegates.month = controller;
  delegates.list = controller;
  delegates.miniMonthPager = controller;
  delegates.miniMonth = controller;
  delegates.agendaPager = controller;
  delegates.agenda = controller;
  delegates.yearPager = controller;
  delegates.weekPager = controller;
  delegates.week = controller;
  delegates.weekGridPager = controller;
  delegates.allDay = controller;
  delegates.weekGrid = controller;
  delegates.dayGridPager = controller;
  delegates.dayGrid = controller;
  delegates.search = controller->searchDelegate();
  main_->setDelegates(delegates);
}

void MainViewLayouts::showDate(foundation::Date date) {
  const ViewType layout = main_->currentLayout;
  switch (layout) {
    case ViewType::portrait_Month:
    case ViewType::landscape_Month:
      if (auto* pager = main_->miniMonthPageControllerView) pager->setDate(date);
      return;
    case ViewType::portrait_MonthList:
    case ViewType::landscape_MonthList: {
      const bool portrait = layout == ViewType::portrait_MonthList;
      if (showCalendarWeeks()) {
        auto* container = portrait ? main_->monthListViewCW : main_->monthListViewLandscapeCW;
        if (container && container->monthView) container->monthView->setDate(date);
      } else {
        auto* container = portrait ? main_->monthListView : main_->monthListViewLandscape;
        if (container && container->monthView) container->monthView->setDate(date);
      }
      return;
    }
    case ViewType::portrait_WeekList:
    case ViewType::landscape_WeekList:
      if (main_->weekListView && main_->weekListView->weekView)
        main_->weekListView->weekView->setDate(date, layout);
      return;
    case ViewType::portrait_WeekWeek:
    case ViewType::landscape_WeekWeek:
      if (auto* container = main_->weekView) {
        if (container->weekView) container->weekView->setDate(date, layout);
        if (container->weekWeekView) container->weekWeekView->setDate(date);
      }
      return;
    case ViewType::portrait_WeekAgenda:
    case ViewType::landscape_WeekAgenda:
      if (auto* pager = main_->agendaPageControllerView) pager->setDate(date);
      return;
    case ViewType::portrait_WeekDay:
    case ViewType::landscape_WeekDay:
      if (auto* container = main_->dayView) {
        if (container->weekView) container->weekView->setDate(date, layout);
        if (container->weekDayView) container->weekDayView->setDate(date);
      }
      return;
    case ViewType::portrait_Year:
      if (auto* pager = main_->yearPageControllerView) pager->setDate(date);
      return;
    case ViewType::landscape_Year:
      if (auto* pager = main_->yearPageControllerViewLandscape) pager->setDate(date);
      return;
    default:
      return;
  }
}

void MainViewLayouts::setAppointments(const std::optional<QList<VMAppointmentPtr>>& loaded,
                                      foundation::Date selected, bool scrollToTop) {
  const ViewType layout = main_->currentLayout;
  const std::optional<QList<VMAppointmentPtr>> appointments = forPages(loaded, layout, selected);
  const QList<VMAppointmentPtr> none;
  switch (layout) {
    case ViewType::portrait_Month:
    case ViewType::landscape_Month:
      if (auto* pager = main_->miniMonthPageControllerView) pager->setAppointments(appointments);
      return;
    case ViewType::portrait_MonthList:
    case ViewType::landscape_MonthList: {
      const bool portrait = layout == ViewType::portrait_MonthList;
      if (showCalendarWeeks()) {
        auto* container = portrait ? main_->monthListViewCW : main_->monthListViewLandscapeCW;
        if (container && container->monthView) container->monthView->setAppointments(appointments);
      } else {
        auto* container = portrait ? main_->monthListView : main_->monthListViewLandscape;
        if (container && container->monthView) container->monthView->setAppointments(appointments);
      }
      return;
    }
    case ViewType::portrait_WeekList:
    case ViewType::landscape_WeekList:
      if (main_->weekListView && main_->weekListView->weekView)
        main_->weekListView->weekView->setAppointments(appointments);
      return;
    case ViewType::portrait_WeekWeek:
    case ViewType::landscape_WeekWeek:
      if (auto* container = main_->weekView) {
        if (container->weekView) container->weekView->setAppointments(appointments);
        if (container->weekWeekView)
          container->weekWeekView->setAppointments(appointments.value_or(none), selected, layout,
                                                   scrollToTop);
      }
      return;
    case ViewType::portrait_WeekAgenda:
    case ViewType::landscape_WeekAgenda:
      if (auto* pager = main_->agendaPageControllerView) pager->setAppointments(appointments);
      return;
    case ViewType::portrait_WeekDay:
    case ViewType::landscape_WeekDay:
      if (auto* container = main_->dayView) {
        if (container->weekView) container->weekView->setAppointments(appointments);
        if (container->weekDayView)
          container->weekDayView->setAppointments(appointments.value_or(none), selected, layout, scrollToTop);
      }
      return;
    case ViewType::portrait_Year:
    case ViewType::landscape_Year: {
      // The load covers the selected year only: the middle page alone gets it.
      auto* pager = layout == ViewType::portrait_Year ? main_->yearPageControllerView
                                                      : main_->yearPageControllerViewLandscape;
      if (pager && pager->yearViews().size() > 1) pager->yearViews()[1]->setAppointments(appointments);
      return;
    }
    default:
      return;
  }
}

void MainViewLayouts::redisplay() {
  switch (layoutKind(main_->currentLayout)) {
    case ViewType::landscape_Month:
      if (auto* pager = main_->miniMonthPageControllerView) pager->redisplay();
      return;
    case ViewType::landscape_WeekWeek:
      if (main_->weekView && main_->weekView->weekWeekView) main_->weekView->weekWeekView->redisplay();
      return;
    case ViewType::landscape_WeekAgenda:
      if (auto* pager = main_->agendaPageControllerView) pager->redisplay();
      return;
    case ViewType::landscape_WeekDay:
      if (main_->dayView && main_->dayView->weekDayView) main_->dayView->weekDayView->redisplay();
      return;
    default:
      if (TableView* list = dayList()) list->reloadData();
      return;
  }
}

void MainViewLayouts::zoom(bool in) {
  const ViewType kind = layoutKind(main_->currentLayout);
  if (kind == ViewType::landscape_WeekWeek && main_->weekView && main_->weekView->weekWeekView) {
    const auto& pages = main_->weekView->weekWeekView->weekViews();
    if (pages.size() < 2) return;
    zoomScroll(pages[1]->weekViewScrollView(), in);
  } else if (kind == ViewType::landscape_WeekDay && main_->dayView && main_->dayView->weekDayView) {
    const auto& pages = main_->dayView->weekDayView->weekViews();
    if (pages.size() < 2) return;
    zoomScroll(pages[1]->dayViewScrollView(), in);
  }
}

TableView* MainViewLayouts::dayList() {
  const ViewType layout = main_->currentLayout;
  switch (layout) {
    case ViewType::portrait_MonthList:
    case ViewType::landscape_MonthList: {
      const bool portrait = layout == ViewType::portrait_MonthList;
      if (showCalendarWeeks()) {
        auto* container = portrait ? main_->monthListViewCW : main_->monthListViewLandscapeCW;
        return container ? listOf(container->tableView) : nullptr;
      }
      auto* container = portrait ? main_->monthListView : main_->monthListViewLandscape;
      return container ? listOf(container->tableView) : nullptr;
    }
    case ViewType::portrait_WeekList:
    case ViewType::landscape_WeekList:
      return main_->weekListView ? listOf(main_->weekListView->tableView) : nullptr;
    case ViewType::portrait_List:
    case ViewType::landscape_List:
      return main_->searchView ? listOf(main_->searchView->listContainer()) : nullptr;
    default:
      return nullptr;
  }
}

MonthGridView* MainViewLayouts::monthPage() {
  const ViewType layout = main_->currentLayout;
  if (layoutKind(layout) != ViewType::landscape_MonthList) return nullptr;
  const bool portrait = layout == ViewType::portrait_MonthList;
  if (showCalendarWeeks()) {
    auto* container = portrait ? main_->monthListViewCW : main_->monthListViewLandscapeCW;
    if (!container || !container->monthView || container->monthView->monthViews().size() < 2) return nullptr;
    return dayCells(container->monthView->monthViews()[1]);
  }
  auto* container = portrait ? main_->monthListView : main_->monthListViewLandscape;
  if (!container || !container->monthView || container->monthView->monthViews().size() < 2) return nullptr;
  return dayCells(container->monthView->monthViews()[1]);
}

void MainViewLayouts::setGridTimersActive(bool active, bool shownLayoutOnly) {
  const ViewType kind = layoutKind(main_->currentLayout);
  if ((!shownLayoutOnly || kind == ViewType::landscape_WeekWeek) && main_->weekView &&
      main_->weekView->weekWeekView)
    for (auto* page : main_->weekView->weekWeekView->weekViews())
      page->weekViewScrollView()->gridView()->setTimersActive(active);
  if ((!shownLayoutOnly || kind == ViewType::landscape_WeekDay) && main_->dayView &&
      main_->dayView->weekDayView)
    for (auto* page : main_->dayView->weekDayView->weekViews())
      page->dayViewScrollView()->gridView()->setTimersActive(active);
}

void MainViewLayouts::setSearchReminders(bool reminders) {
  if (main_->searchView) main_->searchView->setProperty("reminders", reminders);
}
