/*
 * Drives the day list: a scroll area that owns a ListTable, serves as its data source, and turns
 * pointer input into opened rows, swipe actions, a context menu and ticked reminders.
 * currentTableEvents holds the rows, and reloadData() has to run after it changes. Scrolling moves
 * the table widget and tells it the visible rectangle, whereupon the table asks back here for row
 * views and cells. Hovering also lights the matching day cells of the month grid. Work on records
 * goes to the delegate, and delayed or stored commands hold records, not row indexes, because a
 * reload can change the indexes.
 */
#include "views/day-list/tableview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "model/mapplace.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localization.h"
#include "resources/interfaceregistry.h"
#include "views/day-list/cellconfiguration.h"
#include "views/day-list/daylistinterfaces.h"
#include "views/day-list/overlayscroller.h"

namespace {

using calendarstore::CalendarItem;
using daylist::withAlpha;

constexpr qreal kDragThreshold = 6;
constexpr qreal kMinimumActionWidth = 64;

// What a row offers in its menu and swipe actions.
struct Offers {
  bool canDelete = false;
  bool canDuplicate = false;
  bool hasLocation = false;
};

bool allowsChanges(const CalendarItem* item) {
  return item && item->calendar && item->calendar->allowsContentModifications;
}

// Nothing of a read-only calendar or list is offered "Delete". Someone else's
// invitation is left out of the menu only: the swipe is the list's one way to
// remove it from a writable calendar.
Offers offersFor(const TableEvents& row, bool forSwipe) {
  Offers offers;
  if (row.event) {
    const calendarstore::Event* event = row.event->event.get();
    offers.canDelete = allowsChanges(event) && (forSwipe || !row.event->invitationStatus);
    // An event in a read-only calendar can still be duplicated from the menu, but not by a swipe.
    // For a reminder both ways depend on its having a start date.
    offers.canDuplicate = forSwipe ? allowsChanges(event) : true;
  } else if (row.reminder) {
    const calendarstore::Reminder* reminder = row.reminder->reminder.get();
    offers.canDelete = allowsChanges(reminder);
    offers.canDuplicate = row.reminder->startDate.has_value();
  }
  offers.hasLocation = hasMapPlace(row.event, row.reminder);
  return offers;
}

}  // namespace

// Maps reuse identifiers, as found in a row's tableIdentifier, to the interface names the registry
// builds cells from. The "date" entry serves the headers and is requested by rowViewForRow(). For
// an identifier absent here makeView() returns null, which leaves the row without a cell.
const QList<std::pair<QString, QString>>& TableView::cellNibs() {
  static const QList<std::pair<QString, QString>> nibs = {
      {"date", "TableGroupView"},
      {"event", "TableCellViewEvent"},
      {"eventAllday", "TableCellViewEventAllday"},
      {"eventLocation", "TableCellViewEventLocation"},
      {"eventAlldayLocation", "TableCellViewEventAlldayLocation"},
      {"reminder", "TableCellViewReminder"},
      {"reminderAllday", "TableCellViewReminderAllday"},
      {"reminderDate", "TableCellViewReminderDate"},
      {"reminderLocation", "TableCellViewReminderLocation"},
      {"reminderAlldayLocation", "TableCellViewReminderAlldayLocation"},
      {"reminderDateLocation", "TableCellViewReminderDateLocation"},
  };
  return nibs;
}

TableView::TableView(QWidget* parent) : QAbstractScrollArea(parent), selectedDate(foundation::now()) {
  daylist::registerInterfaces();
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroller and the table must exist before applyTheme() runs at the end, since it colours
  // both.
  overlayScroller_ = new OverlayScroller(this);
  viewport()->setMouseTracking(true);
  table_ = new ListTable(viewport());
  table_->setDataSource(this);
  for (const auto& [identifier, nib] : cellNibs())
    table_->registerFactory(
        identifier, [nib] { return resources::InterfaceRegistry::shared().instantiate<QWidget>("", nib); });
  connect(table_, &ListTable::contentHeightChanged, this, [this] {
    swipe_ = {};  // the row views were handed back with their swipe undone
    updateGeometryOfTable();
  });
  swipeSettle_.setSingleShot(true);
  swipeSettle_.setInterval(180);
  connect(&swipeSettle_, &QTimer::timeout, this, &TableView::settleSwipe);
  applyTheme();
}

TableView::~TableView() = default;

void TableView::reloadData() {
  foundation::dispatch::assertMainThread(__func__);
  // heightOfRow() reads the text size from look_, so the look is renewed before the table asks for
  // heights.
  applyTheme();
  table_->reloadData();
}

void TableView::scrollToPoint(QPointF point) { verticalScrollBar()->setValue(int(point.y())); }

// Scrolls by the least amount. With a viewport 400 high at value 0, a row ending at 520.5 moves
// the bar to 521 - 400 = 121; a row already in full view moves nothing.
void TableView::scrollRowToVisible(int row) {
  if (!validRow(row)) return;
  const QRectF rect = table_->rectOfRow(row);
  QScrollBar* bar = verticalScrollBar();
  const int height = viewport()->height();
  if (rect.top() < bar->value())
    bar->setValue(int(rect.top()));
  else if (rect.bottom() > bar->value() + height)
    bar->setValue(int(std::ceil(rect.bottom())) - height);
}

qreal TableView::heightOfRow(int row) const {
  // A row without a type still gets half a point, so it stays in the table's offsets with a height
  // above zero.
  if (!validRow(row) || !currentTableEvents[row]->tableType) return 0.5;
  // For item rows the factor of n follows the number of text lines, as TableItemCell makes each
  // line higher by its size offset. At n = 2 a row of three lines is 3 * 2 + 65 = 71 high, of
  // which lines of 20, 19 and 19 fill 58.
  const int n = look_->textSizeOffset;
  switch (*currentTableEvents[row]->tableType) {
    case TableType::Date:
    case TableType::Calendar:
      return 2 * n + 38;
    case TableType::EventWithLocation:
    case TableType::ReminderWithDateAndLocation:
      return 3 * n + 65;
    case TableType::EventAllday:
    case TableType::Reminder:
    case TableType::ReminderAllday:
      return n + 28;
    default:
      return 2 * n + 45;
  }
}

// A valid row with no type counts as a group row too, since isItemRow() rejects it.
bool TableView::isGroupRow(int row) const { return validRow(row) && !isItemRow(row); }

bool TableView::validRow(int row) const { return row >= 0 && row < currentTableEvents.size(); }

bool TableView::isItemRow(int row) const {
  if (!validRow(row)) return false;
  const auto& type = currentTableEvents[row]->tableType;
  return type && *type != TableType::Date && *type != TableType::Calendar;
}

// When no header can be made the table still gets a plain row view, because ListTable::show() uses
// the result without a null check.
TableRowView* TableView::rowViewForRow(int row) {
  if (isGroupRow(row))
    if (auto* header = qobject_cast<TableGroupRow*>(table_->makeView("date"))) {
      daylist::configureHeader(*currentTableEvents[row], *header, look_);
      return header;
    }
  return table_->makePlainRowView();
}

QWidget* TableView::viewForRow(int row) {
  if (!validRow(row)) return nullptr;
  const TableEvents& data = *currentTableEvents[row];
  if (data.tableType == TableType::Calendar || !data.tableIdentifier) return nullptr;
  if (!data.event && !data.reminder) return nullptr;
  // The widget may come from the reuse queue with the state of another row, so event and reminder
  // cells are configured on each request. For reminders isChanging is reset first and set again
  // only if a tick is pending.
  QWidget* view = table_->makeView(*data.tableIdentifier);
  if (data.event) {
    if (auto* cell = qobject_cast<TableCellViewEvent*>(view)) {
      daylist::configureEvent(data, *cell, look_, selectedDate, settings_.clock);
      return cell;
    }
  } else if (auto* cell = qobject_cast<TableCellViewReminder*>(view)) {
    bool checked = data.reminder->reminder && data.reminder->reminder->isCompleted;
    cell->delegate = this;
    cell->isChanging = false;
    if (auto it = pendingTicks_.find(daylist::reminderIdentity(*data.reminder)); it != pendingTicks_.end()) {
      // A reload during the delay keeps the user's tick; the delay hands on the newest record.
      checked = it->checked;
      cell->isChanging = true;
    }
    daylist::configureReminder(data, *cell, look_, checked, settings_.clock);
    return cell;
  }
  return view;
}

// A selection lasts just long enough to open the row. deselectAll() calls back into this method
// with row -1, which returns at once, and because nothing stays selected a second click on the
// same row opens it again.
void TableView::selectionDidChange() {
  const int row = table_->selectedRow();
  if (row == -1) return;
  if (isItemRow(row) && customdelegate()) {
    const TableEvents& data = *currentTableEvents[row];
    customdelegate()->openRow(data.event, data.reminder);
  }
  table_->deselectAll();
}

// Hover ----------------------------------------------------------------------

void TableView::highlight(int row, bool on) {
  if (!isItemRow(row)) return;
  // Passing false keeps hovering from creating widgets: a row that has none is left alone.
  QWidget* cell = table_->viewAtRow(row, false);
  TableRowView* rowView = table_->rowViewAtRow(row, false);
  if (!cell || !rowView) return;
  const TableEvents& data = *currentTableEvents[row];
  const VMAppointmentPtr record = data.event ? VMAppointmentPtr(data.event) : VMAppointmentPtr(data.reminder);
  const CalendarItem* item =
      data.event ? static_cast<const CalendarItem*>(data.event->event.get()) : data.reminder->reminder.get();
  if (MonthGridView* grid = monthView(); grid && item) {
    // The search goes on after a match, because a record that spans several days is listed in
    // several day cells and each of them is to be lit.
    for (DayCellView* day : grid->dayLabels().value_or(QList<DayCellView*>{})) {
      for (const VMAppointmentPtr& shown : day->appointments()) {
        const CalendarItem* other = nullptr;
        if (data.event) {
          if (auto* event = dynamic_cast<const VMEvent*>(shown.get())) other = event->event.get();
        } else if (auto* reminder = dynamic_cast<const VMReminder*>(shown.get())) {
          other = reminder->reminder.get();
        }
        if (!other || other->calendarItemIdentifier != item->calendarItemIdentifier) continue;
        day->setHighlightColor(on ? std::optional<QColor>(shown->color) : std::nullopt);
        day->redisplay();
        gridLit_ = on;
      }
    }
  }
  rowView->setBackgroundColor(on ? withAlpha(record->color, 0.3) : QColor(Qt::transparent));
}

void TableView::mouseExited() {
  // Whatever became of the rows since (a reload, fewer rows, row views made anew), the day
  // cells this list lit are cleared when the pointer leaves it.
  if (std::exchange(gridLit_, false)) {
    if (MonthGridView* grid = monthView())
      for (DayCellView* day : grid->dayLabels().value_or(QList<DayCellView*>{})) {
        day->setHighlightColor(std::nullopt);
        day->redisplay();
      }
  }
  if (hoveredRowIndex == -1) return;
  if (hoveredRowIndex >= numberOfRows() || hoveredRowIndex >= table_->numberOfRows()) return;
  const int row = hoveredRowIndex;
  if (TableRowView* rowView = table_->rowViewAtRow(row, false); isItemRow(row) && rowView)
    rowView->setBackgroundColor(Qt::transparent);
  hoveredRowIndex = -1;
}

bool TableView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) mouseExited();
  if (event->type() == QEvent::Enter) overlayScroller_->flash();
  return QAbstractScrollArea::viewportEvent(event);
}

void TableView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = table_->mapFrom(viewport(), event->position());
  if ((event->buttons() & Qt::LeftButton) && pressRow_ != -1) {
    const QPointF delta = event->position() - pressPoint_;
    // A drag needs more than 6 pixels sideways, and more sideways than up or down: a move of (7,
    // 3) starts a swipe, (7, 9) does not. Once started, it follows the pointer whatever the
    // direction.
    if (!dragging_ && std::abs(delta.x()) > kDragThreshold && std::abs(delta.x()) > std::abs(delta.y()) &&
        isItemRow(pressRow_))
      dragging_ = true;
    if (dragging_) moveSwipe(pressRow_, dragStartOffset_ + delta.x());
    return;
  }
  // currentTableEvents can change before the table is reloaded, so an index has to fit both counts
  // before it is used.
  if (hoveredRowIndex >= numberOfRows() || hoveredRowIndex >= table_->numberOfRows()) hoveredRowIndex = -1;
  const int row = table_->rowAtPoint(point);
  if (row == hoveredRowIndex) return;
  if (hoveredRowIndex != -1) highlight(hoveredRowIndex, false);
  hoveredRowIndex = row;
  if (row == -1 || row >= table_->numberOfRows() || row >= numberOfRows()) return;
  highlight(row, true);
}

// Clicks and swipes ----------------------------------------------------------

void TableView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const QPointF point = table_->mapFrom(viewport(), event->position());
  // Records where a drag would start; opening the row waits for the release. Where the press
  // itself has been used up, by an action or by closing a swipe, pressRow_ becomes -1 so that
  // neither a drag nor the release acts on it.
  pressPoint_ = event->position();
  pressRow_ = table_->rowAtPoint(point);
  dragging_ = false;
  dragStartOffset_ = 0;
  if (swipe_.row == -1) return;
  if (pressRow_ == swipe_.row) {
    TableRowView* rowView = table_->rowViewAtRow(swipe_.row, false);
    // actionAt() expects coordinates of the row view, hence the row's top left is subtracted.
    const int action = rowView ? rowView->actionAt(point - table_->rectOfRow(swipe_.row).topLeft()) : -1;
    if (action >= 0 && action < swipe_.actions.size()) {
      // Copied out first, because closeSwipe() clears swipe_ together with its actions.
      const std::function<void()> handler = swipe_.actions[action].handler;
      closeSwipe();
      pressRow_ = -1;
      if (handler) handler();
      return;
    }
    // A new drag on an open row continues from where the swipe stands instead of jumping back to
    // 0.
    dragStartOffset_ = swipe_.offset;
    return;
  }
  // A click beside an open swipe only closes it.
  closeSwipe();
  pressRow_ = -1;
}

void TableView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  const int pressed = pressRow_;
  pressRow_ = -1;
  if (dragging_) {
    dragging_ = false;
    settleSwipe();
    return;
  }
  if (pressed == -1) return;
  if (swipe_.row == pressed) {
    closeSwipe();
    return;
  }
  // The row opens only if the pointer is released over the row it was pressed on.
  if (table_->rowAtPoint(table_->mapFrom(viewport(), event->position())) == pressed)
    table_->selectRow(pressed);
}

void TableView::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  // A wheel without pixel deltas counts as vertical scrolling, which closes an open swipe. Mainly
  // sideways pixel deltas are added to the current offset instead.
  if (pixels.isNull() || std::abs(pixels.x()) <= std::abs(pixels.y())) {
    if (event->angleDelta().y() != 0 || pixels.y() != 0) closeSwipe();
    return QAbstractScrollArea::wheelEvent(event);
  }
  const int row = table_->rowAtPoint(table_->mapFrom(viewport(), event->position()));
  if (!isItemRow(row)) return;
  moveSwipe(row, (swipe_.row == row ? swipe_.offset : 0) + pixels.x());
  // Where no end of the scroll is reported, the timer settles the swipe; each further step
  // restarts it.
  if (event->phase() == Qt::ScrollEnd)
    settleSwipe();
  else
    swipeSettle_.start();
  event->accept();
}

// The natural width of all actions together, which is also how far a swipe can open. A title 72
// wide takes 96 and one 30 wide takes the minimum of 64, together 160.
qreal TableView::actionsWidth(const QList<TableRowAction>& actions) const {
  const QFontMetricsF metrics(look_->actionFont);
  qreal width = 0;
  for (const TableRowAction& action : actions)
    width += std::max(kMinimumActionWidth, metrics.horizontalAdvance(action.title) + 24);
  return width;
}

// Puts the row's swipe at an absolute offset: above 0 uncovers the leading actions, 0 and below
// the trailing ones. Moving to another row closes the open swipe first, so at most one row is
// open. The actions are fetched again when the side changes. Without actions the offset is held at
// 0 and the row does not move.
void TableView::moveSwipe(int row, qreal offset) {
  if (swipe_.row != row) {
    closeSwipe();
    swipe_.row = row;
    swipe_.rowObject = currentTableEvents[row];
  }
  const auto edge = offset > 0 ? TableRowAction::Edge::Leading : TableRowAction::Edge::Trailing;
  if (swipe_.actions.isEmpty() || swipe_.edge != edge) {
    swipe_.edge = edge;
    swipe_.actions = rowActions(row, edge);
  }
  const qreal full = actionsWidth(swipe_.actions);
  swipe_.offset = std::clamp(offset, -full, full);
  if (swipe_.actions.isEmpty()) swipe_.offset = 0;
  TableRowView* rowView = table_->rowViewAtRow(row, false);
  if (!rowView) return;
  QList<TableRowView::RevealedAction> revealed;
  const qreal shown = std::abs(swipe_.offset);
  qreal x = edge == TableRowAction::Edge::Leading ? 0 : rowView->width() - shown;
  const QFontMetricsF metrics(look_->actionFont);
  for (const TableRowAction& action : swipe_.actions) {
    const qreal natural = std::max(kMinimumActionWidth, metrics.horizontalAdvance(action.title) + 24);
    // The actions are uncovered together, each in proportion to its natural width: with 96 and 64
    // in a total of 160, and 80 shown, they get 48 and 32.
    const qreal width = full > 0 ? shown * natural / full : 0;
    const QColor colour =
        action.style == TableRowAction::Style::Destructive ? QColor(255, 59, 48) : action.background;
    revealed.append({action.title, colour, QRectF(x, 0, width, rowView->height())});
    x += width;
  }
  rowView->setSwipe(swipe_.offset, revealed, look_->background);
}

void TableView::settleSwipe() {
  if (swipe_.row == -1) return;
  const qreal full = actionsWidth(swipe_.actions);
  // Less than half open closes, half or more opens fully: with 160 in all, an offset of 79 closes
  // and one of 80 goes on to 160. A total of 0 means there are no actions.
  if (full == 0 || std::abs(swipe_.offset) < full / 2) return closeSwipe();
  moveSwipe(swipe_.row, swipe_.offset > 0 ? full : -full);
}

void TableView::closeSwipe() {
  swipeSettle_.stop();
  if (swipe_.row != -1)
    if (TableRowView* rowView = table_->rowViewAtRow(swipe_.row, false))
      rowView->setSwipe(0, {}, Qt::transparent);
  swipe_ = {};
}

// For an item row the leading side starts with mail and link and adds the other two by what the
// row offers. The trailing side holds deletion or nothing, and an empty list makes moveSwipe()
// keep the row in place.
QList<TableRowAction> TableView::rowActions(int row, TableRowAction::Edge edge) {
  if (!isItemRow(row)) return {};
  const TableEventsPtr target = currentTableEvents[row];
  const Offers offers = offersFor(*target, true);
  // Guards the handlers, which do nothing once the list is gone.
  QPointer<TableView> self(this);
  // Each handler holds the row it was made for, never its index.
  auto call = [self, target](void (TableViewDelegate::*command)(const VMEventPtr&, const VMReminderPtr&)) {
    return [self, target, command] {
      if (self && self->customdelegate()) (self->customdelegate()->*command)(target->event, target->reminder);
    };
  };
  QList<TableRowAction> actions;
  if (edge == TableRowAction::Edge::Trailing) {
    if (offers.canDelete)
      actions.append({foundation::tr("Delete"), TableRowAction::Style::Destructive, QColor(),
                      call(&TableViewDelegate::deleteAppointment)});
    return actions;
  }
  actions.append({foundation::tr("Mail"), TableRowAction::Style::Regular, QColor(27, 173, 248),
                  call(&TableViewDelegate::shareByMail)});
  actions.append({foundation::tr("Copy Link"), TableRowAction::Style::Regular, QColor(226, 69, 76),
                  call(&TableViewDelegate::copyLink)});
  if (offers.canDuplicate)
    actions.append(
        {foundation::tr("Duplicate"), TableRowAction::Style::Regular, QColor(99, 218, 56), [self, target] {
           if (self && self->customdelegate()) self->customdelegate()->duplicate(target);
         }});
  if (offers.hasLocation)
    actions.append({foundation::tr("Maps"), TableRowAction::Style::Regular, QColor(255, 149, 0),
                    call(&TableViewDelegate::openInMaps)});
  return actions;
}

// Context menu ---------------------------------------------------------------

std::unique_ptr<QMenu> TableView::menuForEvent() {
  // Uses the row that mouseMoveEvent() last recorded as hovered, not the position of the menu
  // event. Headers have no menu.
  const int row = hoveredRowIndex;
  if (row < 0 || row >= numberOfRows() || row >= table_->numberOfRows() || !isItemRow(row)) return nullptr;
  // The menu acts on the row it was opened for, also when the list reloads meanwhile.
  const TableEventsPtr target = currentTableEvents[row];
  const Offers offers = offersFor(*target, false);
  auto menu = std::make_unique<QMenu>(this);
  QPointer<TableView> self(this);
  auto add = [&](const char* title, std::function<void(TableViewDelegate&)> command) {
    QAction* action = menu->addAction(foundation::tr(title));
    connect(action, &QAction::triggered, this, [self, command] {
      if (self && self->customdelegate()) command(*self->customdelegate());
    });
  };
  auto mail = [&] {
    add("Mail", [target](TableViewDelegate& d) { d.shareByMail(target->event, target->reminder); });
  };
  auto copyLink = [&] {
    add("Copy Link", [target](TableViewDelegate& d) { d.copyLink(target->event, target->reminder); });
  };
  auto maps = [&] {
    add("Maps", [target](TableViewDelegate& d) { d.openInMaps(target->event, target->reminder); });
  };
  auto remove = [&] {
    add("Delete", [target](TableViewDelegate& d) { d.deleteAppointment(target->event, target->reminder); });
  };
  auto duplicate = [&] { add("Duplicate", [target](TableViewDelegate& d) { d.duplicate(target); }); };

  // With a location, and both duplicating and deleting allowed, the menu reads Maps, Mail, Copy
  // Link, then Duplicate, then Delete, with a separator between these groups.
  if (offers.hasLocation) {
    maps();
    mail();
    copyLink();
    menu->addSeparator();
    if (offers.canDelete) {
      if (offers.canDuplicate) {
        duplicate();
        menu->addSeparator();
      }
      remove();
    } else if (offers.canDuplicate) {
      duplicate();
    }
  } else {
    mail();
    copyLink();
    if (offers.canDelete) {
      menu->addSeparator();
      if (offers.canDuplicate) {
        duplicate();
        menu->addSeparator();
      }
      remove();
    } else if (offers.canDuplicate) {
      menu->addSeparator();
      duplicate();
    }
  }
  return menu;
}

void TableView::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = menuForEvent();
  if (!menu) return;
  // popup() returns at once, so the unique_ptr must let go of the menu here. It then deletes
  // itself when closed, or goes with the list, which is its parent.
  QMenu* shown = menu.release();
  shown->setAttribute(Qt::WA_DeleteOnClose);
  shown->popup(event->globalPos());
}

// Reminder ticks ---------------------------------------------------------------

void TableView::reminderCellTicked(TableCellViewReminder* cell, bool checked) {
  foundation::dispatch::assertMainThread(__func__);
  const VMReminderPtr record = cell->reminder;
  if (!record) return;
  const QString key = daylist::reminderIdentity(*record);
  if (auto it = pendingTicks_.find(key); it != pendingTicks_.end()) {
    // Within the delay a click only records the box's state: a tick taken back
    // is dropped when the delay ends.
    it->checked = checked;
    return;
  }
  const qint64 delay = settings_.reminderCompleting;
  // Without a delay nothing is kept pending and the tick goes straight on.
  if (delay < 1) return handOn(record, checked);
  const quint64 serial = ++tickSerial_;
  // Both states start out equal, and later clicks change just one of them. Ticking and unticking
  // within the delay leaves false against true, and finishTick() then drops the tick.
  pendingTicks_.insert(key, {checked, checked, serial});
  cell->isChanging = true;
  QPointer<TableView> self(this);
  foundation::dispatch::after(double(delay), [self, key, serial] {
    if (self) self->finishTick(key, serial);
  });
}

void TableView::finishTick(const QString& key, quint64 serial) {
  const auto it = pendingTicks_.find(key);
  // A timer finishes just the tick it was started for; a missing entry or another serial means
  // that tick is no longer current.
  if (it == pendingTicks_.end() || it->serial != serial) return;
  const PendingTick tick = *it;
  // The entry is copied and removed before the record is handed on, so a reload from then on shows
  // the record's own state again.
  pendingTicks_.erase(it);
  for (int row = 0; row < table_->numberOfRows(); ++row)
    if (auto* cell = qobject_cast<TableCellViewReminder*>(table_->viewAtRow(row, false)))
      if (cell->reminder && daylist::reminderIdentity(*cell->reminder) == key) cell->isChanging = false;
  if (tick.checked != tick.clickedChecked) return;
  // A reload may have taken the reminder out of the list (deleted or moved elsewhere
  // meanwhile): saving it would fail, so the tick is dropped. Where it is still
  // listed, its row's record is the newest, also while its cell is out of view.
  for (const TableEventsPtr& row : currentTableEvents)
    if (row->reminder && row->tableType != TableType::Calendar &&
        daylist::reminderIdentity(*row->reminder) == key)
      return handOn(row->reminder, tick.checked);
}

void TableView::handOn(const VMReminderPtr& record, bool completed) {
  if (!record || !customdelegate()) return;
  QPointer<TableView> self(this);
  // The answer comes later, on this thread: the list may be gone by then.
  customdelegate()->requestReminderAccess([self, record, completed](bool granted) {
    if (self && self->customdelegate()) self->customdelegate()->toggleCompleted(granted, record, completed);
  });
}

// Geometry and theme -------------------------------------------------------------

void TableView::updateGeometryOfTable() {
  // Fits the scroll range to the content and moves the table under the viewport. Content of 1000
  // in a viewport of 400 gives a range of 0 to 600, and at 600 the table sits at y -600 and shows
  // 600 to 1000.
  const QSize area = viewport()->size();
  const int content = int(std::ceil(table_->contentHeight()));
  verticalScrollBar()->setRange(0, std::max(0, content - area.height()));
  verticalScrollBar()->setPageStep(area.height());
  verticalScrollBar()->setSingleStep(20);
  // Read after setRange(), which may lower the value and come back here through
  // scrollContentsBy().
  const int offset = verticalScrollBar()->value();
  // The table is at least as high as the viewport, so its background also fills the space below
  // the last row.
  table_->setGeometry(0, -offset, area.width(), std::max(content, area.height()));
  table_->setVisibleRect(QRectF(0, offset, area.width(), area.height()));
}

void TableView::scrollContentsBy(int, int dy) {
  if (dy != 0) closeSwipe();
  updateGeometryOfTable();
}

void TableView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateGeometryOfTable();
  overlayScroller_->place();
}

void TableView::applyTheme() {
  // reloadData() calls this each time, so a look that still matches the settings is kept as it is.
  if (look_ && look_->isCurrent(settings_)) return;
  look_ = std::make_shared<const daylist::DayListLook>(daylist::DayListLook::current(settings_));
  table_->setBackgroundColor(look_->background);
  overlayScroller_->setLight(look_->light);
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Window, look_->background);
  viewport()->setPalette(palette);
}

TableViewContainer::TableViewContainer(QWidget* parent) : QWidget(parent) {
  daylist::registerInterfaces();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The view is built by name through the registry; tableView stays null when that yields nothing,
  // and the container is then empty.
  tableView = resources::InterfaceRegistry::shared().instantiate<TableView>("", "TableView", this);
  if (tableView) layout->addWidget(tableView);
}
