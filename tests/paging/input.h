#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace pagingtest {

// A scroll as a touchpad or a wheel sends it, at the middle of the widget.
inline void sendWheel(QWidget& widget, QPoint pixels, QPoint angle, Qt::ScrollPhase phase, qint64 time,
                      Qt::KeyboardModifiers modifiers = {}) {
  const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
  QWheelEvent event(at, widget.mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, phase, false);
  event.setTimestamp(time);
  QApplication::sendEvent(&widget, &event);
}

}  // namespace pagingtest
