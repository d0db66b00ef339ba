/*
 * Tells which UTC offset a time zone has at an instant and how long that offset holds. The zone's
 * changes of offset are collected once into a sorted list, of() shares the finished table among
 * callers by zone id, and spanAt() finds the span by binary search. Spans include their start and
 * exclude their end. Instants outside the tabled years are answered from the first offset or by
 * asking the zone.
 */
#include "platform/foundation/zonetable.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <limits>
#include <mutex>

namespace foundation {

namespace {

// The years tabled: from year 1 (the offset of the zone's start holds before it) to 2400, beyond
// which the zone data is asked directly.
constexpr qint64 kTableStart = -62135596800LL;  // 0001-01-01
constexpr qint64 kTableEnd = 13569465600LL;     // 2400-01-01
constexpr qint64 kNever = std::numeric_limits<qint64>::max();

int askedOffset(const QTimeZone& zone, qint64 utc) {
  return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc()));
}

}  // namespace

ZoneTable::ZoneTable(const QTimeZone& zone)
    : zone_(zone), valid_(zone.isValid()), from_(kTableStart), to_(kTableEnd) {
  if (!valid_) return;
  askZone_ = true;
  firstOffset_ = askedOffset(zone, kTableStart);
  if (!zone.hasTransitions()) {
    // Without a table of changes: a fixed offset holds for ever, anything else is always asked.
    if (!zone.hasDaylightTime() && askedOffset(zone, kTableEnd - 1) == firstOffset_) {
      from_ = std::numeric_limits<qint64>::min();
      to_ = kNever;
      askZone_ = false;
    } else {
      // An empty table range: any instant is at or past to_, so spanAt() asks the zone each time.
      from_ = to_ = std::numeric_limits<qint64>::min();  // always asked
    }
    return;
  }
  const auto transitions = zone.transitions(QDateTime::fromSecsSinceEpoch(kTableStart + 1, QTimeZone::utc()),
                                            QDateTime::fromSecsSinceEpoch(kTableEnd - 1, QTimeZone::utc()));
  int last = firstOffset_;
  for (const QTimeZone::OffsetData& t : transitions) {
    const qint64 at = t.atUtc.toSecsSinceEpoch();
    // A transition that keeps the offset, such as a mere change of abbreviation, is dropped, so
    // neighbouring spans differ in offset.
    if (at <= kTableStart || at >= kTableEnd || t.offsetFromUtc == last) continue;
    // Keeps the times strictly rising, which the binary search relies on.
    if (!changes_.empty() && at <= changes_.back().atUtc) continue;
    changes_.push_back({at, t.offsetFromUtc});
    last = t.offsetFromUtc;
  }
}

ZoneTable::ZoneTable(int firstOffset, std::vector<Change> changes)
    : valid_(true), from_(std::numeric_limits<qint64>::min()), to_(kNever), firstOffset_(firstOffset) {
  std::sort(changes.begin(), changes.end(),
            [](const Change& a, const Change& b) { return a.atUtc < b.atUtc; });
  int last = firstOffset;
  for (const Change& c : changes) {
    // With a first offset of 3600, changes to 3600 at 100, 7200 at 200 and 7200 at 300 leave just
    // the one at 200.
    if (c.offset == last || (!changes_.empty() && c.atUtc == changes_.back().atUtc)) continue;
    changes_.push_back(c);
    last = c.offset;
  }
}

std::shared_ptr<const ZoneTable> ZoneTable::of(const QTimeZone& zone) {
  static std::mutex mutex;
  static QHash<QByteArray, std::shared_ptr<const ZoneTable>> tables;
  const QByteArray key = zone.id();
  {
    std::lock_guard lock(mutex);
    if (auto it = tables.constFind(key); it != tables.constEnd()) return it.value();
  }
  // Two threads may both build the table for a new zone; the later insert replaces the earlier,
  // whose holders keep it alive through their shared_ptr.
  auto made = std::make_shared<const ZoneTable>(zone);  // outside the lock: it asks the zone data
  std::lock_guard lock(mutex);
  return *tables.insert(key, made);
}

ZoneTable::Span ZoneTable::spanAt(qint64 utc) const {
  if (!valid_) return {std::numeric_limits<qint64>::min(), kNever, 0};
  // The next change is not known here, so the answer is vouched for one second only.
  if (askZone_ && utc >= to_) return {utc, utc + 1, askedOffset(zone_, utc)};
  if (askZone_ && utc < from_) return {std::numeric_limits<qint64>::min(), from_, firstOffset_};
  // Finds the first change after utc, so the instant of a change belongs to the new offset. With
  // 3600 at first, then 7200 from 100 and 3600 from 200, asking for 100 gives {100, 200, 7200},
  // and 99 gives a span that ends at 100.
  const auto next = std::upper_bound(changes_.begin(), changes_.end(), utc,
                                     [](qint64 v, const Change& c) { return v < c.atUtc; });
  const qint64 from = next == changes_.begin() ? from_ : std::prev(next)->atUtc;
  const qint64 to = next == changes_.end() ? to_ : next->atUtc;
  return {from, to, next == changes_.begin() ? firstOffset_ : std::prev(next)->offset};
}

}  // namespace foundation
