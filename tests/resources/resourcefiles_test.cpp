/*
 * Checks that images and sounds are found by bare name, and that empty, unknown or path-like names
 * give a null image or an empty URL.
 */
#include "resources/resourcefiles.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(ResourceFiles, findsNamedImagesAndSoundsAndNothingElse) {
  const QImage png = resources::image("test_dot");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(4, 4));
  EXPECT_EQ(png.pixelColor(1, 1), QColor(Qt::red));
  EXPECT_FALSE(resources::image("status_empty").isNull());  // the program's own file, an SVG

  const QUrl tone = resources::soundUrl("test_tone");
  EXPECT_EQ(tone, QUrl("qrc:/sounds/test_tone.wav"));
  EXPECT_EQ(resources::soundUrl("test_tone.wav"), tone);
  // The URL's path is "/sounds/test_tone.wav"; a colon in front turns it into the resource path
  // QFile understands.
  EXPECT_TRUE(QFile::exists(":" + tone.path()));

  for (const QString name : {"", "unknown", "../images/test_dot", "sounds/test_tone"}) {
    EXPECT_TRUE(resources::image(name).isNull()) << name.toStdString();
    EXPECT_TRUE(resources::soundUrl(name).isEmpty()) << name.toStdString();
  }
}
