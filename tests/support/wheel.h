#pragma once
// The wheel as a person turns it: notches at a point on the screen, delivered the way the
// window system delivers them (to the widget under the point, as a spontaneous event), so that
// Qt's own rules apply: the focus a wheel gives by policy, and an ignored wheel going on to the
// widgets around.

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>
#include <optional>

namespace testsupport {

// `notches` above zero turn the wheel away from the user (up), below zero towards (down);
// `at` is a point of `over`, its centre by default.
inline void turnWheel(QWidget* over, int notches, std::optional<QPoint> at = std::nullopt) {
  const QPoint global = over->mapToGlobal(at.value_or(over->rect().center()));
  for (int i = 0; i < std::abs(notches); ++i) {
    QWidget* window = over->window();
    QWidget* target = window->childAt(window->mapFromGlobal(global));
    if (!target) target = window;
    QWheelEvent wheel(QPointF(target->mapFromGlobal(global)), QPointF(global), QPoint(),
                      QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
    QApplication::processEvents();
  }
}

}  // namespace testsupport
