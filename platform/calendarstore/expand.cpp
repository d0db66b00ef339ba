#include <libical/ical.h>

#include <algorithm>
#include <limits>

#include "platform/calendarstore/internal.h"

namespace calendarstore::detail {

namespace {

constexpr qint64 kDay = 86400;
constexpr qint64 kSlack = 2 * kDay;  // wall clock against UTC, both ways
constexpr qint64 kEndless = std::numeric_limits<qint64>::max() / 4;
constexpr int kMaxIterations = 200000;  // a rule that never reaches the window stops here

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int weekdayOf(qint64 day) { return static_cast<int>(((day % 7) + 7 + 4) % 7); }  // 0 = Sunday
bool emptyArray(const short* a) { return a[0] == ICAL_RECURRENCE_ARRAY_MAX; }

// How one series places its wall-clock times.
struct Placement {
  const TimeValue& start;
  const Zone& user;
  const Zone* zone() const { return start.isUtc ? nullptr : start.zone ? start.zone.get() : &user; }
  qint64 toUtc(qint64 wall) const { return zone() ? zone()->toUtc(wall) : wall; }
  qint64 toWall(qint64 utc) const { return zone() ? zone()->toWall(utc) : utc; }
};

icaltimetype floatingTime(qint64 wall, bool isDate) {
  icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(wall), isDate, nullptr);
  t.zone = nullptr;
  return t;
}

qint64 wallOfTime(const icaltimetype& t) {
  return wallOf(t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                t.is_date ? 0 : t.second);
}

// UNTIL in the series' own wall clock; max when the rule has none.
qint64 untilWall(const icalrecurrencetype& rule, const Placement& place) {
  const icaltimetype u = rule.until;
  if (icaltime_is_null_time(u)) return kEndless;
  const qint64 wall = wallOfTime(u);
  if (u.is_date) return place.start.isDate ? wall : wall + kDay - 1;
  if (icaltime_is_utc(u)) return place.toWall(wall);
  return wall;
}

bool fastDaily(const icalrecurrencetype& r) {
  return r.freq == ICAL_DAILY_RECURRENCE && emptyArray(r.by_day) && emptyArray(r.by_month_day) &&
         emptyArray(r.by_year_day) && emptyArray(r.by_week_no) && emptyArray(r.by_month) &&
         emptyArray(r.by_set_pos) && emptyArray(r.by_hour) && emptyArray(r.by_minute) &&
         emptyArray(r.by_second);
}

bool fastWeekly(const icalrecurrencetype& r) {
  if (r.freq != ICAL_WEEKLY_RECURRENCE) return false;
  for (int i = 0; r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    if (icalrecurrencetype_day_position(r.by_day[i]) != 0) return false;
  }
  return emptyArray(r.by_month_day) && emptyArray(r.by_year_day) && emptyArray(r.by_week_no) &&
         emptyArray(r.by_month) && emptyArray(r.by_set_pos) && emptyArray(r.by_hour) &&
         emptyArray(r.by_minute) && emptyArray(r.by_second);
}

// Plain daily and weekly rules, the bulk of real calendars, are counted out directly.
void generateFast(const icalrecurrencetype& r, qint64 w0, qint64 until, qint64 wFrom, qint64 wTo,
                  std::vector<qint64>& out) {
  const qint64 interval = std::max(1, static_cast<int>(r.interval));
  const qint64 count = r.count > 0 ? r.count : kEndless;
  const qint64 d0 = floorDiv(w0, kDay), tod = w0 - d0 * kDay;
  if (r.freq == ICAL_DAILY_RECURRENCE) {
    const qint64 step = interval * kDay;
    for (qint64 k = std::max<qint64>(0, floorDiv(wFrom - w0, step)); k < count; ++k) {
      const qint64 w = w0 + k * step;
      if (w >= wTo || w > until) break;
      if (w >= wFrom) out.push_back(w);
    }
    return;
  }
  const int ws =
      r.week_start >= ICAL_SUNDAY_WEEKDAY && r.week_start <= ICAL_SATURDAY_WEEKDAY ? r.week_start - 1 : 1;
  std::vector<int> offsets;
  for (int i = 0; r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    const int dw = static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[i])) - 1;
    if (dw >= 0 && dw <= 6) offsets.push_back((dw - ws + 7) % 7);
  }
  if (offsets.empty()) offsets.push_back((weekdayOf(d0) - ws + 7) % 7);
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  const qint64 week0 = d0 - (weekdayOf(d0) - ws + 7) % 7;
  const qint64 period = 7 * interval;
  const qint64 firstWeek =
      std::count_if(offsets.begin(), offsets.end(), [&](int o) { return week0 + o >= d0; });
  const qint64 pStart = std::max<qint64>(0, floorDiv(floorDiv(wFrom, kDay) - week0, period));
  qint64 n = pStart == 0 ? 0 : firstWeek + (pStart - 1) * static_cast<qint64>(offsets.size());
  for (qint64 p = pStart;; ++p) {
    const qint64 week = week0 + p * period;
    for (int off : offsets) {
      const qint64 d = week + off;
      if (p == 0 && d < d0) continue;
      const qint64 w = d * kDay + tod;
      if (n >= count || w > until || w >= wTo) return;
      ++n;
      if (w >= wFrom) out.push_back(w);
    }
  }
}

void generateIcal(icalrecurrencetype rule, const Placement& place, qint64 w0, qint64 until, qint64 wFrom,
                  qint64 wTo, std::vector<qint64>& out) {
  if (until != kEndless) {
    rule.until = floatingTime(until, place.start.isDate);
  }
  icalrecur_iterator* it = icalrecur_iterator_new(rule, floatingTime(w0, place.start.isDate));
  if (!it) return;
  if (rule.count == 0 && wFrom > w0)
    icalrecur_iterator_set_start(it, floatingTime(wFrom, place.start.isDate));
  for (int i = 0; i < kMaxIterations; ++i) {
    const icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t)) break;
    const qint64 w = wallOfTime(t);
    if (w >= wTo) break;
    if (w >= wFrom) out.push_back(w);
  }
  icalrecur_iterator_free(it);
}

// Wall-clock starts of the series in [wFrom, wTo), DTSTART always counted.
void candidates(const ComponentData& m, const Placement& place, qint64 wFrom, qint64 wTo,
                std::vector<qint64>& out) {
  const qint64 w0 = m.start.wall;
  if (w0 >= wFrom && w0 < wTo) out.push_back(w0);
  for (const RuleData& rd : m.rules) {
    const icalrecurrencetype& r = *rd.rule;
    const qint64 until = untilWall(r, place);
    if (until < w0) continue;
    if (fastDaily(r) || fastWeekly(r)) {
      generateFast(r, w0, until, wFrom, wTo, out);
    } else {
      generateIcal(r, place, w0, until, wFrom, wTo, out);
    }
  }
  for (const TimeValue& rd : m.rdates) {
    const qint64 w = rd.isDate && m.start.isDate ? rd.wall : place.toWall(rd.utc(place.user));
    if (w >= wFrom && w < wTo) out.push_back(w);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool overlaps(qint64 start, qint64 end, qint64 from, qint64 to) {
  if (start == end) return start >= from && start < to;
  return start < to && end > from;
}

qint64 occurrenceEnd(const ComponentData& c, const Placement& place, qint64 wall, qint64 utcStart) {
  return c.start.isDate ? place.toUtc(wall + c.duration) : utcStart + c.duration;
}

}  // namespace

const Zone& userZone() {
  thread_local QByteArray id;
  thread_local ZonePtr zone;
  const QTimeZone current = foundation::currentTimeZone();
  if (!zone || id != current.id()) {
    zone = ZoneCache::shared().forQt(current);
    id = current.id();
  }
  return *zone;
}

void expand(const FileRecord& record, qint64 from, qint64 to, const Zone& user,
            const std::function<void(const Occurrence&)>& emit) {
  const size_t firstOverride = record.hasMaster ? 1 : 0;
  std::vector<qint64> overridden;
  std::vector<std::pair<qint64, const ComponentData*>> future;
  qint64 maxShift = 0;
  for (size_t i = firstOverride; i < record.components.size(); ++i) {
    const ComponentData& o = record.components[i];
    const Placement place{o.start, user};
    const qint64 rid = o.recurrenceId.valid ? o.recurrenceId.utc(user) : 0;
    const qint64 start = o.start.utc(user);
    const qint64 end = occurrenceEnd(o, place, o.start.wall, start);
    if (overlaps(start, end, from, to)) emit({&o, start, end, o.recurrenceId.valid ? rid : start, true});
    if (!record.hasMaster || !o.recurrenceId.valid) continue;
    overridden.push_back(rid);
    if (o.thisAndFuture) {
      future.emplace_back(rid, &o);
      maxShift = std::max(maxShift, std::abs(start - rid) + std::abs(o.duration));
    }
  }
  if (!record.hasMaster) return;
  const ComponentData& m = record.components[0];
  const Placement place{m.start, user};
  std::sort(overridden.begin(), overridden.end());
  std::sort(future.begin(), future.end());

  std::vector<qint64> walls;
  if (!m.isRecurring()) {
    walls.push_back(m.start.wall);
  } else {
    const qint64 reach = std::abs(m.duration) + maxShift + kSlack;
    candidates(m, place, place.toWall(from) - reach, place.toWall(to) + reach, walls);
  }
  for (qint64 w : walls) {
    const qint64 occ = place.toUtc(w);
    if (std::binary_search(overridden.begin(), overridden.end(), occ)) continue;
    const bool excluded = std::any_of(m.exdates.begin(), m.exdates.end(), [&](const TimeValue& x) {
      return x.isDate && !m.start.isDate ? floorDiv(x.wall, kDay) == floorDiv(w, kDay) : x.utc(user) == occ;
    });
    if (excluded) continue;
    const ComponentData* c = &m;
    qint64 start = occ;
    auto f = std::upper_bound(
        future.begin(), future.end(), occ,
        [](qint64 v, const std::pair<qint64, const ComponentData*>& e) { return v < e.first; });
    if (f != future.begin()) {
      const auto& [rid, o] = *std::prev(f);
      c = o;
      start = occ + (o->start.utc(user) - rid);
    }
    const qint64 end = c->start.isDate ? place.toUtc(place.toWall(start) + c->duration) : start + c->duration;
    if (overlaps(start, end, from, to)) emit({c, start, end, occ, false});
  }
}

std::vector<qint64> seriesWalls(const ComponentData& master, qint64 wFrom, qint64 wTo) {
  std::vector<qint64> out;
  candidates(master, Placement{master.start, userZone()}, wFrom, wTo, out);
  return out;
}

void computeSpan(FileRecord& record) {
  const Zone& user = userZone();
  qint64 lo = kEndless, hi = -kEndless;
  auto include = [&](qint64 a, qint64 b) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  };
  qint64 maxShift = 0;
  for (const ComponentData& c : record.components) {
    if (!c.start.valid) continue;
    const qint64 s = c.start.utc(user);
    include(s, s + c.duration);
    if (c.recurrenceId.valid) maxShift = std::max(maxShift, std::abs(s - c.recurrenceId.utc(user)));
  }
  if (record.hasMaster && !record.components.empty() && record.components[0].start.valid) {
    const ComponentData& m = record.components[0];
    const Placement place{m.start, user};
    for (const RuleData& rd : m.rules) {
      const icalrecurrencetype& r = *rd.rule;
      const qint64 until = untilWall(r, place);
      if (until < m.start.wall) continue;
      if (r.count <= 0 && until == kEndless) {
        hi = kEndless;
        break;
      }
      if (r.count <= 0) {
        include(lo, place.toUtc(until) + m.duration);
        continue;
      }
      std::vector<qint64> walls;
      candidates(m, place, m.start.wall, kEndless, walls);
      if (!walls.empty()) include(lo, place.toUtc(walls.back()) + m.duration);
    }
    for (const TimeValue& rd : m.rdates) include(rd.utc(user), rd.utc(user) + m.duration);
  }
  record.spanStart = lo == kEndless ? 0 : lo - kSlack - maxShift;
  record.spanEnd = hi >= kEndless ? kEndless : hi + kSlack + maxShift;
}

}  // namespace calendarstore::detail
