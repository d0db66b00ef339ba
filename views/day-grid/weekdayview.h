#pragma once

#include <optional>

#include "views/day-grid/daygridviewdelegate.h"
#include "views/week-grid/timegridview.h"

// The one-day time grid of a day page: one column between the user's first and last hour,
// with a row for every hour the day's clock runs through (23 or 25 on a daylight-saving
// day), the hour labels, the now line on today's page, and the day's timed events and
// reminders as boxes that can be moved within the day and resized. The document view of
// its page's WeekDayScrollView, which gives it its day and items.
class WeekDayView : public TimeGridView {
  Q_OBJECT

 public:
  explicit WeekDayView(QWidget* parent = nullptr);

  void setDelegate(DayGridViewDelegate* delegate) { setGridDelegate(delegate); }
  void setDelegate2(DayGridViewDelegate2* delegate) { setGridDelegate2(delegate); }

  // The start of the shown day; set by the scroll view.
  void setCurrentDate(foundation::Date day);
  std::optional<foundation::Date> currentDate() const { return currentDate_; }

  double dayWidth() const { return width() - 45.0; }
  QRectF moveRect() const { return moveRect_; }

 protected:
  bool hasPeriod() const override { return currentDate_.has_value(); }
  GridColumns makeColumns(HourRange range, QSizeF size) const override;
  GridMetrics metrics() const override;
  bool dayMoves() const override { return false; }
  bool isToday(int column) const override;
  bool pressKeepsHold(QPointF p) const override;
  MoveTask::Mode pressMode(QPointF p) const override;
  std::optional<MoveTask::Slot> slotAt(QPointF p, SlotUse use) const override;
  void updateMoveShape() override;
  QRectF moveBounds() const override { return moveRect_; }
  void fillMoveShape(QPainter& painter) const override;
  void drawGridLines(QPainter& painter) const override;
  std::optional<QPointF> startHandle() const override;
  std::optional<QPointF> endHandle() const override;
  QRectF moveTitleRect() const override;
  void afterAutoScroll(double request, double origin, double visibleHeight) override;

 private:
  std::optional<foundation::Date> currentDate_;
  QRectF moveRect_;
};
