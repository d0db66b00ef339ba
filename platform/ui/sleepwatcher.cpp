#include "platform/ui/sleepwatcher.h"

namespace ui {

SleepWatcher::SleepWatcher(QDBusConnection bus, QObject* parent) : QObject(parent) {
  // Only the owner of logind's name is heard.
  watching_ = bus.isConnected() &&
              bus.connect(kService, kPath, kInterface, "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
}

void SleepWatcher::prepareForSleep(bool sleeping) {
  if (sleeping)
    Q_EMIT willSleep();
  else
    Q_EMIT didWake();
}

}  // namespace ui
