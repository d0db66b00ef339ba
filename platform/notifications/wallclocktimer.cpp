/*
 * Turns a moment into an absolute expiry on a kernel timer descriptor, and the descriptor's
 * readiness back into signals. start() arms it, the notifier calls readExpiry() from the event
 * loop, and the read decides between fired() and clockChanged(). Both leave the timer inactive, so
 * a further shot needs another start().
 */
#include "platform/notifications/wallclocktimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QDebug>
#include <QSocketNotifier>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace notifications {

WallClockTimer::WallClockTimer(QObject* parent) : QObject(parent) {
  fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) {
    qWarning() << "notifications: no wall-clock timer:" << strerror(errno);
    return;
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &WallClockTimer::readExpiry);
}

WallClockTimer::~WallClockTimer() {
  // The notifier goes first, since it must not go on watching a descriptor that is already closed.
  delete notifier_;
  if (fd_ >= 0) close(fd_);
}

void WallClockTimer::start(foundation::Date at) {
  if (fd_ < 0) return;
  timespec realNow{};
  clock_gettime(CLOCK_REALTIME, &realNow);
  // Never negative, never beyond what the clock can count (a moment read from a damaged file).
  double delay = at - foundation::now();
  delay = delay > 0 ? std::min(delay, 1e10) : 0.0;
  // The fraction may carry into the seconds: at 100 s and 900,000,000 ns with a delay of 2.25,
  // nanos is 1,150,000,001, so the expiry is 103 s and 150,000,001 ns.
  const auto whole = static_cast<std::int64_t>(std::floor(delay));
  // Never zero: an all-zero value would disarm the timer instead of firing at once.
  std::int64_t nanos = realNow.tv_nsec + static_cast<std::int64_t>((delay - double(whole)) * 1e9) + 1;
  itimerspec spec{};
  spec.it_value.tv_sec = realNow.tv_sec + whole + nanos / 1'000'000'000;
  spec.it_value.tv_nsec = nanos % 1'000'000'000;
  if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
    qWarning() << "notifications: cannot arm the wall-clock timer:" << strerror(errno);
    return;
  }
  active_ = true;
}

void WallClockTimer::stop() {
  if (fd_ < 0) return;
  const itimerspec disarm{};
  timerfd_settime(fd_, 0, &disarm, nullptr);
  active_ = false;
}

void WallClockTimer::readExpiry() {
  std::uint64_t expirations = 0;
  const ssize_t n = read(fd_, &expirations, sizeof expirations);
  // With TFD_TIMER_CANCEL_ON_SET the read fails this way once the clock is set.
  if (n < 0 && errno == ECANCELED) {
    active_ = false;
    Q_EMIT clockChanged();
    return;
  }
  if (n != sizeof expirations) return;  // spurious wake-up (EAGAIN)
  active_ = false;
  Q_EMIT fired();
}

}  // namespace notifications
