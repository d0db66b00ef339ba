/*
 * Runs a dbus-daemon for one test, learns its address from the first line it prints, and offers
 * waits that keep the event loop turning.
 */
#include "tests/support/privatebus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace testsupport {

PrivateBus::PrivateBus() {
  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  // Without forking, the daemon stays the direct child that terminate() reaches; descriptor 1 is
  // the standard output read below.
  daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
  daemon_.start();
  if (!daemon_.waitForStarted(5000)) return;
  // Waits up to ten times one second, stopping early once a line is there or the daemon has
  // exited.
  for (int tries = 0; tries < 10 && daemon_.state() == QProcess::Running && !daemon_.canReadLine(); ++tries)
    daemon_.waitForReadyRead(1000);
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
  for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
  daemon_.terminate();
  if (!daemon_.waitForFinished(3000)) daemon_.kill();
  daemon_.waitForFinished(1000);
}

QDBusConnection PrivateBus::connect(const QString& name) {
  names_.append(name);
  return QDBusConnection::connectToBus(address_, name);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // The condition is tested before the deadline, so even a time-out of 0 checks it once.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

bool waitFor(QDBusPendingCall& call, int timeoutMs) {
  return waitUntil([&] { return call.isFinished(); }, timeoutMs);
}

}  // namespace testsupport
