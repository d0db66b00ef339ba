/*
 * Renders a 20 by 40 block with a chevron in it and samples single pixels to tell the block colour
 * from the background colour. The tests draw one widget several times and change the theme or the
 * style in between without asking for a repaint, so the widget has to read both afresh whenever it
 * is drawn.
 */
#include "editors/panels/timeviewmiddle.h"

#include "tests/editors/panels/panelfixture.h"

namespace {

using panels::TimeViewMiddle;
using panels::TimeViewMiddleStyle;

class TimeViewMiddleTest : public panelstest::PanelTest {};

TEST_F(TimeViewMiddleTest, theChevronCrossesTheBlockInTheBackgroundColour) {
  TimeViewMiddle middle;
  middle.resize(20, 40);
  middle.setColor(QColor(200, 60, 60));
  const QImage image = testsupport::renderAndSave(middle, QUENBY_RENDER_DIR, "time-view-middle-light");
  EXPECT_EQ(testsupport::pixelAt(image, 19.5, 2), QColor(200, 60, 60));  // right corners keep the colour
  EXPECT_EQ(testsupport::pixelAt(image, 2, 20), QColor(200, 60, 60));    // inside the chevron too
  // The block's own green is 60, so a value above 120 shows that the light background colour is
  // painted here.
  const QColor onTheLine = testsupport::pixelAt(image, 10, 10.25);       // the arm at x 10
  EXPECT_GT(onTheLine.green(), 120);
  setTheme(Theme::Darkest);
  const QImage dark = testsupport::renderAndSave(middle, QUENBY_RENDER_DIR, "time-view-middle-dark");
  // The block alone would give a red of 200; below 150 the line must have followed the theme.
  EXPECT_LT(testsupport::pixelAt(dark, 10, 10.25).red(), 150);
}

TEST_F(TimeViewMiddleTest, styleAndColourChangesShowAtTheNextDraw) {
  TimeViewMiddle middle;
  middle.resize(20, 40);
  middle.setColor(Qt::blue);
  middle.style = TimeViewMiddleStyle::Right;
  const QImage right = testsupport::renderAndSave(middle, QUENBY_RENDER_DIR, "time-view-middle-right");
  EXPECT_EQ(testsupport::pixelAt(right, 19, 3), QColor(249, 250, 250));
  EXPECT_EQ(testsupport::pixelAt(right, 3, 20), QColor(Qt::blue));
  middle.style = TimeViewMiddleStyle::Left;
  const QImage left = testsupport::renderAndSave(middle, QUENBY_RENDER_DIR, "time-view-middle-left");
  EXPECT_EQ(testsupport::pixelAt(left, 3, 20), QColor(249, 250, 250));
  EXPECT_EQ(testsupport::pixelAt(left, 19, 3), QColor(Qt::blue));
  // Raw value 3 stands for no style and gives an empty optional.
  EXPECT_FALSE(panels::timeViewMiddleStyleFromRawValue(3).has_value());
  EXPECT_EQ(panels::timeViewMiddleStyleFromRawValue(2), TimeViewMiddleStyle::Right);
}

}  // namespace
