#include "platform/ui/popoverwindow.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Long enough for the click on the tray that took the focus to arrive.
constexpr qint64 kFocusLossGraceMs = 400;
constexpr int kGap = 2;

}  // namespace

namespace ui {

PopoverWindow::PopoverWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("PopoverWindow"));
  setWindowTitle(QStringLiteral("Quenby"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  resize(contentSize_);
}

void PopoverWindow::setContentWidget(QWidget* content) {
  if (content_ == content) return;
  if (content_) layout()->removeWidget(content_);
  content_ = content;
  if (content_) {
    content_->setParent(this);
    layout()->addWidget(content_);
    content_->show();
  }
}

void PopoverWindow::setContentSize(const QSize& size) {
  contentSize_ = size.expandedTo(QSize(1, 1));
  resize(contentSize_);
}

QPoint PopoverWindow::placement(const QRect& anchor, const QSize& size, const QRect& available) {
  int x = anchor.center().x() - size.width() / 2;
  int y = qMax(anchor.bottom() + 1 + kGap, available.top());
  // A panel at the bottom of the screen: open upwards.
  if (y + size.height() > available.bottom() + 1 && anchor.top() - kGap - size.height() >= available.top())
    y = anchor.top() - kGap - size.height();
  x = qBound(available.left(), x, qMax(available.left(), available.right() + 1 - size.width()));
  y = qBound(available.top(), y, qMax(available.top(), available.bottom() + 1 - size.height()));
  return {x, y};
}

void PopoverWindow::showRelativeTo(std::optional<QRect> anchor) {
  // The content is told before it shows, at the size it will show at: its layout depends on it.
  resize(contentSize_);
  if (QLayout* column = layout()) {
    column->invalidate();
    column->activate();
  }
  if (delegate_) delegate_->popoverWillShow();
  const QRect where = anchor.value_or(QRect(QCursor::pos(), QSize(1, 1)));
  QScreen* screen = QGuiApplication::screenAt(where.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  resize(contentSize_);
  if (screen) move(placement(where, contentSize_, screen->availableGeometry()));
  closedByFocusLoss_.invalidate();
  if (animates_) {
    setWindowOpacity(0.0);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(120);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    setWindowOpacity(1.0);
  }
  show();
  raise();
  activateWindow();
  Q_EMIT shown();
}

void PopoverWindow::closePopover() {
  if (!isVisible()) return;
  // Hiding deactivates the window, which is no focus loss of the user's.
  hiding_ = true;
  hide();
  hiding_ = false;
  closedByFocusLoss_.invalidate();
}

bool PopoverWindow::justClosedByFocusLoss() const {
  return closedByFocusLoss_.isValid() && closedByFocusLoss_.elapsed() < kFocusLossGraceMs;
}

bool PopoverWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && isVisible() && !hiding_) focusLost();
  return QWidget::event(event);
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (!delegate_ || delegate_->popoverShouldClose()) closePopover();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PopoverWindow::mousePressEvent(QMouseEvent* event) {
  // Presses that no control of the content took: a drag from near the top tears it off.
  detachPress_.reset();
  if (event->button() == Qt::LeftButton && !detached_ && delegate_ &&
      delegate_->popoverShouldDetach(event->globalPosition().toPoint()))
    detachPress_ = event->globalPosition().toPoint();
  QWidget::mousePressEvent(event);
}

void PopoverWindow::mouseMoveEvent(QMouseEvent* event) {
  if (detachPress_ && (event->globalPosition().toPoint() - *detachPress_).manhattanLength() >=
                          QApplication::startDragDistance()) {
    detachPress_.reset();
    detached_ = true;
    behavior_ = Behavior::ApplicationDefined;
    if (delegate_) delegate_->popoverDidDetach();
    // The window manager moves it from here on, as it moves any window.
    if (QWindow* handle = windowHandle(); !handle || !handle->startSystemMove())
      dragOrigin_ = pos() - event->globalPosition().toPoint();
    return;
  }
  if (dragOrigin_ && event->buttons().testFlag(Qt::LeftButton)) {
    move(event->globalPosition().toPoint() + *dragOrigin_);
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void PopoverWindow::mouseReleaseEvent(QMouseEvent* event) {
  detachPress_.reset();
  dragOrigin_.reset();
  QWidget::mouseReleaseEvent(event);
}

void PopoverWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  detached_ = false;
  behavior_ = Behavior::Transient;
  if (delegate_) delegate_->popoverDidClose();
  Q_EMIT closed();
}

void PopoverWindow::focusLost() {
  // Torn off, it is a window of the user's until the user closes it, whatever a page asked.
  if (behavior_ != Behavior::Transient || detached_) return;
  // A dialog of our own (an alert sheet, a colour panel) is part of the popover.
  for (QWidget* owner = QApplication::activeWindow(); owner; owner = owner->parentWidget())
    if (owner == this) return;
  if (delegate_ && !delegate_->popoverShouldClose()) return;
  closePopover();
  closedByFocusLoss_.start();
}

}  // namespace ui
