#include "platform/foundation/date.h"

#include <QDateTime>
#include <cmath>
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

// Asking Qt for the system zone and locale costs microseconds (it reads the zone
// file); date code asks all the time, so keep the answer for a few seconds.
template <typename T>
class SystemValue {
 public:
  explicit SystemValue(T (*read)()) : read_(read) {}
  T get() {
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard lock(mutex_);
    if (!value_ || nowMs - readAt_ > 5000 || nowMs < readAt_) {
      value_ = read_();
      readAt_ = nowMs;
    }
    return *value_;
  }

 private:
  T (*read_)();
  std::mutex mutex_;
  std::optional<T> value_;
  qint64 readAt_ = 0;
};

}  // namespace

Date now() {
  auto& o = overrides();
  {
    std::lock_guard lock(o.mutex);
    if (o.now) return *o.now;
  }
  return static_cast<Date>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void setNowForTesting(std::optional<Date> fixed) {
  auto& o = overrides();
  std::lock_guard lock(o.mutex);
  o.now = fixed;
}

QTimeZone currentTimeZone() {
  auto& o = overrides();
  {
    std::lock_guard lock(o.mutex);
    if (o.zone) return *o.zone;
  }
  static SystemValue<QTimeZone> system(&QTimeZone::systemTimeZone);
  return system.get();
}

void setTimeZoneForTesting(std::optional<QTimeZone> zone) {
  auto& o = overrides();
  std::lock_guard lock(o.mutex);
  o.zone = std::move(zone);
}

QLocale currentLocale() {
  auto& o = overrides();
  {
    std::lock_guard lock(o.mutex);
    if (o.locale) return *o.locale;
  }
  static SystemValue<QLocale> system(&QLocale::system);
  return system.get();
}

void setLocaleForTesting(std::optional<QLocale> locale) {
  auto& o = overrides();
  std::lock_guard lock(o.mutex);
  o.locale = std::move(locale);
}

QDateTime toDateTime(Date date, const QTimeZone& zone) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date * 1000.0)), zone);
}

Date fromDateTime(const QDateTime& dateTime) {
  return static_cast<Date>(dateTime.toMSecsSinceEpoch()) / 1000.0;
}

}  // namespace foundation
