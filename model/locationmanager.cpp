/*
 * Keeps one coordinate, fetched on demand from a location provider. startUpdating makes the
 * manager the provider's delegate and starts updates; the first batch that holds a location is
 * stored and ends them, so a newer position needs another startUpdating. A change to any status
 * but denied also starts updates.
 */
#include "model/locationmanager.h"

#include <QGuiApplication>

LocationManager& LocationManager::shared() {
  // GeoClue's agent names the program by its desktop file when it asks the user.
  static LocationManager instance([] {
    // The lambda runs once, when the static is initialised, so a desktop file name set after the
    // first call has no effect here.
    const QString desktopId = QGuiApplication::desktopFileName();
    return std::make_unique<location::LocationProvider>(
        QDBusConnection::systemBus(), desktopId.isEmpty() ? QStringLiteral("quenby") : desktopId);
  }());
  return instance;
}

LocationManager::LocationManager(std::unique_ptr<location::LocationProvider> provider)
    : locationManager_(std::move(provider)) {}

LocationManager::~LocationManager() { locationManager_->setDelegate(nullptr); }

void LocationManager::startUpdating() {
  // The delegate comes before the start, so that no callback of these updates is missed.
  locationManager_->setDelegate(this);
  locationManager_->setDesiredAccuracy(location::Accuracy::Street);
  if (locationManager_->authorizationStatus() != location::AuthorizationStatus::Denied) {
    locationManager_->startUpdatingLocation();
  }
}

void LocationManager::didChangeAuthorizationStatus(location::LocationProvider&,
                                                   location::AuthorizationStatus status) {
  if (status != location::AuthorizationStatus::Denied) locationManager_->startUpdatingLocation();
}

void LocationManager::didUpdateLocations(location::LocationProvider& provider,
                                         const QList<location::Location>& locations) {
  // first() needs a non-empty list; an empty batch leaves the updates running.
  if (locations.isEmpty()) return;
  currentLocation_ = locations.first().coordinate;
  provider.stopUpdatingLocation();
}

// Location errors leave the last coordinate as it was; readers fall back to working without one.
void LocationManager::didFailWithError(location::LocationProvider&, const QString&) {}
