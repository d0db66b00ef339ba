/*
 * Builds the paging layouts in code and registers factories for them by name. A container factory
 * creates the container under the parent it is handed, stores its parts in the container's public
 * fields and places them with a box layout. The parts are children of the container and are
 * deleted with it, so the fields do not own them. The helpers are templates because the containers
 * share field names but no common base class.
 */
#include "paging/layoutcontainers.h"

#include <QBoxLayout>

#include "resources/interfaceregistry.h"

namespace paging {
namespace {

constexpr int kStripHeight = 56;  // the one-week strip above a list or a grid

// Construction and awakeFromNib are separate steps. A pager that needs a property set between
// them, as the year pager does, cannot be made with this helper.
template <class Pager>
Pager* makePager(QWidget* parent) {
  auto* pager = new Pager(parent);
  pager->awakeFromNib();
  return pager;
}

// Giving the container to the constructor installs the layout on it, so the caller only adds
// widgets. Zero margins and spacing replace the style's defaults, so the parts touch each other
// and the container's edges.
QBoxLayout* bareLayout(QWidget* container, QBoxLayout::Direction direction) {
  auto* layout = new QBoxLayout(direction, container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// The month grid above the day list, or beside it in landscape.
template <class Container, class Pager>
QWidget* monthList(QWidget* parent, bool landscape) {
  auto* container = new Container(parent);
  auto* layout = bareLayout(container, landscape ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  container->monthView = makePager<Pager>(container);
  container->tableView = new TableViewContainer(container);
  // The stretch factors divide the length: stacked, the grid gets 9 parts of 20 and the list 11,
  // so a height of 600 gives 270 and 330 unless a part's own size limits intervene. Side by side
  // they get equal halves.
  layout->addWidget(container->monthView, landscape ? 1 : 9);
  layout->addWidget(container->tableView, landscape ? 1 : 11);
  return container;
}

// The week strip above the part that fills the rest.
template <class Container>
QBoxLayout* stripAbove(Container* container) {
  // The strip has a fixed height and no stretch. The layout is returned so that the caller can add
  // the lower part with stretch 1, which then takes all the remaining height.
  auto* layout = bareLayout(container, QBoxLayout::TopToBottom);
  container->weekView = makePager<WeekViewPageController>(container);
  container->weekView->setFixedHeight(kStripHeight);
  layout->addWidget(container->weekView);
  return layout;
}

}  // namespace

void registerInterfaces() {
  auto& registry = resources::InterfaceRegistry::shared();
  registry.registerWidget("", "MonthList",
                          [](QWidget* p) { return monthList<MonthListView, MonthPageController>(p, false); });
  registry.registerWidget("", "MonthListCW", [](QWidget* p) {
    return monthList<MonthListViewCW, MonthPageControllerCW>(p, false);
  });
  registry.registerWidget("", "MonthListLandscape",
                          [](QWidget* p) { return monthList<MonthListView, MonthPageController>(p, true); });
  registry.registerWidget("", "MonthListLandscapeCW", [](QWidget* p) {
    return monthList<MonthListViewCW, MonthPageControllerCW>(p, true);
  });
  registry.registerWidget("", "WeekList", [](QWidget* p) -> QWidget* {
    auto* container = new WeekListView(p);
    // The list is created before the strip but still lands below it: the position follows the
    // order of the addWidget calls, not the order of creation.
    container->tableView = new TableViewContainer(container);
    stripAbove(container)->addWidget(container->tableView, 1);
    return container;
  });
  registry.registerWidget("", "Week", [](QWidget* p) -> QWidget* {
    auto* container = new WeekViewView(p);
    container->weekWeekView = makePager<WeekWeekPageController>(container);
    stripAbove(container)->addWidget(container->weekWeekView, 1);
    return container;
  });
  registry.registerWidget("", "Day", [](QWidget* p) -> QWidget* {
    auto* container = new DayViewView(p);
    container->weekDayView = makePager<WeekDayPageController>(container);
    stripAbove(container)->addWidget(container->weekDayView, 1);
    return container;
  });
  // These pagers need nothing set before awakeFromNib, so the helper itself serves as the factory.
  registry.registerWidget("Main", "MiniMonthPagingController", makePager<MiniMonthPageController>);
  registry.registerWidget("Main", "AgendaPagingController", makePager<AgendaPageController>);
  // One pager class is registered under two names that differ only in the flag. The flag is
  // captured by value because the factory can run after the loop variable is gone.
  for (const bool portrait : {true, false})
    registry.registerWidget("Main", portrait ? "YearPagingController" : "YearPagingControllerLandscape",
                            [portrait](QWidget* p) -> QWidget* {
                              auto* pager = new YearPageController(p);
                              // Set before awakeFromNib, so that the pager already knows its
                              // orientation when that step runs.
                              pager->isPortrait = portrait;
                              pager->awakeFromNib();
                              return pager;
                            });
  // The pages, as their pagers load them.
  registry.registerWidget("", "MonthView",
                          [](QWidget* p) { return new MonthView(MonthViewStyle::monthList(false), p); });
  // Both month pages are the same class and differ only in the style they are given, unlike their
  // containers and pagers, which have a separate CW class.
  registry.registerWidget("", "MonthViewCW",
                          [](QWidget* p) { return new MonthView(MonthViewStyle::monthList(true), p); });
  registry.registerWidget("", "WeekView", [](QWidget* p) { return new WeekView(p); });
  registry.registerWidget("", "YearView",
                          [](QWidget* p) { return new YearView(YearView::Orientation::Portrait, p); });
  registry.registerWidget("", "YearViewLandscape",
                          [](QWidget* p) { return new YearView(YearView::Orientation::Landscape, p); });
  registry.registerWidget("", "MiniMonth", [](QWidget* p) { return new MiniMonthView(p); });
  registry.registerWidget("", "WeekWeekContainer", [](QWidget* p) { return new WeekWeekContainer(p); });
  registry.registerWidget("", "WeekDayContainer", [](QWidget* p) { return new WeekDayContainer(p); });
  agendaview::registerInterfaces();
}

}  // namespace paging
