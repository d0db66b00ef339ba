#pragma once

#include <QDBusConnection>
#include <QObject>

namespace ui {

// System sleep and wake, from logind's PrepareForSleep signal on the system bus.
class SleepWatcher : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.login1";
  static constexpr const char* kPath = "/org/freedesktop/login1";
  static constexpr const char* kInterface = "org.freedesktop.login1.Manager";

  // `bus` is the system bus in the program, a private bus in tests. Without
  // logind nothing is ever reported.
  explicit SleepWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
  bool isWatching() const { return watching_; }

 Q_SIGNALS:
  void willSleep();
  void didWake();

 private Q_SLOTS:
  void prepareForSleep(bool sleeping);

 private:
  bool watching_ = false;
};

}  // namespace ui
