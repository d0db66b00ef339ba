// A repeating event from one of its occurrences on, for a text of it that others read.
#include <algorithm>

#include "platform/calendarstore/internal.h"

namespace calendarstore::detail {

namespace {

constexpr qint64 kDay = 86400;

qint64 floorDay(qint64 wall) { return wall >= 0 ? wall / kDay : (wall - kDay + 1) / kDay; }

// The dates the first rule gave before `wall`, DTSTART the first of them: what its count has
// used up. Other rules and RDATEs use none of it.
qint64 countedBefore(const ComponentData& master, qint64 wall) {
  ComponentData alone = master;
  alone.rules.resize(1);
  alone.rdates.clear();
  return static_cast<qint64>(seriesWalls(alone, master.start.wall, wall).size());
}

// An EXDATE as the moment of the occurrence it leaves out: a day alone in a timed series means
// the series' date on that day, at its time of day.
qint64 excludedMoment(const ComponentData& master, const TimeValue& exclusion) {
  if (!exclusion.isDate || master.start.isDate) return exclusion.utc(userZone());
  TimeValue at = master.start;
  at.wall = floorDay(exclusion.wall) * kDay + (master.start.wall - floorDay(master.start.wall) * kDay);
  return at.utc(userZone());
}

}  // namespace

std::optional<SeriesFrom> seriesFrom(const FileRecord& r, const CalendarPtr& calendar, qint64 occurrence) {
  if (r.isTodo || !r.hasMaster || r.components.empty()) return std::nullopt;
  const ComponentData& m = r.components[0];
  if (m.rules.empty() || m.publicRules.isEmpty() || !m.start.valid) return std::nullopt;
  SeriesFrom series;
  series.first = makeEvent(r, seriesOccurrence(r, occurrence), calendar);
  std::optional<RecurrenceEnd>& end = series.first->recurrenceRules.first().recurrenceEnd;
  if (end && end->occurrenceCount > 0) {
    const qint64 left = end->occurrenceCount - countedBefore(m, wallIn(m.start, occurrence));
    if (left < 1) {
      // A date of another rule or an RDATE after the rule's last: that occurrence alone.
      const auto alone = findOccurrence(r, occurrence);
      if (!alone) return std::nullopt;
      series.first = makeEvent(r, *alone, calendar);
      series.first->recurrenceRules.clear();
      return series;
    }
    end->occurrenceCount = static_cast<int>(left);
  }
  for (const TimeValue& x : m.exdates) {
    const qint64 at = excludedMoment(m, x);
    if (at >= occurrence) series.exclusions.append(static_cast<Date>(at));
  }
  std::sort(series.exclusions.begin(), series.exclusions.end());
  for (size_t i = 1; i < r.components.size(); ++i) {
    const ComponentData& o = r.components[i];
    if (!o.recurrenceId.valid) continue;
    const qint64 rid = o.recurrenceId.utc(userZone());
    if (rid < occurrence) continue;
    if (const auto found = findOccurrence(r, rid)) series.detached.append(makeEvent(r, *found, calendar));
  }
  return series;
}

}  // namespace calendarstore::detail
