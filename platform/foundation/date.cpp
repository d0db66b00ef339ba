#include "platform/foundation/date.h"

#include <QDateTime>
#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>

namespace foundation {
namespace {

struct Overrides {
  std::mutex mutex;
  std::optional<Date> now;
  std::optional<QTimeZone> zone;
  std::optional<QLocale> locale;
};

Overrides& overrides() {
  static Overrides o;
  return o;
}

// Bumped by every setter, so that each thread's copy below is replaced at once.
std::atomic<quint64> overridesVersion{1};
std::atomic<bool> nowFixed{false};

// Asking Qt for the system zone and locale costs microseconds (it reads the zone
// file), and date code asks all the time, from many threads at once. Each thread
// keeps its own answer for a few seconds, built from the zone's id (the locale's
// name), so that threads share neither a lock nor a reference count.
// A clock read on every date operation: the coarse one costs a fraction of the precise one, and
// a few milliseconds either way do not matter to an answer kept for seconds.
qint64 coarseMilliseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

template <typename T>
class CurrentValue {
 public:
  using Read = T (*)();
  const T& get(Read system, std::optional<T> Overrides::*override, T (*own)(const T&)) {
    const quint64 version = overridesVersion.load(std::memory_order_acquire);
    const qint64 nowMs = coarseMilliseconds();
    if (!value_ || version != version_ || nowMs - readAt_ > 5000 || nowMs < readAt_) {
      std::optional<T> fixed;
      {
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        fixed = o.*override;
      }
      value_ = own(fixed ? *fixed : system());
      version_ = version;
      readAt_ = nowMs;
    }
    return *value_;
  }

 private:
  std::optional<T> value_;
  quint64 version_ = 0;
  qint64 readAt_ = 0;
};

QLocale ownLocale(const QLocale& locale) {
  QLocale own(locale.language(), locale.script(), locale.territory());
  return own == locale ? own : locale;
}

}  // namespace

QTimeZone unsharedCopy(const QTimeZone& zone) {
  if (!zone.isValid()) return zone;
  const QByteArray id = zone.id();
  QTimeZone own(QByteArray(id.constData(), id.size()));  // not even the id's text is shared
  return own.isValid() ? own : zone;
}

Date now() {
  if (nowFixed.load(std::memory_order_acquire)) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    if (o.now) return *o.now;
  }
  return static_cast<Date>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void setNowForTesting(std::optional<Date> fixed) {
  auto& o = overrides();
  std::lock_guard lock(o.mutex);
  o.now = fixed;
  nowFixed = fixed.has_value();
}

const QTimeZone& currentTimeZoneOfThread() {
  thread_local CurrentValue<QTimeZone> current;
  return current.get(&QTimeZone::systemTimeZone, &Overrides::zone, &unsharedCopy);
}

QTimeZone currentTimeZone() { return currentTimeZoneOfThread(); }

void setTimeZoneForTesting(std::optional<QTimeZone> zone) {
  auto& o = overrides();
  std::lock_guard lock(o.mutex);
  o.zone = std::move(zone);
  ++overridesVersion;
}

const QLocale& currentLocaleOfThread() {
  thread_local CurrentValue<QLocale> current;
  return current.get(&QLocale::system, &Overrides::locale, &ownLocale);
}

QLocale currentLocale() { return currentLocaleOfThread(); }

void setLocaleForTesting(std::optional<QLocale> locale) {
  auto& o = overrides();
  std::lock_guard lock(o.mutex);
  o.locale = std::move(locale);
  ++overridesVersion;
}

QDateTime toDateTime(Date date, const QTimeZone& zone) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date * 1000.0)), zone);
}

Date fromDateTime(const QDateTime& dateTime) {
  return static_cast<Date>(dateTime.toMSecsSinceEpoch()) / 1000.0;
}

}  // namespace foundation
