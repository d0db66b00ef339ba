// The page's two context menus: the item menu over a held item, the empty-space menu for a
// new or pasted item on the clicked day.
#include <QMenu>
#include <QPointer>

#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "views/agenda/agendaview.h"
#include "views/week-grid/itemmenu.h"

using foundation::Date;
using foundation::tr;

namespace {

// 12:00 on the day's wall clock, which on a day the clocks change is not 43,200 s after
// its start.
Date noonOf(Date day) {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  foundation::DateComponents noon = calendar.components(day);
  noon.hour = 12;
  noon.minute = 0;
  noon.second = 0;
  noon.fraction = 0;
  return calendar.date(noon);
}

}  // namespace

void AgendaView::rightMouseUp(QPointF point) {
  ensureLayout();
  if (const qsizetype hit = lastRectContaining(appointmentRects(), point); hit >= 0) {
    if (hold_.take(appointmentRectAppointments()[hit])) {
      shownTitle_.reset();
      setMoveRects(hold_.task.start, hold_.task.end, hold_.task.allDay);
      redrawAnimated();
    }
  }
  if (!hold_.isHeld()) return showEmptyMenu(point);
  // The grids' item menu, the same entries in the same order for the same items.
  ItemMenuActions actions;
  actions.complete = [this](bool) { menuComplete(); };
  actions.mail = [this] { menuMail(); };
  actions.copyLink = [this] { menuCopyLink(); };
  actions.maps = [this] { menuMaps(); };
  actions.copy = [this] { menuCopy(); };
  actions.duplicate = [this] { menuDuplicate(); };
  actions.remove = [this] { menuDelete(); };
  popUp(makeItemMenu(this, hold_.event(), hold_.reminder(), actions), point);
}

void AgendaView::showEmptyMenu(QPointF point) {
  const std::optional<Date> day = dayAt(point);
  if (!day) return;
  newDate_ = day;
  auto* menu = new QMenu(this);
  const bool pasteable = delegate2_ && (delegate2_->copiedEvent() || delegate2_->copiedReminder());
  if (pasteable) {
    menu->addAction(tr("Paste"), this, &AgendaView::menuPaste);
    menu->addSeparator();
  } else {
    const Date now = foundation::now();
    newDate_ = *day == dates::startOfDay(now) ? dates::nextFullHour(now) : noonOf(*day);
    const foundation::DateFormatter formatter;
    QAction* title = menu->addAction(
        formatter.format(*newDate_, foundation::FormatStyle::Medium, foundation::FormatStyle::Short));
    title->setEnabled(false);
    menu->addSeparator();
  }
  menu->addAction(tr("New Event"), this, &AgendaView::menuNewEvent);
  menu->addAction(tr("New Reminder"), this, &AgendaView::menuNewReminder);
  popUp(menu, point);
}

void AgendaView::popUp(QMenu* menu, QPointF point) {
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The release waits for the chosen action and then ends only the hold this menu was
  // about, not one that a press after the menu took meanwhile.
  const quint64 serial = hold_.serial;
  releaseAfterClosing(menu, this, [this, serial] {
    if (hold_.serial == serial) cancelMove();
  });
  shownMenu_ = menu;
  menu->popup(mapToGlobal(point.toPoint()));
}

// Item actions: each ends the hold, delegate or not.

void AgendaView::menuComplete() {
  if (delegate_ && hold_.reminder()) delegate_->toggleCompleted(hold_.reminder());
  endHold();
}

void AgendaView::menuCopy() {
  if (delegate2_) delegate2_->setCopied(hold_.event(), hold_.reminder());
  endHold();
}

void AgendaView::menuDuplicate() {
  if (hold_.event() && delegate_)
    delegate_->newEvent(hold_.event()->event->startDate, hold_.event());
  else if (hold_.reminder() && hold_.reminder()->startDate && delegate_)
    delegate_->newReminder(*hold_.reminder()->startDate, hold_.reminder());
  if (delegate2_) delegate2_->setCopied(nullptr, nullptr);
  endHold();
}

void AgendaView::menuMail() {
  if (delegate_) delegate_->shareByMail(hold_.event(), hold_.reminder());
  endHold();
}

void AgendaView::menuCopyLink() {
  if (delegate_) delegate_->copyLink(hold_.event(), hold_.reminder());
  endHold();
}

void AgendaView::menuMaps() {
  if (delegate_) delegate_->openInMaps(hold_.event(), hold_.reminder());
  endHold();
}

void AgendaView::menuDelete() {
  if (delegate_) delegate_->deleteAppointment(hold_.event(), hold_.reminder());
  endHold();
}

// Empty-space actions.

void AgendaView::menuPaste() {
  if (!delegate2_) return;
  const VMEventPtr event = delegate2_->copiedEvent();
  const VMReminderPtr reminder = event ? nullptr : delegate2_->copiedReminder();
  if (delegate_ && newDate_) {
    if (event)
      delegate_->newEvent(*newDate_, event);
    else if (reminder)
      delegate_->newReminder(*newDate_, reminder);
  }
  delegate2_->setCopied(nullptr, nullptr);
}

void AgendaView::menuNewEvent() {
  if (!delegate_ || !delegate2_ || !newDate_) return;
  delegate_->newEvent(*newDate_, nullptr);
  delegate2_->setCopied(nullptr, nullptr);
  newDate_.reset();
}

void AgendaView::menuNewReminder() {
  if (!delegate_ || !delegate2_ || !newDate_) return;
  delegate_->newReminder(*newDate_, nullptr);
  delegate2_->setCopied(nullptr, nullptr);
  newDate_.reset();
}
