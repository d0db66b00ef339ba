#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport {

// A D-Bus daemon of the test's own, started on construction and stopped with the object.
// address() is empty when the daemon could not be started. Each connect() gives a
// separate client connection, as separate programs would have.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  QString address() const { return address_; }
  bool isRunning() const { return !address_.isEmpty(); }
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
