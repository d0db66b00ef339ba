/*
 * Shows seven days of items and turns mouse input into opening, moving or selecting. Settings,
 * dates, items and the hold feed ensureLayout(), which keeps one look and one layout until
 * something they depend on changes; painting and hit-testing both read that layout. The mouse
 * handlers change hold_, then call redrawAnimated() or endHold() to bring the layout and the title
 * up to date. Results leave through delegate_, which may be null and is tested before each use.
 */
#include "views/agenda/agendaview.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include "agenda/appointmentorder.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "resources/interfaceregistry.h"
#include "views/agenda/agendalayout.h"
#include "views/agenda/agendalook.h"
#include "views/agenda/agendapainter.h"
#include "views/week-grid/movetask.h"

using foundation::Date;

namespace {

// Gives the accessors that return references something lasting to refer to before the first layout
// exists.
const AgendaLayout& emptyLayout() {
  static const AgendaLayout empty;
  return empty;
}

}  // namespace

AgendaView::AgendaView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  // Right-button presses and releases reach the page itself, which picks its own menu.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

AgendaView::~AgendaView() = default;

// Only marks the layout stale; it requests no repaint. The end is counted from the date as given,
// so 15:00 gives 15:00 seven days later, while the start is cut to the beginning of its day.
void AgendaView::setDate(Date date) {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  selectedDate_ = calendar.startOfDay(date);
  endDate_ = VMCalendar::shared().autoupdatingCalendar().addingDays(date, 7);
  layoutDirty_ = true;
}

// The settings are stored even when they show alike, because ensureLayout() reads the current time
// from them.
void AgendaView::setViewSettings(const ViewSettings& settings) {
  const bool alike = settings.showsAlike(settings_);
  settings_ = settings;
  if (alike) return;
  redrawAnimated();
}

void AgendaView::setAppointments(std::optional<QList<VMAppointmentPtr>> appointments) {
  appointments_ = std::move(appointments);
  if (appointments_ && hold_.isHeld()) hold_.rebind(*appointments_);
  redrawAnimated();
}

// Prefers the geometry of the last layout, so that hit tests match what was laid out even if the
// widget's size has changed since.
AgendaGeometry AgendaView::geometry() const {
  if (layout_) return layout_->geometry;
  return AgendaGeometry::forPage(size(), int(settings_.fontAgenda));
}

qreal AgendaView::xForDay(Date date) const {
  if (!selectedDate_) return 0;
  return geometry().xForOffset(VMCalendar::shared().calendar().daysBetween(*selectedDate_, date));
}

qreal AgendaView::yForDay(Date date) const {
  if (!selectedDate_) return geometry().dayHeaderHeight;
  return geometry().yForOffset(VMCalendar::shared().calendar().daysBetween(*selectedDate_, date));
}

bool AgendaView::intersectsMoreRects(const QRectF& rect) const {
  return std::any_of(moreRects().cbegin(), moreRects().cend(),
                     [&](const QRectF& more) { return rectsIntersect(more, rect); });
}

std::optional<Date> AgendaView::dayAt(QPointF point) const {
  if (!selectedDate_) return std::nullopt;
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  return calendar.startOfDay(calendar.addingDays(*selectedDate_, geometry().dayOffsetAt(point)));
}

const QList<QRectF>& AgendaView::appointmentRects() const {
  return (layout_ ? *layout_ : emptyLayout()).appointmentRects;
}
const QList<VMAppointmentPtr>& AgendaView::appointmentRectAppointments() const {
  return (layout_ ? *layout_ : emptyLayout()).appointmentRectAppointments;
}
const QList<QRectF>& AgendaView::dateRects() const { return (layout_ ? *layout_ : emptyLayout()).dateRects; }
const QList<Date>& AgendaView::dateRectDates() const {
  return (layout_ ? *layout_ : emptyLayout()).dateRectDates;
}
const QList<QRectF>& AgendaView::moreRects() const { return (layout_ ? *layout_ : emptyLayout()).moreRects; }
const QList<QRectF>& AgendaView::moveRects() const { return (layout_ ? *layout_ : emptyLayout()).moveRects; }

// Lays out at once instead of waiting for the paint event, so the hit rectangles and the
// navigation title are current on return.
void AgendaView::redrawAnimated() {
  layoutDirty_ = true;
  ensureLayout();
  update();
}

// When a menu closes after an item action, that action has already ended the hold, and the guard
// avoids a second title reset and redraw.
void AgendaView::cancelMove() {
  if (!hold_.isHeld()) return;
  endHold();
}

// The release comes before the redraw so that the new layout is made without the held item.
// Callers must hand the event or reminder to the delegate first.
void AgendaView::endHold() {
  hold_.release();
  shownTitle_.reset();
  if (delegate_) delegate_->updateNavigationTitle(std::nullopt);
  redrawAnimated();
}

// Sets no rectangles; those come from the layout. It passes the title on only when it differs from
// the last one, so drag steps within one day send nothing new.
void AgendaView::setMoveRects(Date start, Date end, bool allDay) {
  const QString title = moveTitle(start, end, allDay);
  if (shownTitle_ == title) return;
  shownTitle_ = title;
  if (delegate_) delegate_->updateNavigationTitle(title);
}

// Layout ------------------------------------------------------------------------

void AgendaView::ensureLayout() {
  // A page without a date keeps what it last showed and shows nothing.
  if (!selectedDate_) return;
  const AgendaGeometry geometry = AgendaGeometry::forPage(size(), int(settings_.fontAgenda));
  const AgendaSwitches switches{.highlightWeekend = settings_.highlightWeekend,
                                .showCalendarWeeks = settings_.showCalendarWeeks,
                                .hidePastTodayEvents = settings_.hidePastTodayEvents,
                                .showOnADayRemindersWithEvents = settings_.showOnADayRemindersWithEvents};
  const Theme theme = settings_.theme;
  // The layout carries colours and fitted texts taken from the look, so a new look forces a new
  // layout.
  if (!look_ || look_->theme != theme || look_->fontSize != geometry.fontSize) {
    look_ = std::make_unique<AgendaLook>(AgendaLook::make(theme, geometry.fontSize, geometry.dayFontSize));
    layoutDirty_ = true;
  }
  const Date now = settings_.clock.now;
  const bool current =
      layout_ && layout_->geometry.width == geometry.width && layout_->geometry.height == geometry.height &&
      layout_->geometry.fontSize == geometry.fontSize && switches == switches_ && now < layout_->validUntil;
  // The comparison sees size, settings and time; changed dates, items or a moved hold show only
  // through the flag. A layout valid until 15:00 is kept at 14:59 and rebuilt at 15:00.
  if (!layoutDirty_ && current) return;
  switches_ = switches;
  layoutDirty_ = false;

  AgendaLayoutInput input;
  input.selectedDate = *selectedDate_;
  input.endDate = endDate_.value_or(*selectedDate_);
  input.geometry = geometry;
  input.appointments = appointments_ ? &*appointments_ : nullptr;
  input.look = look_.get();
  input.now = now;
  input.hold = &hold_;
  input.switches = switches;
  // This destroys the previous layout, so references obtained from the rectangle accessors must
  // not be kept across a call.
  layout_ = std::make_unique<AgendaLayout>(layOutAgendaPage(input));
  // The held item's rows carry its dates to the popover's title, also after a drag step.
  if (layout_->moveTitle && hold_.isHeld())
    setMoveRects(layout_->moveTitle->start, layout_->moveTitle->end, layout_->moveTitle->allDay);
}

// Events -------------------------------------------------------------------------

void AgendaView::paintEvent(QPaintEvent* event) {
  // Without a date ensureLayout() may leave layout_ and look_ null, and both are dereferenced
  // below.
  if (!selectedDate_) return;
  ensureLayout();
  QPainter painter(this);
  paintAgendaPage(painter, *layout_, *look_, hold_, event->rect());
}

void AgendaView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutDirty_ = true;
}

void AgendaView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF point = event->position();
  // The second press of a double click does nothing: the first click opened the item already.
  // Qt delivers it as a plain press before the double-click event, so it is told by its time
  // and place, as the platform counts clicks.
  const QStyleHints* hints = QGuiApplication::styleHints();
  const bool repeated =
      lastPress_ && event->timestamp() - lastPress_->first <= quint64(hints->mouseDoubleClickInterval()) &&
      (point - lastPress_->second).manhattanLength() <= hints->startDragDistance();
  // Recorded for repeated presses too, so each is compared with the one just before it: with a 400
  // ms interval, presses at 0, 300 and 600 ms in one place count as one click.
  lastPress_ = std::pair(event->timestamp(), point);
  if (repeated) return;
  ensureLayout();
  // A press starts over: whatever an earlier press or a closed menu still held is let go,
  // so at most one item is ever held and a click elsewhere never opens it.
  if (hold_.isHeld()) {
    hold_.release();
    shownTitle_.reset();
  }
  hold_.task.dragged = false;
  pressPoint_ = point;
  // Items take precedence over the "..." marks, and those over the date rectangles. A hit on an
  // item that cannot be taken does not fall through to the others.
  if (const qsizetype hit = lastRectContaining(appointmentRects(), point); hit >= 0) {
    if (hold_.take(appointmentRectAppointments()[hit]))
      setMoveRects(hold_.task.start, hold_.task.end, hold_.task.allDay);
  } else if (lastRectContaining(moreRects(), point) >= 0) {
    if (const std::optional<Date> day = dayAt(point); day && delegate_) delegate_->showDay(*day);
  } else if (const qsizetype date = lastRectContaining(dateRects(), point); date >= 0) {
    if (delegate_) delegate_->selectDay(dateRectDates()[date]);
  }
  redrawAnimated();
}

// QWidget's own handler would call mousePressEvent(), so the empty override keeps a double click
// from acting as a further press.
void AgendaView::mouseDoubleClickEvent(QMouseEvent*) {}

void AgendaView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Jitter within the platform's drag distance leaves a click a click.
  if (!hold_.task.dragged &&
      (event->position() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
    return;
  // Set before the checks below, so dragging a read-only item or empty space does not end as a
  // click. With a drag distance of 10, a move by (6, 3) is still a click and one by (6, 4) is a
  // drag.
  hold_.task.dragged = true;
  if (!hold_.isHeld() || !hold_.isModifiable()) return;
  const std::optional<Date> day = dayAt(event->position());
  if (!day) return;
  hold_.moveDay = day;
  hold_.moveTo(*day);
  // The step may change the held item's place in the order; a stable sort keeps items that compare
  // equal from swapping places.
  if (appointments_)
    std::stable_sort(
        appointments_->begin(), appointments_->end(),
        [](const VMAppointmentPtr& a, const VMAppointmentPtr& b) { return appointmentPrecedes(a, b); });
  redrawAnimated();
}

void AgendaView::mouseReleaseEvent(QMouseEvent* event) {
  // The hold taken there outlasts this event: it ends with a menu action or when the menu closes.
  if (event->button() == Qt::RightButton) return rightMouseUp(event->position());
  if (event->button() != Qt::LeftButton) return;
  if (hold_.task.dragged) {
    // A read-only item did not move, and an item dropped where it was taken has nothing new:
    // neither is handed on to be saved.
    if (hold_.isHeld() && hold_.isModifiable() && hold_.task.changed() && delegate_)
      delegate_->saveMoved(hold_.event(), hold_.reminder());
  } else if (hold_.isHeld() && delegate_) {
    delegate_->openAppointment(hold_.event(), hold_.reminder());
  }
  endHold();
}

namespace agendaview {

// The factory makes a new view on each call and hands it to the given parent, which then owns it.
void registerInterfaces() {
  resources::InterfaceRegistry::shared().registerWidget(
      QString(), QStringLiteral("AgendaView"),
      [](QWidget* parent) -> QWidget* { return new AgendaView(parent); });
}

}  // namespace agendaview
