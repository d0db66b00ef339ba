// A repeating event from one of its occurrences on, for a text of it that others read.
#include <algorithm>

#include "platform/calendarstore/internal.h"

namespace calendarstore::detail {

namespace {

constexpr qint64 kDay = 86400;

qint64 floorDay(qint64 wall) { return wall >= 0 ? wall / kDay : (wall - kDay + 1) / kDay; }

// The series with its first rule alone: the rule a text of it carries.
ComponentData firstRuleAlone(const ComponentData& master) {
  ComponentData alone = master;
  alone.rules.resize(1);
  alone.rdates.clear();
  return alone;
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
  const qint64 wall = wallIn(m.start, occurrence);
  const ComponentData rule = firstRuleAlone(m);
  const int count = m.publicRules.first().recurrenceEnd.value_or(RecurrenceEnd{}).occurrenceCount;
  // What the rule's count leaves from `wall` on; DTSTART is the first of its dates.
  const qint64 left =
      count > 0 ? count - static_cast<qint64>(seriesWalls(rule, m.start.wall, wall).size()) : 1;
  if (left < 1 || seriesWalls(rule, wall, wall + 1).empty()) {
    // A date of another rule or an RDATE: the rule would run from it on other dates than the
    // series'. That occurrence goes alone.
    const auto alone = findOccurrence(r, occurrence);
    if (!alone) return std::nullopt;
    series.first = makeEvent(r, *alone, calendar);
    series.first->recurrenceRules.clear();
    return series;
  }
  series.first = makeEvent(r, seriesOccurrence(r, occurrence), calendar);
  if (count > 0)
    series.first->recurrenceRules.first().recurrenceEnd->occurrenceCount = static_cast<int>(left);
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
