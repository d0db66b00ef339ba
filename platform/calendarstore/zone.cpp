/*
 * Turns the zone name of a calendar file into a shared Zone. The system's time zones are asked
 * first, under the name, the name without its path prefix, and the Windows name; when none fits,
 * the file's own definition is read. That text becomes name and value lines, then observances,
 * then a list of UTC changes sorted by time. System zones are cached by name, zones from files by
 * a hash of what they mean and only weakly, so they live as long as someone holds them. One mutex
 * guards both tables and is not held while a zone is being built.
 */
#include <libical/ical.h>

#include <QCryptographicHash>
#include <algorithm>
#include <memory>

#include "platform/calendarstore/internal.h"

namespace calendarstore::detail {

namespace {

// A file's own zones are worked out over these years; beyond them the last offset holds.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;
// A definition is a handful of observances with a few dates each; more is not a zone.
constexpr int kMaxObservances = 64;
// Tested after adding, so a list can pass this by one observance's dates before the work stops.
constexpr size_t kMaxChanges = 20000;
// Names below the system's zones are few; a file that brings thousands of aliases does not
// grow the table without end.
constexpr qsizetype kMaxNames = 4096;

// "/mozilla.org/20050126_1/Europe/Berlin" splits into five parts, the first one empty; three are
// dropped and "Europe/Berlin" is left. "America/Argentina/Buenos_Aires" keeps its three parts, as
// the first has no dot and no leading digit.
QByteArray stripPrefix(const QByteArray& tzid) {
  // Exported zones often carry a vendor path ("/mozilla.org/20050126_1/Europe/Berlin").
  QList<QByteArray> parts = tzid.split('/');
  while (parts.size() > 2 && (parts.first().isEmpty() || parts.first().contains('.') ||
                              (parts.first().at(0) >= '0' && parts.first().at(0) <= '9'))) {
    parts.removeFirst();
  }
  return parts.join('/');
}

// "+0100", "-0530", "+013045"; nullopt when it is none of these.
std::optional<int> offsetOf(const QByteArray& text) {
  const QByteArray t = text.trimmed();
  if ((t.size() != 5 && t.size() != 7) || (t[0] != '+' && t[0] != '-')) return std::nullopt;
  int v[3] = {0, 0, 0};
  // Two rounds for "+0100", three for "+013045"; seconds that are not given stay 0.
  for (int i = 0; i < (t.size() - 1) / 2; ++i) {
    const char a = t[1 + 2 * i], b = t[2 + 2 * i];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    v[i] = (a - '0') * 10 + (b - '0');
  }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return std::nullopt;
  // "-0530" gives 5 * 3600 + 30 * 60 = 19800, returned as -19800.
  const int seconds = v[0] * 3600 + v[1] * 60 + v[2];
  return t[0] == '-' ? -seconds : seconds;
}

// "19700329T020000" (a trailing "Z" is read as the same wall clock); nullopt otherwise.
std::optional<qint64> wallOfText(const QByteArray& text) {
  const QByteArray t = text.trimmed();
  if (t.size() < 8) return std::nullopt;
  for (int i = 0; i < 8; ++i)
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  // A date alone means midnight; a time counts only when all six of its digits follow the "T".
  if (t.size() >= 15 && t[8] == 'T') {
    for (int i = 9; i < 15; ++i)
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
    hour = t.mid(9, 2).toInt();
    minute = t.mid(11, 2).toInt();
    second = t.mid(13, 2).toInt();
  }
  const int year = t.left(4).toInt(), month = t.mid(4, 2).toInt(), day = t.mid(6, 2).toInt();
  // Second 60 is let through, since iCalendar allows it for leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  return wallOf(year, month, day, hour, minute, second);
}

// Counts the days from the first of this month to the first of the next. For December, 12 % 12 + 1
// gives January, of the year after.
int daysInMonth(int year, int month) {
  return static_cast<int>(
      (wallOf(month == 12 ? year + 1 : year, month % 12 + 1, 1) - wallOf(year, month, 1)) / 86400);
}

int weekdayOfWall(qint64 wall) {  // 1 = Sunday, as libical counts
  // Rounds down, so that a time before 1970 stays on its own day: -1 gives day -1, not day 0. Day
  // 0 was a Thursday, hence the 4 below: (0 + 7 + 4) % 7 + 1 = 5.
  const qint64 day = wall >= 0 ? wall / 86400 : (wall - 86399) / 86400;
  return static_cast<int>(((day % 7) + 7 + 4) % 7) + 1;
}

// What one STANDARD or DAYLIGHT block said. changesOf reads start, from and to without a check, so
// zoneFromDefinition must have seen to all three before it calls.
struct Observance {
  std::optional<qint64> start;
  std::optional<int> from, to;
  QByteArray rule;
  std::vector<qint64> rdates;
};

// The days of one year's month that a yearly observance rule names (BYMONTHDAY, BYDAY with
// or without a position, or both as in "BYMONTHDAY=8,9,10,11,12,13,14;BYDAY=SU").
std::vector<int> daysIn(const icalrecurrencetype& r, int year, int month, int startDay) {
  const int length = daysInMonth(year, month);
  std::vector<int> monthDays;
  for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && r.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    // Negative days count from the month's end: -1 in a month of 31 days is 31 + 1 - 1 = 31. Days
    // the month does not have are dropped.
    const int d = r.by_month_day[i] < 0 ? length + 1 + r.by_month_day[i] : r.by_month_day[i];
    if (d >= 1 && d <= length) monthDays.push_back(d);
  }
  std::vector<int> out;
  const bool hasDays = r.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX;
  // With neither kind of day in the rule, the day of DTSTART is used, cut to the month's length:
  // 31 becomes 30 in April.
  if (!hasDays) return monthDays.empty() ? std::vector<int>{std::min(startDay, length)} : monthDays;
  const int firstWeekday = weekdayOfWall(wallOf(year, month, 1));
  for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[i]));
    const int position = icalrecurrencetype_day_position(r.by_day[i]);
    if (weekday < 1 || weekday > 7) continue;
    // In a month that starts on a Wednesday (4), the first Sunday (1) is 1 + (1 - 4 + 7) % 7 = 5.
    const int first = 1 + (weekday - firstWeekday + 7) % 7;
    for (int d = first; d <= length; d += 7) {
      // The same date counted from both ends: 29 March is the fifth of its weekday and, with only
      // two days left after it, also the last (-1), so "-1SU" finds it when it is a Sunday.
      const int nth = (d - 1) / 7 + 1, fromEnd = -((length - d) / 7 + 1);
      // Once month days are given, they choose and the position is not looked at: of the days 8 to
      // 14 exactly one is a Sunday, the second of the month.
      const bool named = monthDays.empty()
                             ? position == 0 || position == nth || position == fromEnd
                             : std::find(monthDays.begin(), monthDays.end(), d) != monthDays.end();
      if (named) out.push_back(d);
    }
  }
  return out;
}

// The onsets of one observance, as UTC changes to its offset.
void changesOf(const Observance& o, std::vector<Zone::Change>& out) {
  const qint64 start = *o.start;
  const int from = *o.from, to = *o.to;
  // An onset is written in the wall clock that held until then, so the old offset is taken off:
  // 02:00 with from = 3600 is 01:00 UTC. DTSTART is an onset whatever the rule says.
  out.push_back({start - from, to});
  for (qint64 w : o.rdates) out.push_back({w - from, to});
  if (o.rule.isEmpty()) return;
  icalerror_clear_errno();
  const icalrecurrencetype r = icalrecurrencetype_from_string(o.rule.constData());
  const std::unique_ptr<char, decltype(&free)> scale(r.rscale, &free);  // the reader's copy is ours
  if (r.freq != ICAL_YEARLY_RECURRENCE) return;  // zones change by the year; other rules are ignored
  const qint64 startDay = start >= 0 ? start / 86400 : (start - 86399) / 86400;
  // Every day the rule yields gets this same clock time.
  const qint64 timeOfDay = start - startDay * 86400;
  const icaltimetype s = icaltime_from_timet_with_zone(static_cast<time_t>(start), 0, nullptr);
  std::optional<qint64> untilUtc;
  if (!icaltime_is_null_time(r.until)) {
    // An UNTIL that is only a date includes that whole day, up to 23:59:59. One that is not in UTC
    // is wall clock and is converted like the onsets, so that the loop compares UTC with UTC.
    const qint64 u = wallOf(r.until.year, r.until.month, r.until.day, r.until.is_date ? 23 : r.until.hour,
                            r.until.is_date ? 59 : r.until.minute, r.until.is_date ? 59 : r.until.second);
    untilUtc = icaltime_is_utc(r.until) ? u : u - from;
  }
  std::vector<int> months;
  for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    if (r.by_month[i] >= 1 && r.by_month[i] <= 12) months.push_back(r.by_month[i]);
  // A rule without BYMONTH repeats in the month of DTSTART.
  if (months.empty()) months.push_back(s.month);
  const int interval = std::max(1, static_cast<int>(r.interval));
  int counted = 0;
  for (int year = std::max(s.year, kFirstYear); year <= kLastYear; year += interval) {
    if ((year - s.year) % interval != 0) continue;
    for (int month : months) {
      for (int day : daysIn(r, year, month, s.day)) {
        const qint64 wall = wallOf(year, month, day) + timeOfDay;
        // Days of the first year that lie before DTSTART are no onsets and use up nothing of
        // COUNT.
        if (wall < start) continue;
        // Either limit ends the whole rule, not just this month or year.
        if ((r.count > 0 && counted >= r.count) || (untilUtc && wall - from > *untilUtc)) return;
        ++counted;
        out.push_back({wall - from, to});
        if (out.size() > kMaxChanges) return;
      }
    }
  }
}

// A line is held back until the next one shows that it is not continued. Names come out in upper
// case and without parameters, so "dtstart;X=1:..." is found as "DTSTART"; a line with no colon,
// or nothing before it, is dropped.
std::vector<std::pair<QByteArray, QByteArray>> unfoldedLines(const QByteArray& text) {
  std::vector<std::pair<QByteArray, QByteArray>> out;
  QByteArray current;
  auto flush = [&] {
    const qsizetype colon = current.indexOf(':');
    if (colon > 0) {
      QByteArray name = current.left(colon);
      if (const qsizetype semi = name.indexOf(';'); semi >= 0) name.truncate(semi);
      out.emplace_back(name.trimmed().toUpper(), current.mid(colon + 1).trimmed());
    }
    current.clear();
  };
  for (QByteArray line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
      current += line.mid(1);
      continue;
    }
    flush();
    current = line;
  }
  // The last line has no follower to push it out.
  flush();
  return out;
}

}  // namespace

// Gives null only when no observance has a usable TZOFFSETTO; a block with an offset but no
// DTSTART can still yield a zone of that one offset.
ZonePtr zoneFromDefinition(const QByteArray& vtimezone) {
  std::vector<Observance> observances;
  Observance* open = nullptr;
  for (const auto& [name, value] : unfoldedLines(vtimezone)) {
    const QByteArray upper = value.toUpper();
    if (name == "BEGIN" && (upper == "STANDARD" || upper == "DAYLIGHT")) {
      // Reading ends here, and the observances gathered so far still make the zone.
      if (static_cast<int>(observances.size()) >= kMaxObservances) break;
      // Growing the vector may move its elements, so this pointer holds only until the next block,
      // which sets it anew.
      open = &observances.emplace_back();
    } else if (name == "END" && (upper == "STANDARD" || upper == "DAYLIGHT")) {
      open = nullptr;
    } else if (open && name == "DTSTART") {
      open->start = wallOfText(value);
    } else if (open && name == "TZOFFSETFROM") {
      open->from = offsetOf(value);
    } else if (open && name == "TZOFFSETTO") {
      open->to = offsetOf(value);
    } else if (open && name == "RRULE") {
      open->rule = value;
    } else if (open && name == "RDATE") {
      for (const QByteArray& part : value.split(',')) {
        if (open->rdates.size() >= kMaxChanges) break;
        // An RDATE may be a period, "start/end"; only its start matters here.
        if (auto w = wallOfText(part.split('/').first())) open->rdates.push_back(*w);
      }
    }
  }
  std::vector<Zone::Change> changes;
  for (Observance& o : observances) {
    if (!o.to) continue;
    // Without TZOFFSETFROM the onset is read in its own new offset.
    if (!o.from) o.from = o.to;
    if (!o.start) continue;
    changesOf(o, changes);
    if (changes.size() > kMaxChanges) break;
  }
  if (changes.empty()) {
    // A zone of one fixed offset may give no onset at all.
    for (const Observance& o : observances)
      if (o.to) return std::make_shared<const Zone>(*o.to, std::vector<Zone::Change>{});
    return nullptr;
  }
  // Each observance added its own run of years, so summer and winter changes interleave only after
  // sorting.
  std::sort(changes.begin(), changes.end(),
            [](const Zone::Change& a, const Zone::Change& b) { return a.atUtc < b.atUtc; });
  // Before the first onset the zone had the offset that onset changed from.
  int first = changes.front().offset;
  // A change carries only its new offset, so the old one is looked up in the observance whose
  // DTSTART is the earliest change.
  for (const Observance& o : observances) {
    if (o.start && o.to && o.from && *o.start - *o.from == changes.front().atUtc) first = *o.from;
  }
  return std::make_shared<const Zone>(first, std::move(changes));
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
  // Windows names such as "W. Europe Standard Time" are mapped to an IANA id here.
  const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(trimmed);
  if (!windows.isEmpty()) return QTimeZone(windows);
  if (trimmed == "UTC" || trimmed == "GMT" || trimmed == "Z") return QTimeZone::utc();
  return {};
}

// Only system zones are remembered by name. A name the system does not know asks for its
// definition at each call, so the same name in two files can stand for two different zones. Null
// means that there was no definition or that it gave no zone.
ZonePtr ZoneCache::resolve(const QByteArray& tzid, const std::function<QByteArray()>& definition) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = byName_.constFind(tzid); it != byName_.constEnd()) return it.value();
  }
  const QTimeZone system = systemZoneFor(tzid);
  if (system.isValid()) {
    auto zone = forQt(system);
    std::lock_guard lock(mutex_);
    // A full table is simply emptied; zones in use live on with their holders, and names are
    // looked up again when next asked for.
    if (byName_.size() >= kMaxNames) byName_.clear();
    byName_.insert(tzid, zone);
    return zone;
  }
  // Unknown to the system: the file's own definition, one shared zone per meaning.
  const QByteArray text = definition ? definition() : QByteArray();
  if (text.isEmpty()) return nullptr;
  ZonePtr made = zoneFromDefinition(text);
  if (!made) return nullptr;
  // The key covers the first offset and every change, not the name, so equal definitions under
  // different names share one zone. Fields are added one by one, which keeps padding bytes out of
  // the hash.
  QCryptographicHash key(QCryptographicHash::Sha1);
  const int first = made->firstOffset();
  key.addData(QByteArrayView(reinterpret_cast<const char*>(&first), sizeof first));
  for (const Zone::Change& c : made->changes()) {
    key.addData(QByteArrayView(reinterpret_cast<const char*>(&c.atUtc), sizeof c.atUtc));
    key.addData(QByteArrayView(reinterpret_cast<const char*>(&c.offset), sizeof c.offset));
  }
  const QByteArray meaning = key.result();
  std::lock_guard lock(mutex_);
  // The lock was free while the zone was built, so another thread may have stored an equal one
  // meanwhile; that one is then used and ours dropped.
  if (auto it = byMeaning_.find(meaning); it != byMeaning_.end()) {
    if (ZonePtr known = it->lock()) return known;
  }
  // Zones no item uses any more are dropped as new ones arrive, in sweeps as the table doubles.
  if (byMeaning_.size() >= pruneAt_) {
    for (auto it = byMeaning_.begin(); it != byMeaning_.end();)
      it = it->expired() ? byMeaning_.erase(it) : std::next(it);
    // With 100 zones left the next sweep comes at 200, and never below 64.
    pruneAt_ = std::max<qsizetype>(64, 2 * byMeaning_.size());
  }
  // Also replaces an entry under this key whose zone has expired.
  byMeaning_.insert(meaning, made);
  return made;
}

ZonePtr ZoneCache::forQt(const QTimeZone& zone) { return foundation::ZoneTable::of(zone); }

}  // namespace calendarstore::detail
