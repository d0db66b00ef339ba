#pragma once

// Whether the network is reachable, asked before map and location searches.
class Reachability {
 public:
  // Synchronous; any thread.
  static bool isConnectedToNetwork();
};
