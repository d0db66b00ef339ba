/*
 * Checks how ThemeManager turns stored settings and the desktop's dark style into a theme, and
 * that PlistManager keeps its settings in one suite apart from the standard defaults. The managers
 * and the defaults are shared by the whole process, so the tests reset the defaults before and
 * after, inside a scoped XDG environment. A changed setting reaches the theme only through
 * update().
 */
#include "model/theme.h"

#include <gtest/gtest.h>

#include "model/plistmanager.h"
#include "tests/support/environment.h"

using foundation::UserDefaults;

namespace {

// An empty theme or darkTheme leaves its key unset, which is not the same as storing 0.
struct ThemeCase {
  const char* name;
  std::optional<qint64> theme, darkTheme;
  bool darkSwitch, systemDark;
  Theme expected;
};

void PrintTo(const ThemeCase& c, std::ostream* os) { *os << c.name; }

class ThemeManagerTest : public ::testing::TestWithParam<ThemeCase> {
 protected:
  void SetUp() override { UserDefaults::resetForTesting(); }
  void TearDown() override { UserDefaults::resetForTesting(); }
  // As a member it exists before SetUp() and goes after TearDown(), so both resets run within the
  // scoped environment.
  testsupport::ScopedXdg xdg;
};

TEST_P(ThemeManagerTest, choosesTheThemeFromTheSettingsAndTheDesktop) {
  const auto& c = GetParam();
  auto& settings = PlistManager::shared().defaults();
  if (c.theme) settings.set(*c.theme, "theme");
  if (c.darkTheme) settings.set(*c.darkTheme, "darkTheme");
  settings.set(c.darkSwitch, "darkSwitch");
  if (c.systemDark) UserDefaults::standard().set(QString("Dark"), "AppleInterfaceStyle");
  // shared() outlives the case; without this call currentTheme() could still give the theme of the
  // case before.
  ThemeManager::shared().update();
  EXPECT_EQ(ThemeManager::shared().currentTheme(), c.expected);
}

// The dark theme is chosen only when the switch and the desktop's style are both on: 2 and 7 then
// give DarkestRed, while either one alone leaves the choice to "theme". A missing key and numbers
// out of range, here -3 and 9, fall back to Light and are not clamped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeManagerTest,
    ::testing::Values(ThemeCase{"switchOffSystemDark", 1, 6, false, true, Theme::LightRed},
                      ThemeCase{"switchOnSystemLight", 2, 6, true, false, Theme::LightBlue},
                      ThemeCase{"switchOnSystemDark", 2, 7, true, true, Theme::DarkestRed},
                      ThemeCase{"noThemeKey", std::nullopt, std::nullopt, false, false, Theme::Light},
                      ThemeCase{"negative", -3, 6, false, false, Theme::Light},
                      ThemeCase{"aboveEight", 9, 6, false, true, Theme::Light}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST(ThemeManager, predicatesAndBackgroundFollowTheThemeGroups) {
  testsupport::ScopedXdg xdg;
  UserDefaults::resetForTesting();
  auto& settings = PlistManager::shared().defaults();
  auto& manager = ThemeManager::shared();
  settings.set(false, "darkSwitch");

  // DarkRed is neither light nor darkest, and it still has the pale background. Only the step to 6
  // below turns the background dark.
  settings.set(4, "theme");
  manager.update();
  EXPECT_EQ(manager.currentTheme(), Theme::DarkRed);
  EXPECT_FALSE(manager.isLight());
  EXPECT_FALSE(manager.isDarkest());
  EXPECT_FALSE(manager.isNeutralDark());
  EXPECT_EQ(manager.backgroundColor(), QColor(249, 250, 250));

  settings.set(6, "theme");
  manager.update();
  EXPECT_TRUE(manager.isDarkest());
  EXPECT_TRUE(manager.isNeutralDark());
  EXPECT_EQ(manager.backgroundColor(), QColor(30, 30, 30));

  // Between updates the theme stays put even when the settings change.
  settings.set(0, "theme");
  EXPECT_EQ(manager.currentTheme(), Theme::Darkest);
  UserDefaults::resetForTesting();
}

TEST(PlistManager, isOneSuiteAndKeepsTheDesktopKeysOutOfIt) {
  testsupport::ScopedXdg xdg;
  UserDefaults::resetForTesting();
  // Compares addresses: both calls have to return the same object, not just equal settings.
  EXPECT_EQ(&PlistManager::shared().defaults(), &UserDefaults::suite(PlistManager::kSuiteName));
  EXPECT_FALSE(PlistManager::shared().defaults().boolForKey("autoOpen"));
  UserDefaults::standard().set(QString("Dark"), "AppleInterfaceStyle");
  EXPECT_FALSE(PlistManager::shared().defaults().hasKey("AppleInterfaceStyle"));
  UserDefaults::resetForTesting();
}
