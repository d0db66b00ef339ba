#pragma once

#include <optional>

// Whether the network is reachable, asked before map and location searches.
class Reachability {
 public:
  // Synchronous; any thread.
  static bool isConnectedToNetwork();
  // Tests stand in for a network that comes and goes; none asks the real one again.
  static void setConnectedForTesting(std::optional<bool> connected);
};
