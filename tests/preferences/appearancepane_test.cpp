#include "preferences/appearanceviewcontroller.h"
#include "tests/preferences/panefixture.h"

namespace {

using AppearancePaneTest = testsupport::PaneTest;

TEST_F(AppearancePaneTest, themePopupsStoreTheThemeOfTheirRowAndReadItBack) {
  const std::pair<int, qint64> rows[] = {{0, 0}, {2, 2}, {3, 0}, {4, 3}, {6, 5}, {7, 0}, {8, 6}, {10, 8}};
  for (const char* key : {"theme", "darkTheme"})
    for (const auto& [index, stored] : rows) {
      SCOPED_TRACE(testing::Message() << key << " row " << index);
      settings().set(true, "darkSwitch");
      clearForceReload();
      {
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
  for (const Step& step : {Step{1, "+1"}, Step{0, ""}, Step{-1, "-1"}}) {
    pane.fontSizeStepper->setValue(step.value);
    EXPECT_EQ(settings().integerForKey("fontMonth"), step.value);
    EXPECT_EQ(pane.fontSizeLabel->text(), step.label);
  }
  EXPECT_FALSE(forceReload());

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

}  // namespace
