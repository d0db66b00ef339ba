#include "model/locationmanager.h"

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QTest>

#include "tests/support/geocluestandin.h"
#include "tests/support/privatebus.h"

namespace {

using location::AuthorizationStatus;
using testsupport::GeoClueStandIn;

class LocationManagerTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp() makes GoogleTest skip the test body, so no manager is built on an
  // empty bus address.
  void SetUp() override { ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon did not start"; }

  std::unique_ptr<LocationManager> makeManager() {
    // Qt keeps bus connections by name and hands back the open one when a name is used again. The
    // counter gives each manager its own connection, also where one test builds several.
    static QAtomicInt serial;
    const QString name = QStringLiteral("location-manager-%1").arg(serial.fetchAndAddOrdered(1));
    return std::make_unique<LocationManager>(
        std::make_unique<location::LocationProvider>(QDBusConnection::connectToBus(bus_.address(), name)));
  }

  testsupport::PrivateBus bus_;
};

TEST_F(LocationManagerTest, theFirstFixIsKeptAndStopsTheUpdates) {
  GeoClueStandIn geoclue(bus_.address(), GeoClueStandIn::Mode::Fix, 52.52, 13.405);
  auto manager = makeManager();
  EXPECT_EQ(manager->currentLocation(), location::kInvalidCoordinate);

  manager->startUpdating();
  ASSERT_TRUE(QTest::qWaitFor([&] { return location::isValid(manager->currentLocation()); }, 5000));

  EXPECT_EQ(manager->currentLocation(), (location::Coordinate{52.52, 13.405}));
  EXPECT_FALSE(manager->locationManager().isUpdating());
  EXPECT_TRUE(QTest::qWaitFor([&] { return geoclue.count("Client.Stop") == 1; }, 5000));
  EXPECT_EQ(manager->locationManager().desiredAccuracy(), location::Accuracy::Street);
}

TEST_F(LocationManagerTest, afterARefusalTheCoordinateStaysInvalidAndGeoClueIsNotAskedAgain) {
  GeoClueStandIn geoclue(bus_.address(), GeoClueStandIn::Mode::Refuse);
  auto manager = makeManager();

  manager->startUpdating();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return manager->locationManager().authorizationStatus() == AuthorizationStatus::Denied; }, 5000));
  manager->startUpdating();
  // A second request would arrive asynchronously. Without this pause the count below could still
  // read 1 simply because the call had not landed yet.
  QTest::qWait(100);

  EXPECT_EQ(manager->currentLocation(), location::kInvalidCoordinate);
  EXPECT_EQ(geoclue.count("Manager.GetClient"), 1);
}

TEST_F(LocationManagerTest, aListOfLocationsGivesTheFirstAndAnEmptyListChangesNothing) {
  auto manager = makeManager();
  auto& provider = manager->locationManager();
  manager->didUpdateLocations(provider, {{{1, 2}}, {{3, 4}}, {{5, 6}}});
  EXPECT_EQ(manager->currentLocation(), (location::Coordinate{1, 2}));
  manager->didUpdateLocations(provider, {});
  EXPECT_EQ(manager->currentLocation(), (location::Coordinate{1, 2}));
  manager->didFailWithError(provider, QStringLiteral("no signal"));
  EXPECT_EQ(manager->currentLocation(), (location::Coordinate{1, 2}));
}

TEST_F(LocationManagerTest, anAuthorizationChangeStartsUpdatesUnlessItIsADenial) {
  const struct {
    AuthorizationStatus status;
    bool starts;
  } cases[] = {{AuthorizationStatus::NotDetermined, true},
               {AuthorizationStatus::Authorized, true},
               {AuthorizationStatus::Denied, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.status));
    // A new manager for each case, so that updates started by one status cannot be mistaken for
    // the effect of the next.
    auto manager = makeManager();
    manager->didChangeAuthorizationStatus(manager->locationManager(), c.status);
    EXPECT_EQ(manager->locationManager().isUpdating(), c.starts);
  }
}

}  // namespace
