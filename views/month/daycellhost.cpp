/*
 * Routes painting and mouse input between a page widget and the day cells that hostedCells()
 * supplies. A press or double click stores the cell under the pointer, the button and the count;
 * the release hands the count to that cell, wherever the pointer is by then. Today and its colour
 * are passed into the cells on each paint.
 */
#include "views/month/daycellhost.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "model/rects.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "views/month/datelabelview.h"

void DayCellHost::updateCell(const DateLabelView& cell) { update(cell.frame().toAlignedRect()); }

void DayCellHost::setViewSettings(const ViewSettings& settings) {
  // Compared before the old settings are overwritten; a change that keeps the same day waits for
  // the page's own update.
  const bool newDay = settings.clock.today != settings_.clock.today;
  settings_ = settings;
  if (newDay) QWidget::update();
}

DateLabelView* DayCellHost::cellAt(QPointF point) const {
  for (DateLabelView* cell : hostedCells())
    if (!cell->hidden && rectContains(cell->frame(), point)) return cell;
  return nullptr;
}

void DayCellHost::paintCells(QPainter& painter, const QRect& exposed) const {
  const foundation::Date today = settings_.clock.today;
  for (const DateLabelView* cell : hostedCells())
    if (cell->frame().intersects(exposed)) cell->paint(painter, today, todayColor_);
}

void DayCellHost::mousePressEvent(QMouseEvent* event) {
  pressed_ = cellAt(event->position());
  pressedButton_ = event->button();
  clickCount_ = 1;
}

void DayCellHost::mouseDoubleClickEvent(QMouseEvent* event) {
  pressed_ = cellAt(event->position());
  pressedButton_ = event->button();
  // Qt sends press, release, double click, release, so the cell gets a count of 1 before this 2.
  clickCount_ = 2;
}

void DayCellHost::mouseReleaseEvent(QMouseEvent* event) {
  DateLabelView* cell = pressed_;
  const Qt::MouseButton button = pressedButton_;
  // Cleared first, so one press leads to at most one call, and releasing another button cancels
  // it.
  pressed_ = nullptr;
  if (!cell || event->button() != button) return;
  if (button == Qt::RightButton)
    cell->rightMouseUp();
  else if (button == Qt::LeftButton)
    cell->mouseUp(clickCount_);
}

QMenu* DayCellHost::popDayMenu(foundation::Date start, QPointF at, std::function<void()> newEvent,
                               std::function<void()> newReminder) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  using foundation::FormatStyle;
  menu->addAction(foundation::DateFormatter().format(start, FormatStyle::Medium, FormatStyle::Short))
      ->setEnabled(false);
  menu->addSeparator();
  QObject::connect(menu->addAction(foundation::tr("New Event")), &QAction::triggered, this,
                   std::move(newEvent));
  QObject::connect(menu->addAction(foundation::tr("New Reminder")), &QAction::triggered, this,
                   std::move(newReminder));
  // popup() returns at once, so the actions fire later and the returned pointer holds only until
  // the menu closes.
  menu->popup(mapToGlobal(at.toPoint()));
  return menu;
}
