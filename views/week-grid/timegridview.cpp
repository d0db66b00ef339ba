/*
 * Draws an hour grid of appointments and lets the user drag, resize, open and edit them through
 * menus. Changes to settings, items, size or period only mark the layout dirty; columns and pieces
 * are made again when a paint, hit test or caller next reads them. A press holds an item in
 * `task_`, moves rewrite it step by step, and the release saves it through the delegate and lets
 * go. While `task_` is set, newly handed items wait in `pending_`, so whatever ends a hold has to
 * go through `release`. Subclasses supply the columns, slots and the held item's outline.
 */
#include "views/week-grid/timegridview.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "agenda/appointmentorder.h"
#include "model/theme.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "views/week-grid/itemmenu.h"

using foundation::Date;
using foundation::FormatStyle;

namespace {

// Sized in pixels, not points, so the text keeps fitting the fixed pixel boxes it is drawn in,
// such as the 16 px now tag.
QFont gridFont(QFont::Weight weight) {
  QFont font;
  font.setPixelSize(10);
  font.setWeight(weight);
  font.setStyleHint(QFont::Monospace);
  return font;
}

// Climbs the whole parent chain because a scroll area's content sits in its viewport, so the
// direct parent is not the area itself. Null when the grid is not inside one.
QScrollArea* enclosingScrollArea(const QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) return area;
  return nullptr;
}

}  // namespace

QColor gridLineColor(const ViewSettings& settings) {
  return settings.light() ? QColor(249, 250, 250) : QColor(30, 30, 30);
}

std::vector<QString> makeHourLabels() {
  const foundation::DateFormatter f;
  // The hours are counted from the first day of the year rather than today, so a clock change on
  // the current date has no part in the labels.
  const Date day = f.calendar().startOfDay(f.calendar().startOfYear(foundation::now()));
  std::vector<QString> labels;
  for (int h = 0; h < 24; ++h) {
    // The formatter's own text: spaces are plain, so "12:00 PM" compares as written.
    QString text = f.format(f.calendar().addingHours(day, h), FormatStyle::None, FormatStyle::Short);
    // Noon is tested before the marker branch, which would otherwise turn it into "12 PM". With
    // markers "9:00 AM" becomes "9 AM"; a 24-hour "13:00" matches neither branch and stays whole.
    if (text == QStringLiteral("12:00 PM")) {
      text = foundation::tr("Noon");
    } else if (text.contains("AM") || text.contains("PM") || text.contains(u"上午") ||
               text.contains(u"下午")) {
      text.remove(QStringLiteral(":00"));
    }
    labels.push_back(text);
  }
  return labels;
}

// The English markers are removed together with their leading space: "9:41 AM" gives "9:41". The
// Chinese ones stand before the time, and a 24-hour text passes through unchanged.
QString nowTagText(Date now) {
  QString text = foundation::DateFormatter().format(now, FormatStyle::None, FormatStyle::Short);
  for (const QString& marker :
       {QStringLiteral(" AM"), QStringLiteral(" PM"), QStringLiteral("上午"), QStringLiteral("下午")})
    text.remove(marker);
  return text.trimmed();
}

TimeGridView::TimeGridView(GridLook::Grid grid, QWidget* parent) : QWidget(parent), grid_(grid) {
  setMouseTracking(false);
  setFocusPolicy(Qt::ClickFocus);
  // Builds the first look, as `lookValid_` is still false. This may run in the constructor because
  // it calls none of the pure virtuals; laying out here would, through `hasPeriod`.
  redrawAnimated();
}

TimeGridView::~TimeGridView() = default;

// During a hold the list is only parked, since the drag re-sorts `appointments_` in place and
// works on an item from it. A second list arriving in the same hold replaces the first; `release`
// takes over the latest.
void TimeGridView::setAppointments(const QList<VMAppointmentPtr>& appointments) {
  if (task_) {
    pending_ = appointments;
    return;
  }
  appointments_ = appointments;
  invalidateLayout();
}

// Activating creates the timer without starting it; `moveItem` starts it once a drag nears an
// edge. Repeated calls with the same value change nothing.
void TimeGridView::setTimersActive(bool active) {
  if (!active) {
    delete scrollTimer_;
    scrollTimer_ = nullptr;
    return;
  }
  if (scrollTimer_) return;
  // The scroll timer only runs while a drag asks for scrolling: an idle grid wakes for nothing;
  // the now line moves with the clock it is handed.
  scrollTimer_ = new QTimer(this);
  scrollTimer_->setInterval(50);
  connect(scrollTimer_, &QTimer::timeout, this, &TimeGridView::scrollTimer);
}

void TimeGridView::scrollTimer() {
  QScrollArea* area = enclosingScrollArea(this);
  if (!area || scrollRequest_ == 0) return;
  QScrollBar* bar = area->verticalScrollBar();
  const double origin = bar->value();
  const std::optional<double> next = autoScrollStep(scrollRequest_, origin, bar->maximum());
  if (!next) return;
  // The bar takes whole pixels, so the hook below gets the value read back from the bar, not
  // `*next`. It is skipped when the step lands on either end of the range.
  bar->setValue(int(std::lround(*next)));
  if (*next > 0 && *next < bar->maximum())
    afterAutoScroll(scrollRequest_, bar->value(), area->viewport()->height());
}

const std::vector<GridPiece>& TimeGridView::pieces() const {
  ensureLayout();
  return pieces_;
}

const GridColumns& TimeGridView::columns() const {
  // The columns alone: scrolling to the first item needs no pieces, and of the pager's pages
  // only the shown one paints.
  if (columnsDirty_ && hasPeriod()) {
    // Without a period this is not reached: the previous columns are returned and the flag stays
    // set, so they are made as soon as a period exists.
    columns_ = makeColumns(range_, size());
    columnsDirty_ = false;
  }
  return columns_;
}

double TimeGridView::hourHeight() const { return (height() - 8) / range_.hours(); }

void TimeGridView::invalidateLayout() {
  // Pieces are placed from the columns, so stale columns mean stale pieces and both flags are set
  // together. Only the reverse split occurs: `columns` may clear its own flag while the pieces
  // still wait.
  layoutDirty_ = columnsDirty_ = true;
  redrawAnimated();
}

void TimeGridView::setViewSettings(const ViewSettings& settings) {
  // Compared before the assignment, which happens even when the two look alike, because later
  // reads such as the clock in `drawTimeNow` need the newest settings.
  const bool alike = settings.showsAlike(settings_);
  settings_ = settings;
  if (alike) return;
  redrawAnimated();
}

void TimeGridView::redrawAnimated() {
  refreshSettings();
  update();
}

// Compares what the settings yield with the values of the last call, so unrelated changes cost no
// layout. The new values are stored only after both comparisons have read the old ones.
void TimeGridView::refreshSettings() {
  const HourRange range = HourRange::of(settings_);
  const int fontOffset = int(grid_ == GridLook::Grid::week ? settings_.fontWeek : settings_.fontDay);
  const bool showTime = settings_.dayWeekTime;
  const bool showReminders = settings_.showOnADayRemindersWithEvents;
  const bool light = settings_.light();
  if (!lookValid_ || fontOffset != fontOffset_ || light != look_.isLight) {
    look_ = GridLook::make(grid_, fontOffset, light, devicePixelRatioF());
    lookValid_ = true;
    // Cached texts and box images were made with the old font and colours, so they go whenever the
    // look is replaced.
    texts_.clear();
    boxes_.clear();
    layoutDirty_ = columnsDirty_ = true;
  }
  if (range != range_ || fontOffset != fontOffset_ || showTime != showTime_ ||
      showReminders != showReminders_)
    layoutDirty_ = columnsDirty_ = true;
  range_ = range;
  fontOffset_ = fontOffset;
  showTime_ = showTime;
  showReminders_ = showReminders;
  // Set on every call, outside the rebuild above, because the parent can change shape while font
  // and theme stay the same. A grid without a parent counts as wide, and so does a square parent.
  look_.wideSuperview = !parentWidget() || parentWidget()->width() >= parentWidget()->height();
}

// The flag is cleared even when there is no period, leaving the pieces empty; a period that
// appears later must therefore come with `invalidateLayout`. `columns()` has to run before the
// layout call, which reads `columns_` directly.
void TimeGridView::ensureLayout() const {
  if (!layoutDirty_) return;
  layoutDirty_ = false;
  pieces_.clear();
  if (!hasPeriod()) return;
  columns();
  if (!appointments_.isEmpty())
    pieces_ = layoutTimedItems(appointments_, columns_, textMetrics(), showReminders_, showTime_);
}

GridMetrics TimeGridView::textMetrics() const {
  // The room a title needs follows the text size.
  GridMetrics m = metrics();
  // A font 13.2 px high gives a title line of 14 + 4 = 18 px. The minimum width grows the same
  // way, to 32 at font size 10, but never drops below the grid's own minimum.
  m.titleLine = std::ceil(QFontMetricsF(look_.itemFont).height()) + 4;
  m.minWidth = std::max(m.minWidth, 3.2 * look_.fontSize);
  return m;
}

const std::vector<QString>& TimeGridView::hourLabels() const {
  // Made once per locale, not per paint.
  static QString key;
  static std::vector<QString> labels;
  const QString now = foundation::DateFormatter().cacheKey();
  if (now != key || labels.empty()) {
    labels = makeHourLabels();
    key = now;
  }
  return labels;
}

void TimeGridView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutDirty_ = columnsDirty_ = true;
  // The held outline is kept in grid pixels, so it has to be worked out again for the new size.
  if (task_) updateMoveShape();
}

// Without a period there are no days to take hour lines from, so nothing is drawn and `painted_`
// stays false. Later steps cover earlier ones: the held item lies over the pieces and the now line
// over both. Hours index the 24 labels, so they must stay within 0 to 23.
void TimeGridView::paintEvent(QPaintEvent* event) {
  if (!hasPeriod()) return;
  painted_ = true;
  ensureLayout();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  drawGridLines(p);
  const QList<TimeScale::Line> lines = columns_.days.first().hourLines();
  const std::vector<QString>& labels = hourLabels();
  p.setFont(gridFont(QFont::Normal));
  p.setPen(QColor(170, 170, 170));
  for (const TimeScale::Line& line : lines)
    p.drawText(QRectF(0, line.y - 5, 34, 20), Qt::AlignRight | Qt::AlignTop, labels[size_t(line.hour)]);
  paintPieces(p, pieces_, look_, texts_, &boxes_, event->rect());
  drawMovePreview(p);
  drawTimeNow(p);
}

void TimeGridView::drawTimeNow(QPainter& p) const {
  const Date now = settings_.clock.now;
  const int c = columns_.columnOf(now);
  // `isToday` must refuse whatever `columnOf` returns for a time outside the page, since the same
  // number indexes the days next.
  if (!isToday(c)) return;
  // On the hour lines' own scale, so the line meets the items it passes.
  const double y = columns_.days[c].y(now);
  p.setPen(QPen(QColor(221, 31, 41), 1));
  p.drawLine(QPointF(40, y), QPointF(width() - 5, y));
  QPainterPath tag;
  // Everything is centred on `y`: the box is 16 px high and spans x 2 to 37, the arrow's tip
  // reaches 39 and the line starts at 40. Box and arrow are filled as one path.
  tag.addRoundedRect(QRectF(2, y - 8, 35, 16), 2, 2);
  QPolygonF arrow({QPointF(37, y - 6), QPointF(39, y), QPointF(37, y + 6)});
  tag.addPolygon(arrow);
  tag.closeSubpath();
  tag.setFillRule(Qt::WindingFill);
  p.fillPath(tag, QColor(85, 85, 85));
  const QFont font = gridFont(QFont::Medium);
  const double lh = std::ceil(QFontMetricsF(font).height());
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(2, y - lh / 2, 35, lh), Qt::AlignHCenter | Qt::AlignTop, nowTagText(now));
}

void TimeGridView::drawMovePreview(QPainter& p) const {
  if (!task_) return;
  const VMAppointmentPtr item = task_->item();
  QColor color = item->color;
  // The item's colour may be translucent, but the held shape must hide the pieces beneath it.
  color.setAlphaF(1);
  // A soft shadow under the outline, as the raised item casts it.
  p.save();
  p.translate(0, 1);
  p.setOpacity(0.25);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  fillMoveShape(p);
  p.restore();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  fillMoveShape(p);
  p.setPen(QPen(color, 1));
  p.setBrush(Qt::white);
  if (auto h = startHandle()) p.drawEllipse(*h, 3, 3);
  if (auto h = endHandle()) p.drawEllipse(*h, 3, 3);
  if (item->fullTitle) {
    QFont font = look_.itemFont;
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(moveTitleRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *item->fullTitle);
  }
}

// Walks backwards because later pieces are painted on top, so the one the user sees wins where
// pieces overlap. Off-hours pieces take no hits.
VMAppointment* TimeGridView::itemAt(QPointF p) const {
  const std::vector<GridPiece>& all = pieces();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->offHours == GridPiece::OffHours::no && rectContains(it->rect, p)) return it->item;
  return nullptr;
}

// Finds the shared pointer behind a raw one by identity, as the task has to share ownership. The
// item's kind is told by the casts: the one that does not fit gives null. An item not in the list
// leaves `task_` as it was.
void TimeGridView::hold(const VMAppointment* item) {
  for (const VMAppointmentPtr& ptr : appointments_) {
    if (ptr.get() != item) continue;
    task_ = MoveTask::holding(std::dynamic_pointer_cast<VMEvent>(ptr),
                              std::dynamic_pointer_cast<VMReminder>(ptr));
    break;
  }
  if (!task_) return;
  updateMoveShape();
  showTitle();
}

void TimeGridView::showTitle() {
  if (task_ && gridDelegate())
    gridDelegate()->updateNavigationTitle(moveTitle(task_->start, task_->end, task_->allDay));
}

// Harmless without a held item, as after a double click on an empty slot. The task goes before the
// parked list is taken over, and the exchange empties `pending_` so that a later release cannot
// bring the same list back.
void TimeGridView::release() {
  task_.reset();
  scrollRequest_ = 0;
  if (scrollTimer_) scrollTimer_->stop();
  if (gridDelegate()) gridDelegate()->updateNavigationTitle(std::nullopt);
  if (pending_) {
    appointments_ = *std::exchange(pending_, std::nullopt);
    layoutDirty_ = columnsDirty_ = true;
  }
  redrawAnimated();
}

// Does nothing once the item is let go, so a menu action and the menu's closing may both call it.
void TimeGridView::cancelMove() {
  if (task_) release();
}

void TimeGridView::mousePressEvent(QMouseEvent* event) {
  // A press the grid does not take goes on to the pager, which slides the page for it; one it
  // takes must never reach the pager, or a sideways drag of an item would swipe the week.
  event->ignore();
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  // Counted for the item menu's closing callback, which compares it to tell whether a new press
  // came in between.
  ++presses_;
  pressPoint_ = p;
  dragged_ = false;
  pressedReadOnly_.reset();
  // The empty-slot menu of a double click is the grid's too.
  if (doubleClick_) event->accept();
  bool hitNow = false;
  if (!task_) {
    VMAppointment* hit = itemAt(p);
    if (!hit) return redrawAnimated();
    event->accept();
    for (const VMAppointmentPtr& ptr : appointments_) {
      if (ptr.get() != hit) continue;
      // Items the calendar allows no changes to are not held; the click opens them.
      if (!isWritable(std::dynamic_pointer_cast<VMEvent>(ptr), std::dynamic_pointer_cast<VMReminder>(ptr))) {
        // Kept as a shared pointer: nothing is held here, so a new list may replace
        // `appointments_` before the button is released.
        pressedReadOnly_ = ptr;
        return redrawAnimated();
      }
    }
    hold(hit);
    if (!task_) return redrawAnimated();
    hitNow = true;
  }
  // A double click opens the item wherever on its own part it falls, also where that part
  // lies outside the held shape (a short piece's strip below a later one).
  if (!pressKeepsHold(p) && !(hitNow && doubleClick_)) return release();
  event->accept();
  const MoveTask::Mode mode = pressMode(p);
  const std::optional<MoveTask::Slot> slot = slotAt(p, SlotUse::press);
  if (slot || mode != MoveTask::Mode::move)
    task_ = task_->pressed(mode, slot.value_or(MoveTask::Slot{&columns_.days.first(), 0}),
                           foundation::Calendar::current());
  redrawAnimated();
}

// Qt delivers the second press of a double click here instead of to `mousePressEvent`, so it is
// passed on. The flag is set first because the press reads it, and the next left release clears
// it.
void TimeGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  doubleClick_ = true;
  mousePressEvent(event);
}

void TimeGridView::mouseMoveEvent(QMouseEvent* event) {
  event->setAccepted(task_.has_value() || pressedReadOnly_);
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Jitter within the platform's drag distance leaves a click a click.
  if (!dragged_ && (event->position() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
    return;
  // Once set, the distance no longer counts, so dragging back close to the press point still moves
  // the item. For a read-only item it keeps the release from opening it.
  dragged_ = true;
  if (task_) moveItem(event->position());
}

void TimeGridView::moveItem(QPointF p) {
  if (!task_) return;
  const std::optional<MoveTask::Slot> slot = slotAt(p, SlotUse::drag);
  if (!slot) return;
  // Taken before the task changes, as the repaint below must also cover the place the item leaves.
  const QRectF before = moveBounds();
  task_ = task_->draggedTo(*slot, dayMoves(), foundation::Calendar::current());
  task_->apply();
  // New dates can break the list's order, which the next layout is given. The stable sort keeps
  // equal items from swapping places between drag steps.
  std::stable_sort(
      appointments_.begin(), appointments_.end(),
      [](const VMAppointmentPtr& a, const VMAppointmentPtr& b) { return appointmentPrecedes(a, b); });
  layoutDirty_ = columnsDirty_ = true;
  updateMoveShape();
  showTitle();
  if (QScrollArea* area = enclosingScrollArea(this)) {
    const double origin = area->verticalScrollBar()->value();
    // Converts the pointer from grid to viewport coordinates: y 900 with the bar at 600 is 300 px
    // below the visible top.
    scrollRequest_ = autoScrollRequest(p.y() - origin, area->viewport()->height());
    if (scrollTimer_) {
      // Started only when idle, since starting a running timer begins its 50 ms again and a steady
      // stream of moves would keep it from firing.
      if (scrollRequest_ != 0 && !scrollTimer_->isActive()) scrollTimer_->start();
      if (scrollRequest_ == 0) scrollTimer_->stop();
    }
  }
  // Only the columns the item left or entered change: their pieces may shift lanes.
  const QRectF moved = before.united(moveBounds());
  const GridColumns& grid = columns();
  // With x0 40 and columns 100 wide, an item moving within x 145 to 235 gives first 1 and last 2,
  // so x 136 to 244 is repainted: one column plus 4 px on either side.
  const double first = std::floor((moved.left() - grid.x0) / grid.dayWidth);
  const double last = std::ceil((moved.right() - grid.x0) / grid.dayWidth);
  const double left = std::max(0.0, grid.x0 + first * grid.dayWidth - 4);
  lastDragRepaint_ =
      QRectF(left, 0, grid.x0 + last * grid.dayWidth + 4 - left, height()).toAlignedRect() & rect();
  update(lastDragRepaint_);
}

void TimeGridView::mouseReleaseEvent(QMouseEvent* event) {
  event->setAccepted(task_.has_value() || pressedReadOnly_ || doubleClick_);
  if (event->button() == Qt::RightButton) return showItemMenu(event->position());
  if (event->button() != Qt::LeftButton) return;
  scrollRequest_ = 0;
  if (scrollTimer_) scrollTimer_->stop();
  const bool isDouble = std::exchange(doubleClick_, false);
  if (VMAppointmentPtr readOnly = std::exchange(pressedReadOnly_, nullptr)) {
    // The first click opened it already when this ends a double click.
    if (gridDelegate() && !dragged_ && !isDouble)
      gridDelegate()->showAppointment(std::dynamic_pointer_cast<VMEvent>(readOnly),
                                      std::dynamic_pointer_cast<VMReminder>(readOnly));
    return;
  }
  // The save comes before `release`, which clears the task the delegate's arguments are read from.
  if (task_ && dragged_) {
    // A drag that ends where it began changes nothing and saves nothing.
    if (task_->changed() && gridDelegate()) {
      if (task_->event)
        gridDelegate()->saveMovedEvent(task_->event);
      else
        gridDelegate()->saveMovedReminder(task_->reminder);
    }
    return release();
  }
  if (!isDouble) {
    // A click without a drag lets go: a held item would stop the page taking new items.
    if (task_)
      release();
    else
      redrawAnimated();
    return;
  }
  if (task_ && gridDelegate()) gridDelegate()->showAppointment(task_->event, task_->reminder);
  // The menu pops up without blocking, so the `release` below runs while it is open; it leaves
  // `newDate_` alone, which the menu's actions still need.
  if (!task_) showEmptyMenu(event->position());
  release();
}

void TimeGridView::showItemMenu(QPointF p) {
  if (VMAppointment* hit = itemAt(p)) {
    // Reset directly instead of through `release`, so a parked list is not swapped in between
    // finding the item and holding it. A right click beside the items keeps the one already held
    // and shows its menu.
    task_.reset();
    hold(hit);
  }
  if (!task_) return showEmptyMenu(p);
  ItemMenuActions actions;
  actions.complete = [this](bool completed) { menuComplete(completed); };
  actions.mail = [this] { menuMail(); };
  actions.copyLink = [this] { menuCopyLink(); };
  actions.maps = [this] { menuMaps(); };
  actions.copy = [this] { menuCopy(); };
  actions.duplicate = [this] { menuDuplicate(); };
  actions.remove = [this] { menuDelete(); };
  QMenu* menu = makeItemMenu(this, task_->event, task_->reminder, actions);
  // A press after the menu closed starts a drag of its own, which the late release must not cut off.
  const int press = presses_;
  releaseAfterClosing(menu, this, [this, press] {
    if (press == presses_) cancelMove();
  });
  menu_ = menu;
  redrawAnimated();
  menu->popup(mapToGlobal(p.toPoint()));
}

void TimeGridView::showEmptyMenu(QPointF p) {
  if (!hasPeriod()) return;
  ensureLayout();
  const std::optional<MoveTask::Slot> slot = slotAt(p, SlotUse::menu);
  if (!slot) return;
  // Remembered because the actions run later, when the click point is gone. Paste, New Event and
  // New Reminder all use this start time.
  newDate_ = slot->scale->quarterStart(slot->quarter);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  TimeGridViewDelegate2* clipboard = gridDelegate2();
  if (clipboard && (clipboard->copiedEvent() || clipboard->copiedReminder())) {
    connect(menu->addAction(foundation::tr("Paste")), &QAction::triggered, this, [this] { menuPaste(); });
  } else {
    menu->addAction(foundation::DateFormatter().format(*newDate_, FormatStyle::Medium, FormatStyle::Short))
        ->setEnabled(false);
  }
  menu->addSeparator();
  connect(menu->addAction(foundation::tr("New Event")), &QAction::triggered, this,
          [this] { menuNewEvent(); });
  connect(menu->addAction(foundation::tr("New Reminder")), &QAction::triggered, this,
          [this] { menuNewReminder(); });
  menu_ = menu;
  menu->popup(mapToGlobal(p.toPoint()));
}

void TimeGridView::emptyClipboard() {
  if (gridDelegate2()) gridDelegate2()->setCopied(nullptr, nullptr);
}

// The delegate is called before `cancelMove` here and in the actions below, because `moveEvent`
// and `moveReminder` read the task and give null once it is gone. An event has no completion, so
// only a reminder is passed on.
void TimeGridView::menuComplete(bool completed) {
  if (gridDelegate() && moveReminder()) gridDelegate()->toggleCompleted(moveReminder(), completed);
  cancelMove();
}

void TimeGridView::menuCopy() {
  // Both halves are set at once, so copying a reminder also clears a previously copied event and
  // the reverse.
  if (gridDelegate2()) gridDelegate2()->setCopied(moveEvent(), moveReminder());
  cancelMove();
}

// Makes the same call as Paste, but with the held item as the model and its own start instead of
// `newDate_`.
void TimeGridView::menuDuplicate() {
  if (gridDelegate() && moveEvent())
    gridDelegate()->newEvent(moveEvent()->event->startDate, moveEvent());
  else if (gridDelegate() && moveReminder())
    gridDelegate()->newReminder(moveReminder()->startDate, moveReminder());
  emptyClipboard();
  cancelMove();
}

void TimeGridView::menuMail() {
  if (gridDelegate()) gridDelegate()->shareByMail(moveEvent(), moveReminder());
  cancelMove();
}

void TimeGridView::menuCopyLink() {
  if (gridDelegate()) gridDelegate()->copyLink(moveEvent(), moveReminder());
  cancelMove();
}

void TimeGridView::menuMaps() {
  if (gridDelegate()) gridDelegate()->openInMaps(moveEvent(), moveReminder());
  cancelMove();
}

void TimeGridView::menuDelete() {
  if (gridDelegate()) gridDelegate()->deleteAppointment(moveEvent(), moveReminder());
  cancelMove();
}

// A copied event takes precedence over a reminder. The clipboard is emptied afterwards, so one
// copy can be pasted once.
void TimeGridView::menuPaste() {
  TimeGridViewDelegate2* clipboard = gridDelegate2();
  if (!clipboard) return;
  if (VMEventPtr event = clipboard->copiedEvent()) {
    if (gridDelegate()) gridDelegate()->newEvent(newDate_, event);
  } else if (VMReminderPtr reminder = clipboard->copiedReminder()) {
    if (gridDelegate()) gridDelegate()->newReminder(newDate_, reminder);
  }
  emptyClipboard();
}

void TimeGridView::menuNewEvent() {
  if (!gridDelegate() || !gridDelegate2() || !newDate_) return;
  gridDelegate()->newEvent(newDate_, nullptr);
  emptyClipboard();
  // Cleared so that the action cannot run twice for one menu; opening the empty-slot menu sets it
  // again.
  newDate_.reset();
}

void TimeGridView::menuNewReminder() {
  if (!gridDelegate() || !gridDelegate2() || !newDate_) return;
  gridDelegate()->newReminder(newDate_, nullptr);
  emptyClipboard();
  newDate_.reset();
}
