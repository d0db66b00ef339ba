#pragma once

#include "views/week-grid/timegridscrollview.h"
#include "views/week-grid/weekweekview.h"

// The scroll view of one week page around its WeekWeekView, with the zoom "weekZoom".
class WeekWeekScrollView : public TimeGridScrollView {
  Q_OBJECT

 public:
  explicit WeekWeekScrollView(QWidget* parent = nullptr);

  WeekWeekView* gridView() const { return grid_; }

 protected:
  bool hasPeriod() const override;
  bool showsToday() const override;
  std::optional<int> firstHour() const override;
  bool skipsRepeatedX() const override { return true; }

 private:
  WeekWeekView* grid_;
};
