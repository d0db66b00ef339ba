/*
 * Plays the location service on a private bus with canned answers, all given in handleMessage. The
 * expected path is GetClient, property writes, Start, then a LocationUpdated signal whose second
 * argument names the object to read with GetAll. The mode given at construction decides whether
 * Start succeeds, and the coordinates given there are what GetAll returns.
 */
#pragma once

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "tests/support/dbusstandin.h"

namespace testsupport {

// GeoClue2 with one client that either delivers a fixed position after Start or refuses
// with AccessDenied, as GeoClue does when its agent says no. Calls are recorded as
// "Interface.Member", property writes as "Set:Property=value".
class GeoClueStandIn : public DBusStandIn {
 public:
  enum class Mode { Fix, Refuse };

  GeoClueStandIn(const QString& busAddress, Mode mode, double latitude = 52.52, double longitude = 13.405)
      : DBusStandIn(busAddress, QStringLiteral("org.freedesktop.GeoClue2"),
                    QStringLiteral("/org/freedesktop/GeoClue2")),
        mode_(mode),
        latitude_(latitude),
        longitude_(longitude) {}

  // Returns true on every path, since even an unknown member gets its error reply here; false
  // would tell Qt that the message was not handled.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString clientPath = QStringLiteral("/org/freedesktop/GeoClue2/Client/1");
    const QString locationPath = clientPath + QStringLiteral("/Location/0");
    const QString member = message.member();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
      const QList<QVariant> args = message.arguments();
      if (member == QLatin1String("Set")) {
        // The arguments are interface, property name and value, the value wrapped in a
        // QDBusVariant that must be opened before it can become text. It is recorded and
        // acknowledged but not stored, so it changes no later answer.
        const QVariant value = args.value(2).value<QDBusVariant>().variant();
        record(QStringLiteral("Set:%1=%2").arg(args.value(1).toString(), value.toString()));
        connection.send(message.createReply());
        return true;
      }
      // Other property calls, such as Get or a GetAll on another path, fall through: they are
      // recorded as "Properties.Get" or "Properties.GetAll" and end in UnknownMethod.
      if (member == QLatin1String("GetAll") && message.path() == locationPath) {
        record(QStringLiteral("Location.GetAll"));
        // Built by hand so that it travels as a D-Bus structure of two unsigned 64-bit numbers,
        // signature (tt).
        QDBusArgument timestamp;
        timestamp.beginStructure();
        timestamp << quint64(1766102400) << quint64(500000);
        timestamp.endStructure();
        const QVariantMap values{{QStringLiteral("Latitude"), latitude_},
                                 {QStringLiteral("Longitude"), longitude_},
                                 {QStringLiteral("Accuracy"), 25.0},
                                 {QStringLiteral("Timestamp"), QVariant::fromValue(timestamp)}};
        connection.send(message.createReply(QVariant::fromValue(values)));
        return true;
      }
    }
    // Keeps the last part of the interface name: GetClient on "org.freedesktop.GeoClue2.Manager"
    // is recorded as "Manager.GetClient". Recording comes before the reply, so a test that has
    // seen the reply also finds the call.
    record(message.interface().section(QLatin1Char('.'), -1) + QLatin1Char('.') + member);
    if (member == QLatin1String("GetClient")) {
      connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(clientPath))));
    } else if (member == QLatin1String("Start") && mode_ == Mode::Refuse) {
      connection.send(
          message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Geolocation disabled")));
    } else if (member == QLatin1String("Start")) {
      // The reply goes out before the signal, so the caller learns that Start succeeded before the
      // position is announced.
      connection.send(message.createReply());
      QDBusMessage updated = QDBusMessage::createSignal(
          clientPath, QStringLiteral("org.freedesktop.GeoClue2.Client"), QStringLiteral("LocationUpdated"));
      // Old location, then new; "/" stands for no earlier one.
      updated << QVariant::fromValue(QDBusObjectPath("/"))
              << QVariant::fromValue(QDBusObjectPath(locationPath));
      connection.send(updated);
    } else if (member == QLatin1String("Stop")) {
      connection.send(message.createReply());
    } else {
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }
    return true;
  }

 private:
  Mode mode_;
  double latitude_;
  double longitude_;
};

}  // namespace testsupport
