#include "platform/reachability/networkmonitor.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QThread>

namespace reachability {

namespace {

Q_LOGGING_CATEGORY(lcReachability, "quenby.reachability")

bool isOnMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool isLinkLocalOrLoopback(const QHostAddress& address) {
  return address.isLoopback() || address.isLinkLocal();
}

}  // namespace

bool isReachable(QNetworkInformation::Reachability reachability, bool behindCaptivePortal) {
  using R = QNetworkInformation::Reachability;
  // Site means a network beyond this link whose way to the internet is not confirmed;
  // it still has a route out, as a default route does for the address 0.0.0.0.
  return (reachability == R::Online || reachability == R::Site) && !behindCaptivePortal;
}

bool hasRoutableInterface() {
  const auto interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& interface : interfaces) {
    const auto flags = interface.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
        flags.testFlag(QNetworkInterface::IsLoopBack)) {
      continue;
    }
    const auto entries = interface.addressEntries();
    for (const QNetworkAddressEntry& entry : entries) {
      if (!isLinkLocalOrLoopback(entry.ip())) return true;
    }
  }
  return false;
}

NetworkMonitor& NetworkMonitor::shared() {
  static NetworkMonitor instance;
  return instance;
}

NetworkMonitor::NetworkMonitor() {
  if (isOnMainThread()) {
    load();
  } else if (const QCoreApplication* app = QCoreApplication::instance()) {
    // The backend's object must live on the main thread; until it is there the
    // interfaces answer.
    QMetaObject::invokeMethod(
        const_cast<QCoreApplication*>(app), [this]() { load(); }, Qt::QueuedConnection);
  }
}

void NetworkMonitor::load() {
  // The platform's default is NetworkManager, which fails to load when it does not run.
  if (!QNetworkInformation::loadDefaultBackend() &&
      !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    qCWarning(lcReachability) << "no network-information backend among"
                              << QNetworkInformation::availableBackends()
                              << "- asking the network interfaces";
    return;
  }
  QNetworkInformation* information = QNetworkInformation::instance();
  reachability_ = int(information->reachability());
  captivePortal_ = information->isBehindCaptivePortal();
  QObject::connect(
      information, &QNetworkInformation::reachabilityChanged, information,
      [this](QNetworkInformation::Reachability reachability) { reachability_ = int(reachability); });
  QObject::connect(information, &QNetworkInformation::isBehindCaptivePortalChanged, information,
                   [this](bool behind) { captivePortal_ = behind; });
  loaded_ = true;
}

bool NetworkMonitor::isConnectedToNetwork() const {
  const auto reachability = QNetworkInformation::Reachability(reachability_.load());
  if (!loaded_ || reachability == QNetworkInformation::Reachability::Unknown) return hasRoutableInterface();
  return isReachable(reachability, captivePortal_);
}

QString NetworkMonitor::backendName() const {
  return loaded_ ? QNetworkInformation::instance()->backendName() : QString();
}

}  // namespace reachability
