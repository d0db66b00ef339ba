/*
 * Implements the popover's root view and the coloured widget behind its content. The root view
 * passes presses, resize drags and releases to its mouse delegate and remembers in resizing_
 * whether the delegate took the press. Events it leaves unaccepted travel on to the parent and the
 * window. Moves without a button update the resize cursor instead.
 */
#include "popover/popoverview.h"

#include <QMouseEvent>
#include <QPainter>

#include "model/colorhelpers.h"
#include "popover/resizecursors.h"

ViewControllerBackgroundView::ViewControllerBackgroundView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor ViewControllerBackgroundView::fillColor(Theme theme) {
  switch (theme) {
    case Theme::Light:
      return QColor(249, 250, 250);
    case Theme::LightRed:
    case Theme::DarkRed:
    case Theme::DarkestRed:
      return QColor(221, 31, 41);
    case Theme::LightBlue:
    case Theme::DarkBlue:
    case Theme::DarkestBlue:
      return QColor(7, 117, 174);
    case Theme::Dark:
    case Theme::Darkest:
      return darkBackgroundColor();
  }
  // Reached for a value outside the enumerators; the switch has no default, so a compiler can warn
  // about a theme that was added but not handled.
  return QColor(249, 250, 250);
}

void ViewControllerBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The theme is read at paint time, so update() is enough to show a new one.
  painter.fillRect(rect(), fillColor(ThemeManager::shared().currentTheme()));
}

PopoverView::PopoverView(QWidget* parent) : QWidget(parent) {
  // Without tracking, moves would arrive only while a button is held and the cursor could not
  // follow the pointer.
  setMouseTracking(true);
  addBackgroundView();
}

void PopoverView::addBackgroundView() {
  delete backgroundView_;
  backgroundView_ = new ViewControllerBackgroundView(this);
  // The background is in no layout, so its geometry is set by hand here and in resizeEvent;
  // lower() puts it beneath the toolbar and the content.
  backgroundView_->setGeometry(rect());
  backgroundView_->lower();
  backgroundView_->show();
  backgroundFitted_ = false;
}

void PopoverView::updateBackgroundView() {
  if (!backgroundView_) return;
  if (backgroundFitted_) {
    addBackgroundView();
    return;
  }
  backgroundView_->update();
}

void PopoverView::fitBackgroundToView() {
  if (!backgroundView_) return;
  backgroundView_->setGeometry(rect());
  backgroundFitted_ = true;
}

void PopoverView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (backgroundView_) backgroundView_->setGeometry(rect());
}

void PopoverView::mousePressEvent(QMouseEvent* event) {
  resizing_ = mouseDelegate_ && mouseDelegate_->mouseDown(event);
  event->setAccepted(resizing_);
}

void PopoverView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton) {
    updateCursor(event->position());
    return;
  }
  // A drag that is no resize is the window's: from near the top it tears the popover off.
  if (resizing_ && mouseDelegate_) mouseDelegate_->mouseDragged(event);
  event->setAccepted(resizing_);
}

void PopoverView::mouseReleaseEvent(QMouseEvent* event) {
  if (mouseDelegate_) mouseDelegate_->mouseUp(event);
  // Must read resizing_ before the next line clears it, so that the release goes the same way as
  // the press.
  event->setAccepted(resizing_);
  resizing_ = false;
  updateCursor(event->position());
}

void PopoverView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (cursorKind_ >= 0) unsetCursor();
  cursorKind_ = -1;
}

void PopoverView::updateCursor(QPointF position) {
  const auto kind = popover::resizeCursorAt(position, size());
  const int wanted = kind ? int(*kind) : -1;
  // Most moves stay within one strip; comparing first avoids building and setting the same cursor
  // again.
  if (wanted == cursorKind_) return;
  cursorKind_ = wanted;
  if (kind)
    setCursor(popover::resizeCursor(*kind, devicePixelRatioF()));
  else
    unsetCursor();
}
