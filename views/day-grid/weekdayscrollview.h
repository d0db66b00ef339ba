#pragma once

#include "views/day-grid/weekdayview.h"
#include "views/week-grid/gridinvisibleview.h"
#include "views/week-grid/timegridscrollview.h"

// The markers of a day page: a row of triangles from the strip's left edge, one per hidden
// item, not placed above their items.
class DayGridInvisibleView : public WeekGridInvisibleView {
  Q_OBJECT

 public:
  using WeekGridInvisibleView::WeekGridInvisibleView;

 protected:
  double markerX(qsizetype i) const override { return 7.0 * double(i); }
};

// The scroll view of one day page around its WeekDayView, with the zoom "dayZoom"; it gives
// the grid its day.
class WeekDayScrollView : public TimeGridScrollView {
  Q_OBJECT

 public:
  explicit WeekDayScrollView(QWidget* parent = nullptr);

  WeekDayView* gridView() const { return grid_; }
  // The day holding the date; draws at the next repaint and scrolls nowhere.
  void setDate(foundation::Date date) { grid_->setCurrentDate(date); }

 protected:
  bool hasPeriod() const override { return grid_->currentDate().has_value(); }
  bool showsToday() const override;
  std::optional<int> firstHour() const override;
  bool skipsRepeatedX() const override { return false; }

 private:
  WeekDayView* grid_;
};
