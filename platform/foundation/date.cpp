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
  return QTimeZone::systemTimeZone();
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
  return QLocale::system();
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
