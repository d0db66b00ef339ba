#pragma once

#include <functional>

#include "platform/maps/mapservice.h"

namespace panels {

// The program's map services, with the addresses of its settings; created on first use.
maps::MapService& sharedMapService();

// What the panels ask of the computer and the network; tests put stand-ins in.
struct Surroundings {
  std::function<maps::Coordinate()> currentLocation;  // the computer's position, invalid before a fix
  std::function<bool()> isConnectedToNetwork;
  static Surroundings& shared();
};

}  // namespace panels
