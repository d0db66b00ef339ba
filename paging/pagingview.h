#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "paging/swipetracker.h"

namespace paging {

// The strip of three pages every pager is: page 0 left of page 1, page 2 right of it,
// one page wide on screen. The user slides it with the pointer (a press the pages leave
// to it, then a drag), with a horizontal scroll (a two-finger swipe, shift + wheel), or
// the owner slides it one page (navigateForward, navigateBack). When a slide settles
// the strip reports the end of the live transition with the page it rests on; the pager
// then moves content, completes the transition and puts the middle page back without
// animation. Pages are kept and reused, never rebuilt.
class PagingView : public QWidget {
  Q_OBJECT
 public:
  explicit PagingView(QWidget* parent = nullptr);

  // The pages in index order, owned by the strip from now on. Fewer than three
  // pages leave the strip still: nothing can be swiped.
  void setArrangedPages(const QList<QWidget*>& pages);
  const QList<QWidget*>& arrangedPages() const { return pages_; }

  int selectedIndex() const { return selectedIndex_; }
  // Rests the strip on a page at once, without animation.
  void setSelectedIndex(int index);
  // Slides one page on or back and ends like a swipe; ignored while a slide runs or when
  // there is no page that way.
  void navigateForward();
  void navigateBack();
  // Called by the pager once it has handled the end of a live transition.
  void completeTransition();

  // Where the strip is: 1.0 rests on the middle page, 0.0 on page 0.
  double position() const { return position_; }
  bool isSliding() const {
    return gesture_ != Gesture::None || slide_.state() == QAbstractAnimation::Running;
  }

  // Whether a sideways drag that starts on a page slides the strip even when the page
  // takes the press itself (its click is then dropped). For pages whose own drags move
  // items, leave it off: only presses they leave slide the strip.
  void setTakesDragsFromPages(bool takes);

  // The colour behind the pages (seen only where a page does not paint).
  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return background_; }

  // The identifier of a page: its index as text, "0", "1" or "2".
  static QString identifier(const QWidget* page);

  // Slide length of a whole page, in milliseconds; tests may shorten it.
  static int slideDuration();
  static void setSlideDurationForTesting(std::optional<int> milliseconds);

 Q_SIGNALS:
  // After every end of a live transition has been handled.
  void transitionEnded(int index);

 protected:
  // The end of a live transition; selectedIndex() tells where it rests.
  virtual void pageControllerDidEndLiveTransition() { completeTransition(); }
  // A page about to be shown during a slide; members that lay out their page do it here.
  virtual void preparePage(QWidget* page) { Q_UNUSED(page) }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Gesture { None, Pressed, Dragging, Scrolling };

  // Pointer input from the strip itself or, watched, from inside a page; true when the
  // event belongs to the swipe and must not reach the page.
  bool pointerPressed(QPointF global, qint64 timeMs);
  bool pointerMoved(QPointF global, qint64 timeMs);
  bool pointerReleased(QPointF global, qint64 timeMs);
  void watch(QObject* object);

  bool canSlide() const { return pages_.size() == 3; }
  void setPosition(double position);
  void layoutPages();
  void beginLiveSwipe(qint64 timeMs);
  void trackLiveSwipe(qint64 timeMs, double offset);
  void endLiveSwipe();
  void settle(int index);
  void settled();
  void stepByWheel(double delta);

  QList<QWidget*> pages_;
  QHash<int, bool> onScreen_;  // which pages the last layout put on screen
  int selectedIndex_ = 1;
  double position_ = 1.0;
  double gestureStart_ = 1.0;  // the position the live swipe began at
  Gesture gesture_ = Gesture::None;
  QPointF pressPoint_;
  qint64 pressTime_ = -1;
  SwipeTracker tracker_;
  double wheelOffset_ = 0;  // a touchpad swipe, summed
  double wheelSteps_ = 0;   // mouse-wheel notches towards one step
  QTimer wheelIdle_;        // a scroll without phases has no end; it ends when the wheel rests
  QVariantAnimation slide_;
  int settleTarget_ = 1;
  QColor background_ = Qt::white;
  bool takesDrags_ = false;
};

}  // namespace paging
