#pragma once

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

namespace testsupport {

namespace geoclue_standin_detail {

inline const QString kRoot = QStringLiteral("/org/freedesktop/GeoClue2");
inline const QString kClientPath = kRoot + QStringLiteral("/Client/1");
inline const QString kLocationPath = kClientPath + QStringLiteral("/Location/0");

inline QDBusArgument timestamp() {
  QDBusArgument argument;
  argument.beginStructure();
  argument << quint64(1766102400) << quint64(500000);
  argument.endStructure();
  return argument;
}
}  // namespace geoclue_standin_detail

// A small stand-in for the GeoClue2 service on a private bus: one client that either
// delivers a fixed position after Start or refuses with AccessDenied, as GeoClue does when
// its agent says no. It answers on its own thread, so callers may block on it too.
class GeoClueStandIn : public QDBusVirtualObject {
 public:
  enum class Mode { Fix, Refuse };

  GeoClueStandIn(const QString& busAddress, Mode mode, double latitude = 52.52, double longitude = 13.405);
  ~GeoClueStandIn() override;

  bool isRegistered() const { return registered_; }
  // Every call received, as "Interface.Member" or "Set:Property=value".
  QStringList calls() const;
  int count(const QString& call) const;

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  void record(const QString& call);

  Mode mode_;
  double latitude_;
  double longitude_;
  QString connectionName_;
  QThread thread_;
  bool registered_ = false;
  mutable QMutex mutex_;
  QStringList calls_;
};

inline GeoClueStandIn::GeoClueStandIn(const QString& busAddress, Mode mode, double latitude, double longitude)
    : mode_(mode), latitude_(latitude), longitude_(longitude) {
  static QAtomicInt serial;
  connectionName_ = QStringLiteral("geoclue-standin-%1").arg(serial.fetchAndAddOrdered(1));
  thread_.start();
  moveToThread(&thread_);
  QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName_);
  registered_ = bus.isConnected() && bus.registerVirtualObject(geoclue_standin_detail::kRoot, this, QDBusConnection::SubPath) &&
                bus.registerService(QStringLiteral("org.freedesktop.GeoClue2"));
}

inline GeoClueStandIn::~GeoClueStandIn() {
  {
    QDBusConnection bus(connectionName_);
    bus.unregisterService(QStringLiteral("org.freedesktop.GeoClue2"));
    bus.unregisterObject(geoclue_standin_detail::kRoot, QDBusConnection::UnregisterTree);
  }
  QDBusConnection::disconnectFromBus(connectionName_);
  thread_.quit();
  thread_.wait();
}

inline QStringList GeoClueStandIn::calls() const {
  QMutexLocker lock(&mutex_);
  return calls_;
}

inline int GeoClueStandIn::count(const QString& call) const { return int(calls().count(call)); }

inline void GeoClueStandIn::record(const QString& call) {
  QMutexLocker lock(&mutex_);
  calls_.append(call);
}

inline QString GeoClueStandIn::introspect(const QString&) const { return {}; }

inline bool GeoClueStandIn::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString member = message.member();
  const QString path = message.path();
  if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
    const QList<QVariant> args = message.arguments();
    if (member == QLatin1String("Set")) {
      const QVariant value = args.value(2).value<QDBusVariant>().variant();
      record(QStringLiteral("Set:%1=%2").arg(args.value(1).toString(), value.toString()));
      connection.send(message.createReply());
      return true;
    }
    if (member == QLatin1String("GetAll") && path == geoclue_standin_detail::kLocationPath) {
      record(QStringLiteral("Location.GetAll"));
      QVariantMap values{{QStringLiteral("Latitude"), latitude_},
                         {QStringLiteral("Longitude"), longitude_},
                         {QStringLiteral("Accuracy"), 25.0},
                         {QStringLiteral("Timestamp"), QVariant::fromValue(geoclue_standin_detail::timestamp())}};
      connection.send(message.createReply(QVariant::fromValue(values)));
      return true;
    }
  }
  record(message.interface().section(QLatin1Char('.'), -1) + QLatin1Char('.') + member);
  if (member == QLatin1String("GetClient")) {
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(geoclue_standin_detail::kClientPath))));
    return true;
  }
  if (member == QLatin1String("Start")) {
    if (mode_ == Mode::Refuse) {
      connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Geolocation disabled")));
      return true;
    }
    connection.send(message.createReply());
    QDBusMessage updated = QDBusMessage::createSignal(geoclue_standin_detail::kClientPath, QStringLiteral("org.freedesktop.GeoClue2.Client"),
                                                      QStringLiteral("LocationUpdated"));
    updated << QVariant::fromValue(QDBusObjectPath("/")) << QVariant::fromValue(QDBusObjectPath(geoclue_standin_detail::kLocationPath));
    connection.send(updated);
    return true;
  }
  if (member == QLatin1String("Stop")) {
    connection.send(message.createReply());
    return true;
  }
  connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
  return true;
}

}  // namespace testsupport
