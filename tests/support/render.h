#pragma once
// Widgets drawn offscreen for tests whose picture is the behaviour.

#include <QDir>
#include <QImage>
#include <QWidget>

namespace testsupport {

// The widget and its children drawn at twice their size over a background, saved as
// <folder>/<name>.png so the picture can be looked at.
inline QImage renderAndSave(QWidget& widget, const QString& folder, const QString& name,
                            QColor background = Qt::transparent,
                            QWidget::RenderFlags flags = QWidget::DrawWindowBackground |
                                                         QWidget::DrawChildren) {
  QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(background);
  widget.render(&image, QPoint(), QRegion(), flags);
  QDir().mkpath(folder);
  image.save(folder + "/" + name + ".png");
  return image;
}

// The colour at a point given in the widget's own coordinates.
inline QColor pixelAt(const QImage& image, qreal x, qreal y) {
  return image.pixelColor(int(x * image.devicePixelRatio()), int(y * image.devicePixelRatio()));
}

}  // namespace testsupport
