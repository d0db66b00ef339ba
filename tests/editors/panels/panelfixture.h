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
  // The panel as made in the light and in the darkest theme, saved as <name>-light/-dark: its
  // background follows the theme, and check(panel, picture, dark) tells what else must show.
  template <typename Make, typename Check>
  static void renderBoth(const QString& name, Make make, Check check) {
    for (Theme theme : {Theme::Light, Theme::Darkest}) {
      setTheme(theme);
      auto panel = make();
      panel->adjustSize();
      panel->show();
      const bool dark = theme == Theme::Darkest;
      const QImage image = testsupport::renderAndSave(*panel, QUENBY_RENDER_DIR,
                                                      name + (dark ? "-dark" : "-light"), Qt::white);
      const int corner = testsupport::pixelAt(image, 1, 1).lightness();
      if (dark) {
        EXPECT_LT(corner, 90) << name.toStdString();
      } else {
        EXPECT_GT(corner, 200) << name.toStdString();
      }
      check(*panel, image, dark);
    }
    setTheme(Theme::Light);
  }
  // Whether a child shows text or marks over its own background, taken at a point of it given
  // in the child's coordinates.
  static int inkOf(const QWidget& panel, const QWidget& child, const QImage& image, QPointF backgroundAt) {
    const QRectF area(child.mapTo(&panel, QPoint()), child.size());
    const QColor background =
        testsupport::pixelAt(image, area.x() + backgroundAt.x(), area.y() + backgroundAt.y());
    return testsupport::inkIn(image, area.adjusted(2, 2, -2, -2), background);
  }

  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_GB"};
};

}  // namespace panelstest
