#pragma once

#include <memory>

#include "platform/location/geoclue.h"

// The last known position of the computer: the start of travel-time directions and the
// centre of map searches. Each start of updates yields at most one new coordinate.
class LocationManager : public location::LocationProviderDelegate {
 public:
  // Created on first use, on the main thread, and kept for the process.
  static LocationManager& shared();
  // A manager of its own over the given provider (tests pass one on a private bus).
  explicit LocationManager(std::unique_ptr<location::LocationProvider> provider);
  ~LocationManager() override;

  location::LocationProvider& locationManager() const { return *locationManager_; }
  // kInvalidCoordinate until the first fix; readers test it with location::isValid.
  location::Coordinate currentLocation() const { return currentLocation_; }

  // Starts updates unless location access is known to be denied.
  void startUpdating();

  void didChangeAuthorizationStatus(location::LocationProvider& provider,
                                    location::AuthorizationStatus status) override;
  void didUpdateLocations(location::LocationProvider& provider,
                          const QList<location::Location>& locations) override;
  void didFailWithError(location::LocationProvider& provider, const QString& error) override;

 private:
  std::unique_ptr<location::LocationProvider> locationManager_;
  location::Coordinate currentLocation_ = location::kInvalidCoordinate;
};
