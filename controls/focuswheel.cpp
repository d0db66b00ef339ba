#include "controls/focuswheel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace focuswheel {

namespace {

bool holdsFocus(const QWidget* control) {
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == control || control->isAncestorOf(focus));
}

class Filter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
    if (holdsFocus(static_cast<QWidget*>(watched))) return false;
    // Ignored, so Qt hands the wheel on to the parents: the scroll area under the control.
    event->ignore();
    return true;
  }
};

Filter& filter() {
  static Filter* shared = new Filter;  // lives as long as the controls it watches
  return *shared;
}

}  // namespace

void stepOnlyWhenFocused(QWidget* control) {
  // Qt gives a wheel-focus control the focus before it sees the wheel.
  if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
  control->removeEventFilter(&filter());
  control->installEventFilter(&filter());
}

void stepOnlyWhenFocusedBelow(QWidget* root) {
  // Only the controls of root's own window: a pop-over window of a child (a date field's
  // calendar) keeps its own wheel.
  for (QWidget* child : root->findChildren<QWidget*>())
    if ((qobject_cast<QComboBox*>(child) || qobject_cast<QAbstractSpinBox*>(child)) &&
        child->window() == root->window())
      stepOnlyWhenFocused(child);
}

}  // namespace focuswheel
