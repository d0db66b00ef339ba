#pragma once

#include <QWidget>

#include "model/viewsettings.h"
#include "model/viewtype.h"
#include "paging/layoutcontainers.h"

class AgendaViewDelegate;
class DayGridViewDelegate;
class MiniMonthViewDelegate;
class MonthViewDelegate;
class SearchViewDelegate;
class TableViewDelegate;
class WeekGridViewDelegate;
class WeekViewAllDayDelegate;
class WeekViewDelegate;

// Everything inside the layouts that reports to the popover controller, one pointer per
// protocol; the popover controller answers them all (LayoutDelegates::of).
struct LayoutDelegates {
  MonthPageControllerDelegate* monthPager = nullptr;
  MonthPageControllerCWDelegate* monthPagerCW = nullptr;
  MonthViewDelegate* month = nullptr;
  TableViewDelegate* list = nullptr;
  MiniMonthPageControllerDelegate* miniMonthPager = nullptr;
  MiniMonthViewDelegate* miniMonth = nullptr;
  AgendaPageControllerDelegate* agendaPager = nullptr;
  AgendaViewDelegate* agenda = nullptr;
  YearPageControllerDelegate* yearPager = nullptr;
  WeekViewPageControllerDelegate* weekPager = nullptr;
  WeekViewDelegate* week = nullptr;
  WeekWeekPageControllerDelegate* weekGridPager = nullptr;
  WeekViewAllDayDelegate* allDay = nullptr;
  WeekGridViewDelegate* weekGrid = nullptr;
  WeekDayPageControllerDelegate* dayGridPager = nullptr;
  DayGridViewDelegate* dayGrid = nullptr;
  SearchViewDelegate* search = nullptr;

  template <class Popover>
  static LayoutDelegates of(Popover* p) {
    return {p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p};
  }
};

// The layout switcher: it holds every layout's container, loaded once, and shows the
// one of the chosen layout. Dates and items do not pass through it: the popover
// controller reads currentLayout and reaches the pagers through the containers.
class MainViewController : public QWidget {
  Q_OBJECT
 public:
  explicit MainViewController(QWidget* parent = nullptr);

  // The layout on screen; none until the first is shown.
  ViewType currentLayout = ViewType::none;

  MonthListView* monthListView = nullptr;
  MonthListViewCW* monthListViewCW = nullptr;
  MonthListView* monthListViewLandscape = nullptr;
  MonthListViewCW* monthListViewLandscapeCW = nullptr;
  MiniMonthPageController* miniMonthPageControllerView = nullptr;
  AgendaPageController* agendaPageControllerView = nullptr;
  YearPageController* yearPageControllerView = nullptr;
  YearPageController* yearPageControllerViewLandscape = nullptr;
  WeekViewView* weekView = nullptr;
  WeekListView* weekListView = nullptr;
  DayViewView* dayView = nullptr;
  SearchPanel* searchView = nullptr;

  // The settings every page and list of every container shows by; MonthList with or without
  // week numbers follows them from the next layout shown on.
  void setViewSettings(const ViewSettings& settings);
  const ViewSettings& viewSettings() const { return settings_; }

  // Makes the popover controller the delegate of everything inside every container.
  void setDelegates(const LayoutDelegates& delegates);
  template <class Popover>
  void setDelegates(Popover* popover) {
    setDelegates(LayoutDelegates::of(popover));
  }

  // Shows the layout of `type`. force: `type` as given, also when it is already shown;
  // without it `userDefaults` is the layout remembered for the orientation and a type already
  // on screen changes nothing. save: remember the layout for the orientation (layoutChosen
  // tells the owner, who stores it). portrait:
  // treat the popover as portrait, else it is portrait while at least as high as wide.
  void setLayout(ViewType type, bool force, bool save, bool portrait);
  // Takes every container out of the view.
  void removeLayouts();

  // The container showing now, or none.
  QWidget* shownContainer() const;
  // Whether the MonthList container last shown is the twin with week numbers: the setting
  // changes it only from the next layout shown on, so what is on screen may differ from it.
  bool monthListShowsWeeks() const { return monthListWeeks_; }
  // The layout remembered for an orientation, as the settings handed last say or as this
  // switcher saved it since; a value that names no layout the switcher shows reads as the
  // first-launch layout of that orientation.
  ViewType storedLayout(bool portrait) const;

 Q_SIGNALS:
  // A layout to remember for an orientation, for the owner to store.
  void layoutChosen(ViewType layout, bool portrait);
  // A time grid's zoom the user chose (the week grid's or the day grid's, by layout kind), as a
  // ratio of the visible height, for the owner to store.
  void zoomChosen(ViewType grid, double ratio);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void viewDidLoad();
  QWidget* prepareContainer(ViewType layout);
  void prepareList(paging::PagingView* pager, TableViewContainer* list);
  QList<QWidget*> containers() const;
  void connectZoom();

  ViewSettings settings_;
  bool monthListWeeks_ = false;
};
