#include "views/week-grid/timegridscrollview.h"

#include <QNativeGestureEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "model/theme.h"
#include "model/vmcalendar.h"
#include "views/day-list/overlayscroller.h"
#include "views/week-grid/gridinvisibleview.h"
#include "views/week-grid/timegridview.h"

TimeGridScrollView::TimeGridScrollView(Zoom zoom, QWidget* parent) : QScrollArea(parent), zoom_(zoom) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroller lies over the grid and shows while it scrolls.
  scroller_ = new OverlayScroller(this, [this] { return settings_.light(); });
  setWidgetResizable(false);
  // The page gives the grid its background by theme.
  viewport()->setAutoFillBackground(false);
}

void TimeGridScrollView::setGrid(TimeGridView* grid, WeekGridInvisibleView* top,
                                 WeekGridInvisibleView* bottom) {
  grid_ = grid;
  top_ = top;
  bottom_ = bottom;
  top_->isTop = true;
  setWidget(grid_);
  grid_->setAutoFillBackground(false);  // setWidget turns it on; the page draws the background
  top_->setParent(this);
  bottom_->setParent(this);
  top_->raise();
  bottom_->raise();
  setGridHeight(gridHeight());
  // Markers follow every scroll (scroller, keys, auto-scroll), not only the wheel's.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TimeGridScrollView::refreshInvisibleItems);
  connect(grid_, &TimeGridView::periodChanged, this, &TimeGridScrollView::placeBeforePaint);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { movedByOthers_ = !placing_; });
  for (WeekGridInvisibleView* strip : {top_, bottom_}) strip->beforePaint = [this] { fillPendingStrips(); };
}

double TimeGridScrollView::gridHeight() const {
  const double v = viewport()->height();
  const std::optional<double> zoom = settings_.*zoom_;
  if (!zoom) return 2 * v;
  // A ratio outside what zooming can reach is a damaged setting, not a wish.
  const double ratio = *zoom;
  return v * (std::isfinite(ratio) ? std::clamp(ratio, 1.0, 3.0) : 2.0);
}

void TimeGridScrollView::setGridHeight(double height) {
  if (!grid_) return;
  grid_->resize(viewport()->width(), int(std::lround(height)));
  placeStrips();
}

void TimeGridScrollView::placeStrips() {
  if (!top_) return;
  const QRect v = viewport()->geometry();
  top_->setGeometry(v.x() + 40, v.y(), std::max(0, v.width() - 40), 8);
  bottom_->setGeometry(v.x() + 40, v.bottom() - 7, std::max(0, v.width() - 40), 8);
}

void TimeGridScrollView::setViewSettings(const ViewSettings& settings) {
  settings_ = settings;
  if (grid_) grid_->setViewSettings(settings);
  placeBeforePaint();
}

void TimeGridScrollView::zoomIn(bool scroll) {
  zoomTo(std::min(grid_->height() + 10.0, 3 * double(viewport()->height())), scroll);
}

void TimeGridScrollView::zoomOut(bool scroll) {
  zoomTo(std::max(grid_->height() - 10.0, double(viewport()->height())), scroll);
}

void TimeGridScrollView::zoomTo(double height, bool scroll) {
  const double v = viewport()->height();
  setGridHeight(height);
  if (scroll) scrollToFirstItem();
  if (v <= 0) return;
  // Kept as the store keeps it, so this grid's next resize and a grid handed the stored
  // value agree.
  const double ratio = float(grid_->height() / v);
  settings_.*zoom_ = ratio;
  Q_EMIT zoomChosen(ratio);
}

void TimeGridScrollView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  setGridHeight(gridHeight());
  scroller_->place();
  placeBeforePaint();
}

bool TimeGridScrollView::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      const double m = gesture->value();
      if (m > 0)
        zoomIn(false);
      else if (m < 0)
        zoomOut(false);
      else
        scrollToFirstItem();
      return true;
    }
  }
  return QScrollArea::event(event);
}

void TimeGridScrollView::wheelEvent(QWheelEvent* event) {
  QScrollArea::wheelEvent(event);
  updateInvisibleItems();
  // The page and its pager see the wheel too (a sideways swipe turns the page).
  event->ignore();
}

void TimeGridScrollView::fillStrip(WeekGridInvisibleView* strip, const QRectF& area) const {
  double last = 0;
  // Pieces outside the shown hours are never in view: their side's marker always shows them.
  const GridPiece::OffHours side = strip == top_ ? GridPiece::OffHours::before : GridPiece::OffHours::after;
  for (const GridPiece& piece : grid_->pieces()) {
    const QRectF r = piece.rect.normalized();
    const bool hidden = piece.offHours == GridPiece::OffHours::no && !area.isEmpty() && area.contains(r);
    if (piece.offHours != side && !hidden) continue;
    if (skipsRepeatedX() && r.x() == last) continue;
    strip->items.append(piece.item->color);
    strip->itemsOffsetX.append(r.x());
    last = r.x();
  }
}

void TimeGridScrollView::fillStrips() {
  stripsPending_ = false;
  for (WeekGridInvisibleView* strip : {top_, bottom_}) {
    strip->items.clear();
    strip->itemsOffsetX.clear();
  }
  const double y = verticalScrollBar()->value();
  const double w = width(), h = viewport()->height();
  fillStrip(top_, y > 0 ? QRectF(0, 0, w, y) : QRectF());
  fillStrip(bottom_, grid_->height() > y + h ? QRectF(0, y + h, w, grid_->height()) : QRectF());
}

void TimeGridScrollView::updateInvisibleItems() {
  if (!grid_) return;
  fillStrips();
  top_->update();
  bottom_->update();
}

void TimeGridScrollView::refreshInvisibleItems() {
  if (!grid_) return;
  // A pager's neighbour pages lie off screen: their markers are filled when the strips are
  // next painted, not on every distribution (each would lay out a busy week nobody sees).
  if (visibleRegion().isEmpty()) {
    stripsPending_ = true;
    return;
  }
  updateInvisibleItems();
}

void TimeGridScrollView::fillPendingStrips() {
  if (grid_ && stripsPending_) fillStrips();
}

void TimeGridScrollView::setAppointments(const QList<VMAppointmentPtr>& appointments, bool scroll) {
  grid_->setAppointments(appointments);
  if (scroll) scrollToFirstItem();
  QTimer::singleShot(500, this, &TimeGridScrollView::refreshInvisibleItems);
}

std::optional<double> TimeGridScrollView::firstItemTarget() const {
  if (!grid_ || !hasPeriod() || grid_->holdsItem()) return std::nullopt;
  const TimeScale& scale = grid_->columns().days.first();
  std::optional<int> hour;
  if (showsToday())
    hour = VMCalendar::shared().calendar().components(settings_.clock.now).hour;
  else
    hour = firstHour();
  // The hour's line comes to rest 28 pt below the top; no item: the top of the grid.
  if (!hour) return 0.0;
  return scale.y(scale.atClockHour(*hour)) - 28;
}

void TimeGridScrollView::placeBeforePaint() {
  // Until the grid is first painted its place follows its size, period and settings, asked for
  // or not: the first paint shows where the grid rests, and the items arriving later move nothing.
  if (!grid_ || grid_->hasPainted() || movedByOthers_) return;
  if (const std::optional<double> target = firstItemTarget()) takePlace(*target);
}

void TimeGridScrollView::takePlace(double target) {
  // A hidden grid's new size reaches the bar's range only once it shows: the range from the sizes.
  const int maximum = std::max(0, grid_->height() - viewport()->height());
  placing_ = true;
  verticalScrollBar()->setRange(0, maximum);
  verticalScrollBar()->setValue(int(std::lround(std::clamp(target, 0.0, double(maximum)))));
  placing_ = false;
  // Nothing scrolled on screen: no scroller flashes.
  scroller_->bar()->hide();
}

void TimeGridScrollView::scrollToFirstItem() {
  const std::optional<double> target = firstItemTarget();
  if (!target) return;
  if (animation_) animation_->stop();
  if (!grid_->hasPainted()) {
    // Not shown yet: the first paint shows the place at once, with nothing to animate from.
    takePlace(*target);
    refreshInvisibleItems();
    return;
  }
  auto* animation = new QPropertyAnimation(verticalScrollBar(), "value", this);
  animation->setDuration(500);
  animation->setEndValue(int(std::lround(std::clamp(*target, 0.0, double(verticalScrollBar()->maximum())))));
  connect(animation, &QPropertyAnimation::finished, this, &TimeGridScrollView::refreshInvisibleItems);
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}
