/*
 * Loads the containers of the calendar layouts once, hides them all, and from then on swaps which
 * one fills the widget. setLayout drives the swap: it settles the type, hides everything, lets
 * prepareContainer pick and colour the container, then sizes and shows it. All steps read the one
 * copy of the settings in settings_, which setViewSettings replaces and also hands to the pages
 * and lists. Choices made in here, a layout or a zoom, go into settings_ first and out as a signal
 * second. A container that failed to load stays null, so code that reaches through one tests it
 * first.
 */
#include "paging/mainviewcontroller.h"

#include <QPointer>
#include <QResizeEvent>

#include "paging/layercolors.h"
#include "platform/foundation/dispatch.h"
#include "resources/interfaceregistry.h"

namespace {

// What the first-launch routine stores: MonthList in portrait, the week grid in landscape.
constexpr ViewType kFirstPortraitLayout = ViewType::portrait_MonthList;
constexpr ViewType kFirstLandscapeLayout = ViewType::landscape_WeekWeek;

// Gives the named interface as a T, or null when there is none or it is of another class; an
// object of another class is deleted, since nobody else would own it usefully. Deleting a null
// object is harmless.
template <class T>
T* load(const QString& storyboard, const QString& name, QWidget* parent) {
  QObject* object = resources::InterfaceRegistry::shared().instantiate(storyboard, name, parent);
  if (auto* typed = dynamic_cast<T*>(object)) return typed;
  delete object;
  return nullptr;
}

// A null pager is skipped, and one whose pages did not load has an empty list, so callers need no
// test of their own.
template <class Pager, class Each>
void forEachPage(Pager* pager, Each each) {
  if (pager)
    for (auto* page : pager->pages()) each(page);
}

// The strip above a time grid and the grid's pages: theme colours, and the grids' clock
// and drag timers (started once; the popover stops them when it closes).
template <class Grids>
void prepareGrids(paging::PagingView* strip, Grids* grids, const ViewSettings& settings) {
  paging::setLayerBackground(strip, paging::stripColor(settings));
  if (!grids) return;
  grids->updateColors();
  forEachPage(grids, [](auto* page) { page->gridScrollView->gridView()->setTimersActive(true); });
}

// The two types that show the search panel; setLayout empties and focuses its field for them.
bool isList(ViewType type) { return type == ViewType::portrait_List || type == ViewType::landscape_List; }

}  // namespace

// Loading happens inside the constructor, so the containers can be given delegates and settings as
// soon as it returns.
MainViewController::MainViewController(QWidget* parent) : QWidget(parent) { viewDidLoad(); }

void MainViewController::viewDidLoad() {
  // Comes before the loads, which ask the registry for these interfaces by name.
  paging::registerInterfaces();
  monthListView = load<MonthListView>("", "MonthList", this);
  monthListViewCW = load<MonthListViewCW>("", "MonthListCW", this);
  monthListViewLandscape = load<MonthListView>("", "MonthListLandscape", this);
  monthListViewLandscapeCW = load<MonthListViewCW>("", "MonthListLandscapeCW", this);
  miniMonthPageControllerView = load<MiniMonthPageController>("Main", "MiniMonthPagingController", this);
  agendaPageControllerView = load<AgendaPageController>("Main", "AgendaPagingController", this);
  yearPageControllerView = load<YearPageController>("Main", "YearPagingController", this);
  yearPageControllerViewLandscape = load<YearPageController>("Main", "YearPagingControllerLandscape", this);
  weekView = load<WeekViewView>("", "Week", this);
  weekListView = load<WeekListView>("", "WeekList", this);
  dayView = load<DayViewView>("", "Day", this);
  searchView = load<SearchPanel>("", "Search", this);
  // An explicit hide is needed: Qt shows a child that was never hidden together with its parent,
  // and all layouts would then appear on top of each other.
  for (QWidget* container : containers()) container->hide();
  // Last, because it connects the pages that exist at this moment.
  connectZoom();
}

// Joins each grid page's zoom to the settings. `kind` only tells the owner which grid it was, so
// the week grid reports landscape_WeekWeek in portrait too; `zoom` points at the settings field to
// change.
void MainViewController::connectZoom() {
  auto connectGrids = [this](auto* grids, ViewType kind, std::optional<double> ViewSettings::*zoom) {
    forEachPage(grids, [&](auto* page) {
      connect(page->gridScrollView, &TimeGridScrollView::zoomChosen, this, [this, kind, zoom](double ratio) {
        // The other pages take the ratio from their next resize on, as the chosen one did.
        ViewSettings zoomed = settings_;
        // Only the grid's own field changes: a ratio of 1.5 from the day grid sets dayZoom to 1.5
        // and leaves weekZoom as it was.
        zoomed.*zoom = ratio;
        // Before the signal, so that a receiver reading viewSettings() already finds the new
        // ratio.
        setViewSettings(zoomed);
        Q_EMIT zoomChosen(kind, ratio);
      });
    });
  };
  if (weekView) connectGrids(weekView->weekWeekView, ViewType::landscape_WeekWeek, &ViewSettings::weekZoom);
  if (dayView) connectGrids(dayView->weekDayView, ViewType::landscape_WeekDay, &ViewSettings::dayZoom);
}

// Replaces the whole copy, including the layouts setLayout remembered in it: settings handed over
// without a layout reported by layoutChosen bring the earlier one back. The backgrounds set by
// prepareContainer are not redone here; for the layout on screen that takes a forced setLayout.
void MainViewController::setViewSettings(const ViewSettings& settings) {
  settings_ = settings;
  auto list = [&](TableViewContainer* container) {
    if (container && container->tableView) container->tableView->setViewSettings(settings);
  };
  auto pager = [&](auto* p) {
    if (p) p->setViewSettings(settings);
  };
  for (auto* container : {monthListView, monthListViewLandscape})
    if (container) {
      pager(container->monthView);
      list(container->tableView);
    }
  for (auto* container : {monthListViewCW, monthListViewLandscapeCW})
    if (container) {
      pager(container->monthView);
      list(container->tableView);
    }
  pager(miniMonthPageControllerView);
  pager(agendaPageControllerView);
  pager(yearPageControllerView);
  pager(yearPageControllerViewLandscape);
  if (weekView) {
    pager(weekView->weekView);
    pager(weekView->weekWeekView);
  }
  if (weekListView) {
    pager(weekListView->weekView);
    list(weekListView->tableView);
  }
  if (dayView) {
    pager(dayView->weekView);
    pager(dayView->weekDayView);
  }
  if (searchView) list(searchView->listContainer());
}

QList<QWidget*> MainViewController::containers() const {
  QList<QWidget*> all;
  // The element type is spelled out because the pointers are of different classes, from which none
  // could be deduced.
  for (QWidget* container : std::initializer_list<QWidget*>{
           yearPageControllerView, yearPageControllerViewLandscape, miniMonthPageControllerView,
           agendaPageControllerView, monthListView, monthListViewCW, monthListViewLandscape,
           monthListViewLandscapeCW, weekView, weekListView, dayView, searchView})
    if (container) all.append(container);
  return all;
}

// Works on two levels: a pager's delegate hears the swipes, the delegate of its pages hears what
// happens inside them. A pointer left null in `d` is handed on as null, not skipped.
void MainViewController::setDelegates(const LayoutDelegates& d) {
  auto list = [&](TableViewContainer* container) {
    if (container && container->tableView) container->tableView->setCustomdelegate(d.list);
  };
  auto monthList = [&](auto* container, auto* pagerDelegate) {
    if (!container) return;
    if (container->monthView) container->monthView->setDelegate(pagerDelegate);
    list(container->tableView);
    // setDelegateOf copes with both kinds of page, those with a setter and those with a plain
    // member.
    forEachPage(container->monthView, [&](auto* page) { paging::setDelegateOf(*page, d.month); });
  };
  monthList(monthListView, d.monthPager);
  monthList(monthListViewCW, d.monthPagerCW);
  monthList(monthListViewLandscape, d.monthPager);
  monthList(monthListViewLandscapeCW, d.monthPagerCW);
  if (miniMonthPageControllerView) {
    miniMonthPageControllerView->setDelegate(d.miniMonthPager);
    forEachPage(miniMonthPageControllerView, [&](auto* page) { paging::setDelegateOf(*page, d.miniMonth); });
  }
  if (agendaPageControllerView) {
    agendaPageControllerView->setDelegate(d.agendaPager);
    forEachPage(agendaPageControllerView, [&](auto* page) { paging::setDelegateOf(*page, d.agenda); });
  }
  // No page delegates here: the months in a year page report to the year pager itself, which
  // passes the clicked date on.
  for (YearPageController* year : {yearPageControllerView, yearPageControllerViewLandscape})
    if (year) year->setDelegate(d.yearPager);
  auto strip = [&](WeekViewPageController* pager) {
    if (!pager) return;
    pager->setDelegate(d.weekPager);
    forEachPage(pager, [&](auto* page) { paging::setDelegateOf(*page, d.week); });
  };
  if (weekView) {
    strip(weekView->weekView);
    // Each grid page has two parts with delegates of their own; the all-day one is shared with the
    // day layout, the grid's is not.
    if (auto* grids = weekView->weekWeekView) {
      grids->setDelegate(d.weekGridPager);
      forEachPage(grids, [&](auto* page) { page->allDayScrollView->allDayView()->setDelegate(d.allDay); });
      forEachPage(grids, [&](auto* page) { page->gridScrollView->gridView()->setDelegate(d.weekGrid); });
    }
  }
  if (weekListView) {
    if (weekListView->weekView) weekListView->weekView->setDelegate(d.weekPager);
    list(weekListView->tableView);
    forEachPage(weekListView->weekView, [&](auto* page) { paging::setDelegateOf(*page, d.week); });
  }
  if (dayView) {
    strip(dayView->weekView);
    if (auto* grids = dayView->weekDayView) {
      grids->setDelegate(d.dayGridPager);
      forEachPage(grids, [&](auto* page) { page->allDayScrollView->allDayView()->setDelegate(d.allDay); });
      forEachPage(grids, [&](auto* page) { page->gridScrollView->gridView()->setDelegate(d.dayGrid); });
    }
  }
  if (searchView) {
    searchView->setDelegate(d.search);
    list(searchView->listContainer());
  }
}

ViewType MainViewController::storedLayout(bool portrait) const {
  const std::optional<qint64> raw = portrait ? settings_.portraitLayout : settings_.landscapeLayout;
  // Empty both when nothing is stored and when the number names no type; either way the
  // first-launch layout is used, so landscape with nothing stored gives landscape_WeekWeek.
  const auto stored = raw ? viewTypeFromRawValue(*raw) : std::nullopt;
  if (stored && isShownLayout(*stored)) return *stored;
  // Older versions and hand edits leave values the switcher cannot show (search, none,
  // userDefaults or no layout at all); an empty popover would be the result.
  return portrait ? kFirstPortraitLayout : kFirstLandscapeLayout;
}

void MainViewController::setLayout(ViewType type, bool force, bool save, bool portrait) {
  // A square popover counts as portrait: 600 by 600 is portrait, 800 wide by 600 high is landscape
  // unless `portrait` is set.
  const bool isPortrait = portrait || height() >= width();
  ViewType chosen = type;
  // Forced, `userDefaults` is not looked up and ends with no container shown. Unforced, it is
  // looked up and shown anew even if that layout is already on screen.
  if (!force) {
    if (type == ViewType::userDefaults)
      chosen = storedLayout(isPortrait);
    else if (type == currentLayout)
      return;
  }
  currentLayout = chosen;
  removeLayouts();
  // MonthList and Year have a container per orientation, so in landscape their portrait types are
  // swapped; the other layouts use one container for both.
  if (!isPortrait && currentLayout == ViewType::portrait_MonthList)
    currentLayout = ViewType::landscape_MonthList;
  if (!isPortrait && currentLayout == ViewType::portrait_Year) currentLayout = ViewType::landscape_Year;

  if (QWidget* container = prepareContainer(currentLayout)) {
    // Hidden containers are not resized along with the popover, so this one may still have an old
    // size.
    container->setGeometry(rect());
    container->show();
    container->raise();
    if (isList(currentLayout) && searchView) {
      searchView->emptySearchField();
      // The popover can be destroyed within the half second; the QPointer then reads as null where
      // a captured `this` would dangle.
      QPointer<MainViewController> self = this;
      foundation::dispatch::after(0.5, [self] {
        if (self && self->window()->isWindow() && self->searchView && self->window()->windowHandle())
          if (QWidget* field = self->searchView->searchField()) field->setFocus(Qt::OtherFocusReason);
      });
    }
  }

  // The list is never remembered for its own orientation: after MonthList and then portrait_List
  // in portrait, `userDefaults` leads back to MonthList.
  const bool listOfOrientation =
      currentLayout == (isPortrait ? ViewType::portrait_List : ViewType::landscape_List);
  if (!save || listOfOrientation || !isShownLayout(currentLayout)) return;
  // Remembered at once for the next layout asked for, and reported for the owner to store.
  (isPortrait ? settings_.portraitLayout : settings_.landscapeLayout) = rawValue(currentLayout);
  // Comes after the assignment, so a receiver calling storedLayout gets the new layout.
  Q_EMIT layoutChosen(currentLayout, isPortrait);
}

// The containers stay loaded and currentLayout keeps its value, so showing the same type again
// afterwards needs force; without it setLayout returns early.
void MainViewController::removeLayouts() {
  for (QWidget* container : containers()) container->hide();
}

QWidget* MainViewController::shownContainer() const {
  // isVisibleTo ignores whether the popover itself is open; isVisible would find nothing while it
  // is closed.
  for (QWidget* container : containers())
    if (container->isVisibleTo(this)) return container;
  return nullptr;
}

void MainViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (QWidget* container = shownContainer()) container->setGeometry(rect());
}

// Gives the container of a layout its colours and timers; none for the three types
// that name no layout.
QWidget* MainViewController::prepareContainer(ViewType layout) {
  const bool calendarWeeks = settings_.showCalendarWeeks;
  // The return type is stated because the two containers are of different classes.
  auto monthList = [&](auto* plain, auto* withWeeks) -> QWidget* {
    // Written only when a MonthList is prepared; other layouts leave it as it was.
    monthListWeeks_ = calendarWeeks;
    if (calendarWeeks) {
      if (withWeeks) prepareList(withWeeks->monthView, withWeeks->tableView);
      return withWeeks;
    }
    if (plain) prepareList(plain->monthView, plain->tableView);
    return plain;
  };
  auto page = [this](paging::PagingView* pager) -> QWidget* {
    if (pager) paging::setLayerBackground(pager, paging::pageColor(settings_));
    return pager;
  };
  // There is no default case, so a compiler that checks switches can point out a type added later.
  switch (layout) {
    case ViewType::portrait_Year:
      return page(yearPageControllerView);
    case ViewType::landscape_Year:
      return page(yearPageControllerViewLandscape);
    case ViewType::portrait_Month:
    case ViewType::landscape_Month:
      return page(miniMonthPageControllerView);
    case ViewType::portrait_WeekAgenda:
    case ViewType::landscape_WeekAgenda:
      return page(agendaPageControllerView);
    case ViewType::portrait_MonthList:
      return monthList(monthListView, monthListViewCW);
    case ViewType::landscape_MonthList:
      return monthList(monthListViewLandscape, monthListViewLandscapeCW);
    case ViewType::portrait_WeekList:
    case ViewType::landscape_WeekList:
      if (weekListView) prepareList(weekListView->weekView, weekListView->tableView);
      return weekListView;
    case ViewType::portrait_WeekWeek:
    case ViewType::landscape_WeekWeek:
      if (weekView) prepareGrids(weekView->weekView, weekView->weekWeekView, settings_);
      return weekView;
    case ViewType::portrait_List:
    case ViewType::landscape_List:
      if (searchView) searchView->updateView();
      return searchView;
    case ViewType::portrait_WeekDay:
    case ViewType::landscape_WeekDay:
      if (dayView) prepareGrids(dayView->weekView, dayView->weekDayView, settings_);
      return dayView;
    case ViewType::search:
    case ViewType::none:
    case ViewType::userDefaults:
      return nullptr;
  }
  return nullptr;
}

// The pager gets the strip colour and the table below it the page colour.
void MainViewController::prepareList(paging::PagingView* pager, TableViewContainer* list) {
  paging::setLayerBackground(pager, paging::stripColor(settings_));
  if (list && list->tableView) {
    list->tableView->tableView()->setBackgroundColor(paging::pageColor(settings_));
    list->tableView->tableView()->update();
  }
}
