/*
 * Draws a strip of pages side by side and turns mouse drags, touchpad scrolls and wheel notches
 * into page changes. Drags and phased scrolls share one path: beginLiveSwipe() notes the start,
 * trackLiveSwipe() moves the strip, and endLiveSwipe() asks the tracker for a target page. That
 * path and the one-page navigation calls meet in settle(), which finishes in settled(), where the
 * subclass hook and then the signal run. gesture_ keeps the input kinds apart, and page geometry
 * is derived from position_ alone.
 */
#include "paging/pagingview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace paging {
namespace {

constexpr int kDefaultSlideMs = 250;
// Shared by all strips in the process; an empty optional brings the default back.
std::optional<int> slideDurationOverride;
constexpr double kWheelNotch = 120.0;
constexpr int kWheelIdleMs = 160;

// The horizontal part of a scroll: shift turns a vertical wheel sideways.
double horizontalDelta(const QWheelEvent& event) {
  const QPoint pixels = event.pixelDelta();
  const QPoint angle = event.angleDelta();
  // Pixel deltas win when the device supplies them, otherwise the angle is used. A tie between the
  // axes counts as vertical, so an angle of (0, 120) yields 120 with shift held and 0 without.
  if (!pixels.isNull()) {
    if (std::abs(pixels.x()) > std::abs(pixels.y())) return pixels.x();
    return event.modifiers() & Qt::ShiftModifier ? pixels.y() : 0;
  }
  if (std::abs(angle.x()) > std::abs(angle.y())) return angle.x();
  return event.modifiers() & Qt::ShiftModifier ? angle.y() : 0;
}

}  // namespace

PagingView::PagingView(QWidget* parent) : QWidget(parent) {
  // Qt does not erase the background of an opaque widget, so paintEvent() has to fill the whole
  // exposed rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  wheelIdle_.setSingleShot(true);
  wheelIdle_.setInterval(kWheelIdleMs);
  // A pause drops a partly collected notch and also ends a touchpad swipe whose end event did not
  // arrive.
  connect(&wheelIdle_, &QTimer::timeout, this, [this] {
    wheelSteps_ = 0;
    if (gesture_ == Gesture::Scrolling) endLiveSwipe();
  });
  slide_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&slide_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setPosition(value.toDouble()); });
  // Qt emits finished only when the animation runs to its end, so calling stop() on the slide
  // reports no transition.
  connect(&slide_, &QVariantAnimation::finished, this, &PagingView::settled);
}

void PagingView::setArrangedPages(const QList<QWidget*>& pages) {
  pages_ = pages;
  for (QWidget* page : pages_) {
    page->setParent(this);
    watch(page);
  }
  // Keeps the selection if it still fits: index 2 becomes 1 with two pages. With an empty list the
  // call returns early and the old index stays.
  setSelectedIndex(std::clamp(selectedIndex_, 0, std::max(0, int(pages_.size()) - 1)));
}

void PagingView::setSelectedIndex(int index) {
  if (index < 0 || index >= pages_.size()) return;
  slide_.stop();
  selectedIndex_ = index;
  setPosition(index);
}

void PagingView::navigateForward() {
  if (!canSlide() || isSliding() || selectedIndex_ >= 2) return;
  settle(selectedIndex_ + 1);
}

void PagingView::navigateBack() {
  if (!canSlide() || isSliding() || selectedIndex_ <= 0) return;
  settle(selectedIndex_ - 1);
}

void PagingView::completeTransition() { layoutPages(); }

void PagingView::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

QString PagingView::identifier(const QWidget* page) { return page->property("identifier").toString(); }

int PagingView::slideDuration() { return slideDurationOverride.value_or(kDefaultSlideMs); }
void PagingView::setSlideDurationForTesting(std::optional<int> milliseconds) {
  slideDurationOverride = milliseconds;
}

// Events -----------------------------------------------------------------------------------------

void PagingView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), background_);
}

void PagingView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPages();
}

// Presses reach the strip where a page leaves them, and, when it takes drags from its
// pages, through the watch on the pages too.
void PagingView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !canSlide() || isSliding()) {
    event->ignore();
    return;
  }
  // A press the watch saw on its way to the page is recorded already.
  if (gesture_ != Gesture::Pressed || pressTime_ != qint64(event->timestamp()))
    pointerPressed(event->globalPosition(), event->timestamp());
  // Accepting the press makes the strip receive the moves and the release that follow.
  event->accept();
}

void PagingView::mouseMoveEvent(QMouseEvent* event) {
  if (!pointerMoved(event->globalPosition(), event->timestamp())) event->ignore();
}

void PagingView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  pointerReleased(event->globalPosition(), event->timestamp());
}

bool PagingView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      // The child may still be under construction here, so watch() must keep to plain QObject
      // calls.
      watch(static_cast<QChildEvent*>(event)->child());
      return false;
    case QEvent::Wheel: {
      // A sideways scroll is the strip's wherever it starts; a page scrolls only up and down.
      auto* wheel = static_cast<QWheelEvent*>(event);
      // During a scroll swipe, events without a sideways part go on to wheelEvent() too, because
      // the closing ScrollEnd may carry a zero delta.
      if (!canSlide() || (horizontalDelta(*wheel) == 0 && gesture_ != Gesture::Scrolling)) return false;
      wheelEvent(wheel);
      return wheel->isAccepted();
    }
    case QEvent::MouseButtonPress: {
      if (!takesDrags_) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && canSlide() && !isSliding())
        pointerPressed(mouse->globalPosition(), mouse->timestamp());
      return false;
    }
    case QEvent::MouseMove: {
      if (!takesDrags_) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      // pointerMoved() also returns true for a press still under the drag distance; the extra
      // check lets the page keep receiving those moves.
      return gesture_ != Gesture::None && pointerMoved(mouse->globalPosition(), mouse->timestamp()) &&
             gesture_ == Gesture::Dragging;
    }
    case QEvent::MouseButtonRelease: {
      if (!takesDrags_) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // A drag that slid the strip is no click on the page.
      return pointerReleased(mouse->globalPosition(), mouse->timestamp());
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void PagingView::setTakesDragsFromPages(bool takes) {
  takesDrags_ = takes;
  for (QWidget* page : pages_) watch(page);
}

void PagingView::watch(QObject* object) {
  if (!object->isWidgetType()) return;
  object->removeEventFilter(this);
  object->installEventFilter(this);
  for (QObject* child : object->children()) watch(child);
}

bool PagingView::pointerPressed(QPointF global, qint64 timeMs) {
  gesture_ = Gesture::Pressed;
  pressTime_ = timeMs;
  // Kept in strip coordinates, because the pages move under the pointer during a drag and their
  // local coordinates would shift with them.
  pressPoint_ = mapFromGlobal(global);
  return false;
}

bool PagingView::pointerMoved(QPointF global, qint64 timeMs) {
  if (gesture_ != Gesture::Pressed && gesture_ != Gesture::Dragging) return false;
  const QPointF moved = mapFromGlobal(global) - pressPoint_;
  if (gesture_ == Gesture::Pressed) {
    // Only a mainly sideways move past the drag distance slides the strip.
    if (std::abs(moved.x()) < QApplication::startDragDistance() || std::abs(moved.x()) < std::abs(moved.y()))
      return true;
    gesture_ = Gesture::Dragging;
    beginLiveSwipe(timeMs);
  }
  trackLiveSwipe(timeMs, moved.x());
  return true;
}

bool PagingView::pointerReleased(QPointF global, qint64 timeMs) {
  if (gesture_ == Gesture::Dragging) {
    // The release counts as a last sample, so a pointer held still before letting go has no speed:
    // offset 100 at 1000 ms and again at 1300 ms gives 0.
    trackLiveSwipe(timeMs, mapFromGlobal(global).x() - pressPoint_.x());
    endLiveSwipe();
    return true;
  }
  if (gesture_ == Gesture::Pressed) gesture_ = Gesture::None;
  return false;
}

void PagingView::wheelEvent(QWheelEvent* event) {
  const double delta = horizontalDelta(*event);
  if (!canSlide() || (delta == 0 && event->phase() != Qt::ScrollEnd)) return event->ignore();
  event->accept();
  switch (event->phase()) {
    case Qt::ScrollBegin:
      break;
    case Qt::ScrollMomentum:
      return;  // the swipe has been decided at its end
    case Qt::ScrollUpdate:
      if (gesture_ == Gesture::None && slide_.state() != QAbstractAnimation::Running) {
        gesture_ = Gesture::Scrolling;
        wheelOffset_ = 0;
        beginLiveSwipe(event->timestamp());
      }
      // Updates that arrive during a mouse drag or a running slide are accepted but have no
      // effect.
      if (gesture_ != Gesture::Scrolling) return;
      wheelOffset_ += delta;
      trackLiveSwipe(event->timestamp(), wheelOffset_);
      wheelIdle_.start();  // in case the end never comes
      return;
    case Qt::ScrollEnd:
      wheelIdle_.stop();
      if (gesture_ == Gesture::Scrolling) endLiveSwipe();
      return;
    case Qt::NoScrollPhase:
      stepByWheel(delta);
      return;
  }
}

// Sliding -------------------------------------------------------------------------------------

void PagingView::setPosition(double position) {
  position_ = std::clamp(position, 0.0, std::max(0.0, double(pages_.size()) - 1));
  layoutPages();
}

// Pages off screen stay shown, only outside the strip's rectangle (so nothing paints them):
// they keep their layout and scroll positions, which a swipe carries into the middle page.
void PagingView::layoutPages() {
  const int w = width();
  for (int i = 0; i < pages_.size(); ++i) {
    QWidget* page = pages_[i];
    const bool onScreen = std::abs(i - position_) < 1.0;
    // Called only when a page enters the screen, not on every layout. At position 1.25 and width
    // 400 the pages sit at -500, -100 and 300, so pages 1 and 2 are on screen.
    if (onScreen && !onScreen_.value(i)) preparePage(page);
    onScreen_[i] = onScreen;
    page->setGeometry(int(std::lround((i - position_) * w)), 0, w, height());
    page->show();
  }
}

void PagingView::beginLiveSwipe(qint64 timeMs) {
  slide_.stop();
  gestureStart_ = position_;
  tracker_.begin(timeMs);
}

void PagingView::trackLiveSwipe(qint64 timeMs, double offset) {
  tracker_.move(timeMs, offset);
  // A positive offset leads to the previous page: 100 pixels on a 400 pixel strip takes 1.0 to
  // 0.75.
  if (width() > 0) setPosition(gestureStart_ - offset / width());
}

void PagingView::endLiveSwipe() {
  // Cleared before settle(), which may call settled() directly; its handlers then find isSliding()
  // false.
  gesture_ = Gesture::None;
  const int from = int(std::lround(gestureStart_));
  // The tracker answers -1, 0 or 1 relative to the starting page. Held still at +210 of 400 pixels
  // it gives -1, so page 1 leads to page 0; from page 0 the clamp keeps the strip there.
  settle(std::clamp(from + tracker_.end(width()), 0, int(pages_.size()) - 1));
}

void PagingView::settle(int index) {
  settleTarget_ = index;
  const double distance = std::abs(position_ - index);
  slide_.stop();
  slide_.setStartValue(position_);
  slide_.setEndValue(double(index));
  // The time shrinks with the distance left: a quarter page at 250 ms takes 62 ms.
  slide_.setDuration(std::max(1, int(slideDuration() * std::min(1.0, distance))));
  // With nothing to animate the transition still ends and is reported, but before settle()
  // returns.
  if (distance == 0 || slideDuration() == 0) {
    setPosition(index);
    settled();
    return;
  }
  slide_.start();
}

void PagingView::settled() {
  // Set before the hook, which reads it. A swipe that fell back to its starting page arrives here
  // too, and if the hook selects another page, the signal carries that one.
  selectedIndex_ = settleTarget_;
  setPosition(selectedIndex_);
  pageControllerDidEndLiveTransition();
  Q_EMIT transitionEnded(selectedIndex_);
}

void PagingView::stepByWheel(double delta) {
  wheelIdle_.start();
  // Notches turned during a slide are dropped, not queued.
  if (isSliding()) return;
  wheelSteps_ += delta;
  if (std::abs(wheelSteps_) < kWheelNotch) return;
  const bool back = wheelSteps_ > 0;
  // Any surplus is discarded, so one event of 240 moves one page, while two of 60 add up to one
  // step.
  wheelSteps_ = 0;
  back ? navigateBack() : navigateForward();
}

}  // namespace paging
