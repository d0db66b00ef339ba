#pragma once

#include <QObject>

#include "platform/foundation/date.h"

class QSocketNotifier;

namespace notifications {

// A one-shot timer on the wall clock (a CLOCK_REALTIME timerfd): it fires at the given
// moment even when the computer slept in between, and says so when the clock is set,
// so that its owner can re-arm for the new time.
class WallClockTimer : public QObject {
  Q_OBJECT
 public:
  explicit WallClockTimer(QObject* parent = nullptr);
  ~WallClockTimer() override;

  // `at` is read against foundation::now(), so a pinned test clock stays consistent.
  void start(foundation::Date at);
  void stop();
  bool isActive() const { return active_; }

 Q_SIGNALS:
  void fired();
  void clockChanged();

 private:
  void readExpiry();

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;  // a child, so it moves threads with the timer
  bool active_ = false;
};

}  // namespace notifications
