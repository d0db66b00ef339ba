// A repeating event from one of its occurrences on, for a text of it that others read.
#include <QDate>
#include <algorithm>

#include "platform/calendarstore/edit.h"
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

QDate dayOf(qint64 wall) { return QDate(1970, 1, 1).addDays(floorDay(wall)); }

// A monthly or yearly rule that names no day takes DTSTART's; from an occurrence that a shorter
// month moved to another day, it says the series' own day (and, yearly, its month), in the
// Gregorian calendar.
void keepDay(RuleParts& parts, qint64 startWall, qint64 wall) {
  const QByteArray freq = parts.value("FREQ").value_or(QByteArray()).trimmed().toUpper();
  if (freq != "MONTHLY" && freq != "YEARLY") return;
  if (parts.value("RSCALE").value_or("GREGORIAN").trimmed().toUpper() != "GREGORIAN") return;
  for (const char* name : {"BYMONTHDAY", "BYDAY", "BYYEARDAY", "BYWEEKNO"})
    if (parts.value(name)) return;
  const QDate start = dayOf(startWall), from = dayOf(wall);
  if (start.day() != from.day()) parts.set("BYMONTHDAY", QByteArray::number(start.day()));
  if (freq == "YEARLY" && !parts.value("BYMONTH") && start.month() != from.month())
    parts.set("BYMONTH", QByteArray::number(start.month()));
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
  // A rule that adds no dates leaves DTSTART alone; its text would name dates to a reader.
  const bool ruleAddsNone = m.rules.front().lastWall < m.start.wall;
  if (ruleAddsNone || left < 1 || seriesWalls(rule, wall, wall + 1).empty()) {
    // A date of another rule or an RDATE: the rule would run from it on other dates than the
    // series'. That occurrence goes alone.
    const auto alone = findOccurrence(r, occurrence);
    if (!alone) return std::nullopt;
    series.first = makeEvent(r, *alone, calendar);
    series.first->recurrenceRules.clear();
    return series;
  }
  series.first = makeEvent(r, seriesOccurrence(r, occurrence), calendar);
  RuleParts parts(m.rules.front().text);
  if (count > 0) {
    series.first->recurrenceRules.first().recurrenceEnd->occurrenceCount = static_cast<int>(left);
    parts.set("COUNT", QByteArray::number(left));
  }
  keepDay(parts, m.start.wall, wall);
  series.rule = parts.text();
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
