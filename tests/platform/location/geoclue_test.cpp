#include "platform/location/geoclue.h"

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <cmath>
#include <limits>

#include "tests/support/geocluestandin.h"
#include "tests/support/privatebus.h"

namespace {

using location::AuthorizationStatus;
using location::LocationProvider;
using testsupport::GeoClueStandIn;

// Keeps everything the provider reports, in order. Each callback first goes through note, so a
// single call on a wrong thread is remembered.
struct RecordingDelegate : location::LocationProviderDelegate {
  QList<AuthorizationStatus> statuses;
  QList<location::Location> locations;
  QStringList errors;
  bool offMainThread = false;

  // The |= keeps the flag set once it was true; a later call on the right thread cannot hide an
  // earlier one on the wrong thread.
  void note() { offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread(); }
  void didChangeAuthorizationStatus(LocationProvider&, AuthorizationStatus status) override {
    note();
    statuses.append(status);
  }
  void didUpdateLocations(LocationProvider&, const QList<location::Location>& list) override {
    note();
    locations += list;
  }
  void didFailWithError(LocationProvider&, const QString& error) override {
    note();
    errors.append(error);
  }
};

class GeoClueTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so a machine without a bus
  // daemon reports this and not a row of timeouts.
  void SetUp() override { ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon did not start"; }

  QDBusConnection clientConnection() {
    // Qt hands back the existing connection when a name is used again, so the running number gives
    // each provider a connection of its own: geoclue-client-0, geoclue-client-1 and so on.
    static QAtomicInt serial;
    return QDBusConnection::connectToBus(
        bus_.address(), QStringLiteral("geoclue-client-%1").arg(serial.fetchAndAddOrdered(1)));
  }

  testsupport::PrivateBus bus_;
};

TEST_F(GeoClueTest, aFixArrivesOnTheMainThreadAfterTheClientIsNamedAndGivenStreetAccuracy) {
  GeoClueStandIn geoclue(bus_.address(), GeoClueStandIn::Mode::Fix, 48.137, 11.575);
  ASSERT_TRUE(geoclue.isRegistered());
  LocationProvider provider(clientConnection(), QStringLiteral("quenby"));
  RecordingDelegate delegate;
  provider.setDelegate(&delegate);
  EXPECT_EQ(provider.authorizationStatus(), AuthorizationStatus::NotDetermined);

  provider.startUpdatingLocation();
  provider.startUpdatingLocation();  // a second start while one runs is absorbed
  ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.locations.isEmpty(); }, 5000));

  const location::Location fix = delegate.locations.first();
  EXPECT_DOUBLE_EQ(fix.coordinate.latitude, 48.137);
  EXPECT_DOUBLE_EQ(fix.coordinate.longitude, 11.575);
  EXPECT_DOUBLE_EQ(fix.horizontalAccuracy, 25.0);
  // The half second must survive, so the timestamp is not cut to whole seconds.
  EXPECT_DOUBLE_EQ(fix.timestamp, 1766102400.5);
  EXPECT_EQ(delegate.statuses, QList<AuthorizationStatus>{AuthorizationStatus::Authorized});
  EXPECT_TRUE(delegate.errors.isEmpty());
  EXPECT_FALSE(delegate.offMainThread);
  // The exact order matters: the desktop id and the accuracy have to be set before Client.Start.
  // The list also shows that the second start asked for no second client.
  EXPECT_EQ(geoclue.calls(),
            (QStringList{"Manager.GetClient", "Set:DesktopId=quenby", "Set:RequestedAccuracyLevel=6",
                         "Client.Start", "Location.GetAll"}));

  provider.stopUpdatingLocation();
  // The provider counts as stopped at once, while the stop call reaches the service later and has
  // to be waited for.
  EXPECT_FALSE(provider.isUpdating());
  EXPECT_TRUE(QTest::qWaitFor([&] { return geoclue.count("Client.Stop") == 1; }, 5000));
}

TEST_F(GeoClueTest, aRefusalOrAMissingServiceIsADenial) {
  for (const bool serviceRuns : {true, false}) {
    SCOPED_TRACE(serviceRuns ? "GeoClue refuses" : "no GeoClue on the bus");
    // Filled only in the first round. In the second the bus has no such service, and the provider
    // must report the same denial for both.
    std::optional<GeoClueStandIn> geoclue;
    if (serviceRuns) geoclue.emplace(bus_.address(), GeoClueStandIn::Mode::Refuse);
    LocationProvider provider(clientConnection());
    RecordingDelegate delegate;
    provider.setDelegate(&delegate);

    provider.startUpdatingLocation();
    // Waits for the error only, so the denied status must have been reported by the time the error
    // arrives, or the checks below fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.errors.isEmpty(); }, 5000));

    EXPECT_EQ(provider.authorizationStatus(), AuthorizationStatus::Denied);
    EXPECT_EQ(delegate.statuses, QList<AuthorizationStatus>{AuthorizationStatus::Denied});
    EXPECT_TRUE(delegate.locations.isEmpty());
    EXPECT_FALSE(provider.isUpdating());
    EXPECT_FALSE(delegate.offMainThread);
  }
}

TEST_F(GeoClueTest, aFixAnsweredAfterStopIsDropped) {
  GeoClueStandIn geoclue(bus_.address(), GeoClueStandIn::Mode::Fix);
  LocationProvider provider(clientConnection());
  RecordingDelegate delegate;
  provider.setDelegate(&delegate);

  provider.startUpdatingLocation();
  // No event loop runs between start and stop, so answers to the first request can arrive only
  // during the wait below.
  provider.stopUpdatingLocation();
  QTest::qWait(300);

  EXPECT_TRUE(delegate.locations.isEmpty());
  EXPECT_TRUE(delegate.statuses.isEmpty());
  // Stopping must also break off the chain of calls: dropping the fix alone would leave the
  // service running a client nobody listens to.
  EXPECT_EQ(geoclue.count("Client.Start"), 0);
}

TEST(CoordinateTest, onlyCoordinatesOnTheGlobeAreValid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The limits themselves, 90 and 180 with either sign, are valid. NaN needs its own row because
  // its comparisons are all false, so a check written as "reject if greater than 90" would let it
  // pass.
  const struct {
    location::Coordinate coordinate;
    bool valid;
  } cases[] = {
      {location::kInvalidCoordinate, false},
      {{0, 0}, true},
      {{90, 180}, true},
      {{-90, -180}, true},
      {{90.01, 0}, false},
      {{0, -180.5}, false},
      {{nan, 0}, false},
      {{0, INFINITY}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(location::isValid(c.coordinate), c.valid)
        << c.coordinate.latitude << "," << c.coordinate.longitude;
  }
}

}  // namespace
