#include <libical/ical.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "platform/calendarstore/internal.h"
#include "platform/calendarstore/logging.h"

namespace calendarstore::detail {

namespace {

constexpr qint64 kDay = 86400;
constexpr qint64 kSlack = 2 * kDay;  // wall clock against UTC, both ways
constexpr qint64 kEndless = kNoEnd;
// What one file may cost, whatever it says: rules per series, dates per series, steps of a
// rule's expansion for one query, and steps to find where a counted rule ends. A series beyond
// them is read as a single item.
constexpr size_t kMaxRules = 16;
constexpr size_t kMaxDates = 10000;
constexpr int kMaxQuerySteps = 20000;
constexpr int kMaxCountSteps = 20000;
constexpr int kMaxEditSteps = 1000000;
// Counted rules that the library expands are followed no further than this, and the next date
// of a series no further than this or a century on.
const qint64 kCountHorizon = wallOf(2200, 1, 1);
constexpr qint64 kCentury = 100 * 366 * 86400LL;

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int weekdayOf(qint64 day) { return static_cast<int>(((day % 7) + 7 + 4) % 7); }  // 0 = Sunday
bool emptyArray(const short* a) { return a[0] == ICAL_RECURRENCE_ARRAY_MAX; }

struct CivilDate {
  int year, month, day;
};

// The date of a day counted from 1970, as in the well-known civil-from-days algorithm.
CivilDate civilOf(qint64 day) {
  const qint64 z = day + 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (month <= 2)), month,
          static_cast<int>(doy - (153 * mp + 2) / 5 + 1)};
}

bool gregorian(const icalrecurrencetype& r) { return !r.rscale || qstricmp(r.rscale, "GREGORIAN") == 0; }

// The Gregorian calendar has no leap months: the library finds no date for one in a monthly
// rule only after searching centuries, and makes up dates for one in a yearly rule.
bool onlyLeapMonths(const icalrecurrencetype& r) {
  if (emptyArray(r.by_month)) return false;
  for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    if (!icalrecurrencetype_month_is_leap(r.by_month[i])) return false;
  }
  return true;
}

// Forms whose dates neither the checks below nor the library find in bounded time: one call of
// the library's iterator searches for seconds (the first Monday of each day, a leap month
// that never comes) or never returns (a yearly Chinese leap month). Other calendars than the
// Gregorian are read in the forms whose every period, or nearly every, has a date.
const char* unreadForm(const icalrecurrencetype& r) {
  bool leap = false;
  for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    leap |= icalrecurrencetype_month_is_leap(r.by_month[i]) != 0;
  if (r.freq == ICAL_DAILY_RECURRENCE) {
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      if (icalrecurrencetype_day_position(r.by_day[i]) != 0)
        return "daily rule with a numbered weekday not read, read as a single item";
    }
  }
  if (gregorian(r)) {
    if (leap) return "leap month in the Gregorian calendar not read, read as a single item";
    if (r.skip == ICAL_SKIP_OMIT) return nullptr;
  }
  constexpr const char* kScale = "rule in this calendar scale not read, read as a single item";
  if (r.freq < ICAL_DAILY_RECURRENCE || r.freq > ICAL_YEARLY_RECURRENCE) return kScale;
  if (!emptyArray(r.by_day) || !emptyArray(r.by_year_day) || !emptyArray(r.by_week_no) ||
      !emptyArray(r.by_set_pos))
    return kScale;
  // The library finds no date for these, after a search, when the start's day is one that
  // some months lack.
  if (r.freq == ICAL_MONTHLY_RECURRENCE && !emptyArray(r.by_month) && r.skip == ICAL_SKIP_FORWARD)
    return kScale;
  for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    const int month = icalrecurrencetype_month_month(r.by_month[i]);
    // Adar I, the one leap month of the Hebrew calendar, comes seven years in nineteen.
    const bool knownLeap = qstricmp(r.rscale, "HEBREW") == 0 && month == 5;
    if (month < 1 || month > 12 || (icalrecurrencetype_month_is_leap(r.by_month[i]) && !knownLeap))
      return kScale;
  }
  // Every month of these calendars has 29 days (their short extra months aside); later days
  // are met only where the rule moves them to the month's last day.
  const int everyMonth = gregorian(r) ? 28 : 29;
  for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && r.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    if (std::abs(r.by_month_day[i]) > everyMonth && r.skip != ICAL_SKIP_BACKWARD) return kScale;
  }
  return nullptr;
}

// A rule whose days of the month none of its months has (30 February, 31 April), or whose
// days miss the weeks of the month it names (the first Monday on the 20th), names no date:
// known from the rule itself, so no expansion looks for one. Further parts of the rule only
// narrow its dates, so they need no look.
bool namesNoDate(const icalrecurrencetype& r) {
  if (!gregorian(r)) return false;
  if (onlyLeapMonths(r)) return r.skip == ICAL_SKIP_OMIT;
  // A skip moves a day its month lacks to one it has.
  if (r.skip != ICAL_SKIP_OMIT) return false;
  const bool daysInMonths =
      r.freq == ICAL_MONTHLY_RECURRENCE || (r.freq == ICAL_YEARLY_RECURRENCE && !emptyArray(r.by_month));
  std::vector<int> weeks;  // ±n: the n-th such weekday from the month's start or end
  for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    const int n = icalrecurrencetype_day_position(r.by_day[i]);
    if (n == 0) {
      weeks.clear();  // any such weekday: no week is ruled out
      break;
    }
    if (!daysInMonths) return false;
    weeks.push_back(n);
  }
  if (emptyArray(r.by_month_day) && weeks.empty()) return false;
  auto fits = [&](int day, int length) {
    bool inWeek = weeks.empty(), onDay = emptyArray(r.by_month_day);
    for (int n : weeks) inWeek |= n > 0 ? (day - 1) / 7 + 1 == n : (length - day) / 7 + 1 == -n;
    for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && r.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      const int d = r.by_month_day[i];
      onDay |= d > 0 ? d == day : length + 1 + d == day;
    }
    return inWeek && onDay;
  };
  static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    bool named = emptyArray(r.by_month);
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      if (icalrecurrencetype_month_is_leap(r.by_month[i])) return false;
      named |= icalrecurrencetype_month_month(r.by_month[i]) == month;
    }
    if (!named) continue;
    // February in leap years too.
    for (int length = kLength[month - 1]; length <= kLength[month - 1] + (month == 2); ++length) {
      for (int day = 1; day <= length; ++day) {
        if (fits(day, length)) return false;
      }
    }
  }
  return true;
}

// Whether a rule has any occurrence at all, by its own parts read as RFC 5545 does, over one
// whole cycle of the calendar: weekdays and leap years repeat every 400 years, so a rule with
// no date in its periods of one cycle has none ever. The library does not know: asked for the
// next date of such a rule, one call of its iterator runs for seconds (the third Monday among
// the 31sts of January). Forms this does not read count as having dates.
class CycleCheck {
 public:
  CycleCheck(const icalrecurrencetype& r, qint64 startDay) : r_(r), startDay_(startDay) {
    const CivilDate start = civilOf(startDay);
    startYear_ = start.year;
    startMonth_ = start.month;
    startMday_ = start.day;
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      if (icalrecurrencetype_month_is_leap(r.by_month[i])) readable_ = false;
      months_.push_back(icalrecurrencetype_month_month(r.by_month[i]));
    }
    for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && r.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
      mdays_.push_back(r.by_month_day[i]);
    for (int i = 0; i < ICAL_BY_YEARDAY_SIZE && r.by_year_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
      ydays_.push_back(r.by_year_day[i]);
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      const int dw = static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[i])) - 1;
      const int n = icalrecurrencetype_day_position(r.by_day[i]);
      if (dw < 0 || dw > 6) readable_ = false;
      positioned_ |= n != 0;
      days_.push_back({dw, n});
    }
    for (int i = 0; i < ICAL_BY_SETPOS_SIZE && r.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      if (r.by_set_pos[i] != 0) positions_.push_back(std::abs(r.by_set_pos[i]));
    }
    if (!gregorian(r) || r.skip != ICAL_SKIP_OMIT) readable_ = false;
    if (!emptyArray(r.by_week_no)) readable_ = false;  // read apart, by week numbers
  }

  bool hasNoOccurrence() {
    if (!readable_) return false;
    const qint64 interval = std::max(1, static_cast<int>(r_.interval));
    switch (r_.freq) {
      case ICAL_YEARLY_RECURRENCE:
        if (!ydays_.empty() && !mdays_.empty()) return false;
        return none(400, interval,
                    [&](qint64 k) { return yearHasOne(startYear_ + static_cast<int>(k % 400)); });
      case ICAL_MONTHLY_RECURRENCE:
        if (!ydays_.empty()) return false;
        return none(4800, interval, [&](qint64 k) {
          const qint64 m = (startMonth_ - 1) + k % 4800;
          return monthHasOne(startYear_ + static_cast<int>(m / 12), static_cast<int>(m % 12) + 1);
        });
      case ICAL_WEEKLY_RECURRENCE: {
        if (!ydays_.empty() || !mdays_.empty() || positioned_) return false;
        const int ws = r_.week_start >= ICAL_SUNDAY_WEEKDAY && r_.week_start <= ICAL_SATURDAY_WEEKDAY
                           ? r_.week_start - 1
                           : 1;
        const qint64 week0 = startDay_ - (weekdayOf(startDay_) - ws + 7) % 7;
        // The library does not read positions within a week or a day as a set's: they count
        // as naming no limit.
        positions_.clear();
        return none(146097 / 7, interval,
                    [&](qint64 k) { return weekHasOne(week0 + (k % (146097 / 7)) * 7); });
      }
      case ICAL_DAILY_RECURRENCE:
        if (!ydays_.empty() || positioned_) return false;
        positions_.clear();
        return none(146097, interval,
                    [&](qint64 k) { return setHolds(timesNamed(startDay_ + k % 146097, false)); });
      default:
        return false;  // rules within a day are read as single items
    }
  }

 private:
  // The periods k * interval of one cycle of `cycle` periods: none has an occurrence.
  template <typename HasOne>
  static bool none(qint64 cycle, qint64 interval, const HasOne& hasOne) {
    const qint64 steps = cycle / std::gcd(cycle, interval);
    for (qint64 k = 0; k < steps; ++k) {
      if (hasOne(k * interval)) return false;
    }
    return true;
  }
  // A period's set of `dates` dates and the positions it keeps of that set. The library counts
  // the positions among the dates alone, also where the rule names several times of day.
  bool setHolds(qint64 dates) const {
    if (dates == 0) return false;
    return positions_.empty() ||
           std::any_of(positions_.begin(), positions_.end(), [&](int p) { return p <= dates; });
  }
  static bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
  static int monthLength(int y, int m) {
    static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kLength[m - 1] + (m == 2 && isLeap(y));
  }
  // The date-level parts of the rule, all as limits; `inYear`: a positioned BYDAY counts in
  // the year rather than the month. How many times the day stands in the period's set: the
  // library keeps a day once for each value that names it (the 7th and the 25th from the end
  // of January are two), and its positions count them all.
  int timesNamed(qint64 day, bool inYear) const {
    static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const auto [y, m, mday] = civilOf(day);
    const int length = monthLength(y, m);
    const int yday = kBefore[m - 1] + (m > 2 && isLeap(y)) + mday;
    const int ylength = 365 + isLeap(y);
    auto count = [](const std::vector<int>& list, int v, int len) {
      if (list.empty()) return 1;
      return static_cast<int>(
          std::count_if(list.begin(), list.end(), [&](int x) { return x > 0 ? x == v : len + 1 + x == v; }));
    };
    int times = (months_.empty() ? 1 : static_cast<int>(std::count(months_.begin(), months_.end(), m))) *
                count(mdays_, mday, length) * count(ydays_, yday, ylength);
    if (times == 0 || days_.empty()) return times;
    const int weekday = weekdayOf(day);
    const int index = inYear ? yday : mday, span = inYear ? ylength : length;
    return times *
           static_cast<int>(std::count_if(days_.begin(), days_.end(), [&](const std::pair<int, int>& d) {
             if (d.first != weekday) return false;
             if (d.second == 0) return true;
             return d.second > 0 ? (index - 1) / 7 + 1 == d.second : (span - index) / 7 + 1 == -d.second;
           }));
  }
  bool named(int month) const {
    return months_.empty() || std::find(months_.begin(), months_.end(), month) != months_.end();
  }
  bool monthHasOne(int y, int m) const {
    if (!named(m)) return false;
    const qint64 first = wallOf(y, m, 1) / kDay;
    qint64 dates = 0;
    if (mdays_.empty() && days_.empty()) {
      dates = startMday_ <= monthLength(y, m) ? timesNamed(first + startMday_ - 1, false) : 0;
    } else {
      for (int d = 0; d < monthLength(y, m); ++d) dates += timesNamed(first + d, false);
    }
    return setHolds(dates);
  }
  bool yearHasOne(int y) const {
    qint64 dates = 0;
    if (mdays_.empty() && ydays_.empty() && days_.empty()) {
      // The start's day of the month, in its month or in the months named.
      for (int m = 1; m <= 12; ++m) {
        if (startMday_ > monthLength(y, m)) continue;
        dates += months_.empty() ? m == startMonth_ : std::count(months_.begin(), months_.end(), m);
      }
    } else {
      const bool inYear = months_.empty();
      // The library reads days of the month without months as days of the start's month only.
      const bool startMonthOnly = months_.empty() && !mdays_.empty();
      for (int m = 1; m <= 12; ++m) {
        if (startMonthOnly ? m != startMonth_ : !named(m)) continue;
        const qint64 first = wallOf(y, m, 1) / kDay;
        for (int d = 0; d < monthLength(y, m); ++d) dates += timesNamed(first + d, inYear);
      }
    }
    return setHolds(dates);
  }
  bool weekHasOne(qint64 weekStart) const {
    qint64 dates = 0;
    for (qint64 d = weekStart; d < weekStart + 7; ++d) {
      const bool named = !days_.empty() || weekdayOf(d) == weekdayOf(startDay_);
      if (named) dates += timesNamed(d, false);
    }
    return setHolds(dates);
  }

  const icalrecurrencetype& r_;
  qint64 startDay_ = 0;
  int startYear_ = 1970, startMonth_ = 1, startMday_ = 1;
  std::vector<int> months_, mdays_, ydays_, positions_;
  std::vector<std::pair<int, int>> days_;  // weekday (0 = Sunday), position
  bool positioned_ = false, readable_ = true;
};

// How one series places its wall-clock times.
struct Placement {
  const TimeValue& start;
  const Zone& user;
  const Zone* zone() const { return start.isUtc ? nullptr : start.zone ? start.zone.get() : &user; }
  qint64 toUtc(qint64 wall) const { return zone() ? zone()->toUtc(wall) : wall; }
  qint64 toWall(qint64 utc) const { return zone() ? zone()->toWall(utc) : utc; }
};

icaltimetype floatingTime(qint64 wall, bool isDate) {
  static const qint64 first = wallOf(1, 1, 1), last = wallOf(9999, 12, 31);
  wall = std::clamp(wall, first, last);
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

// A weekly rule's first week (the day it starts on) and the days of each week it names, as
// offsets from the week's first day.
std::pair<qint64, std::vector<int>> weekPlan(const icalrecurrencetype& r, qint64 d0) {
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
  return {d0 - (weekdayOf(d0) - ws + 7) % 7, std::move(offsets)};
}

// Plain daily and weekly rules, the bulk of real calendars, are counted out directly.
void generateFast(const icalrecurrencetype& r, qint64 w0, qint64 until, qint64 wFrom, qint64 wTo,
                  std::vector<qint64>& out, int& budget) {
  const qint64 interval = std::max(1, static_cast<int>(r.interval));
  const qint64 count = r.count > 0 ? r.count : kEndless;
  const qint64 d0 = floorDiv(w0, kDay), tod = w0 - d0 * kDay;
  if (r.freq == ICAL_DAILY_RECURRENCE) {
    const qint64 step = interval * kDay;
    for (qint64 k = std::max<qint64>(0, floorDiv(wFrom - w0, step)); k < count; ++k) {
      const qint64 w = w0 + k * step;
      if (w >= wTo || w > until || --budget < 0) break;
      if (w >= wFrom) out.push_back(w);
    }
    return;
  }
  const auto [week0, offsets] = weekPlan(r, d0);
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
      if (n >= count || w > until || w >= wTo || --budget < 0) return;
      ++n;
      if (w >= wFrom) out.push_back(w);
    }
  }
}

// The last occurrence of a counted plain daily or weekly rule, by arithmetic; nullopt when it
// lies beyond any date.
std::optional<qint64> fastLastWall(const icalrecurrencetype& r, qint64 w0) {
  const qint64 interval = std::max(1, static_cast<int>(r.interval));
  const qint64 count = r.count;
  constexpr qint64 kFarDays = 4000000;  // about 11,000 years
  const qint64 d0 = floorDiv(w0, kDay), tod = w0 - d0 * kDay;
  if (r.freq == ICAL_DAILY_RECURRENCE) {
    if ((count - 1) > kFarDays / interval) return std::nullopt;
    return w0 + (count - 1) * interval * kDay;
  }
  const auto [week0, offsets] = weekPlan(r, d0);
  std::vector<int> first;  // week 0's offsets on or after DTSTART
  for (int o : offsets)
    if (week0 + o >= d0) first.push_back(o);
  if (count <= static_cast<qint64>(first.size()))
    return (week0 + first[static_cast<size_t>(count) - 1]) * kDay + tod;
  const qint64 rest = count - static_cast<qint64>(first.size());
  const auto perWeek = static_cast<qint64>(offsets.size());
  const qint64 weeks = (rest + perWeek - 1) / perWeek;
  if (weeks > kFarDays / (7 * interval)) return std::nullopt;
  return (week0 + weeks * 7 * interval + offsets[static_cast<size_t>((rest - 1) % perWeek)]) * kDay + tod;
}

// The library's expansion, asked only for [wFrom, wTo): its iterator jumps to the window and
// is told to stop at its end, and `budget` bounds the steps spent.
void generateIcal(icalrecurrencetype rule, const Placement& place, qint64 w0, qint64 until, qint64 wFrom,
                  qint64 wTo, std::vector<qint64>& out, int& budget) {
  rule.count = 0;  // a counted rule arrives with its last occurrence as `until`
  rule.until = floatingTime(std::min(until, wTo), place.start.isDate);
  icalrecur_iterator* it = icalrecur_iterator_new(rule, floatingTime(w0, place.start.isDate));
  if (!it) return;
  if (wFrom > w0) icalrecur_iterator_set_start(it, floatingTime(wFrom, place.start.isDate));
  while (budget > 0) {
    --budget;
    const icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t)) break;
    const qint64 w = wallOfTime(t);
    if (w >= wTo || w > until) break;
    if (w >= wFrom) out.push_back(w);
  }
  icalrecur_iterator_free(it);
}

// Whether the library takes the rule at all (it refuses parts it does not implement, such as
// days of the year in a monthly rule, and days no month of the calendar scale has).
bool libraryExpands(const icalrecurrencetype& rule, const Placement& place, qint64 w0) {
  icalrecur_iterator* it = icalrecur_iterator_new(rule, floatingTime(w0, place.start.isDate));
  if (!it) {
    icalerror_clear_errno();
    return false;
  }
  icalrecur_iterator_free(it);
  return true;
}

// Yearly rules by week number, which the library reads out of bounds: weeks as ISO 8601
// counts them with the rule's first day of the week (week 1 holds at least four days of its
// year), each week belonging to its own year even where its days fall in the next or last.
struct WeekNumbers {
  const icalrecurrencetype& r;
  int weekStart;  // 0 = Sunday
  std::vector<int> weekdays;

  WeekNumbers(const icalrecurrencetype& rule, qint64 d0)
      : r(rule),
        weekStart(rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY
                      ? rule.week_start - 1
                      : 1) {
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      const int dw = static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[i])) - 1;
      if (dw >= 0 && dw <= 6) weekdays.push_back(dw);
    }
    if (weekdays.empty()) weekdays.push_back(weekdayOf(d0));
  }

  qint64 firstWeek(int year) const {
    const qint64 jan1 = wallOf(year, 1, 1) / kDay;
    const int o = (weekdayOf(jan1) - weekStart + 7) % 7;
    return jan1 - o + (o <= 3 ? 0 : 7);
  }

  // The days of `year`'s named weeks, in order.
  std::vector<qint64> days(int year) const {
    const qint64 first = firstWeek(year);
    const int weeks = static_cast<int>((firstWeek(year + 1) - first) / 7);
    std::vector<qint64> out;
    for (int i = 0; i < ICAL_BY_WEEKNO_SIZE && r.by_week_no[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      const int n = r.by_week_no[i] > 0 ? r.by_week_no[i] : weeks + 1 + r.by_week_no[i];
      if (n < 1 || n > weeks) continue;
      for (int dw : weekdays) out.push_back(first + (n - 1) * 7 + (dw - weekStart + 7) % 7);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
};

int yearOfDay(qint64 day) { return civilOf(std::clamp<qint64>(day, -4000000, 40000000)).year; }

void generateWeekNumbers(const icalrecurrencetype& r, qint64 w0, qint64 until, qint64 wFrom, qint64 wTo,
                         std::vector<qint64>& out, int& budget) {
  const qint64 d0 = floorDiv(w0, kDay), tod = w0 - d0 * kDay;
  const WeekNumbers weeks(r, d0);
  const int interval = std::max(1, static_cast<int>(r.interval));
  const int y0 = yearOfDay(d0);
  // Weeks reach a few days into the years either side.
  const int from = std::max(y0, yearOfDay(floorDiv(wFrom, kDay)) - 1);
  const int to = std::min(9999, yearOfDay(floorDiv(std::min(wTo, until), kDay)) + 1);
  for (int year = y0 + (from - y0 + interval - 1) / interval * interval; year <= to && budget > 0;
       year += interval) {
    --budget;
    for (qint64 d : weeks.days(year)) {
      const qint64 w = d * kDay + tod;
      if (w < w0 || w < wFrom) continue;
      if (w >= wTo || w > until) return;
      out.push_back(w);
    }
  }
}

// The rule's occurrences in [wFrom, wTo), by whichever expansion the rule was given at reading.
void generate(const RuleData& rd, const Placement& place, qint64 w0, qint64 wFrom, qint64 wTo,
              std::vector<qint64>& out, int& budget) {
  const icalrecurrencetype& r = *rd.rule;
  const qint64 until = std::min(untilWall(r, place), rd.lastWall);
  if (until < w0) return;
  switch (rd.kind) {
    case RuleKind::Fast:
      generateFast(r, w0, until, wFrom, wTo, out, budget);
      break;
    case RuleKind::WeekNumbers:
      generateWeekNumbers(r, w0, until, wFrom, wTo, out, budget);
      break;
    case RuleKind::Library:
      generateIcal(r, place, w0, until, wFrom, wTo, out, budget);
      break;
  }
}

// Wall-clock starts of the series in [wFrom, wTo), DTSTART always counted; `budget` bounds the
// steps of the rules' expansion (a series whose every occurrence lasts for years overlaps any
// window with all of them).
void candidates(const ComponentData& m, const Placement& place, qint64 wFrom, qint64 wTo,
                std::vector<qint64>& out, int& budget) {
  const qint64 w0 = m.start.wall;
  if (w0 >= wFrom && w0 < wTo) out.push_back(w0);
  for (const RuleData& rd : m.rules) generate(rd, place, w0, wFrom, wTo, out, budget);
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
    int budget = kMaxQuerySteps;
    candidates(m, place, place.toWall(from) - reach, place.toWall(to) + reach, walls, budget);
    if (budget <= 0 && !record.boundLogged.exchange(true)) {
      qCWarning(lcCalendarStore) << "the expansion of the series" << record.uid
                                 << "reached its bound: no further dates in the window asked for";
    }
  }
  // Exclusions as sorted moments and days, so that many of them cost a search per occurrence.
  std::vector<qint64> excludedAt, excludedDays;
  for (const TimeValue& x : m.exdates) {
    if (x.isDate && !m.start.isDate)
      excludedDays.push_back(floorDiv(x.wall, kDay));
    else
      excludedAt.push_back(x.utc(user));
  }
  std::sort(excludedAt.begin(), excludedAt.end());
  std::sort(excludedDays.begin(), excludedDays.end());
  for (qint64 w : walls) {
    const qint64 occ = place.toUtc(w);
    if (std::binary_search(overridden.begin(), overridden.end(), occ)) continue;
    if (std::binary_search(excludedAt.begin(), excludedAt.end(), occ) ||
        std::binary_search(excludedDays.begin(), excludedDays.end(), floorDiv(w, kDay)))
      continue;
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
  // An edit of the series may ask for all its dates up to one: more than a query, still bounded.
  int budget = kMaxEditSteps;
  candidates(master, Placement{master.start, userZone()}, wFrom, wTo, out, budget);
  return out;
}

const char* boundSeries(ComponentData& m) {
  auto single = [&](const char* why) {
    m.rules.clear();
    m.publicRules.clear();
    m.rdates.clear();
    return why;
  };
  if (m.rules.size() > kMaxRules) return single("too many rules, read as a single item");
  if (m.rdates.size() > kMaxDates || m.exdates.size() > kMaxDates) {
    m.exdates.clear();
    return single("too many dates, read as a single item");
  }
  // A task without a start repeats from its due.
  const TimeValue& first = m.isTodo && !m.start.valid ? m.due : m.start;
  const Placement place{first, userZone()};
  const qint64 w0 = first.wall;
  const char* note = nullptr;
  for (RuleData& rd : m.rules) {
    const icalrecurrencetype& r = *rd.rule;
    if (namesNoDate(r)) {
      rd.lastWall = w0 - 1;  // ends before it starts: no expansion, no span
      note = "rule names no day that its months have, such as 30 February: it adds no dates";
      continue;
    }
    if (const char* why = unreadForm(r)) return single(why);
    if (!emptyArray(r.by_week_no)) {
      const bool plain = r.freq == ICAL_YEARLY_RECURRENCE && emptyArray(r.by_month_day) &&
                         emptyArray(r.by_year_day) && emptyArray(r.by_month) && emptyArray(r.by_set_pos) &&
                         emptyArray(r.by_hour) && emptyArray(r.by_minute) && emptyArray(r.by_second) &&
                         std::all_of(r.by_day, r.by_day + ICAL_BY_DAY_SIZE, [](short d) {
                           return d == ICAL_RECURRENCE_ARRAY_MAX || icalrecurrencetype_day_position(d) == 0;
                         });
      if (!plain) return single("week-number rule not read, read as a single item");
      rd.kind = RuleKind::WeekNumbers;
    } else {
      rd.kind = fastDaily(r) || fastWeekly(r) ? RuleKind::Fast : RuleKind::Library;
    }
    if (rd.kind == RuleKind::Library && CycleCheck(r, floorDiv(w0, kDay)).hasNoOccurrence()) {
      rd.lastWall = w0 - 1;
      note = "rule has no date in a whole 400-year cycle of the calendar: it adds no dates";
      continue;
    }
    if (rd.kind == RuleKind::Library && !libraryExpands(r, place, w0))
      return single("rule the library cannot expand, read as a single item");
    if (r.count <= 0) continue;
    // Where a counted rule ends: by arithmetic where the rule allows it, else by following it
    // once, here, so that a query jumps to its window and never counts from the first occurrence.
    if (rd.kind == RuleKind::Fast) {
      rd.lastWall = fastLastWall(r, w0).value_or(kEndless);
      continue;
    }
    RuleData open = rd;
    icalrecurrencetype uncounted = r;
    uncounted.count = 0;
    open.rule = ownedRule(uncounted);
    open.lastWall = kEndless;
    std::vector<qint64> walls;
    int budget = kMaxCountSteps;
    generate(open, place, w0, w0, kCountHorizon, walls, budget);
    // DTSTART is the first occurrence whether or not the rule names it (the library says so itself).
    if (rd.kind == RuleKind::WeekNumbers && (walls.empty() || walls.front() != w0))
      walls.insert(walls.begin(), w0);
    const auto count = static_cast<size_t>(r.count);
    if (walls.size() < count && budget <= 0)
      return single("rule too costly to expand, read as a single item");
    rd.lastWall = walls.size() >= count ? walls[count - 1] : walls.empty() ? w0 : walls.back();
  }
  return note;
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
    // Each rule on its own: its last occurrence is known from reading (counted), from UNTIL,
    // or there is none.
    for (const RuleData& rd : m.rules) {
      const qint64 until = std::min(untilWall(*rd.rule, place), rd.lastWall);
      if (until < m.start.wall) continue;
      if (until >= kEndless) {
        hi = kEndless;
        break;
      }
      include(lo, place.toUtc(until) + m.duration);
    }
    for (const TimeValue& rd : m.rdates) include(rd.utc(user), rd.utc(user) + m.duration);
  }
  record.spanStart = lo == kEndless ? 0 : lo - kSlack - maxShift;
  record.spanEnd = hi >= kEndless ? kEndless : hi + kSlack + maxShift;
}

std::optional<qint64> nextWall(const ComponentData& master, qint64 after) {
  const Placement place{master.start, userZone()};
  // Windows that grow as they move on, so that the search ends soon whether the next date is
  // tomorrow or decades away, and each asks only for what it covers. Bounded as reading a
  // counted rule is, in time and in steps: a rule that never comes again has no next date.
  const qint64 horizon = std::max(kCountHorizon, after + kCentury);
  int budget = kMaxCountSteps;
  qint64 from = after + 1, length = 31 * kDay;
  while (from < horizon && budget > 0) {
    std::vector<qint64> walls;
    candidates(master, place, from, std::min(from + length, horizon), walls, budget);
    if (!walls.empty()) return walls.front();
    from += length;
    length = std::min(length * 4, kCentury / 4);
  }
  return std::nullopt;
}

}  // namespace calendarstore::detail
