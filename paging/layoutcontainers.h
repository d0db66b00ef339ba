#pragma once

#include <QWidget>

#include "paging/pagers.h"
#include "views/day-list/tableview.h"

class SearchViewDelegate;

// The layouts that stack a pager above a day list or a time grid. They have no behaviour
// of their own: their layouts ("MonthList", "Week", …) make and place the parts.

class MonthListView : public QWidget {
  Q_OBJECT
 public:
  explicit MonthListView(QWidget* parent = nullptr) : QWidget(parent) {}
  MonthPageController* monthView = nullptr;
  TableViewContainer* tableView = nullptr;
};

class MonthListViewCW : public QWidget {
  Q_OBJECT
 public:
  explicit MonthListViewCW(QWidget* parent = nullptr) : QWidget(parent) {}
  MonthPageControllerCW* monthView = nullptr;
  TableViewContainer* tableView = nullptr;
};

class WeekListView : public QWidget {
  Q_OBJECT
 public:
  explicit WeekListView(QWidget* parent = nullptr) : QWidget(parent) {}
  WeekViewPageController* weekView = nullptr;
  TableViewContainer* tableView = nullptr;
};

class WeekViewView : public QWidget {
  Q_OBJECT
 public:
  explicit WeekViewView(QWidget* parent = nullptr) : QWidget(parent) {}
  WeekViewPageController* weekView = nullptr;
  WeekWeekPageController* weekWeekView = nullptr;
};

class DayViewView : public QWidget {
  Q_OBJECT
 public:
  explicit DayViewView(QWidget* parent = nullptr) : QWidget(parent) {}
  WeekViewPageController* weekView = nullptr;
  WeekDayPageController* weekDayView = nullptr;
};

// What the layout switcher needs of the List layout's search panel, which the popover
// controller builds and registers as the layout "Search".
class SearchPanel : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual void setDelegate(SearchViewDelegate* delegate) = 0;
  virtual TableViewContainer* listContainer() const = 0;
  // Refreshes the panel from the settings and the theme.
  virtual void updateView() = 0;
  virtual QWidget* searchField() const = 0;
  virtual void emptySearchField() = 0;
};

namespace paging {
// Registers the layouts of the containers, the pagers and the time-grid pages; safe to call
// more than once.
void registerInterfaces();
}  // namespace paging
