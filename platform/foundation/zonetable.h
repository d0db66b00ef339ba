#pragma once

#include <QTimeZone>
#include <QtGlobal>
#include <memory>
#include <utility>
#include <vector>

namespace foundation {

// The offsets of one time zone as a table of its changes, so that reading an offset is a
// search of a small array rather than a question to the zone data (which costs a QDateTime
// and a search per call; a month of items asks tens of thousands of times).
class ZoneTable {
 public:
  // A change of offset: from `atUtc` on, `offset` seconds east of UTC.
  struct Change {
    qint64 atUtc;
    int offset;
    bool operator==(const Change&) const = default;
  };
  // The stretch around a moment over which one offset holds.
  struct Span {
    qint64 from, to;
    int offset;
    bool contains(qint64 utc) const { return utc >= from && utc < to; }
  };

  // A system zone, tabled over the years 1–2400 and asked directly after them.
  explicit ZoneTable(const QTimeZone& zone);
  // A zone known only from its changes (a calendar file's own definition): `firstOffset`
  // holds before the first change, the last change's offset after it.
  ZoneTable(int firstOffset, std::vector<Change> changes);

  // The shared table of a system zone, made once per zone.
  static std::shared_ptr<const ZoneTable> of(const QTimeZone& zone);

  int offsetAtUtc(qint64 utc) const { return spanAt(utc).offset; }
  Span spanAt(qint64 utc) const;
  // Wall-clock seconds (counted as if UTC) to the moment. A time read twice is its first
  // reading; a time the clocks jump over uses the offset before the jump, which moves it on by
  // the length of the jump.
  qint64 toUtc(qint64 wall) const {
    // Most times lie in a stretch of one offset that reaches a day either side: one search.
    const Span span = spanAt(wall - 86400);
    if (span.contains(wall + 86400)) return wall - span.offset;
    return wallToUtc(wall, [this](qint64 utc) { return offsetAtUtc(utc); });
  }
  qint64 toWall(qint64 utc) const { return utc + offsetAtUtc(utc); }

  // Invalid for a zone known only from its changes.
  const QTimeZone& qtZone() const { return zone_; }
  bool isValid() const { return valid_; }
  int firstOffset() const { return firstOffset_; }
  const std::vector<Change>& changes() const { return changes_; }

  // The rule of toUtc over any way of reading offsets. Looking a day either side finds the
  // offsets before and after any change near it; an offset is right when the zone has it at
  // the moment it gives.
  template <typename OffsetAt>
  static qint64 wallToUtc(qint64 wall, OffsetAt&& offsetAt) {
    constexpr qint64 kDay = 86400;
    const int before = offsetAt(wall - kDay);
    const int after = offsetAt(wall + kDay);
    const qint64 withBefore = wall - before;
    const bool beforeHolds = offsetAt(withBefore) == before;
    if (before == after && beforeHolds) return withBefore;  // no change near it
    const qint64 withAfter = wall - after;
    const bool afterHolds = offsetAt(withAfter) == after;
    if (beforeHolds && afterHolds) return withBefore < withAfter ? withBefore : withAfter;  // the earlier
    if (beforeHolds) return withBefore;
    if (afterHolds) return withAfter;
    return withBefore;  // in a jump: the offset before it puts the time that far past it
  }

 private:
  QTimeZone zone_;
  bool valid_ = false;
  bool askZone_ = false;  // outside [from_, to_) the system zone answers
  qint64 from_, to_;
  int firstOffset_ = 0;
  std::vector<Change> changes_;
};

}  // namespace foundation
