/*
 * Checks that tinting replaces the colour of an image, pixmap or icon and keeps its alpha. The
 * tests draw an antialiased disc, which offers opaque, partly covered and transparent pixels at
 * once, and compare it with the tinted result.
 */
#include "controls/tinting.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

QImage disc(int size, QColor color) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // The disc stays 1 pixel off the edges, so the corners are transparent and the rim has partial
  // alpha.
  painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
  return image;
}

}  // namespace

TEST(Tinting, keepsTheAlphaAndTakesTheColourWhereThereIsPaint) {
  const QImage source = disc(16, Qt::black);
  const QImage result = tinted(source, Qt::white);
  ASSERT_EQ(result.size(), source.size());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const QColor before = source.pixelColor(x, y);
      const QColor after = result.pixelColor(x, y);
      EXPECT_EQ(after.alpha(), before.alpha()) << x << "," << y;
      // A fully transparent premultiplied pixel stores no colour, so only its alpha can be
      // compared.
      if (before.alpha() > 0) {
        EXPECT_EQ(after.rgb(), QColor(Qt::white).rgb()) << x << "," << y;
      }
    }
  EXPECT_EQ(source.pixelColor(8, 8), QColor(Qt::black)) << "the source is left unchanged";
}

TEST(Tinting, transparentStaysTransparentAndRetintingDependsOnlyOnAlpha) {
  QImage empty(8, 8, QImage::Format_ARGB32_Premultiplied);
  empty.fill(Qt::transparent);
  const QImage tintedEmpty = tinted(empty, Qt::red);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(tintedEmpty.pixelColor(x, y).alpha(), 0);

  const QImage source = disc(16, Qt::black);
  // The first tint must leave no trace: black to white to blue equals black to blue, which holds
  // only if alpha alone is carried over.
  EXPECT_EQ(tinted(tinted(source, Qt::white), Qt::blue), tinted(source, Qt::blue));
}

TEST(Tinting, pixmapsAndIconsAreTintedToo) {
  const QPixmap pixmap = QPixmap::fromImage(disc(16, Qt::black));
  EXPECT_EQ(tinted(pixmap, Qt::red).toImage().pixelColor(8, 8), QColor(Qt::red));
  const QIcon icon(pixmap);
  EXPECT_EQ(tinted(icon, Qt::green).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));
  EXPECT_TRUE(tinted(QIcon(), Qt::green).isNull());
}
