#include "platform/reachability/networkmonitor.h"

#include <QNetworkInformation>
#include <gtest/gtest.h>
#include <thread>



namespace {

using R = QNetworkInformation::Reachability;

TEST(NetworkMonitorTest, onlyARouteOutWithoutAPortalToPassIsReachable) {
  const struct {
    R reachability;
    bool captivePortal;
    bool reachable;
  } cases[] = {
      {R::Online, false, true},        {R::Site, false, true},  {R::Online, true, false}, {R::Site, true, false},
      {R::Local, false, false},        {R::Disconnected, false, false}, {R::Unknown, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reachability::isReachable(c.reachability, c.captivePortal), c.reachable)
        << int(c.reachability) << " portal " << c.captivePortal;
  }
}

TEST(NetworkMonitorTest, theAnswerFollowsTheLoadedBackendOnEveryThread) {
  const bool onMain = reachability::NetworkMonitor::shared().isConnectedToNetwork();
  const QString backend = reachability::NetworkMonitor::shared().backendName();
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
