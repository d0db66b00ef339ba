#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// A D-Bus daemon of the test's own, started on construction and stopped with the object.
// address() is empty when the daemon could not be started.
class PrivateBus {
 public:
  PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) return;
    for (int tries = 0; tries < 10 && daemon_.state() == QProcess::Running && !daemon_.canReadLine();
         ++tries) {
      daemon_.waitForReadyRead(1000);
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) daemon_.kill();
    daemon_.waitForFinished(1000);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  QString address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

}  // namespace testsupport
