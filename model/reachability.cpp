#include "model/reachability.h"

#include "platform/reachability/networkmonitor.h"

bool Reachability::isConnectedToNetwork() {
  return reachability::NetworkMonitor::shared().isConnectedToNetwork();
}
