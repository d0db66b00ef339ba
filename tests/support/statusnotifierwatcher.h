#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

namespace testsupport {

// The part of a StatusNotifierWatcher (the tray's registry) that items talk to,
// on a test's private bus.
class StatusNotifierWatcher : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

 public:
  explicit StatusNotifierWatcher(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.registerObject("/StatusNotifierWatcher", this, QDBusConnection::ExportAllSlots);
    bus_.registerService("org.kde.StatusNotifierWatcher");
  }
  ~StatusNotifierWatcher() override { stop(); }
  void stop() {
    bus_.unregisterService("org.kde.StatusNotifierWatcher");
    bus_.unregisterObject("/StatusNotifierWatcher");
  }

  QStringList items;    // registered service names
  QStringList senders;  // the unique names that registered them

 public Q_SLOTS:
  void RegisterStatusNotifierItem(const QString& service) {
    items.append(service);
    senders.append(message().service());
  }

 private:
  QDBusConnection bus_;
};

}  // namespace testsupport
