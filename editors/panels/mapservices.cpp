/*
 * Creates the map service and the surroundings the panels share, both on first use. Settings are
 * read once, at that moment.
 */
#include "editors/panels/mapservices.h"

#include "model/locationmanager.h"
#include "model/plistmanager.h"
#include "model/reachability.h"

namespace panels {

// The service is never deleted, so references to it stay valid even while other statics are
// destroyed at exit.
maps::MapService& sharedMapService() {
  static auto* service =
      new maps::MapService(maps::Settings::fromDefaults(PlistManager::shared().defaults()));
  return *service;
}

Surroundings& Surroundings::shared() {
  static Surroundings surroundings{[] {
                                     const location::Coordinate c =
                                         LocationManager::shared().currentLocation();
                                     return maps::Coordinate{c.latitude, c.longitude};
                                   },
                                   [] { return Reachability::isConnectedToNetwork(); }};
  return surroundings;
}

}  // namespace panels
