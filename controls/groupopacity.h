#pragma once

#include <QPainter>
#include <QWidget>
#include <functional>

// Paints a widget's content as one group at the given opacity, so parts lying
// over each other do not show through one another (a half-transparent knob over
// its track stays white). At full opacity it paints straight to the widget.
inline void paintWithGroupOpacity(QWidget* widget, qreal opacity,
                                  const std::function<void(QPainter&)>& paint) {
  QPainter painter(widget);
  if (opacity >= 1) {
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return;
  }
  const qreal ratio = widget->devicePixelRatioF();
  QImage group((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  group.setDevicePixelRatio(ratio);
  group.fill(Qt::transparent);
  {
    QPainter inner(&group);
    inner.setRenderHint(QPainter::Antialiasing);
    paint(inner);
  }
  painter.setOpacity(opacity);
  painter.drawImage(QPointF(0, 0), group);
}
