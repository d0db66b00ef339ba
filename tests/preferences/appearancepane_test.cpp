/*
 * Drives the theme popups, the switches and the text-size stepper as a user would, then compares
 * the stored settings with what the widgets show. A theme popup's row is not the stored theme
 * number, so both directions of that mapping are tested, the way back through a newly built pane.
 * The force-reload flag is shared state: it is cleared before a step whose effect on it matters.
 * The last test draws the pane in two palettes and measures the picture.
 */
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSpinBox>

#include "editors/panels/panellook.h"
#include "preferences/appearanceviewcontroller.h"
#include "tests/preferences/panefixture.h"
#include "tests/support/render.h"

namespace {

using AppearancePaneTest = testsupport::PaneTest;

TEST_F(AppearancePaneTest, themePopupsStoreTheThemeOfTheirRowAndReadItBack) {
  // Each pair is a popup row and the theme number it stores. Rows 3 and 7 store 0, the same as row
  // 0, so for them the way back from number to row is not unique and is left out below.
  const std::pair<int, qint64> rows[] = {{0, 0}, {2, 2}, {3, 0}, {4, 3}, {6, 5}, {7, 0}, {8, 6}, {10, 8}};
  for (const char* key : {"theme", "darkTheme"})
    for (const auto& [index, stored] : rows) {
      SCOPED_TRACE(testing::Message() << key << " row " << index);
      settings().set(true, "darkSwitch");
      clearForceReload();
      {
        // The pane is gone before the setting is read, so nothing depends on it staying alive, and
        // the second pane can learn the choice only from the store.
        AppearanceViewController pane;
        choose(QString(key) == "theme" ? pane.theme : pane.darkTheme, index);
      }
      EXPECT_EQ(settings().integerForKey(key), stored);
      EXPECT_TRUE(forceReload());
      AppearanceViewController again;
      if (index != 3 && index != 7) {
        EXPECT_EQ((QString(key) == "theme" ? again.theme : again.darkTheme)->currentIndex(), index);
      }
    }
}

TEST_F(AppearancePaneTest, theDarkSwitchEnablesTheDarkThemeAndKeepsIt) {
  settings().set(true, "darkSwitch");
  settings().set(qint64(7), "darkTheme");
  AppearanceViewController pane;
  EXPECT_TRUE(pane.darkTheme->isEnabled());
  // Theme 7 is row 9: beyond row 7 the row is the number plus two, as with 6 in row 8 and 8 in row
  // 10.
  EXPECT_EQ(pane.darkTheme->currentIndex(), 9);
  click(pane.darkSwitch);
  EXPECT_FALSE(pane.darkTheme->isEnabled());
  EXPECT_FALSE(settings().boolForKey("darkSwitch"));
  EXPECT_EQ(settings().integerForKey("darkTheme"), 7);
  EXPECT_TRUE(forceReload());
  EXPECT_FALSE(AppearanceViewController().darkTheme->isEnabled());

  clearForceReload();
  const bool animations = settings().boolForKey("popoverAnimations");
  click(pane.animate);
  EXPECT_EQ(settings().boolForKey("popoverAnimations"), !animations);
  EXPECT_TRUE(forceReload());
}

TEST_F(AppearancePaneTest, theStepperWritesTheChosenViewsSizeWithoutForceReload) {
  settings().set(qint64(-2), "fontDay");
  AppearanceViewController pane;
  EXPECT_EQ(pane.fontSizeView->currentIndex(), 0);
  EXPECT_EQ(pane.fontSizeLabel->text(), "");
  struct Step {
    int value;
    const char* label;
  };
  // Each value differs from the one before it, so every setValue() is a real change that has to
  // reach the setting and the label.
  for (const Step& step : {Step{1, "+1"}, Step{0, ""}, Step{-1, "-1"}}) {
    pane.fontSizeStepper->setValue(step.value);
    EXPECT_EQ(settings().integerForKey("fontMonth"), step.value);
    EXPECT_EQ(pane.fontSizeLabel->text(), step.label);
  }
  EXPECT_FALSE(forceReload());

  // Row 3 is the view behind fontDay. Loading its -2 into the stepper changes the stepper's value
  // too, and that change must not be stored as if the user had stepped: fontMonth keeps the -1 of
  // the last step.
  choose(pane.fontSizeView, 3);
  EXPECT_EQ(pane.fontSizeStepper->value(), -2) << "the day grid's size";
  EXPECT_EQ(pane.fontSizeLabel->text(), "-2");
  EXPECT_EQ(settings().integerForKey("fontDay"), -2);
  EXPECT_EQ(settings().integerForKey("fontMonth"), -1) << "choosing writes no size";
  EXPECT_TRUE(forceReload());
  clearForceReload();
  QTest::keyClick(pane.fontSizeStepper, Qt::Key_Up);
  EXPECT_EQ(settings().integerForKey("fontDay"), -1);
  EXPECT_FALSE(forceReload());
}

// The stepper is its arrows alone beside the number it steps, in the light and the dark
// palette: no empty number field of its own, and a click on an arrow shows the new number.
TEST_F(AppearancePaneTest, theTextSizeStepperIsItsArrowsBesideTheNumber) {
  const QPalette saved = QApplication::palette();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QPalette palette = dark ? panels::popoverPalette(true) : QApplication::style()->standardPalette();
    QApplication::setPalette(palette);
    settings().set(qint64(0), "fontMonth");
    AppearanceViewController pane;
    pane.show();
    QApplication::processEvents();
    Stepper* stepper = pane.fontSizeStepper;
    QStyleOptionSpinBox option;
    // The style option is filled in by hand because the spin box's own initStyleOption() is
    // protected. The arrow's rectangle then serves twice: its centre is clicked, and its left edge
    // ends the strip that must be empty.
    option.initFrom(stepper);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.frame = stepper->hasFrame();
    const QRect up =
        stepper->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, stepper);
    QTest::mouseClick(stepper, Qt::LeftButton, {}, up.center());
    QApplication::processEvents();
    EXPECT_EQ(settings().integerForKey("fontMonth"), 1);
    EXPECT_EQ(pane.fontSizeLabel->text(), "+1");
    const QImage image = testsupport::renderAndSave(
        pane, "renders", QStringLiteral("Appearance-stepper-%1").arg(dark ? "dark" : "light"));
    const QPoint at = stepper->mapTo(&pane, QPoint(0, 0));
    // Left of the arrows the pane's ground shows through.
    const QRectF field(at.x(), at.y() + 2, up.left() - 2, stepper->height() - 4);
    EXPECT_EQ(testsupport::inkIn(image, field, palette.color(QPalette::Window)), 0);
    const QRect label(pane.fontSizeLabel->mapTo(&pane, QPoint(0, 0)), pane.fontSizeLabel->size());
    EXPECT_GT(testsupport::inkIn(image, label, palette.color(QPalette::Window)), 10) << "the number shows";
    EXPECT_LE(stepper->x() - (pane.fontSizeLabel->x() + pane.fontSizeLabel->width()), 8) << "beside it";
  }
  QApplication::setPalette(saved);
}

}  // namespace
