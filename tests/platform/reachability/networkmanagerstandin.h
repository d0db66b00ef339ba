/*
 * Plays NetworkManager on a test bus from one map of properties. change() updates the map and
 * announces it, and GetAll reads it for a client that has just connected; a mutex guards the map
 * in case the two run on different threads.
 */
#pragma once

#include <QVariantMap>

#include "tests/support/dbusstandin.h"

namespace testsupport {

// NetworkManager as far as Qt's network information reads it: the manager's properties and
// their PropertiesChanged signal.
class NetworkManagerStandIn : public DBusStandIn {
 public:
  // These numbers go over the bus as they are, so they must stay equal to NetworkManager's own.
  static constexpr uint kConnectedGlobal = 70, kConnectedSite = 60, kConnectedLocal = 50, kDisconnected = 20;
  static constexpr uint kConnectivityNone = 1, kConnectivityPortal = 2, kConnectivityLimited = 3,
                        kConnectivityFull = 4;

  NetworkManagerStandIn(const QString& busAddress, uint state, uint connectivity)
      : DBusStandIn(busAddress, QStringLiteral("org.freedesktop.NetworkManager"),
                    QStringLiteral("/org/freedesktop/NetworkManager")),
        properties_{{QStringLiteral("State"), state}, {QStringLiteral("Connectivity"), connectivity}} {}

  void change(uint state, uint connectivity) {
    const QVariantMap changed{{QStringLiteral("State"), state},
                              {QStringLiteral("Connectivity"), connectivity}};
    {
      // The map is updated before the signal is sent, so a client that answers the signal by
      // asking again gets the new values. The lock ends before sending.
      QMutexLocker lock(&propertiesMutex_);
      properties_.insert(changed);
    }
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/NetworkManager"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.freedesktop.NetworkManager") << changed << QStringList();
    connection().send(signal);
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    record(message.member());
    if (message.member() == QLatin1String("GetAll") &&
        message.arguments().value(0).toString() == QLatin1String("org.freedesktop.NetworkManager")) {
      QMutexLocker lock(&propertiesMutex_);
      connection.send(message.createReply(QVariant::fromValue(properties_)));
    } else {
      // An unsupported call gets an error at once instead of leaving the caller waiting for its
      // timeout.
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    }
    return true;
  }

 private:
  QMutex propertiesMutex_;
  QVariantMap properties_;
};

}  // namespace testsupport
