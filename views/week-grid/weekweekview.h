#pragma once

#include <QPainterPath>
#include <optional>

#include "views/week-grid/timegridview.h"
#include "views/week-grid/weekgridviewdelegate.h"

// The seven-day time grid of one week page: a column per day between the user's first and
// last hour, the hour labels on the left, today's column tinted, the now line, and the
// week's timed events and reminders as boxes that can be moved and resized with the mouse.
// The document view of its page's WeekWeekScrollView, which hands it its items.
class WeekWeekView : public TimeGridView {
  Q_OBJECT

 public:
  explicit WeekWeekView(QWidget* parent = nullptr);

  void setDelegate(WeekGridViewDelegate* delegate) { setGridDelegate(delegate); }
  void setDelegate2(WeekGridViewDelegate2* delegate) { setGridDelegate2(delegate); }

  // Shows the week holding the date; draws at the next repaint.
  void setWeek(foundation::Date date);
  std::optional<foundation::Date> startDate() const { return startDate_; }
  std::optional<foundation::Date> endDate() const { return endDate_; }  // the week is [start, end)
  // Whether the week holds the clock's day.
  bool currentWeek() const;

  double dayWidth() const { return (width() - 39.0) / 7; }
  const QPainterPath& movePath() const { return movePath_; }

 protected:
  bool hasPeriod() const override { return startDate_.has_value(); }
  GridColumns makeColumns(HourRange range, QSizeF size) const override;
  GridMetrics metrics() const override;
  bool dayMoves() const override { return true; }
  bool isToday(int column) const override;
  bool pressKeepsHold(QPointF p) const override;
  MoveTask::Mode pressMode(QPointF p) const override;
  std::optional<MoveTask::Slot> slotAt(QPointF p, SlotUse use) const override;
  void updateMoveShape() override;
  QRectF moveBounds() const override { return movePath_.boundingRect(); }
  void fillMoveShape(QPainter& painter) const override;
  void drawGridLines(QPainter& painter) const override;
  std::optional<QPointF> startHandle() const override;
  std::optional<QPointF> endHandle() const override;
  QRectF moveTitleRect() const override;

 private:
  std::optional<foundation::Date> startDate_;
  std::optional<foundation::Date> endDate_;
  QPainterPath movePath_;
};
