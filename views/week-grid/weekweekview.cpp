/*
 * Supplies the week-specific geometry and drawing for the general time grid: seven equal day
 * columns to the right of the hour labels, each with its own wall-clock scale. Setting a week
 * fixes its half-open date range, from which the columns are built. Pointer positions turn into a
 * column and a quarter slot, while the item being moved turns into an outline path. That path then
 * serves for painting, for hit-testing and for placing the title.
 */
#include "views/week-grid/weekweekview.h"

#include <QPainter>

#include "model/theme.h"
#include "model/vmcalendar.h"

using foundation::Date;

WeekWeekView::WeekWeekView(QWidget* parent) : TimeGridView(GridLook::Grid::week, parent) {}

void WeekWeekView::setWeek(Date date) {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  startDate_ = calendar.startOfDay(calendar.startOfWeek(date));
  // A calendar week rather than seven times 86400 seconds, so the end stays at midnight when the
  // clocks change. Both dates must be set before the period is shown, as the columns are built
  // from them.
  endDate_ = calendar.addingWeeks(*startDate_, 1);
  showPeriod();
}

GridColumns WeekWeekView::makeColumns(HourRange range, QSizeF size) const {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  GridColumns columns;
  // A width of 739 gives columns of 100.
  columns.dayWidth = (size.width() - 39) / 7;
  columns.height = size.height();
  columns.rangeStart = *startDate_;
  columns.rangeEnd = *endDate_;
  for (int k = 0; k < 7; ++k)
    columns.days.append(TimeScale(calendar.addingDays(*startDate_, k), range, size.height(),
                                  TimeScale::Rows::WallClock, calendar));
  return columns;
}

GridMetrics WeekWeekView::metrics() const { return GridMetrics::week(); }

bool WeekWeekView::currentWeek() const {
  const Date today = viewSettings().clock.today;
  return startDate_ && today >= *startDate_ && today < *endDate_;
}

bool WeekWeekView::isToday(int column) const {
  // The week test comes first, so no columns are asked for while no week is set. The comparison is
  // exact and matches only if the clock's day is given as its start of day.
  return currentWeek() && columns().days[column].day() == viewSettings().clock.today;
}

bool WeekWeekView::pressKeepsHold(QPointF p) const {
  // The 10 px margin lets a press on the outer half of a resize area still count as belonging to
  // the item.
  return rectContains(movePath_.boundingRect().adjusted(-10, -10, 10, 10), p);
}

// A press near the start or end corner resizes, any other moves. The start is tested first and
// wins where both areas overlap; a corner outside this week can't be grabbed.
MoveTask::Mode WeekWeekView::pressMode(QPointF p) const {
  const MoveTask& task = *moveTask();
  const QPointF s = columns().startPoint(task.start), e = columns().endPoint(task.end, task.start);
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  if (rectContains(QRectF(s.x() - 10, s.y() - 10, 20, 20), p) &&
      calendar.startOfDay(task.start) >= *startDate_)
    return MoveTask::Mode::start;
  if (rectContains(QRectF(e.x() - 10, std::max(s.y(), e.y() - 10), 20, 20), p) && task.end <= *endDate_)
    return MoveTask::Mode::end;
  return MoveTask::Mode::move;
}

std::optional<MoveTask::Slot> WeekWeekView::slotAt(QPointF p, SlotUse use) const {
  const GridColumns& grid = columns();
  // Drags over the hour labels or above the first hour line change nothing.
  if (use == SlotUse::drag && (p.y() < 8 || p.x() < 40)) return std::nullopt;
  const double px = p.x() - 40;
  // With columns of 100, x = 250 gives px = 210 and column 2. A press over the labels falls into
  // the first column.
  int c = px < 0 ? 0 : int(std::floor(px / grid.dayWidth));
  if (c > 6) {
    // Right of the last column a drag changes nothing, while other uses take the last day.
    if (use == SlotUse::drag) return std::nullopt;
    c = 6;
  }
  const TimeScale& scale = grid.days[c];
  // A press counts a point on a quarter line to the quarter below, a drag and the menu to
  // the one above; above the first line is always the first shown quarter.
  const auto onLine =
      use == SlotUse::press ? TimeScale::OnLine::QuarterBelow : TimeScale::OnLine::QuarterAbove;
  // The slot points to a scale inside the columns, so it must not be kept beyond them.
  return MoveTask::Slot{&scale, scale.quarterAt(p.y(), onLine)};
}

void WeekWeekView::updateMoveShape() {
  // Cleared first, so that without a moved item the bounds are empty.
  movePath_ = QPainterPath();
  if (!moveTask() || !hasPeriod()) return;
  const MoveTask& task = *moveTask();
  const GridColumns& grid = columns();
  const QPointF s = grid.startPoint(task.start), e = grid.endPoint(task.end, task.start);
  const double dw = grid.dayWidth, h = grid.height;
  // Within one day the box is at least 20 px high, so a very short item can still be seen and
  // grabbed.
  if (task.oneDay()) {
    movePath_.addRect(QRectF(s.x(), s.y(), e.x() - s.x(), std::max(20.0, e.y() - s.y())));
  } else {
    // Over several days the outline covers the first column from the start down, whole columns
    // between, and the last column down to the end. From Monday 14:00 to Wednesday 10:00 that is
    // Monday's lower part, all of Tuesday and Wednesday's upper part.
    movePath_.addPolygon(
        QPolygonF({s, QPointF(s.x() + dw, s.y()), QPointF(s.x() + dw, 8), QPointF(e.x(), 8), e,
                   QPointF(e.x() - dw, e.y()), QPointF(e.x() - dw, h), QPointF(s.x(), h), s}));
    movePath_.closeSubpath();
  }
}

void WeekWeekView::fillMoveShape(QPainter& painter) const { painter.drawPath(movePath_); }

std::optional<QPointF> WeekWeekView::startHandle() const {
  const MoveTask& task = *moveTask();
  // An item that began before this week has no start handle here, matching the test for a press.
  if (VMCalendar::shared().calendar().startOfDay(task.start) < *startDate_) return std::nullopt;
  const QPointF s = columns().startPoint(task.start);
  return QPointF(s.x(), s.y() - 0.5);
}

std::optional<QPointF> WeekWeekView::endHandle() const {
  const MoveTask& task = *moveTask();
  if (task.end > *endDate_) return std::nullopt;
  const QPointF e = columns().endPoint(task.end, task.start);
  return QPointF(e.x(), e.y() + 0.5);
}

QRectF WeekWeekView::moveTitleRect() const {
  const MoveTask& task = *moveTask();
  const QPointF s = columns().startPoint(task.start), e = columns().endPoint(task.end, task.start);
  const QRectF b = movePath_.boundingRect();
  // The title sits at the height of the start. If the end lies higher up in its column, the
  // outline doesn't reach that column at this height, so only one column's width is used.
  const double w = e.y() > s.y() ? e.x() - s.x() : columns().dayWidth;
  return QRectF(b.left() + 4, s.y() + 2, w - 4, b.height() - 2);
}

void WeekWeekView::drawGridLines(QPainter& p) const {
  const GridColumns& grid = columns();
  const QColor line = gridLineColor(viewSettings());
  p.save();
  // Without antialiasing the 1 px lines stay sharp; the restore at the end gives the caller its
  // own settings back.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(line, 1));
  // All seven scales share range, height and clock rows, so the first day's lines fit every
  // column.
  for (const TimeScale::Line& l : grid.days.first().hourLines())
    p.drawLine(QPointF(40, l.y), QPointF(width() - 5, l.y));
  QColor tint = line;
  tint.setAlphaF(0.7f);
  for (int k = 0; k < 7; ++k) {
    // The right edge of column k: with columns of 100, k = 2 gives 340 and a tint from 240 on. The
    // tint goes first so that this edge line is drawn over it.
    const double x = 40 + (k + 1) * grid.dayWidth;
    if (isToday(k)) p.fillRect(QRectF(x - grid.dayWidth, 8, grid.dayWidth, height()), tint);
    p.drawLine(QPointF(x, 8), QPointF(x, height()));
  }
  p.restore();
}
