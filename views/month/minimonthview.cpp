/*
 * Keeps one month page up to date and turns pointer input into requests to its delegates. Dates,
 * settings and size shape the grid; the records then become items, and the items bars, in that
 * order, because each step reads the one before. The last two steps can be put off by stale_, and
 * whoever needs the bars catches up through ensureItems. A press stores its record in drag_, which
 * dragging, the preview and the item menu all work from, until reset drops it and lays the page
 * out afresh.
 */
#include "views/month/minimonthview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "controls/platformcolors.h"
#include "model/mapplace.h"
#include "model/rects.h"
#include "model/vmcalendar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "views/month/monthview.h"

namespace {

// A missing item or one without a calendar counts as read-only, so callers can pass a null
// pointer.
bool writable(const calendarstore::CalendarItem* item) {
  return item && item->calendar && item->calendar->allowsContentModifications;
}

}  // namespace

// look_ is built from settings_, so settings_ has to stay declared before it in the class: members
// are initialised in the order of declaration.
MiniMonthView::MiniMonthView(QWidget* parent) : QWidget(parent), look_(minimonth::Look::of(settings_)) {
  setFocusPolicy(Qt::ClickFocus);
}

void MiniMonthView::setDate(foundation::Date date) {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  // A copy of the old state, taken before the members change, to be compared with the new state
  // below.
  const auto shown = std::tuple(startDate, selectedDate, look_, size());
  selectedDate = date;
  // The grid begins with the week that holds the first of the month, so it can start in the month
  // before.
  startDate = calendar.startOfWeek(calendar.startOfMonth(date));
  // 42 cells end 41 days after the first: a grid from 30 March ends on 10 May.
  endDate = VMCalendar::shared().autoupdatingCalendar().addingDays(*startDate, 41);
  look_ = minimonth::Look::of(settings_);
  // Needs the dates and look_ set above, as it reads all three.
  layoutGrid();
  // A refresh sets the same date again: the bars stand. Otherwise the page is laid out with the
  // items it has (those of the period shown before) when it is painted or asked, unless the
  // period's own records come first.
  if (shown != std::tuple(startDate, selectedDate, look_, size())) {
    stale_ = true;
    update();
  }
}

void MiniMonthView::setAppointments(std::optional<QList<VMAppointmentPtr>> records) {
  // From here items_ is empty while bars_ still holds indexes into the old list. relayoutItems
  // below either rebuilds both or sets stale_, which makes ensureItems rebuild them before they
  // are read.
  foundation::dispatch::releaseOnPool(std::exchange(appointments, std::move(records)),
                                      std::exchange(items_, {}));
  if (appointments && drag_.holds()) {
    // A reload while an item is held: follow the same occurrence in the fresh records.
    for (const VMAppointmentPtr& record : *appointments) {
      // The occurrence date is compared as well because the occurrences of a repeating event can
      // share an identifier. The hold must move to the fresh pointer, since the layout finds the
      // held item by comparing record pointers. moveDay and dayOffset stay, so a drag goes on
      // where it was.
      if (auto event = std::dynamic_pointer_cast<VMEvent>(record);
          event && drag_.event && event->event && drag_.event->event &&
          event->event->eventIdentifier == drag_.event->event->eventIdentifier &&
          event->event->occurrenceDate == drag_.event->event->occurrenceDate) {
        drag_.event = event;
        break;
      }
      if (auto reminder = std::dynamic_pointer_cast<VMReminder>(record);
          reminder && drag_.reminder && reminder->reminder && drag_.reminder->reminder &&
          reminder->reminder->calendarItemIdentifier == drag_.reminder->reminder->calendarItemIdentifier) {
        drag_.reminder = reminder;
        break;
      }
    }
  }
  relayoutItems();
  update();
}

void MiniMonthView::setViewSettings(const ViewSettings& settings) {
  const bool alike = settings.showsAlike(settings_);
  // The new settings with the old clock put back: if these show alike while the full settings do
  // not, the clock is all that differs.
  ViewSettings sameClock = settings;
  sameClock.clock = settings_.clock;
  // The clock moved on within the day (each opening of the popover hands a new one): the grid
  // and the bars stand, only events that have ended since look faded. Hidden ended events would
  // leave gaps.
  const bool clockOnly = !alike && sameClock.showsAlike(settings_) &&
                         settings.clock.today == settings_.clock.today && !look_.hidePastTodayEvents &&
                         !drag_.holds();
  // Stored even when nothing visible changes, and before the branches below, which read the clock
  // and the look from here.
  settings_ = settings;
  if (alike) return;
  if (clockOnly) {
    if (stale_) return;  // laid out by this clock once it comes into view
    const minimonth::Clock clock = minimonth::Clock::of(settings_.clock);
    for (minimonth::Item& item : items_) minimonth::moveClock(item, clock);
    update();
    return;
  }
  // A page without a date has nothing to lay out; setDate takes its look from settings_ later.
  if (selectedDate) redisplay();
}

// The order matters: the grid is laid out by the look, and the items by the grid.
void MiniMonthView::redisplay() {
  look_ = minimonth::Look::of(settings_);
  layoutGrid();
  relayoutItems();
  update();
}

// The pager keeps a page on each side of the shown one, outside its strip. Such a page is
// laid out once it comes into view or is asked what it shows.
void MiniMonthView::relayoutItems() {
  // Visible with an empty visible region means the page lies outside the part its parents show. A
  // hidden page does not wait here but is laid out at once, and so is one with a held item, whose
  // bars must keep up with the drag.
  if (isVisible() && !drag_.holds() && visibleRegion().isEmpty()) {
    stale_ = true;
    return;
  }
  layoutItems();
}

// Lets const getters and painting catch up on a delayed layout. layoutItems clears stale_ first,
// so further calls cost nothing until the next delay.
void MiniMonthView::ensureItems() const {
  if (stale_) const_cast<MiniMonthView*>(this)->layoutItems();
}

// Scrolling the page into view arrives as a move, which ends the wait before the first paint.
void MiniMonthView::moveEvent(QMoveEvent*) {
  if (stale_ && !visibleRegion().isEmpty()) layoutItems();
}

void MiniMonthView::showEvent(QShowEvent*) {
  if (stale_ && !visibleRegion().isEmpty()) layoutItems();
}

VMAppointmentPtr MiniMonthView::appointmentAt(QPointF point) const {
  ensureItems();
  // Runs backwards because paintBars draws forwards, so the bar on top is met first. The signed
  // index lets an empty list start at -1 and skip the loop.
  for (qsizetype i = bars_.bars.size() - 1; i >= 0; --i)
    if (rectContains(bars_.bars[i].rect, point)) return items_[bars_.bars[i].item].record;
  return nullptr;
}

void MiniMonthView::layoutGrid() {
  // Titles are kept across periods and reloads: the same items come back with new records.
  const QFont font = pagelook::systemFont(10 + look_.fontOffset, QFont::Medium);
  // Cached titles were cut to length in the old font, so another font makes them useless. The size
  // limit is there because each new title or width adds an entry, for instance while the window is
  // being resized.
  if (font != titleFont_ || titles_.size() > 4096) titles_.clear();
  titleFont_ = font;
  canceledFont_ = titleFont_;
  canceledFont_.setStrikeOut(true);
  // The fonts are set even without a date; the grid needs both dates.
  if (!startDate || !selectedDate) return;
  grid_ = minimonth::layoutGrid(size(), *startDate, *selectedDate, look_, settings_.clock.today);
  const QFont labelFont = pagelook::systemFont(10, QFont::Bold);
  // Refilled in cell order, as paintGrid looks labels up by cell index.
  labels_.clear();
  for (const minimonth::DayCell& cell : grid_.cells)
    labels_.append(pagelook::preparedText(cell.label, labelFont));
  const QFont nameFont = pagelook::systemFont(11);
  names_.clear();
  for (const QString& name : grid_.weekdayNames) names_.append(pagelook::preparedText(name, nameFont));
}

void MiniMonthView::layoutItems() {
  stale_ = false;
  items_.clear();
  const minimonth::Clock clock = minimonth::Clock::of(settings_.clock);
  // The records cover all three pages of the pager and more; only this page's are laid out,
  // judged by the record's own dates before its item is looked at.
  const bool paged = grid_.days.size() >= 43 && selectedDate;
  // Days 0 to 41 are the cells, and the start of day 42 closes the range, which is why 43 days are
  // required. Without such a grid all records are taken.
  const QList<VMAppointmentPtr> onPage =
      !appointments ? QList<VMAppointmentPtr>()
      : paged       ? recordsOverlapping(*appointments, grid_.days.first().start, grid_.days[42].start)
                    : *appointments;
  items_.reserve(onPage.size());
  // While nothing is held, the bars are placed as the items are made, and an event whose
  // days are full already is passed over without being made: a busy day has hundreds.
  std::optional<minimonth::BarLayout> layout;
  // The empty key stands for no pressed item. With an item held, the bars are made after the loop
  // instead, because the held item may first have to change its place.
  if (paged && !drag_.holds()) layout.emplace(grid_, *selectedDate, minimonth::PressKey{});
  for (const VMAppointmentPtr& shown : onPage) {
    if (!shown) continue;
    if (layout && !layout->matters(*shown)) continue;
    if (std::optional<minimonth::Item> item = minimonth::itemFor(shown, look_, clock, std::nullopt, false)) {
      // The bar layout gets the index the item is about to have, so this has to come before the
      // append, which also moves the item away.
      if (layout) layout->add(*item, items_.size());
      items_.append(std::move(*item));
    }
  }
  // There are three ways to finish: take the bars placed along the way, put a dragged item at its
  // shifted dates, or lay out the items as they stand.
  if (layout) {
    bars_ = layout->take();
    fillBarTexts();
  } else if (drag_.dayOffset != 0) {
    layoutHeld();
  } else {
    layoutBars();
  }
}

// During a drag only the held item changes: it is laid out at its new dates and takes its
// place among the others by its new start.
void MiniMonthView::layoutHeld() {
  const VMAppointmentPtr held = drag_.record();
  // Takes out the held item wherever the last step put it, so that it cannot appear twice.
  items_.removeIf([&held](const minimonth::Item& item) { return item.record == held; });
  const minimonth::Clock clock = minimonth::Clock::of(settings_.clock);
  // Starts from the record's own dates, which stay untouched until release, so offsets do not add
  // up. An item of 3 May dragged to 5 May and on to 6 May is shifted by 2 and then by 3, both
  // times from 3 May.
  if (std::optional<minimonth::Item> original = minimonth::itemFor(held, look_, clock)) {
    const foundation::Calendar adding = VMCalendar::shared().autoupdatingCalendar();
    const std::pair moved(adding.addingDays(original->start, drag_.dayOffset),
                          adding.addingDays(original->end, drag_.dayOffset));
    if (std::optional<minimonth::Item> item = minimonth::itemFor(held, look_, clock, moved)) {
      // Goes in after items with the same start: among starts 9, 10, 10 and 12, a new 10 gets
      // index 3.
      qsizetype at = 0;
      while (at < items_.size() && items_[at].start <= item->start) ++at;
      items_.insert(at, std::move(*item));
    }
  }
  layoutBars();
}

void MiniMonthView::layoutBars() {
  if (!startDate || !selectedDate) return;
  const VMAppointmentPtr held = drag_.record();
  // With nothing held the key is empty; otherwise it tells the layout which item is pressed.
  const minimonth::PressKey pressKey = held ? minimonth::pressKeyOf(held.get()) : minimonth::PressKey{};
  bars_ = minimonth::layoutBars(items_, grid_, *selectedDate, pressKey);
  fillBarTexts();
  if (drag_.holds()) sendTitle();
}

// An item whose pressKey is already set is passed over, so laying out the same items again, as
// each step of a drag does, does not make their texts anew.
void MiniMonthView::fillBarTexts() {
  // Only what is drawn needs its titles.
  for (const minimonth::Bar& bar : bars_.bars)
    if (items_[bar.item].pressKey.isEmpty()) minimonth::fillTexts(items_[bar.item]);
}

// Prefers the laid-out item, which carries the shifted dates during a drag. If the held record has
// no item, the record's own dates are used; a reminder then needs both its start and its due date,
// or the title stays empty.
void MiniMonthView::sendTitle() {
  std::optional<QString> title;
  const VMAppointmentPtr held = drag_.record();
  for (const minimonth::Item& item : items_)
    if (item.record == held) title = minimonth::moveTitle(item.start, item.end, item.allDay);
  if (!title) {
    if (drag_.event && drag_.event->event)
      title = minimonth::moveTitle(drag_.event->event->startDate, drag_.event->event->endDate,
                                   drag_.event->event->isAllDay);
    else if (drag_.reminder && drag_.reminder->startDate && drag_.reminder->dueDate)
      title =
          minimonth::moveTitle(*drag_.reminder->startDate, *drag_.reminder->dueDate, drag_.reminder->allDay);
  }
  // Laying out bars during a hold comes through here each time, so the owner hears of real changes
  // and not of repeats.
  if (title == shownTitle_) return;
  shownTitle_ = title;
  if (MiniMonthViewDelegate* owner = delegate.get()) owner->updateNavigationTitle(title);
}

bool MiniMonthView::press(QPointF point) {
  // Counted for a press on empty space too, so that a menu's delayed clearing can tell that
  // another press has come since.
  ++presses_;
  const VMAppointmentPtr record = appointmentAt(point);
  drag_.event = std::dynamic_pointer_cast<VMEvent>(record);
  // At most one of the two is set, and the event goes first.
  drag_.reminder = drag_.event ? nullptr : std::dynamic_pointer_cast<VMReminder>(record);
  if (!drag_.holds()) return false;
  // Laid out again because the pressed item's key now counts; this also sends its title to the
  // owner.
  layoutBars();
  return true;
}

void MiniMonthView::reset() {
  // Has to come before layoutItems, which would otherwise lay the page out as if the item were
  // still held.
  drag_ = MonthDrag();
  shownTitle_.reset();
  if (MiniMonthViewDelegate* owner = delegate.get()) owner->updateNavigationTitle(std::nullopt);
  layoutItems();
  update();
}

void MiniMonthView::clearMoveState() {
  // A reset rebuilds the bars and calls the owner, so it is skipped when there is nothing to let
  // go.
  if (drag_.holds()) reset();
}

bool MiniMonthView::heldIsWritable() const {
  if (drag_.event) return writable(drag_.event->event.get());
  if (drag_.reminder) return writable(drag_.reminder->reminder.get());
  return false;
}

foundation::Date MiniMonthView::dayAt(QPointF point) const {
  const int index = grid_.geometry.dayIndexAt(point);
  if (index >= 0 && index < grid_.days.size()) return grid_.days[index].start;
  // An index outside the list is counted on from the grid's first day: 45 gives the day 45 days
  // later, and -1 would give the day before.
  return VMCalendar::shared().autoupdatingCalendar().addingDays(startDate.value_or(0), index);
}

void MiniMonthView::resizeEvent(QResizeEvent*) {
  layoutGrid();
  // How many items a day holds depends on the size.
  relayoutItems();
}

void MiniMonthView::mousePressEvent(QMouseEvent* event) {
  ensureItems();
  if (event->button() != Qt::LeftButton || !startDate) return;
  const QPointF point = event->position();
  // Starts from a clean state so that no offset or drop day of an earlier drag carries over.
  drag_ = MonthDrag();
  drag_.pressPoint = point;
  // Items are tried first, then the "..." marks, then the day headers. A left click on the free
  // part of a day does nothing more.
  if (!press(point)) {
    bool onMark = false;
    for (qsizetype i = bars_.more.size() - 1; i >= 0 && !onMark; --i)
      onMark = rectContains(bars_.more[i].hit, point);
    if (onMark) {
      if (MiniMonthViewDelegate* owner = delegate.get()) owner->showDay(dayAt(point));
    } else {
      for (qsizetype i = 41; i >= 0; --i)
        if (rectContains(grid_.cells[i].header, point)) {
          showDayMenu(point);
          break;
        }
    }
  }
  update();
}

// A double click acts as the click before it.
void MiniMonthView::mouseDoubleClickEvent(QMouseEvent*) {}

void MiniMonthView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !drag_.holds()) return;
  const QPointF point = event->position();
  if (!drag_.dragged) {
    // Small movements still count as a click. With a start distance of 10, going from (10, 10) to
    // (14, 13) is 4 + 3 = 7 and no drag yet. Once passed, the limit is not checked again, even if
    // the pointer comes back.
    if ((point - drag_.pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
    drag_.dragged = true;
  }
  // Items of calendars that allow no changes stay where they are.
  if (!heldIsWritable() || point.y() < grid_.geometry.weekDaysHeight) return;
  const foundation::Date day = dayAt(point);
  // Moves within one day change nothing, which spares a layout for each mouse event.
  if (drag_.moveDay == day) return;
  drag_.moveDay = day;
  const VMAppointmentPtr held = drag_.record();
  foundation::Date start = 0;
  if (drag_.event)
    start = drag_.event->event->startDate;
  else
    start = drag_.reminder->startDate.value_or(day);
  // Counted from the item's start, so the start lands on the pointer's day whichever day of a
  // longer item was grabbed. From 3 May to 5 May gives 2, and dragging backwards gives a negative
  // number. A reminder without a start gives 0.
  const int offset = VMCalendar::shared().calendar().daysBetween(start, day);
  // Happens for example when a drag begins over the item's own day: the offset is still 0, but
  // moveDay has just been set.
  if (offset == drag_.dayOffset) {
    update();  // the drop day's fill
    return;
  }
  drag_.dayOffset = offset;
  layoutHeld();
  update();
}

void MiniMonthView::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  if (event->button() == Qt::RightButton) {
    if (!startDate) return;
    // press holds the record under the pointer before the menu opens, since the menu's actions
    // read it from drag_.
    if (press(point))
      showItemMenu(point);
    else
      showDayMenu(point);
    update();
    return;
  }
  if (event->button() != Qt::LeftButton || !drag_.holds()) return;
  MiniMonthViewDelegate* owner = delegate.get();
  if (drag_.dragged && heldIsWritable()) {
    // Only a drag that changed the day is saved.
    if (drag_.dayOffset != 0 && owner) {
      const foundation::Calendar adding = VMCalendar::shared().autoupdatingCalendar();
      // Copied because drag_ is emptied before the owner is called.
      const int days = drag_.dayOffset;
      if (VMEventPtr moved = drag_.event) {
        moved->event->startDate = adding.addingDays(moved->event->startDate, days);
        moved->event->endDate = adding.addingDays(moved->event->endDate, days);
        // The hold ends before the owner is told. If saving led to a new layout with the item
        // still held, the offset would be added to dates that already include it: moved by 2 from
        // 3 May to 5 May, it would show on 7 May. The local pointer keeps the record alive.
        drag_ = MonthDrag();
        owner->saveMovedEvent(moved);
      } else if (VMReminderPtr moved = drag_.reminder; moved->startDate && moved->dueDate) {
        moved->setStartDate(adding.addingDays(*moved->startDate, days), moved->allDay);
        moved->setDueDate(adding.addingDays(*moved->dueDate, days), moved->allDay);
        drag_ = MonthDrag();
        owner->saveMovedReminder(moved);
      }
    }
  } else if (owner) {
    // Reached by a plain click, and also when the pointer was dragged with an item that allows no
    // changes.
    owner->openAppointment(drag_.event, drag_.reminder);
  }
  reset();
}

QMenu* MiniMonthView::newMenu() {
  // Closing also deletes the old menu, and menu_, a QPointer, then turns null by itself.
  if (menu_) menu_->close();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The menu hides before its chosen action fires: forget the held item half a second later,
  // unless a later press holds an item of its own by then.
  const int press = presses_;
  connect(menu, &QMenu::aboutToHide, this, [this, press] {
    // If press 5 opened the menu and press 6 comes within the half second, the numbers differ and
    // the newer hold stays. With this as context, the timer does nothing once the page is gone.
    QTimer::singleShot(500, this, [this, press] {
      if (press == presses_) clearMoveState();
    });
  });
  menu_ = menu;
  return menu;
}

void MiniMonthView::showItemMenu(QPointF point) {
  const VMEventPtr event = drag_.event;
  const VMReminderPtr reminder = drag_.reminder;
  const bool canChange = heldIsWritable();
  QMenu* menu = newMenu();
  using foundation::tr;
  if (reminder && canChange) {
    connect(menu->addAction(tr("Complete")), &QAction::triggered, this, &MiniMonthView::menuComplete);
    menu->addSeparator();
  }
  connect(menu->addAction(tr("Mail")), &QAction::triggered, this, &MiniMonthView::menuMail);
  connect(menu->addAction(tr("Copy Link")), &QAction::triggered, this, &MiniMonthView::menuCopyLink);
  if (hasMapPlace(event, reminder))
    connect(menu->addAction(tr("Maps")), &QAction::triggered, this, &MiniMonthView::menuMaps);
  menu->addSeparator();
  connect(menu->addAction(tr("Copy")), &QAction::triggered, this, &MiniMonthView::menuCopy);
  connect(menu->addAction(tr("Duplicate")), &QAction::triggered, this, &MiniMonthView::menuDuplicate);
  // Events with an invitation status get no Delete. Reading event here is sound: canChange means
  // something is held, and without a reminder that is the event.
  if (canChange && (reminder || !event->invitationStatus)) {
    menu->addSeparator();
    connect(menu->addAction(tr("Delete")), &QAction::triggered, this, &MiniMonthView::menuDelete);
  }
  // popup returns at once, so the item has to stay in drag_ until an action fires or the menu's
  // delayed clearing runs.
  menu->popup(mapToGlobal(point.toPoint()));
}

void MiniMonthView::showDayMenu(QPointF point) {
  ensureItems();
  const foundation::Date day = dayAt(point);
  MiniMonthViewDelegate2* clipboard = delegate2.get();
  const bool canPaste = clipboard && (clipboard->getCopyEvent() || clipboard->getCopyReminder());
  QMenu* menu = newMenu();
  using foundation::tr;
  // newDate is settled while the menu is built, and the actions read it later. With something to
  // paste it is the start of the day, which New Event and New Reminder then use too; otherwise it
  // is the time from newItemStart, shown as a disabled entry at the top.
  if (canPaste) {
    newDate = day;
    connect(menu->addAction(tr("Paste")), &QAction::triggered, this, &MiniMonthView::menuPaste);
  } else {
    newDate = newItemStart(day);
    using foundation::FormatStyle;
    menu->addAction(foundation::DateFormatter().format(*newDate, FormatStyle::Medium, FormatStyle::Short))
        ->setEnabled(false);
  }
  menu->addSeparator();
  connect(menu->addAction(tr("New Event")), &QAction::triggered, this, &MiniMonthView::menuNewEvent);
  connect(menu->addAction(tr("New Reminder")), &QAction::triggered, this, &MiniMonthView::menuNewReminder);
  menu->popup(mapToGlobal(point.toPoint()));
}

void MiniMonthView::menuComplete() {
  if (MiniMonthViewDelegate* owner = delegate.get(); owner && drag_.reminder)
    owner->toggleCompleted(drag_.reminder);
  reset();
}

void MiniMonthView::menuCopy() {
  if (MiniMonthViewDelegate2* clipboard = delegate2.get()) clipboard->setCopy(drag_.event, drag_.reminder);
  reset();
}

void MiniMonthView::tellOwner(void (MiniMonthViewDelegate::*request)(const VMEventPtr&,
                                                                     const VMReminderPtr&)) {
  // The arguments are drag_'s own members, one of them null, so the reset has to follow the call.
  if (MiniMonthViewDelegate* owner = delegate.get()) (owner->*request)(drag_.event, drag_.reminder);
  reset();
}

void MiniMonthView::menuMail() { tellOwner(&MiniMonthViewDelegate::shareByMail); }

void MiniMonthView::menuCopyLink() { tellOwner(&MiniMonthViewDelegate::copyLink); }

void MiniMonthView::menuMaps() { tellOwner(&MiniMonthViewDelegate::openInMaps); }

void MiniMonthView::menuDelete() { tellOwner(&MiniMonthViewDelegate::deleteAppointment); }

void MiniMonthView::menuDuplicate() {
  if (MiniMonthViewDelegate* owner = delegate.get()) {
    // The copy gets the original's start. A reminder without a start date is not duplicated.
    if (drag_.event && drag_.event->event)
      owner->newEvent(drag_.event->event->startDate, drag_.event);
    else if (drag_.reminder && drag_.reminder->startDate)
      owner->newReminder(*drag_.reminder->startDate, drag_.reminder);
  }
  // Empties the clipboard, so the next day menu offers no Paste.
  if (MiniMonthViewDelegate2* clipboard = delegate2.get()) clipboard->setCopy(nullptr, nullptr);
  reset();
}

void MiniMonthView::menuPaste() {
  MiniMonthViewDelegate2* clipboard = delegate2.get();
  if (!clipboard) return;
  MiniMonthViewDelegate* owner = delegate.get();
  if (VMEventPtr copied = clipboard->getCopyEvent()) {
    if (owner && newDate) owner->newEvent(*newDate, copied);
  } else if (VMReminderPtr copiedReminder = clipboard->getCopyReminder()) {
    if (owner && newDate) owner->newReminder(*newDate, copiedReminder);
  }
  // Emptied after the copy has been handed on, so one Copy serves one Paste.
  clipboard->setCopy(nullptr, nullptr);
}

void MiniMonthView::menuNewEvent() {
  MiniMonthViewDelegate* owner = delegate.get();
  MiniMonthViewDelegate2* clipboard = delegate2.get();
  // All three are needed, or nothing happens and newDate is kept.
  if (!owner || !clipboard || !newDate) return;
  owner->newEvent(*newDate, nullptr);
  clipboard->setCopy(nullptr, nullptr);
  // The date serves one new item; showDayMenu sets it again.
  newDate.reset();
}

void MiniMonthView::menuNewReminder() {
  MiniMonthViewDelegate* owner = delegate.get();
  MiniMonthViewDelegate2* clipboard = delegate2.get();
  if (!owner || !clipboard || !newDate) return;
  // Passing null asks for a blank reminder, where menuPaste passes the copied one.
  owner->newReminder(*newDate, nullptr);
  clipboard->setCopy(nullptr, nullptr);
  newDate.reset();
}
