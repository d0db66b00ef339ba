#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>

// A copy of the artwork painted in one colour wherever it has paint: the colour
// is laid over the whole image with source-atop, so shape and alpha stay and only
// the alpha of the source counts. The argument is left unchanged.
QImage tinted(const QImage& image, const QColor& color);
QPixmap tinted(const QPixmap& pixmap, const QColor& color);
// Tints every size and mode on demand, so scalable icons stay sharp.
QIcon tinted(const QIcon& icon, const QColor& color);

// The 10 by 10 point mark of a calendar (corner radius 2) or a calendar set (5) in a menu,
// light grey for a calendar without a colour.
QIcon colorMark(const QColor& color, qreal cornerRadius);

// Tinted copies kept by image and colour, for a widget that paints a few images in a few
// colours at every paint.
class TintedImageCache {
 public:
  const QImage& tinted(const QImage& image, const QColor& color);

 private:
  QHash<std::pair<qint64, QRgb>, QImage> images_;
};
