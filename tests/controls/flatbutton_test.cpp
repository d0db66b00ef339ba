#include "controls/flatbutton.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "tests/controls/render.h"

namespace {

QImage square(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  return image;
}

QImage ring(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawEllipse(QRectF(2, 2, side - 4, side - 4));
  return image;
}

class FlatButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    button.setTitle("Save");
    button.resize(80, 24);
    button.setButtonColor(QColor(230, 230, 230));
    button.setActiveButtonColor(QColor(40, 120, 220));
    button.setTextColor(Qt::black);
    button.setActiveTextColor(Qt::white);
    button.show();
  }
  FlatButton button;
};

}  // namespace

TEST(FlatButton, freshButtonShowsNoColoursUntilTheyAreApplied) {
  FlatButton button("Plain");
  button.resize(60, 24);
  button.setImage(square(10));
  EXPECT_FALSE(button.backgroundChannel().shown().isValid());
  EXPECT_FALSE(button.iconChannel().shown().isValid());
  const QImage image = controlstest::renderAndSave(button, "flatbutton-fresh", Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
  button.animateColor(false);
  EXPECT_EQ(button.backgroundChannel().shown(), button.buttonColor());
  EXPECT_EQ(button.iconChannel().shown(), button.iconColor());
}

TEST_F(FlatButtonTest, aPressShowsTheActiveColoursAndOnlyAReleaseInsideSendsTheAction) {
  struct Case {
    const char* name;
    QList<QPoint> moves;
    QPoint release;
    int actions;
  };
  const Case cases[] = {
      {"release inside", {}, {40, 12}, 1},
      {"out and back in", {{120, 12}, {40, 12}}, {40, 12}, 0},
      {"out", {{120, 12}}, {120, 12}, 0},
      {"released outside without a move", {}, {120, 40}, 0},
  };
  for (const Case& c : cases) {
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton, {}, {40, 12});
    EXPECT_TRUE(button.isOn()) << c.name;
    EXPECT_EQ(button.backgroundChannel().shown(), button.activeButtonColor())
        << "turning on is instant: " << c.name;
    for (QPoint move : c.moves) QTest::mouseMove(&button, move);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, c.release);
    EXPECT_FALSE(button.isOn()) << c.name;
    EXPECT_EQ(clicked.count(), c.actions) << c.name;
    EXPECT_EQ(button.backgroundChannel().value(), button.buttonColor()) << c.name;
  }
}

TEST_F(FlatButtonTest, turningOffFadesOverTheOffDuration) {
  QTest::mousePress(&button, Qt::LeftButton, {}, {40, 12});
  QTest::mouseRelease(&button, Qt::LeftButton, {}, {40, 12});
  EXPECT_TRUE(button.backgroundChannel().isAnimating());
  EXPECT_EQ(button.backgroundChannel().shown(), button.activeButtonColor());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !button.backgroundChannel().isAnimating(); }, 1000));
  EXPECT_EQ(button.backgroundChannel().shown(), button.buttonColor());
}

TEST_F(FlatButtonTest, aButtonThatIsNotMomentaryKeepsItsState) {
  button.setMomentary(false);
  QTest::mouseClick(&button, Qt::LeftButton, {}, {40, 12});
  EXPECT_TRUE(button.isOn());
  QTest::mouseClick(&button, Qt::LeftButton, {}, {40, 12});
  EXPECT_FALSE(button.isOn());
}

TEST_F(FlatButtonTest, aColourEqualToTheShownOneStartsNoTransition) {
  const int before = button.backgroundChannel().transitions();
  button.setButtonColor(QColor(230, 230, 230));
  EXPECT_EQ(button.backgroundChannel().transitions(), before);
  button.setButtonColor(QColor(200, 200, 200));
  EXPECT_EQ(button.backgroundChannel().transitions(), before + 1);
}

TEST_F(FlatButtonTest, glowFollowsTheStateOnlyWhileRadiusAndOpacityAreSet) {
  button.setGlowRadius(3);
  EXPECT_FALSE(button.glowChannel().value().has_value()) << "no opacity: no glow";
  button.setGlowOpacity(0.8);
  button.setOn(true);
  EXPECT_EQ(button.glowChannel().value(), button.activeIconColor());
  button.setOn(false);
  EXPECT_EQ(button.glowChannel().value(), QColor(Qt::transparent));
}

TEST_F(FlatButtonTest, anAlternateImageReplacesTheIconWhileOn) {
  button.setImage(ring(12));
  button.setAlternateImage(square(12));
  button.setImagePosition(FlatButton::ImageLeft);
  button.setIconColor(Qt::darkGreen);
  button.setActiveIconColor(Qt::yellow);
  button.setOn(true);
  EXPECT_EQ(button.iconChannel().value(), QColor(Qt::transparent));
  EXPECT_EQ(button.alternateIconChannel().value(), QColor(Qt::yellow));
  const QImage on = controlstest::renderAndSave(button, "flatbutton-on-alternate");
  const QRectF icon = button.iconRect();
  EXPECT_EQ(controlstest::at(on, icon.center().x(), icon.center().y()), QColor(Qt::yellow));
  button.setOn(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !button.iconChannel().isAnimating(); }, 1000));
  const QImage off = controlstest::renderAndSave(button, "flatbutton-off-icon");
  EXPECT_EQ(controlstest::at(off, icon.center().x(), icon.center().y()), QColor(230, 230, 230))
      << "the ring's hole shows the background";
  EXPECT_EQ(controlstest::at(off, icon.left() + 2.5, icon.center().y()), QColor(Qt::darkGreen));
}

TEST_F(FlatButtonTest, titleAndIconAreLaidOutByImagePosition) {
  button.setImage(square(10));
  const qreal W = button.width();
  const qreal H = button.height();
  struct Case {
    FlatButton::ImagePosition position;
    std::function<void(QRectF icon, QRectF title)> check;
  };
  const Case cases[] = {
      {FlatButton::ImageLeft,
       [&](QRectF icon, QRectF title) {
         EXPECT_DOUBLE_EQ(title.right(), W - 6);
         EXPECT_EQ(icon.top(), std::round((H - 10) / 2));
       }},
      {FlatButton::ImageRight,
       [&](QRectF icon, QRectF title) {
         EXPECT_EQ(title.left(), 2);
         EXPECT_EQ(icon.left(), W - 10 - std::round((W - (10 + title.width())) / 3));
       }},
      {FlatButton::ImageAbove,
       [&](QRectF icon, QRectF title) {
         EXPECT_EQ(icon.top(), std::round((H - (10 + title.height())) / 3));
         EXPECT_EQ(title.top(), H - title.height() - 2);
       }},
      {FlatButton::ImageBelow,
       [&](QRectF icon, QRectF title) {
         EXPECT_EQ(title.top(), 2);
         EXPECT_EQ(icon.bottom(), H - std::round((H - (10 + title.height())) / 3));
       }},
  };
  for (const Case& c : cases) {
    button.setImagePosition(c.position);
    c.check(button.iconRect(), button.titleRect());
  }
  button.setImagePosition(FlatButton::NoImage);
  button.setAlignment(Qt::AlignRight);
  EXPECT_EQ(button.titleRect().left(), std::round(W - button.titleRect().width()));
  button.setAlignment(Qt::AlignLeft);
  EXPECT_EQ(button.titleRect().left(), 0);
}

TEST_F(FlatButtonTest, disabledButtonIsHalfTransparentAndLetsClicksThrough) {
  QWidget window;
  window.resize(100, 40);
  FlatButton* inner = new FlatButton("Off", &window);
  inner->setGeometry(10, 8, 80, 24);
  inner->animateColor(false);
  window.show();
  EXPECT_EQ(window.childAt(40, 20), inner);
  inner->setEnabled(false);
  EXPECT_EQ(window.childAt(40, 20), nullptr) << "the click reaches the view behind";
  QSignalSpy clicked(inner, &QAbstractButton::clicked);
  QTest::mouseClick(inner, Qt::LeftButton, {}, {40, 12});
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_FALSE(inner->isOn());
  const QImage image = controlstest::renderAndSave(*inner, "flatbutton-disabled");
  EXPECT_NEAR(controlstest::at(image, 40, 2).red(), (255 + 85) / 2, 2)
      << "dark grey at half opacity over white";
}

TEST_F(FlatButtonTest, rendersItsTwoColourSets) {
  button.setImage(ring(12));
  button.setImagePosition(FlatButton::ImageLeft);
  button.setIconColor(Qt::black);
  button.setActiveIconColor(Qt::white);
  button.setGlowRadius(4);
  button.setGlowOpacity(1);
  controlstest::renderAndSave(button, "flatbutton-normal");
  button.setOn(true);
  const QImage on = controlstest::renderAndSave(button, "flatbutton-active");
  EXPECT_EQ(controlstest::at(on, 2, 12), QColor(40, 120, 220));
}
