#include <libical/ical.h>

#include <QDateTime>
#include <QDebug>
#include <algorithm>

#include "platform/calendarstore/internal.h"

namespace calendarstore::detail {

namespace {

// Offsets are tabled for this range; outside it Qt is asked directly.
constexpr qint64 kTableStart = -2208988800LL;  // 1900-01-01
constexpr qint64 kTableEnd = 4102444800LL;     // 2100-01-01

QByteArray stripPrefix(const QByteArray& tzid) {
  // Exported zones often carry a vendor path ("/mozilla.org/20050126_1/Europe/Berlin").
  QList<QByteArray> parts = tzid.split('/');
  while (parts.size() > 2 && (parts.first().isEmpty() || parts.first().contains('.') ||
                              (parts.first().at(0) >= '0' && parts.first().at(0) <= '9'))) {
    parts.removeFirst();
  }
  return parts.join('/');
}

}  // namespace

Zone::Zone(const QTimeZone& zone)
    : zone_(zone), valid_(zone.isValid()), rangeStart_(kTableStart), rangeEnd_(kTableEnd) {
  if (!valid_) return;
  const QDateTime from = QDateTime::fromSecsSinceEpoch(kTableStart, QTimeZone::utc());
  const QDateTime to = QDateTime::fromSecsSinceEpoch(kTableEnd, QTimeZone::utc());
  firstOffset_ = zone_.offsetFromUtc(from);
  for (const auto& t : zone_.transitions(from, to)) {
    transitions_.emplace_back(t.atUtc.toSecsSinceEpoch(), t.offsetFromUtc);
  }
}

Zone::Zone(const QByteArray& vtimezone) {
  icalcomponent* comp = icalparser_parse_string(vtimezone.constData());
  if (!comp) return;
  custom_ = icaltimezone_new();
  if (!icaltimezone_set_component(custom_, comp)) {
    icalcomponent_free(comp);
    icaltimezone_free(custom_, 1);
    custom_ = nullptr;
  }
}

Zone::~Zone() {
  if (custom_) icaltimezone_free(custom_, 1);
}

int Zone::offsetAtUtc(qint64 utc) const {
  if (custom_) {
    // libical fills its table of changes lazily, so calls into one zone are serialised.
    std::lock_guard lock(customMutex_);
    icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(utc), 0, nullptr);
    int daylight = 0;
    return icaltimezone_get_utc_offset_of_utc_time(custom_, &t, &daylight);
  }
  if (!valid_) return 0;
  if (utc < rangeStart_ || utc >= rangeEnd_) {
    return zone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc()));
  }
  auto it = std::upper_bound(transitions_.begin(), transitions_.end(), utc,
                             [](qint64 v, const std::pair<qint64, int>& t) { return v < t.first; });
  return it == transitions_.begin() ? firstOffset_ : std::prev(it)->second;
}

qint64 Zone::toUtc(qint64 wall) const {
  const int before = offsetAtUtc(wall - 86400);
  const int after = offsetAtUtc(wall + 86400);
  if (before == after) return wall - before;  // no change of offset near this time
  const qint64 a = wall - before, b = wall - after;
  const bool aValid = offsetAtUtc(a) == before, bValid = offsetAtUtc(b) == after;
  if (aValid && bValid) return std::min(a, b);
  if (aValid) return a;
  if (bValid) return b;
  return a;  // in a gap: the offset before it
}

ZoneCache& ZoneCache::shared() {
  static ZoneCache cache;
  return cache;
}

QTimeZone ZoneCache::systemZoneFor(const QByteArray& tzid) {
  const QByteArray trimmed = tzid.trimmed();
  if (trimmed.isEmpty()) return {};
  for (const QByteArray& candidate : {trimmed, stripPrefix(trimmed)}) {
    if (QTimeZone::isTimeZoneIdAvailable(candidate)) return QTimeZone(candidate);
  }
  const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(trimmed);
  if (!windows.isEmpty()) return QTimeZone(windows);
  if (trimmed == "UTC" || trimmed == "GMT" || trimmed == "Z") return QTimeZone::utc();
  return {};
}

ZonePtr ZoneCache::resolve(const QByteArray& tzid, const std::function<QByteArray()>& definition) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = byName_.constFind(tzid); it != byName_.constEnd()) return it.value();
  }
  const QTimeZone system = systemZoneFor(tzid);
  if (system.isValid()) {
    auto zone = forQt(system);
    std::lock_guard lock(mutex_);
    byName_.insert(tzid, zone);
    return zone;
  }
  // Unknown to the system: the file's own definition, built once per distinct text.
  const QByteArray text = definition ? definition() : QByteArray();
  if (text.isEmpty()) return nullptr;
  std::lock_guard lock(mutex_);
  if (auto it = byDefinition_.constFind(text); it != byDefinition_.constEnd()) return it.value();
  auto zone = std::make_shared<const Zone>(text);
  if (!zone->isValid()) zone = nullptr;
  byDefinition_.insert(text, zone);
  return zone;
}

ZonePtr ZoneCache::forQt(const QTimeZone& zone) {
  const QByteArray key = "qt:" + zone.id();
  {
    std::lock_guard lock(mutex_);
    if (auto it = byName_.constFind(key); it != byName_.constEnd()) return it.value();
  }
  auto made = std::make_shared<const Zone>(zone);
  std::lock_guard lock(mutex_);
  return *byName_.insert(key, made);
}

}  // namespace calendarstore::detail
