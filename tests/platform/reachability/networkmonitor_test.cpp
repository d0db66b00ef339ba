#include "platform/reachability/networkmonitor.h"

#include <gtest/gtest.h>

#include <QNetworkInformation>
#include <QTest>
#include <thread>

#include "tests/platform/reachability/networkmanagerstandin.h"
#include "tests/support/privatebus.h"

namespace {

using R = QNetworkInformation::Reachability;
using testsupport::NetworkManagerStandIn;

// Runs first, so that even in one process the monitor loads against the stand-in: the
// system bus is a private one that this test points the process at.
TEST(NetworkMonitorTest, networkManagersStatesAreFollowedAsTheyChange) {
  if (QNetworkInformation::instance()) GTEST_SKIP() << "a backend is loaded already in this process";
  testsupport::PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  // Has to be set before the monitor is first used, because the process opens its system bus
  // connection once and keeps it.
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
  NetworkManagerStandIn networkManager(bus.address(), NetworkManagerStandIn::kConnectedGlobal,
                                       NetworkManagerStandIn::kConnectivityFull);
  ASSERT_TRUE(networkManager.isRegistered());

  auto& monitor = reachability::NetworkMonitor::shared();
  ASSERT_EQ(monitor.backendName(), "networkmanager");
  EXPECT_TRUE(monitor.isConnectedToNetwork());

  // Each step expects the opposite of the one before, beginning from the connected state above, so
  // a monitor that misses a change fails. Site appears with a portal and with limited
  // connectivity: only the portal makes it unreachable.
  const struct {
    uint state, connectivity;
    bool reachable;
  } steps[] = {
      {NetworkManagerStandIn::kConnectedSite, NetworkManagerStandIn::kConnectivityPortal, false},
      {NetworkManagerStandIn::kConnectedGlobal, NetworkManagerStandIn::kConnectivityFull, true},
      {NetworkManagerStandIn::kConnectedLocal, NetworkManagerStandIn::kConnectivityLimited, false},
      {NetworkManagerStandIn::kConnectedSite, NetworkManagerStandIn::kConnectivityLimited, true},
      {NetworkManagerStandIn::kDisconnected, NetworkManagerStandIn::kConnectivityNone, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.state);
    networkManager.change(step.state, step.connectivity);
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.isConnectedToNetwork() == step.reachable; }, 5000));
    // Starts with the wrong answer, so the check fails unless the worker really wrote its own. The
    // join comes before the value is read.
    bool onWorker = !step.reachable;
    std::thread([&] { onWorker = monitor.isConnectedToNetwork(); }).join();
    EXPECT_EQ(onWorker, step.reachable);
  }
}

TEST(NetworkMonitorTest, onlyARouteOutWithoutAPortalToPassIsReachable) {
  // Online and Site count as a route out, and a portal takes that away. Local, Disconnected and
  // Unknown are unreachable without one.
  const struct {
    R reachability;
    bool captivePortal;
    bool reachable;
  } cases[] = {
      {R::Online, false, true},   {R::Site, false, true},   {R::Online, true, false},
      {R::Site, true, false},     {R::Local, false, false}, {R::Disconnected, false, false},
      {R::Unknown, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reachability::isReachable(c.reachability, c.captivePortal), c.reachable)
        << int(c.reachability) << " portal " << c.captivePortal;
  }
}

TEST(NetworkMonitorTest, theAnswerFollowsTheLoadedBackendOnEveryThread) {
  const bool onMain = reachability::NetworkMonitor::shared().isConnectedToNetwork();
  const QString backend = reachability::NetworkMonitor::shared().backendName();
  // The answer expected when no backend is loaded or the backend reports Unknown; otherwise the
  // backend's own report replaces it below.
  bool expected = reachability::hasRoutableInterface();
  if (!backend.isEmpty()) {
    QNetworkInformation* information = QNetworkInformation::instance();
    ASSERT_NE(information, nullptr);
    if (information->reachability() != R::Unknown) {
      expected = reachability::isReachable(information->reachability(), information->isBehindCaptivePortal());
    }
  }
  EXPECT_EQ(onMain, expected) << "backend " << backend.toStdString();

  bool onWorker = !onMain;
  std::thread([&] { onWorker = reachability::NetworkMonitor::shared().isConnectedToNetwork(); }).join();
  EXPECT_EQ(onWorker, onMain);
}

}  // namespace
