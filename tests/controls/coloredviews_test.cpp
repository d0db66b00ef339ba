#include "controls/coloredviews.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tests/controls/render.h"

namespace {

QColor rgbF(float r, float g, float b, float a = 1) { return QColor::fromRgbF(r, g, b, a); }

bool near(const QColor& a, const QColor& b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace

TEST(LampView, nearWhiteDotsTurnGreyAndAllDayGetsARing) {
  struct Case {
    QColor color;
    QColor drawn;
  };
  const Case cases[] = {
      {rgbF(0.96f, 0.97f, 0.99f), rgbF(0.95f, 0.95f, 0.95f)},
      {rgbF(0.96f, 0.97f, 0.90f), rgbF(0.96f, 0.97f, 0.90f)},
      {QColor(200, 40, 40), QColor(200, 40, 40)},
      {QColor(), QColor(0, 0, 0, 0)},  // no RGB form: an invisible dot
  };
  LampView lamp;
  lamp.resize(20, 20);
  for (const Case& c : cases) {
    lamp.setColor(c.color);
    const QImage image = controlstest::renderAndSave(lamp, "lampview", Qt::transparent);
    EXPECT_TRUE(near(controlstest::at(image, 10, 10), c.drawn)) << c.color.name().toStdString();
  }
  lamp.setColor(QColor(40, 120, 220));
  lamp.setAllDay(true);
  lamp.update();
  const QImage allDay = controlstest::renderAndSave(lamp, "lampview-allday", Qt::white);
  EXPECT_EQ(controlstest::at(allDay, 10, 10), QColor(40, 120, 220)) << "the inner dot";
  EXPECT_EQ(controlstest::at(allDay, 10 + 5.1, 10), QColor(Qt::white)) << "the gap between dot and ring";
  EXPECT_NE(controlstest::at(allDay, 10 + 6.5, 10), QColor(Qt::white)) << "the ring";
}

TEST(LampButton, onlyExactWhiteIsDrawnGrey) {
  LampButton button;
  button.resize(28, 22);
  struct Case {
    QColor color;
    QColor drawn;
  };
  const Case cases[] = {{Qt::white, rgbF(0.95f, 0.95f, 0.95f)},
                        {rgbF(0.99f, 0.99f, 0.99f), rgbF(0.99f, 0.99f, 0.99f)},
                        {QColor(10, 150, 60), QColor(10, 150, 60)}};
  for (const Case& c : cases) {
    button.setColor(c.color);
    const QImage image = controlstest::renderAndSave(button, "lampbutton");
    EXPECT_TRUE(near(controlstest::at(image, 14, 11), c.drawn)) << c.color.name().toStdString();
  }
}

TEST(ColoredCheckbox, drawsItsOwnSquareUnlessChecked) {
  ColoredCheckbox box;
  box.setTristate(true);
  box.resize(20, 20);
  box.setColor(QColor(200, 0, 0));
  struct Case {
    Qt::CheckState state;
    bool filled;
    QColor inside;
  };
  const Case cases[] = {{Qt::Unchecked, false, QColor(250, 230, 230)},
                        {Qt::Unchecked, true, QColor(200, 0, 0)},
                        {Qt::PartiallyChecked, false, QColor(250, 230, 230)}};
  for (const Case& c : cases) {
    box.setCheckState(c.state);
    box.setFilled(c.filled);
    const QImage image =
        controlstest::renderAndSave(box, c.filled ? "checkbox-filled" : "checkbox-unchecked");
    EXPECT_TRUE(near(controlstest::at(image, 10, 10), c.inside, 3)) << c.state << c.filled;
    EXPECT_EQ(controlstest::at(image, 1, 1), QColor(Qt::white)) << "the square starts at 3, 3";
  }
  // Ticked: the same square, full in its colour, with a tick that stands out on it.
  box.setCheckState(Qt::Checked);
  box.setFilled(false);
  const QImage checked = controlstest::renderAndSave(box, "checkbox-checked");
  EXPECT_TRUE(near(controlstest::at(checked, 5, 5), QColor(200, 0, 0), 3)) << "full, filled or not";
  EXPECT_TRUE(near(controlstest::at(checked, 8.9, 12.7), QColor(Qt::white), 40)) << "the tick";
  EXPECT_EQ(controlstest::at(checked, 1, 1), QColor(Qt::white)) << "nothing of the platform's box around it";
  box.setColor(QColor(250, 240, 120));
  const QImage pale = controlstest::renderAndSave(box, "checkbox-checked-pale");
  EXPECT_LT(controlstest::at(pale, 8.9, 12.7).lightness(), 130) << "a dark tick on a pale colour";
}

TEST(ColoredView, translucentColourBlendsWithWhatLiesBelow) {
  EXPECT_EQ(currentCompositingOperation(), QPainter::CompositionMode_SourceOver);
  QWidget below;
  below.resize(40, 40);
  below.setAutoFillBackground(true);
  QPalette palette = below.palette();
  palette.setColor(QPalette::Window, Qt::blue);
  below.setPalette(palette);
  ColoredView* view = new ColoredView(&below);
  view->setGeometry(0, 0, 40, 40);
  EXPECT_EQ(view->color(), QColor(Qt::white));
  view->setColor(QColor(255, 0, 0, 128));
  const QImage image = controlstest::renderAndSave(below, "coloredview");
  const QColor blended = controlstest::at(image, 20, 20);
  EXPECT_NEAR(blended.red(), 128, 2);
  EXPECT_NEAR(blended.blue(), 127, 2);
}
