#include "model/desktopappearance.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "platform/foundation/userdefaults.h"
#include "tests/model/waituntil.h"
#include "tests/support/environment.h"

using foundation::UserDefaults;

namespace {

// A message bus of our own, with no service activation, so nothing of the machine answers.
class PrivateBus {
 public:
  PrivateBus() {
    QFile config(dir_.filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    config.close();
    daemon_.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address"});
    if (!daemon_.waitForStarted(5000)) return;
    QElapsedTimer timer;
    timer.start();
    while (!daemon_.canReadLine() && timer.elapsed() < 5000) daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    daemon_.waitForFinished(2000);
  }
  bool ok() const { return !address_.isEmpty(); }
  QDBusConnection connect(const QString& name) {
    names_.append(name);
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

// Stands in for the desktop's settings portal.
class PortalStandIn : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  uint colorScheme = 0;
  bool wrapTwice = true;  // as the portal's Read answers

 public Q_SLOTS:
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    if (nameSpace != "org.freedesktop.appearance" || key != "color-scheme") return QDBusVariant(QString());
    const QDBusVariant inner{QVariant::fromValue(colorScheme)};
    return wrapTwice ? QDBusVariant(QVariant::fromValue(inner)) : inner;
  }

 Q_SIGNALS:
  void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 public:
  void change(const QString& nameSpace, const QString& key, uint value) {
    colorScheme = value;
    Q_EMIT SettingChanged(nameSpace, key, QDBusVariant(QVariant::fromValue(value)));
  }
};

using modeltest::waitUntil;

std::optional<QString> storedStyle() { return UserDefaults::standard().stringForKey("AppleInterfaceStyle"); }

class DesktopAppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserDefaults::resetForTesting();
    if (!bus.ok()) GTEST_SKIP() << "dbus-daemon did not start";
  }
  void TearDown() override {
    QGuiApplication::setPalette(QPalette());
    UserDefaults::resetForTesting();
  }

  // Puts the stand-in on the bus under the portal's name.
  void offerPortal() {
    QDBusConnection connection = bus.connect("portal");
    ASSERT_TRUE(
        connection.registerObject("/org/freedesktop/portal/desktop", &portal,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(connection.registerService("org.freedesktop.portal.Desktop"));
  }

  testsupport::ScopedXdg xdg;
  PrivateBus bus;
  PortalStandIn portal;
};

TEST_F(DesktopAppearanceTest, followsThePortalsColorScheme) {
  offerPortal();
  for (bool wrapTwice : {true, false}) {
    UserDefaults::resetForTesting();
    portal.wrapTwice = wrapTwice;
    portal.colorScheme = 1;
    DesktopAppearance appearance(bus.connect(wrapTwice ? "client-a" : "client-b"));
    appearance.start();
    ASSERT_TRUE(waitUntil([&] { return storedStyle() == "Dark"; })) << wrapTwice;
    EXPECT_TRUE(appearance.isDark());

    portal.change("org.freedesktop.appearance", "color-scheme", 2);
    ASSERT_TRUE(waitUntil([&] { return !storedStyle(); }));
    EXPECT_FALSE(appearance.isDark());

    // Other settings of the portal change nothing.
    portal.change("org.freedesktop.appearance", "accent-color", 1);
    portal.change("org.gnome.desktop.interface", "color-scheme", 1);
    portal.change("org.freedesktop.appearance", "color-scheme", 1);
    ASSERT_TRUE(waitUntil([&] { return storedStyle() == "Dark"; }));
  }
}

TEST_F(DesktopAppearanceTest, withoutAPreferenceThePaletteDecides) {
  portal.colorScheme = 0;
  offerPortal();
  DesktopAppearance appearance(bus.connect("client"));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(35, 35, 40));
  QGuiApplication::setPalette(dark);
  appearance.start();
  ASSERT_TRUE(waitUntil([&] { return storedStyle() == "Dark"; }));

  QGuiApplication::setPalette(QPalette(QColor(240, 240, 240)));
  ASSERT_TRUE(waitUntil([&] { return !storedStyle(); }));

  // A stated preference wins over the palette.
  QGuiApplication::setPalette(dark);
  portal.change("org.freedesktop.appearance", "color-scheme", 2);
  QTest::qWait(100);
  ASSERT_TRUE(waitUntil([&] { return !storedStyle(); }));
}

TEST_F(DesktopAppearanceTest, withoutAPortalThePaletteDecidesAndIsFollowed) {
  UserDefaults::standard().set(QString("Dark"), "AppleInterfaceStyle");  // left by the last run
  DesktopAppearance appearance(bus.connect("client"));
  QGuiApplication::setPalette(QPalette(QColor(240, 240, 240)));
  int changes = 0;
  QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });
  appearance.start();
  ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
  EXPECT_FALSE(storedStyle());

  QPalette dark;
  dark.setColor(QPalette::Window, QColor(20, 20, 20));
  QGuiApplication::setPalette(dark);
  ASSERT_TRUE(waitUntil([&] { return storedStyle() == "Dark"; }));
  EXPECT_EQ(changes, 2);
}

}  // namespace

#include "desktopappearance_test.moc"
