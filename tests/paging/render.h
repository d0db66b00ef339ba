#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>

namespace pagingtest {

// The widget drawn offscreen at twice its size and saved as renders/<name>.png in the
// test's build folder, to be looked at.
inline QImage renderAndSave(QWidget& widget, const QString& name) {
  QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::white);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  QDir().mkpath(QUENBY_RENDER_DIR);
  image.save(QStringLiteral(QUENBY_RENDER_DIR "/%1.png").arg(name));
  return image;
}

}  // namespace pagingtest
