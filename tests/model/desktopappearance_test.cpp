/*
 * Checks that the desktop's light or dark preference is carried into the standard settings. The
 * test begins with a stale dark value and a light palette, waits for the first change to clear it,
 * then switches to a dark palette and waits for the second change to store it again.
 */
#include "model/desktopappearance.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "platform/foundation/userdefaults.h"
#include "tests/support/environment.h"
#include "tests/support/privatebus.h"

namespace {

using foundation::UserDefaults;

std::optional<QString> storedStyle() { return UserDefaults::standard().stringForKey("AppleInterfaceStyle"); }

// The desktop's preference ends up where the theme switch and the status item read it.
TEST(DesktopAppearance, storesTheDesktopsPreferenceReplacingTheLastRuns) {
  testsupport::ScopedXdg xdg;
  UserDefaults::resetForTesting();
  testsupport::PrivateBus bus;
  if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon did not start";
  UserDefaults::standard().set(QString("Dark"), "AppleInterfaceStyle");  // left by the last run
  // The light palette has to be set before start, because the first answer is expected to be
  // light.
  QGuiApplication::setPalette(QPalette(QColor(240, 240, 240)));
  DesktopAppearance appearance(bus.connect("client"));
  int changes = 0;
  QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });
  appearance.start();
  EXPECT_EQ(storedStyle(), "Dark") << "stands until the desktop answers";
  ASSERT_TRUE(testsupport::waitUntil([&] { return changes == 1; }));
  // Light is stored as a missing key, not as a name.
  EXPECT_FALSE(storedStyle());

  QPalette dark;
  dark.setColor(QPalette::Window, QColor(20, 20, 20));
  QGuiApplication::setPalette(dark);
  ASSERT_TRUE(testsupport::waitUntil([&] { return changes == 2; }));
  EXPECT_EQ(storedStyle(), "Dark");
  // The palette belongs to the whole application, so it is put back for later tests.
  QGuiApplication::setPalette(QPalette());
  UserDefaults::resetForTesting();
}

}  // namespace
