#pragma once

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace controlstest {

// The widget drawn offscreen at twice the size, so the pictures are easy to judge,
// and saved as renders/<name>.png in the test's build folder.
inline QImage renderAndSave(QWidget& widget, const QString& name, QColor background = Qt::white) {
  QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(background);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QDir().mkpath(QUENBY_RENDER_DIR);
  image.save(QStringLiteral(QUENBY_RENDER_DIR "/%1.png").arg(name));
  return image;
}

// The colour at a point given in the widget's own coordinates.
inline QColor at(const QImage& image, qreal x, qreal y) {
  return image.pixelColor(int(x * image.devicePixelRatio()), int(y * image.devicePixelRatio()));
}

}  // namespace controlstest
