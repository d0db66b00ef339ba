/*
 * Checks that the theme grey follows the stored theme number, with the change falling between
 * themes 5 and 6, and checks one fixed background colour.
 */
#include "model/colorhelpers.h"

#include <gtest/gtest.h>

#include "model/plistmanager.h"
#include "model/theme.h"
#include "tests/support/environment.h"

using foundation::UserDefaults;

TEST(ColorHelpers, themeGreyIsThePlatformGreyOnlyUnderTheDarkestThemes) {
  UserDefaults::resetForTesting();
  testsupport::ScopedXdg xdg;
  struct Case {
    qint64 theme;
    QColor grey;
  };
  const Case cases[] = {{0, QColor(199, 199, 205)},
                        {5, QColor(199, 199, 205)},
                        {6, QColor(128, 128, 128)},
                        {8, QColor(128, 128, 128)}};
  for (const Case& c : cases) {
    PlistManager::shared().defaults().set(c.theme, "theme");
    // The stored number takes effect through update, so this must come before the colour is read.
    ThemeManager::shared().update();
    EXPECT_EQ(themeGrayColor().rgb(), c.grey.rgb()) << c.theme;
  }
  // The theme manager is shared by the process, so theme 0 is applied again for later tests.
  PlistManager::shared().defaults().set(qint64(0), "theme");
  ThemeManager::shared().update();
  UserDefaults::resetForTesting();
  EXPECT_EQ(darkBackgroundColor(), QColor(29, 34, 41));
}
