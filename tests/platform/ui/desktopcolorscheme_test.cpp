#include "platform/ui/desktopcolorscheme.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>

#include "tests/support/privatebus.h"

using testsupport::waitUntil;
using ui::DesktopColorScheme;

namespace {

// Stands in for the desktop's settings portal.
class PortalStandIn : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  uint colorScheme = 0;
  bool wrapTwice = true;  // as the portal's Read answers

 public Q_SLOTS:
  // Another setting gets an empty string, not an error. With wrapTwice the reply is a variant
  // holding a variant holding the number, otherwise a variant holding the number, and a client has
  // to unwrap either.
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    if (nameSpace != "org.freedesktop.appearance" || key != "color-scheme") return QDBusVariant(QString());
    const QDBusVariant inner{QVariant::fromValue(colorScheme)};
    return wrapTwice ? QDBusVariant(QVariant::fromValue(inner)) : inner;
  }

 Q_SIGNALS:
  void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 public:
  // The value is stored before the signal goes out, so a client that answers the signal with a
  // Read gets the same number.
  void change(const QString& nameSpace, const QString& key, uint value) {
    colorScheme = value;
    Q_EMIT SettingChanged(nameSpace, key, QDBusVariant(QVariant::fromValue(value)));
  }
};

class DesktopColorSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon did not start";
  }
  // The palette belongs to the whole process, so one left dark would reach the next test.
  void TearDown() override { QGuiApplication::setPalette(QPalette()); }

  // Puts the stand-in on the bus under the portal's name.
  void offerPortal() {
    // The object is registered before the name, so a client that finds the name on the bus finds
    // the object behind it.
    QDBusConnection connection = bus.connect("portal");
    ASSERT_TRUE(
        connection.registerObject("/org/freedesktop/portal/desktop", &portal,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(connection.registerService("org.freedesktop.portal.Desktop"));
  }

  testsupport::PrivateBus bus;
  PortalStandIn portal;
};

TEST_F(DesktopColorSchemeTest, followsThePortalsColorScheme) {
  offerPortal();
  for (bool wrapTwice : {true, false}) {
    portal.wrapTwice = wrapTwice;
    portal.colorScheme = 1;
    DesktopColorScheme appearance(bus.connect(wrapTwice ? "client-a" : "client-b"));
    appearance.start();
    ASSERT_TRUE(waitUntil([&] { return appearance.isDark(); })) << wrapTwice;
    EXPECT_TRUE(appearance.isDark());

    portal.change("org.freedesktop.appearance", "color-scheme", 2);
    ASSERT_TRUE(waitUntil([&] { return !appearance.isDark(); }));
    EXPECT_FALSE(appearance.isDark());

    // Other settings of the portal change nothing.
    portal.change("org.freedesktop.appearance", "accent-color", 1);
    portal.change("org.gnome.desktop.interface", "color-scheme", 1);
    portal.change("org.freedesktop.appearance", "color-scheme", 1);
    ASSERT_TRUE(waitUntil([&] { return appearance.isDark(); }));
  }
}

TEST_F(DesktopColorSchemeTest, withoutAPreferenceThePaletteDecides) {
  portal.colorScheme = 0;
  offerPortal();
  DesktopColorScheme appearance(bus.connect("client"));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(35, 35, 40));
  QGuiApplication::setPalette(dark);
  appearance.start();
  ASSERT_TRUE(waitUntil([&] { return appearance.isDark(); }));

  QGuiApplication::setPalette(QPalette(QColor(240, 240, 240)));
  ASSERT_TRUE(waitUntil([&] { return !appearance.isDark(); }));

  // A stated preference wins over the palette.
  QGuiApplication::setPalette(dark);
  portal.change("org.freedesktop.appearance", "color-scheme", 2);
  // Gives the new palette and the signal time to arrive. The scheme was light until now, so
  // without the pause the check below could pass before either had been handled.
  QTest::qWait(100);
  ASSERT_TRUE(waitUntil([&] { return !appearance.isDark(); }));
}

TEST_F(DesktopColorSchemeTest, withoutAPortalThePaletteDecidesAndIsFollowed) {
  DesktopColorScheme appearance(bus.connect("client"));
  QGuiApplication::setPalette(QPalette(QColor(240, 240, 240)));
  int changes = 0;
  QObject::connect(&appearance, &DesktopColorScheme::changed, [&] { ++changes; });
  appearance.start();
  // The first verdict is announced even though it is light; the switch to dark below must add
  // exactly one more.
  ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
  EXPECT_FALSE(appearance.isDark());

  QPalette dark;
  dark.setColor(QPalette::Window, QColor(20, 20, 20));
  QGuiApplication::setPalette(dark);
  ASSERT_TRUE(waitUntil([&] { return appearance.isDark(); }));
  EXPECT_EQ(changes, 2);
}

}  // namespace

#include "desktopcolorscheme_test.moc"
