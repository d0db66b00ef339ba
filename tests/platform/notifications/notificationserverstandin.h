#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>
#include <atomic>

#include "tests/support/dbusstandin.h"

namespace testsupport {

// A notification server that shows nothing: it answers GetCapabilities with the given list,
// records every Notify and CloseNotification, and sends ActionInvoked and
// NotificationClosed when the test says so, from its own connection as a real server does.
class NotificationServerStandIn : public DBusStandIn {
 public:
  struct Notify {
    QString appName;
    uint replacesId = 0;
    QString icon, summary, body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
    uint id = 0;
  };

  NotificationServerStandIn(const QString& busAddress, QStringList capabilities)
      : DBusStandIn(busAddress, QStringLiteral("org.freedesktop.Notifications"),
                    QStringLiteral("/org/freedesktop/Notifications")),
        capabilities_(std::move(capabilities)) {}

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QList<QVariant> args = message.arguments();
    const QString member = message.member();
    record(member);
    if (member == QLatin1String("GetCapabilities")) {
      connection.send(message.createReply(capabilities_));
    } else if (member == QLatin1String("Notify") && args.size() == 8) {
      Notify call{args[0].toString(),
                  args[1].toUInt(),
                  args[2].toString(),
                  args[3].toString(),
                  args[4].toString(),
                  args[5].toStringList(),
                  qdbus_cast<QVariantMap>(args[6]),
                  args[7].toInt()};
      QMutexLocker lock(&mutex_);
      call.id = ++lastId_;
      notifies_.append(call);
      open_.append(call.id);
      connection.send(message.createReply(call.id));
    } else if (member == QLatin1String("CloseNotification") && !args.isEmpty()) {
      const uint id = args[0].toUInt();
      bool wasOpen = false;
      {
        QMutexLocker lock(&mutex_);
        closed_.append(id);
        wasOpen = open_.removeOne(id);
      }
      // As the freedesktop notification protocol has it: an error for one no longer shown.
      // Some servers (dunst) answer success instead, and send no signal.
      if (!wasOpen && !answersSuccessForUnknownIds_) {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs, QString()));
        return true;
      }
      connection.send(message.createReply());
      if (wasOpen) emitSignal("NotificationClosed", {id, 3u});
    } else if (member == QLatin1String("GetServerInformation")) {
      connection.send(message.createReply({QStringLiteral("stand-in"), QStringLiteral("quenby"),
                                           QStringLiteral("1"), QStringLiteral("1.2")}));
    } else {
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }
    return true;
  }

  void setAnswersSuccessForUnknownIds(bool success) { answersSuccessForUnknownIds_ = success; }

  QList<Notify> notifies() const {
    QMutexLocker lock(&mutex_);
    return notifies_;
  }
  QList<uint> closed() const {
    QMutexLocker lock(&mutex_);
    return closed_;
  }
  void invokeAction(uint id, const QString& key) { emitSignal("ActionInvoked", {id, key}); }
  void close(uint id, uint reason) {
    {
      QMutexLocker lock(&mutex_);
      open_.removeOne(id);
    }
    emitSignal("NotificationClosed", {id, reason});
  }
  // The notifications it shows, by id.
  QList<uint> open() const {
    QMutexLocker lock(&mutex_);
    return open_;
  }

  // The same signal sent by any other peer of the bus.
  static void emitFrom(const QDBusConnection& peer, const char* member, const QVariantList& args) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QString::fromLatin1(member));
    signal.setArguments(args);
    peer.send(signal);
  }

 private:
  void emitSignal(const char* member, const QVariantList& args) { emitFrom(connection(), member, args); }

  QStringList capabilities_;
  std::atomic<bool> answersSuccessForUnknownIds_{false};
  mutable QMutex mutex_;
  uint lastId_ = 0;
  QList<Notify> notifies_;
  QList<uint> closed_;
  QList<uint> open_;
};

}  // namespace testsupport
