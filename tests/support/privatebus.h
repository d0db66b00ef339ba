#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QProcess>
#include <QString>
#include <functional>

namespace testsupport {

// A dbus-daemon of the test's own, stopped with the object. Each connect()
// gives a separate client connection, as separate programs would have.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  bool isRunning() const { return !address_.isEmpty(); }
  QString address() const { return address_; }
  QDBusConnection connect(const QString& name);

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

// Runs the event loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Waits for the reply of an asynchronous call, serving the event loop meanwhile.
bool waitFor(QDBusPendingCall& call, int timeoutMs = 5000);

}  // namespace testsupport
