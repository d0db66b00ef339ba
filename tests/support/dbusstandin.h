#pragma once

#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

namespace testsupport {

// The base of small stand-ins for system services on a private bus: it owns `service` on
// its own connection, receives every call below `rootPath` on a thread of its own (so the
// code under test may block on it), and records each call for the test to read.
class DBusStandIn : public QDBusVirtualObject {
 public:
  DBusStandIn(const QString& busAddress, QString service, QString rootPath)
      : service_(std::move(service)), rootPath_(std::move(rootPath)) {
    static QAtomicInt serial;
    connectionName_ = QStringLiteral("standin-%1").arg(serial.fetchAndAddOrdered(1));
    thread_.start();
    moveToThread(&thread_);
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName_);
    registered_ = bus.isConnected() && bus.registerVirtualObject(rootPath_, this, QDBusConnection::SubPath) &&
                  bus.registerService(service_);
  }
  ~DBusStandIn() override {
    {
      QDBusConnection bus(connectionName_);
      bus.unregisterService(service_);
      bus.unregisterObject(rootPath_, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
  }
  DBusStandIn(const DBusStandIn&) = delete;
  DBusStandIn& operator=(const DBusStandIn&) = delete;

  bool isRegistered() const { return registered_; }
  QStringList calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
  }
  int count(const QString& call) const { return int(calls().count(call)); }
  QDBusConnection connection() const { return QDBusConnection(connectionName_); }

  QString introspect(const QString&) const override { return {}; }

 protected:
  void record(const QString& call) {
    QMutexLocker lock(&mutex_);
    calls_.append(call);
  }

 private:
  QString service_;
  QString rootPath_;
  QString connectionName_;
  QThread thread_;
  bool registered_ = false;
  mutable QMutex mutex_;
  QStringList calls_;
};

}  // namespace testsupport
