/*
 * Stands between the popover and the widget that holds its layouts: it finds the pagers and the
 * day list that belong to the current layout and passes dates, records, zoom steps and redraws on
 * to them. Each handover of records remembers the layout it went to, so that the next one can
 * empty the pagers and the list that are no longer shown. The day list is located, cleared and
 * reloaded here, but not filled.
 */
#include "popover/mainviewlayouts.h"

#include "model/plistmanager.h"
#include "paging/mainviewcontroller.h"
#include "paging/pagers.h"
#include "popover/loadspans.h"
#include "popover/popoverviewcontroller.h"
#include "views/day-list/tableview.h"

namespace {

TableView* listOf(TableViewContainer* container) { return container ? container->tableView : nullptr; }

// A page class that is still a stand-in offers no zoom and no day cells yet.
template <class Scroll>
void zoomScroll(Scroll* scroll, bool in) {
  // The test is made at compile time, so for a type without zoomIn the body is empty and the call
  // does nothing. Only zoomIn is tested: a type that offers it must offer zoomOut as well.
  if constexpr (requires { scroll->zoomIn(true); }) in ? scroll->zoomIn(true) : scroll->zoomOut(true);
}

template <class Page>
MonthGridView* dayCells(Page* page) {
  // Null for a page that is not a MonthGridView, and for a null page.
  return dynamic_cast<MonthGridView*>(page);
}

// The pages of a layout show its three periods around the selected date; a MonthList load
// also holds the day list's months ahead, which its grids never draw. Handing each layout only
// the records that overlap its pages spares the pages the rest.
std::optional<QList<VMAppointmentPtr>> forPages(const std::optional<QList<VMAppointmentPtr>>& appointments,
                                                ViewType layout, foundation::Date selected) {
  // Only the list layouts load more than their pages show.
  if (!appointments || (layoutKind(layout) != ViewType::landscape_MonthList &&
                        layoutKind(layout) != ViewType::landscape_WeekList))
    return appointments;
  // MonthList borrows the window of the Month layout, which has the same grid span but is not
  // lengthened for the list.
  const ViewType pages =
      layoutKind(layout) == ViewType::landscape_MonthList ? ViewType::landscape_Month : layout;
  // Passing the selected date as the agenda's end keeps the WeekList window at its three weeks,
  // since that date lies before the end of the following week.
  const auto window = popover::eventWindow(pages, selected, selected);
  if (!window) return appointments;
  QList<VMAppointmentPtr> shown;
  shown.reserve(appointments->size());
  for (const VMAppointmentPtr& record : *appointments) {
    // The window includes its start and excludes its end: a record ending exactly at from is kept,
    // one starting exactly at to is left out. A missing date never excludes a record, so one
    // without dates reaches the pages.
    const bool before = record->endDateInterval && *record->endDateInterval < window->from;
    const bool after = record->startDateInterval && *record->startDateInterval >= window->to;
    if (!before && !after) shown.append(record);
  }
  return shown;
}

// The pagers of the layout on screen, in the containers the layout uses.
struct ShownPagers {
  // A null member means that the layout does not show that pager. At most two are set together, a
  // strip and the time grid below it. The pointers are borrowed from the containers and are not
  // deleted here.
  MiniMonthPageController* miniMonth = nullptr;
  MonthPageController* month = nullptr;
  MonthPageControllerCW* monthCW = nullptr;
  // Taken from a different container in each of the three layouts that use a strip.
  WeekViewPageController* strip = nullptr;
  WeekWeekPageController* weekGrid = nullptr;
  WeekDayPageController* dayGrid = nullptr;
  AgendaPageController* agenda = nullptr;
  YearPageController* year = nullptr;
};

ShownPagers shownPagers(const MainViewController& main, ViewType layout, bool showCalendarWeeks) {
  // Raw values below 8 count as portrait, so the order of the enum matters here. The orientation
  // makes a difference only for the MonthList and Year layouts; the others use one container for
  // both.
  const bool portrait = rawValue(layout) < 8;
  ShownPagers pagers;
  switch (layoutKind(layout)) {
    case ViewType::landscape_Month:
      pagers.miniMonth = main.miniMonthPageControllerView;
      break;
    case ViewType::landscape_MonthList:
      // The setting for calendar weeks selects another pager type, not just another look, which is
      // why month and monthCW are separate members and only one of them is set.
      if (showCalendarWeeks) {
        auto* container = portrait ? main.monthListViewCW : main.monthListViewLandscapeCW;
        if (container) pagers.monthCW = container->monthView;
      } else {
        auto* container = portrait ? main.monthListView : main.monthListViewLandscape;
        if (container) pagers.month = container->monthView;
      }
      break;
    case ViewType::landscape_WeekList:
      if (main.weekListView) pagers.strip = main.weekListView->weekView;
      break;
    case ViewType::landscape_WeekWeek:
      if (main.weekView) {
        pagers.strip = main.weekView->weekView;
        pagers.weekGrid = main.weekView->weekWeekView;
      }
      break;
    case ViewType::landscape_WeekAgenda:
      pagers.agenda = main.agendaPageControllerView;
      break;
    case ViewType::landscape_WeekDay:
      if (main.dayView) {
        pagers.strip = main.dayView->weekView;
        pagers.dayGrid = main.dayView->weekDayView;
      }
      break;
    case ViewType::landscape_Year:
      pagers.year = portrait ? main.yearPageControllerView : main.yearPageControllerViewLandscape;
      break;
    default:
      break;
  }
  return pagers;
}

ShownPagers shownPagers(const MainViewController& main) {
  return shownPagers(main, main.currentLayout, main.monthListShowsWeeks());
}

// The pagers of `old` that `now` does not show let go of their records.
void releasePagers(const ShownPagers& old, const ShownPagers& now, ViewType oldLayout) {
  // Pointers are compared, not layouts. Turning the WeekDay layout from portrait to landscape
  // leads to the same pagers, which then keep their records; turning MonthList leads to another
  // container, and the old pager is emptied.
  if (old.miniMonth && old.miniMonth != now.miniMonth) old.miniMonth->releaseAppointments();
  if (old.month && old.month != now.month) old.month->releaseAppointments();
  if (old.monthCW && old.monthCW != now.monthCW) old.monthCW->releaseAppointments();
  if (old.strip && old.strip != now.strip) old.strip->releaseAppointments();
  // The two time grids are told which layout they are leaving, because the main view's current
  // layout is already the new one by then.
  if (old.weekGrid && old.weekGrid != now.weekGrid) old.weekGrid->releaseAppointments(oldLayout);
  if (old.dayGrid && old.dayGrid != now.dayGrid) old.dayGrid->releaseAppointments(oldLayout);
  if (old.agenda && old.agenda != now.agenda) old.agenda->releaseAppointments();
  if (old.year && old.year != now.year) old.year->releaseAppointments();
}

}  // namespace

MainViewLayouts::MainViewLayouts() : main_(new MainViewController) {
  // main_ is the context object too, so the connection ends with it. Each orientation has its own
  // key, so a choice made in one does not overwrite the other.
  QObject::connect(main_, &MainViewController::layoutChosen, main_, [](ViewType layout, bool portrait) {
    PlistManager::shared().defaults().set(qint64(rawValue(layout)),
                                          portrait ? "viewMode" : "viewModeLandscape");
  });
  // The grids report the zoom the user chose; the settings keep it for the next popover.
  QObject::connect(main_, &MainViewController::zoomChosen, main_, [](ViewType grid, double ratio) {
    // Only the WeekDay grid writes dayZoom; a report from another grid goes to weekZoom.
    PlistManager::shared().defaults().set(QVariant(float(ratio)),
                                          grid == ViewType::landscape_WeekDay ? "dayZoom" : "weekZoom");
  });
}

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
  // One controller fills all the roles except search, whose delegate it supplies itself. It is
  // dereferenced for that, so it must not be null.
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

void MainViewLayouts::setViewSettings(const ViewSettings& settings) { main_->setViewSettings(settings); }

void MainViewLayouts::showDate(foundation::Date date) {
  const ViewType layout = main_->currentLayout;
  const ShownPagers pagers = shownPagers(*main_);
  // The strip above a time grid first, then the grid.
  if (pagers.miniMonth) pagers.miniMonth->setDate(date);
  // At most one of the two month pagers is set, so the date goes to the grid on screen and not to
  // its counterpart with or without calendar weeks.
  if (pagers.month) pagers.month->setDate(date);
  if (pagers.monthCW) pagers.monthCW->setDate(date);
  if (pagers.strip) pagers.strip->setDate(date, layout);
  if (pagers.weekGrid) pagers.weekGrid->setDate(date);
  if (pagers.dayGrid) pagers.dayGrid->setDate(date);
  if (pagers.agenda) pagers.agenda->setDate(date);
  if (pagers.year) pagers.year->setDate(date);
}

void MainViewLayouts::setAppointments(const std::optional<QList<VMAppointmentPtr>>& loaded,
                                      foundation::Date selected, bool scrollToTop) {
  // Null for the touched spans asks for a full handover.
  handAppointments(loaded, selected, scrollToTop, nullptr);
}

void MainViewLayouts::patchAppointments(const std::optional<QList<VMAppointmentPtr>>& loaded,
                                        foundation::Date selected, bool scrollToTop,
                                        const paging::TouchedSpans& touched) {
  // Has to be worked out before handAppointments, which overwrites given_ and givenWeeks_. After a
  // change of layout or of the calendar weeks setting the pagers now shown may not hold the
  // earlier records, so a patch would have nothing to build on and they get the full set.
  const bool sameContainers = given_ == main_->currentLayout && givenWeeks_ == main_->monthListShowsWeeks();
  handAppointments(loaded, selected, scrollToTop, sameContainers ? &touched : nullptr);
}

void MainViewLayouts::handAppointments(const std::optional<QList<VMAppointmentPtr>>& loaded,
                                       foundation::Date selected, bool scrollToTop,
                                       const paging::TouchedSpans* touched) {
  const ViewType layout = main_->currentLayout;
  const std::optional<QList<VMAppointmentPtr>> appointments = forPages(loaded, layout, selected);
  // The two time grids take a plain list, so for them a missing load looks like an empty one. The
  // other pagers receive the optional and can tell the two apart.
  const QList<VMAppointmentPtr> none;
  const ShownPagers pagers = shownPagers(*main_);
  const bool weeks = main_->monthListShowsWeeks();
  // given_ is none until the first handover, when there is nothing to release. The old pagers are
  // found through the remembered values, so this must run before those are updated below.
  if ((given_ != layout || givenWeeks_ != weeks) && given_ != ViewType::none) {
    releasePagers(shownPagers(*main_, given_, givenWeeks_), pagers, given_);
    // WeekList and List use the same day list in both orientations. Without the comparison,
    // turning the popover would empty the list that is still on screen.
    if (TableView* old = dayListOf(given_, givenWeeks_); old && old != dayListOf(layout, weeks)) {
      old->currentTableEvents.clear();
      old->reloadData();
    }
  }
  given_ = layout;
  givenWeeks_ = weeks;
  if (pagers.miniMonth) pagers.miniMonth->setAppointments(appointments);
  // Generic so that it serves both month pager types. They alone make use of the touched spans;
  // the other pagers get the full set even when patching.
  const auto handMonths = [&](auto* pager) {
    if (!pager) return;
    if (touched)
      pager->setAppointments(appointments, *touched);
    else
      pager->setAppointments(appointments);
  };
  handMonths(pagers.month);
  handMonths(pagers.monthCW);
  if (pagers.strip) pagers.strip->setAppointments(appointments);
  // scrollToTop goes to the two time grids only; the selected date and the layout are passed with
  // it.
  if (pagers.weekGrid)
    pagers.weekGrid->setAppointments(appointments.value_or(none), selected, layout, scrollToTop);
  if (pagers.dayGrid)
    pagers.dayGrid->setAppointments(appointments.value_or(none), selected, layout, scrollToTop);
  if (pagers.agenda) pagers.agenda->setAppointments(appointments);
  // The load covers the selected year only: the middle page alone gets it.
  if (pagers.year && pagers.year->yearViews().size() > 1)
    pagers.year->yearViews()[1]->setAppointments(appointments);
}

void MainViewLayouts::redisplay() {
  // No records are handed over here: the pagers and the day list are only asked to show again what
  // they already have.
  const ShownPagers pagers = shownPagers(*main_);
  if (pagers.miniMonth) pagers.miniMonth->redisplay();
  if (pagers.weekGrid) pagers.weekGrid->redisplay();
  if (pagers.dayGrid) pagers.dayGrid->redisplay();
  if (pagers.agenda) pagers.agenda->redisplay();
  if (TableView* list = dayList()) list->reloadData();
}

void MainViewLayouts::zoom(bool in) {
  const ShownPagers pagers = shownPagers(*main_);
  // Page 1 is the middle one, between the previous and the next period, and the size check makes
  // sure that it exists. In a layout without a time grid neither pager is set, and the call does
  // nothing.
  if (pagers.weekGrid && pagers.weekGrid->weekViews().size() > 1)
    zoomScroll(pagers.weekGrid->weekViews()[1]->weekViewScrollView(), in);
  if (pagers.dayGrid && pagers.dayGrid->weekViews().size() > 1)
    zoomScroll(pagers.dayGrid->weekViews()[1]->dayViewScrollView(), in);
}

TableView* MainViewLayouts::dayList() {
  return dayListOf(main_->currentLayout, main_->monthListShowsWeeks());
}

TableView* MainViewLayouts::dayListOf(ViewType layout, bool showCalendarWeeks) {
  // Takes the layout and the weeks setting as arguments so that handAppointments can also ask for
  // the list of the layout just left. Layouts without a day list give null.
  switch (layout) {
    case ViewType::portrait_MonthList:
    case ViewType::landscape_MonthList: {
      // MonthList has four containers, one for each pairing of orientation and calendar weeks, and
      // each has its own list.
      const bool portrait = layout == ViewType::portrait_MonthList;
      if (showCalendarWeeks) {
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
  const ShownPagers pagers = shownPagers(*main_);
  // Month pagers are set only in the MonthList layout, so elsewhere the result is null. There it
  // is the middle page, and null again if that page is not a MonthGridView.
  if (pagers.month && pagers.month->monthViews().size() > 1) return dayCells(pagers.month->monthViews()[1]);
  if (pagers.monthCW && pagers.monthCW->monthViews().size() > 1)
    return dayCells(pagers.monthCW->monthViews()[1]);
  return nullptr;
}

void MainViewLayouts::setGridTimersActive(bool active, bool shownLayoutOnly) {
  const ViewType kind = layoutKind(main_->currentLayout);
  // With shownLayoutOnly a grid is reached only while its layout is on screen; without it both
  // grids are. Stopping with false and later starting with true therefore leaves the hidden grid
  // stopped. The loop covers the neighbouring pages as well as the middle one.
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
  // The property is set by name, which the compiler does not check, so the text must match the
  // name under which the search view reads it.
  if (main_->searchView) main_->searchView->setProperty("reminders", reminders);
}
