#pragma once
// Settings, zone, locale and theme pinned for a panel test, and pictures of panels.

#include <gtest/gtest.h>

#include <QWidget>

#include "model/plistmanager.h"
#include "model/theme.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/userdefaults.h"
#include "tests/support/environment.h"
#include "tests/support/render.h"

namespace panelstest {

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::UserDefaults::resetForTesting();
    PlistManager::shared().defaults().set(qint64(32400), "defaultAllDayAlarmTime");
    setTheme(Theme::Light);
  }
  void TearDown() override {
    foundation::Calendar::setFirstWeekdayForTesting(std::nullopt);
    setTheme(Theme::Light);
    foundation::UserDefaults::resetForTesting();
  }
  static void setTheme(Theme theme) {
    PlistManager::shared().defaults().set(qint64(rawValue(theme)), "theme");
    ThemeManager::shared().update();
  }
  // The panel as made in the light and in the darkest theme, saved as <name>-light/-dark.
  template <typename Make>
  static void renderBoth(const QString& name, Make make) {
    for (Theme theme : {Theme::Light, Theme::Darkest}) {
      setTheme(theme);
      auto panel = make();
      panel->adjustSize();
      panel->show();
      testsupport::renderAndSave(*panel, QUENBY_RENDER_DIR,
                                 name + (theme == Theme::Light ? "-light" : "-dark"), Qt::white);
    }
    setTheme(Theme::Light);
  }

  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_GB"};
};

}  // namespace panelstest
