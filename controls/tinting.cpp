/*
 * Recolours artwork by laying one colour over it while keeping its alpha. The pixmap version goes
 * through the image version, the icon version wraps its source in an engine that tints each pixmap
 * when it is asked for, and the cache keeps image results between paints. A painter of small
 * rounded colour marks stands beside them.
 */
#include "controls/tinting.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

class TintedIconEngine : public QIconEngine {
 public:
  TintedIconEngine(QIcon source, QColor color) : source_(std::move(source)), color_(color) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // On a device with pixel ratio 2, a 16 by 16 rectangle asks for 32 by 32 pixels, which keeps
    // the icon sharp.
    painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatioF(), mode, state));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return tinted(source_.pixmap(size, mode, state), color_);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return source_.actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return source_.availableSizes(mode, state);
  }
  QIconEngine* clone() const override { return new TintedIconEngine(source_, color_); }

 private:
  QIcon source_;
  QColor color_;
};

}  // namespace

QImage tinted(const QImage& image, const QColor& color) {
  if (image.isNull()) return image;
  // The conversion guarantees an alpha channel for the composition.
  QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&copy);
  painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  painter.fillRect(copy.rect(), color);
  return copy;
}

QPixmap tinted(const QPixmap& pixmap, const QColor& color) {
  if (pixmap.isNull()) return pixmap;
  QPixmap copy = QPixmap::fromImage(tinted(pixmap.toImage(), color));
  // The ratio keeps the copy at the same size in points.
  copy.setDevicePixelRatio(pixmap.devicePixelRatio());
  return copy;
}

const QImage& TintedImageCache::tinted(const QImage& image, const QColor& color) {
  // cacheKey() changes when an image is modified, so an altered image does not get its old tint.
  const std::pair<qint64, QRgb> key{image.cacheKey(), color.rgba()};
  if (const auto it = images_.constFind(key); it != images_.cend()) return *it;
  // An animated colour passes through many values: keep the cache small rather than complete.
  if (images_.size() >= 32) images_.clear();
  // The reference points into the hash: use it before the next call, which may clear or rehash it.
  return *images_.insert(key, ::tinted(image, color));
}

QIcon tinted(const QIcon& icon, const QColor& color) {
  if (icon.isNull()) return icon;
  // The icon takes ownership of the engine.
  return QIcon(new TintedIconEngine(icon, color));
}

QIcon colorMark(const QColor& color, qreal cornerRadius) {
  QPixmap pixmap(20, 20);
  // With ratio 2 the 20 pixels span the 10 points drawn below.
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, 10, 10), cornerRadius, cornerRadius);
  painter.fillPath(path, color.isValid() ? color : QColor(Qt::lightGray));
  return QIcon(pixmap);
}
