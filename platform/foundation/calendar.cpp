#include "platform/foundation/calendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/icusupport.h"
#include "platform/foundation/zonetable.h"

namespace foundation {
namespace {

constexpr qint64 kSecondsPerDay = 86400;
const qint64 kJulianDay1970 = QDate(1970, 1, 1).toJulianDay();

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int offsetAt(const QTimeZone& zone, qint64 utcSeconds) {
  if (!zone.isValid()) return 0;
  // The last few zones this thread asked about, each with the stretch it last read: a start of
  // day asks up to five times around one moment. Per thread, so no lock is taken.
  struct Recent {
    QTimeZone zone;
    std::shared_ptr<const ZoneTable> table;
    ZoneTable::Span span{0, 0, 0};
  };
  thread_local std::array<Recent, 4> recent;
  thread_local size_t nextToFill = 0;
  for (Recent& r : recent) {
    // Copies of one zone share its data, so the comparison is mostly one of two pointers.
    if (!r.table || !(r.zone == zone)) continue;
    if (!r.span.contains(utcSeconds)) r.span = r.table->spanAt(utcSeconds);
    return r.span.offset;
  }
  Recent& r = recent[nextToFill];
  nextToFill = (nextToFill + 1) % recent.size();
  r.zone = zone;
  r.table = ZoneTable::of(zone);
  r.span = r.table->spanAt(utcSeconds);
  return r.span.offset;
}

// A wall-clock reading as seconds on a clock that counts local days from 1970.
struct Local {
  qint64 seconds;
  double fraction;

  qint64 dayIndex() const { return floorDiv(seconds, kSecondsPerDay); }
  QDate date() const { return QDate::fromJulianDay(kJulianDay1970 + dayIndex()); }
  qint64 secondsOfDay() const { return seconds - dayIndex() * kSecondsPerDay; }
};

// Moments are kept within the years 1 to 9999, so that a corrupt or
// overflowing date gives some date rather than undefined arithmetic.
constexpr qint64 kFirstYear = 1;
constexpr qint64 kLastYear = 9999;
constexpr double kEarliest = -62135596800.0;  // 0001-01-01T00:00Z
constexpr double kLatest = 253402214400.0;    // 9999-12-31T00:00Z

// Day 1 of the month with this index (year * 12 + month - 1), so months carry into years.
QDate firstOfMonth(qint64 monthIndex) {
  monthIndex = std::clamp(monthIndex, kFirstYear * 12, kLastYear * 12 + 11);
  qint64 year = floorDiv(monthIndex, 12);
  return QDate(static_cast<int>(year), static_cast<int>(monthIndex - year * 12) + 1, 1);
}

qint64 localMidnight(QDate date) {
  date = std::clamp(date, QDate(kFirstYear, 1, 1), QDate(kLastYear, 12, 31));
  return (date.toJulianDay() - kJulianDay1970) * kSecondsPerDay;
}

Local toLocal(const QTimeZone& zone, Date date) {
  date = std::isfinite(date) ? std::clamp(date, kEarliest, kLatest) : 0.0;
  double whole = std::floor(date);
  auto utc = static_cast<qint64>(whole);
  return {utc + offsetAt(zone, utc), date - whole};
}

// The moment a wall clock in the zone shows `local` (see ZoneTable::toUtc). Every jump in the
// zone data starts at midnight, so a skipped midnight becomes the first moment of the day.
qint64 toUtc(const QTimeZone& zone, qint64 local) {
  return ZoneTable::wallToUtc(local, [&zone](qint64 utc) { return offsetAt(zone, utc); });
}

int weekdayOf(QDate date) { return date.dayOfWeek() % 7 + 1; }

// Minimum days in the first week is not in QLocale; ICU has the same CLDR week data.
int minimumDaysFor(const QLocale& locale) {
  // Every Calendar asks; most ask about the one current locale, so each thread keeps its last answer.
  thread_local std::optional<std::pair<QLocale, int>> last;
  if (last && last->first == locale) return last->second;
  static std::mutex mutex;
  static QHash<QString, int> cache;
  std::lock_guard lock(mutex);
  QString name = locale.name();  // the week rule follows the territory
  auto found = cache.constFind(name);
  int days = 1;
  if (found != cache.constEnd()) {
    days = *found;
  } else {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::Locale(icusupport::localeId(locale).c_str()), status));
    days = U_SUCCESS(status) && calendar ? calendar->getMinimalDaysInFirstWeek() : 1;
    cache.insert(name, days);
  }
  last.emplace(locale, days);
  return days;
}

// Week 1 of a year is the first week, begun on the first weekday, that holds
// at least minimumDays days of that year.
QDate firstWeekStart(int year, int firstWeekday, int minimumDays) {
  QDate january1(year, 1, 1);
  int back = (weekdayOf(january1) - firstWeekday + 7) % 7;
  QDate start = january1.addDays(-back);
  return 7 - back >= minimumDays ? start : start.addDays(7);
}

struct WeekOfYear {
  int week;
  int year;
};

WeekOfYear weekOfYearOf(QDate day, int firstWeekday, int minimumDays) {
  int year = day.year();
  QDate start = firstWeekStart(year, firstWeekday, minimumDays);
  if (day < start) {
    --year;
    start = firstWeekStart(year, firstWeekday, minimumDays);
  } else if (QDate next = firstWeekStart(year + 1, firstWeekday, minimumDays); day >= next) {
    ++year;
    start = next;
  }
  return {static_cast<int>(start.daysTo(day) / 7) + 1, year};
}

std::atomic<int> firstWeekdayOverride{0};  // 0: the locale's

}  // namespace

Calendar::Calendar(QTimeZone zone, QLocale locale)
    : zone_(std::move(zone)),
      locale_(std::move(locale)),
      firstWeekday_(static_cast<int>(locale_.firstDayOfWeek()) % 7 + 1),
      minimumDaysInFirstWeek_(minimumDaysFor(locale_)) {}

Calendar Calendar::current() { return currentOfThread(); }

const Calendar& Calendar::currentOfThread() {
  // Building one asks the locale for its week rules; loads ask thousands of times in a
  // row, so each thread keeps the one it built last.
  thread_local std::optional<Calendar> kept;
  thread_local int keptWeekday = 0;
  const QTimeZone& zone = currentTimeZoneOfThread();
  const QLocale& locale = currentLocaleOfThread();
  const int weekday = firstWeekdayOverride.load();
  if (!kept || keptWeekday != weekday || kept->zone_ != zone || kept->locale_ != locale) {
    kept.emplace(zone, locale);
    if (weekday) kept->setFirstWeekday(weekday);
    keptWeekday = weekday;
  }
  return *kept;
}

void Calendar::setFirstWeekdayForTesting(std::optional<int> weekday) {
  firstWeekdayOverride = weekday ? std::clamp(*weekday, 1, 7) : 0;
}

void Calendar::setFirstWeekday(int weekday) { firstWeekday_ = std::clamp(weekday, 1, 7); }

void Calendar::setMinimumDaysInFirstWeek(int days) { minimumDaysInFirstWeek_ = std::clamp(days, 1, 7); }

DateComponents Calendar::components(Date date) const {
  Local local = toLocal(zone_, date);
  QDate day = local.date();
  qint64 seconds = local.secondsOfDay();
  return {day.year(),
          day.month(),
          day.day(),
          static_cast<int>(seconds / 3600),
          static_cast<int>(seconds / 60 % 60),
          static_cast<int>(seconds % 60),
          local.fraction,
          weekdayOf(day)};
}

Date Calendar::date(const DateComponents& c) const {
  QDate first = firstOfMonth(qint64(c.year) * 12 + (c.month - 1));
  qint64 local =
      localMidnight(first.addDays(c.day - 1)) + qint64(c.hour) * 3600 + qint64(c.minute) * 60 + c.second;
  return static_cast<Date>(toUtc(zone_, local)) + c.fraction;
}

Date Calendar::startOfDay(Date date) const {
  // Loads ask for the days of thousands of items in a row, spread over a few months: each
  // thread keeps the days it found, by the day (counted in UTC) they were asked about.
  struct Day {
    Date start = 1, next = 0;
  };
  struct Days {
    QTimeZone zone;
    std::array<Day, 256> byUtcDay;
  };
  thread_local Days kept;
  Day* slot = nullptr;
  if (std::isfinite(date) && std::abs(date) < 1e12) {
    if (!(zone_ == kept.zone)) {
      kept.zone = zone_;
      kept.byUtcDay.fill({});
    }
    slot = &kept.byUtcDay[static_cast<size_t>(static_cast<qint64>(std::floor(date / kSecondsPerDay)) & 255)];
    if (date >= slot->start && date < slot->next) return slot->start;
  }
  const QDate day = toLocal(zone_, date).date();
  const Date start = static_cast<Date>(toUtc(zone_, localMidnight(day)));
  const Date next = static_cast<Date>(toUtc(zone_, localMidnight(day.addDays(1))));
  if (slot && date >= start && date < next) *slot = {start, next};
  return start;
}

Date Calendar::startOfWeek(Date date) const {
  QDate day = toLocal(zone_, date).date();
  int back = (weekdayOf(day) - firstWeekday_ + 7) % 7;
  return static_cast<Date>(toUtc(zone_, localMidnight(day.addDays(-back))));
}

Date Calendar::startOfMonth(Date date) const {
  QDate day = toLocal(zone_, date).date();
  return static_cast<Date>(toUtc(zone_, localMidnight(QDate(day.year(), day.month(), 1))));
}

Date Calendar::startOfYear(Date date) const {
  QDate day = toLocal(zone_, date).date();
  return static_cast<Date>(toUtc(zone_, localMidnight(QDate(day.year(), 1, 1))));
}

Date Calendar::adding(Date date, int count, Unit unit) const {
  switch (unit) {
    case Unit::Second:
      return date + count;
    case Unit::Minute:
      return date + count * 60.0;
    case Unit::Hour:
      return date + count * 3600.0;
    case Unit::Day:
    case Unit::Week:
    case Unit::Month:
    case Unit::Year:
      break;
  }
  Local local = toLocal(zone_, date);
  QDate day = local.date();
  QDate target;
  if (unit == Unit::Day || unit == Unit::Week) {
    target = day.addDays(qint64(count) * (unit == Unit::Week ? 7 : 1));
  } else {
    qint64 months = qint64(count) * (unit == Unit::Year ? 12 : 1);
    QDate first = firstOfMonth(qint64(day.year()) * 12 + (day.month() - 1) + months);
    target = first.addDays(std::min(day.day(), first.daysInMonth()) - 1);
  }
  qint64 wallClock = localMidnight(target) + local.secondsOfDay();
  return static_cast<Date>(toUtc(zone_, wallClock)) + local.fraction;
}

int Calendar::daysBetween(Date from, Date to) const {
  return static_cast<int>(toLocal(zone_, to).dayIndex() - toLocal(zone_, from).dayIndex());
}

int Calendar::weekday(Date date) const { return weekdayOf(toLocal(zone_, date).date()); }

int Calendar::weekdayIndex(Date date) const { return (weekday(date) - firstWeekday_ + 7) % 7; }

int Calendar::weekOfYear(Date date) const {
  return weekOfYearOf(toLocal(zone_, date).date(), firstWeekday_, minimumDaysInFirstWeek_).week;
}

int Calendar::yearForWeekOfYear(Date date) const {
  return weekOfYearOf(toLocal(zone_, date).date(), firstWeekday_, minimumDaysInFirstWeek_).year;
}

}  // namespace foundation
