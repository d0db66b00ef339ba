#pragma once

#include <QNetworkInformation>
#include <QString>
#include <atomic>

namespace reachability {

// Whether outside hosts can be reached at once: the network is up with a route beyond
// the local link, and no further step (a captive portal's log-in) is needed first.
bool isReachable(QNetworkInformation::Reachability reachability, bool behindCaptivePortal);

// Without a network-information backend: some interface that is up, running, not the
// loopback, and holds an address beyond the link-local range.
bool hasRoutableInterface();

// The network state as Qt's network information reports it: NetworkManager when it runs,
// else GLib's monitor, else the interfaces themselves. Safe to ask from any thread; the
// backend is loaded on the main thread and mirrored into atomics.
class NetworkMonitor {
 public:
  static NetworkMonitor& shared();

  bool isConnectedToNetwork() const;
  // The loaded backend's name, or empty when the interfaces are asked directly.
  QString backendName() const;

 private:
  NetworkMonitor();
  void load();

  std::atomic<bool> loaded_{false};
  std::atomic<int> reachability_{int(QNetworkInformation::Reachability::Unknown)};
  std::atomic<bool> captivePortal_{false};
};

}  // namespace reachability
