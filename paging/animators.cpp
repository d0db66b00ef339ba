#include "paging/animators.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPropertyAnimation>
#include <algorithm>

#include "controls/modalview.h"

namespace {

int slideMs = 250;

// Moves the view to `to` over the slide's length; `finished` runs once it is there.
void slide(QWidget* view, QPoint to, std::function<void()> finished = {}) {
  auto* animation = new QPropertyAnimation(view, "pos", view);
  animation->setDuration(PresentationAnimator::duration());
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setStartValue(view->pos());
  animation->setEndValue(to);
  if (finished) QObject::connect(animation, &QPropertyAnimation::finished, view, std::move(finished));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Keeps a presented page where its animator put it while the popover is resized under it
// (and the dimming view over the whole popover); gone with the page's dismissal.
class PresentedFit : public QObject {
 public:
  PresentedFit(QWidget* presented, QWidget* presenting, std::function<QRect(QSize)> frame)
      : QObject(presented), presented_(presented), frame_(std::move(frame)) {
    setObjectName("PresentedFit");
    presenting->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Resize) return false;
    auto* presenting = static_cast<QWidget*>(watched);
    presented_->setGeometry(frame_(presenting->size()));
    for (QObject* child : presenting->children())
      if (child->metaObject() == &ModalView::staticMetaObject)
        static_cast<QWidget*>(child)->setGeometry(presenting->rect());
    return false;
  }

 private:
  QWidget* presented_;
  std::function<QRect(QSize)> frame_;
};

// Moves the view to `to` once the slide in has ended, and follows the popover's size after.
void slideInAndFit(QWidget* presented, QWidget* presenting, std::function<QRect(QSize)> frame) {
  QPointer<QWidget> on = presenting;
  const QPoint target = frame(presenting->size()).topLeft();
  slide(presented, target, [presented, on, frame = std::move(frame)] {
    if (on) new PresentedFit(presented, on, frame);
  });
}

void stopFitting(QWidget* presented) {
  delete presented->findChild<QObject*>("PresentedFit", Qt::FindDirectChildrenOnly);
}

// Takes the view out of the window without deleting it: its owner decides.
void removeFromSuperview(QWidget* view) {
  view->hide();
  view->setParent(nullptr);
}

}  // namespace

int PresentationAnimator::duration() { return slideMs; }
void PresentationAnimator::setDurationForTesting(int milliseconds) { slideMs = milliseconds; }

// Push ----------------------------------------------------------------------------------------

int NavigationPushControllerAnimator::panelWidth(QSize presenting) {
  const bool portrait = presenting.height() >= presenting.width();
  return std::max(300, portrait ? presenting.width() : presenting.width() / 2);
}

void NavigationPushControllerAnimator::animatePresentation(QWidget* presented, QWidget* presenting) {
  const int w = presenting->width();
  const int h = presenting->height();
  const int panel = panelWidth(presenting->size());

  auto* shadow = new QGraphicsDropShadowEffect(presented);
  shadow->setColor(QColor(0, 0, 0, 128));
  shadow->setBlurRadius(10);  // a 5-point shadow radius
  shadow->setOffset(0, 0);
  presented->setGraphicsEffect(shadow);

  if (h < w) {
    auto* dimming = new ModalView(presenting);
    dimming->setColor(QColor(0, 0, 0, 51));
    dimming->setGeometry(presenting->rect());
    dimming->show();
  }
  presented->setParent(presenting);
  presented->setGeometry(w, 0, panel, h);
  presented->show();
  presented->raise();
  slideInAndFit(presented, presenting, [](QSize size) {
    const int width = panelWidth(size);
    return QRect(size.width() - width, 0, width, size.height());
  });
}

void NavigationPushControllerAnimator::animateDismissal(QWidget* presented, QWidget* presenting,
                                                        std::function<void()> done) {
  stopFitting(presented);
  QPointer<QWidget> from = presenting;
  slide(presented, QPoint(presenting->width(), 0), [presented, from, done = std::move(done)] {
    removeFromSuperview(presented);
    // Every dimming view goes, also one an earlier presentation left behind.
    if (from)
      for (QObject* child : from->children())
        if (child->metaObject() == &ModalView::staticMetaObject) {
          static_cast<QWidget*>(child)->hide();
          child->deleteLater();
        }
    if (done) done();
  });
}

// Pop ------------------------------------------------------------------------------------------

void NavigationPopControllerAnimator::animatePresentation(QWidget* presented, QWidget* presenting) {
  const int w = presenting->width();
  const int h = presenting->height();
  presented->setParent(presenting);
  presented->setGeometry(0, h, w, h);  // just below the visible area
  presented->show();
  presented->raise();
  slideInAndFit(presented, presenting, [](QSize size) { return QRect(QPoint(0, 0), size); });
}

void NavigationPopControllerAnimator::animateDismissal(QWidget* presented, QWidget* presenting,
                                                       std::function<void()> done) {
  stopFitting(presented);
  slide(presented, QPoint(0, presenting->height()), [presented, done = std::move(done)] {
    removeFromSuperview(presented);
    if (done) done();
  });
}
