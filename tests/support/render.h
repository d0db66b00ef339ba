#pragma once
// Widgets drawn offscreen for tests whose picture is the behaviour.

#include <QDir>
#include <QImage>
#include <QWidget>
#include <cstdlib>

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

// How many pixels of a rectangle (in the widget's own coordinates) pass a test of their colour.
template <typename Test>
int pixelsIn(const QImage& image, const QRectF& rect, Test test) {
  const qreal ratio = image.devicePixelRatio();
  const QRect pixels = QRectF(rect.topLeft() * ratio, rect.size() * ratio).toAlignedRect() & image.rect();
  int count = 0;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x)
      if (test(image.pixelColor(x, y))) ++count;
  return count;
}

// The three channels' differences, summed.
inline int colourDistance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// How many pixels of a rectangle differ clearly from its background: text or a mark drawn there.
inline int inkIn(const QImage& image, const QRectF& rect, QColor background) {
  return pixelsIn(image, rect, [&](QColor c) { return colourDistance(c, background) > 120; });
}

// Where a hue clearly leads the other two channels (a red today mark, a blue selection).
inline bool isReddish(QColor c) { return c.red() > c.green() + 50 && c.red() > c.blue() + 50; }
inline bool isBluish(QColor c) { return c.blue() > c.red() + 80 && c.blue() > c.green() + 30; }

// How many pixels of the rectangle (image pixels) lie within `tolerance` of the colour, the
// three channels' differences summed: antialiased edges count when near enough.
inline int pixelsNear(const QImage& image, const QRect& area, QColor colour, int tolerance) {
  const qreal ratio = image.devicePixelRatio();
  return pixelsIn(image, QRectF(QPointF(area.topLeft()) / ratio, QSizeF(area.size()) / ratio),
                  [&](QColor c) { return colourDistance(c, colour) < tolerance; });
}

}  // namespace testsupport
