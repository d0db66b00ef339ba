/*
 * Lays out one day as a single time column and shapes the held item in it. setCurrentDate fixes
 * the day, makeColumns turns it into a time scale, and the other methods read that scale through
 * columns(). updateMoveShape derives moveRect_ from the held task; pressing, painting and the
 * title then use that rectangle, so it must run after the task or the columns change.
 */
#include "views/day-grid/weekdayview.h"

#include <QPainter>

#include "model/vmcalendar.h"

using foundation::Date;

WeekDayView::WeekDayView(QWidget* parent) : TimeGridView(GridLook::Grid::day, parent) {}

// Stored as the start of the day, because isToday compares it for equality with the clock's today.
void WeekDayView::setCurrentDate(Date day) {
  currentDate_ = VMCalendar::shared().calendar().startOfDay(day);
  showPeriod();
}

// Needs a day to be set, since currentDate_ is dereferenced here.
GridColumns WeekDayView::makeColumns(HourRange range, QSizeF size) const {
  GridColumns columns;
  // The 45 px are the 40 left of the hour lines and the 5 right of them in drawGridLines, and
  // dayWidth() subtracts the same: a 345 px page has a 300 px column.
  columns.dayWidth = size.width() - 45;
  columns.height = size.height();
  columns.days.append(TimeScale(*currentDate_, range, size.height(), TimeScale::Rows::OwnHours,
                                VMCalendar::shared().calendar()));
  columns.rangeStart = columns.days.first().visibleStart();
  columns.rangeEnd = columns.days.first().visibleEnd();
  return columns;
}

GridMetrics WeekDayView::metrics() const { return GridMetrics::day(); }

bool WeekDayView::isToday(int) const { return currentDate_ == viewSettings().clock.today; }

bool WeekDayView::pressKeepsHold(QPointF p) const { return rectContains(moveRect_, p); }

MoveTask::Mode WeekDayView::pressMode(QPointF p) const {
  const MoveTask& task = *moveTask();
  const GridColumns& grid = columns();
  const QPointF s = grid.startPoint(task.start), e = grid.endPoint(task.end, task.start);
  const TimeScale& scale = grid.days.first();
  if (rectContains(QRectF(s.x(), s.y(), 20, 20), p) && task.start >= scale.visibleStart())
    return MoveTask::Mode::start;
  // The square never begins above the item's start: for a box from y 100 to 110 it begins at 100,
  // not 90. Where it overlaps the start square, the start wins because it is tested first.
  if (rectContains(QRectF(e.x() - 20, std::max(s.y(), e.y() - 20), 20, 20), p) &&
      task.end <= scale.visibleEnd())
    return MoveTask::Mode::end;
  return MoveTask::Mode::move;
}

std::optional<MoveTask::Slot> WeekDayView::slotAt(QPointF p, SlotUse) const {
  // One column: only y counts, a point on a quarter line belongs to the quarter below it,
  // and above the first line is the first shown quarter.
  const TimeScale& scale = columns().days.first();
  // The slot points at the scale inside columns() rather than copying it.
  return MoveTask::Slot{&scale, scale.quarterAt(p.y(), TimeScale::OnLine::QuarterBelow)};
}

void WeekDayView::updateMoveShape() {
  moveRect_ = QRectF();
  if (!moveTask() || !hasPeriod()) return;
  const MoveTask& task = *moveTask();
  const QPointF s = columns().startPoint(task.start), e = columns().endPoint(task.end, task.start);
  moveRect_ = QRectF(s.x(), s.y(), e.x() - s.x(), e.y() - s.y());
  // A short item still gets 20 px to paint and press, so the rectangle can reach below the item's
  // real end.
  if (std::abs(moveRect_.height()) < 20) moveRect_.setHeight(20);
}

void WeekDayView::fillMoveShape(QPainter& painter) const { painter.drawRect(moveRect_); }

// Tests the same limit as pressMode, so a start before the visible hours has neither a handle nor
// a square to press.
std::optional<QPointF> WeekDayView::startHandle() const {
  const MoveTask& task = *moveTask();
  if (task.start < columns().days.first().visibleStart()) return std::nullopt;
  const QPointF s = columns().startPoint(task.start);
  return QPointF(s.x(), s.y() - 0.5);
}

std::optional<QPointF> WeekDayView::endHandle() const {
  const MoveTask& task = *moveTask();
  if (task.end > columns().days.first().visibleEnd()) return std::nullopt;
  const QPointF e = columns().endPoint(task.end, task.start);
  return QPointF(e.x(), e.y() + 0.5);
}

// Takes x and height from moveRect_, so updateMoveShape must have run for the current task.
QRectF WeekDayView::moveTitleRect() const {
  const QPointF s = columns().startPoint(moveTask()->start);
  return QRectF(moveRect_.x() + 6, s.y() + 4, dayWidth() - 4, moveRect_.height());
}

void WeekDayView::drawGridLines(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(gridLineColor(viewSettings()), 1));
  for (const TimeScale::Line& l : columns().days.first().hourLines())
    p.drawLine(QPointF(40, l.y), QPointF(width() - 5, l.y));
  p.restore();
}

void WeekDayView::afterAutoScroll(double request, double origin, double visibleHeight) {
  // The pointer rests while the grid scrolls under it: the held item follows.
  moveItem(QPointF(0, request > 0 ? origin + request : origin + visibleHeight + request));
}
