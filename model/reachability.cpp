/*
 * Answers with the test's value when one is set, else with the network monitor's.
 */
#include "model/reachability.h"

#include <atomic>

#include "platform/reachability/networkmonitor.h"

namespace {

// -1: ask the network; 0 or 1: the test's answer.
std::atomic<int> testAnswer{-1};

}  // namespace

bool Reachability::isConnectedToNetwork() {
  const int answer = testAnswer.load();
  // One load serves both checks, so a concurrent change cannot split them.
  if (answer >= 0) return answer == 1;
  return reachability::NetworkMonitor::shared().isConnectedToNetwork();
}

void Reachability::setConnectedForTesting(std::optional<bool> connected) {
  testAnswer = connected ? int(*connected) : -1;
}
