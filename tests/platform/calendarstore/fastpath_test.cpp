// The store counts plain daily and weekly rules out by itself rather than through the library;
// over generated rules (intervals, COUNT, UNTIL, BYDAY, WKST, EXDATE, starts on daylight-saving
// days in several zones) it must give the library's occurrences, one for one.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QHash>
#include <random>

#include "platform/calendarstore/store.h"
#include "platform/foundation/zonetable.h"
#include "tests/platform/calendarstore/fixtures.h"

using namespace calendarstore;
using namespace storetest;

namespace {

struct Generated {
  QByteArray zone, start, rule, exdates;
  std::vector<qint64> expected;  // UTC starts
};

qint64 wallOfTime(const icaltimetype& t) {
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), QTimeZone::utc())
      .toSecsSinceEpoch();
}

QByteArray stamp(qint64 secs) {
  return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()).toString("yyyyMMdd'T'HHmmss").toLatin1();
}

// The library's occurrences of the rule, placed in the zone, up to `end`.
std::vector<qint64> reference(const QByteArray& rule, qint64 startWall, const foundation::ZoneTable& zone,
                              std::optional<qint64> untilUtc, qint64 end) {
  // UNTIL is a moment, which the library would compare with the floating times it is handed:
  // it is applied to the placed times instead.
  icalrecurrencetype r = icalrecurrencetype_from_string(rule.constData());
  r.until = icaltime_null_time();
  icaltimetype start = icaltime_from_timet_with_zone(static_cast<time_t>(startWall), 0, nullptr);
  start.zone = nullptr;
  icalrecur_iterator* it = icalrecur_iterator_new(r, start);
  std::vector<qint64> out;
  for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
       t = icalrecur_iterator_next(it)) {
    const qint64 utc = zone.toUtc(wallOfTime(t));
    if (utc >= end || (untilUtc && utc > *untilUtc)) break;
    out.push_back(utc);
  }
  icalrecur_iterator_free(it);
  return out;
}

Generated generate(std::mt19937& rng, qint64 windowEnd) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const zones[] = {"Europe/Berlin", "America/New_York", "Australia/Sydney",
                                      "Asia/Kolkata"};
  // Daylight-saving days of those zones, and two plain ones.
  static const QDate days[] = {QDate(2026, 3, 29), QDate(2026, 10, 25), QDate(2026, 3, 8),
                               QDate(2026, 11, 1), QDate(2026, 4, 5),   QDate(2026, 10, 4),
                               QDate(2026, 1, 15), QDate(2026, 6, 30)};
  static const QTime times[] = {QTime(2, 30), QTime(1, 30), QTime(9, 0), QTime(23, 45), QTime(0, 0)};
  static const char* const weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  Generated g;
  g.zone = zones[pick(4)];
  const QDate day = days[pick(8)].addDays(pick(3) - 1);
  const qint64 startWall = QDateTime(day, times[pick(5)], QTimeZone::utc()).toSecsSinceEpoch();
  g.start = stamp(startWall);
  const bool weekly = pick(2) == 1;
  g.rule = weekly ? "FREQ=WEEKLY" : "FREQ=DAILY";
  const int interval = 1 + pick(4);
  if (interval > 1) g.rule += ";INTERVAL=" + QByteArray::number(interval);
  if (weekly) {
    QByteArrayList byDay;
    for (int d = 0; d < 7; ++d)
      if (pick(4) == 0) byDay << weekdays[d];
    if (!byDay.isEmpty()) {
      // DTSTART on a day the rule names, so that both count it alike.
      const char* own = weekdays[day.dayOfWeek() % 7];
      if (!byDay.contains(own)) byDay << own;
      g.rule += ";BYDAY=" + byDay.join(',');
    }
    // The library (3.0.16) misplaces the weeks of a rule with an interval whose weeks do not
    // start on Monday, DTSTART's own week skipped; the standard's example below holds us to it.
    if (interval == 1 && pick(3) == 0) g.rule += QByteArray(";WKST=") + weekdays[pick(7)];
  }
  const auto zone = foundation::ZoneTable::of(QTimeZone(g.zone));
  std::optional<qint64> untilUtc;
  switch (pick(3)) {
    case 0:
      g.rule += ";COUNT=" + QByteArray::number(1 + pick(80));
      break;
    case 1:
      untilUtc = zone->toUtc(startWall) + 86400 * (1 + pick(400)) + 3600 * pick(24);
      g.rule += ";UNTIL=" + stamp(*untilUtc) + "Z";
      break;
    default:
      break;
  }
  std::vector<qint64> all = reference(g.rule, startWall, *zone, untilUtc, windowEnd);
  for (int i = 0, n = pick(3); i < n && !all.empty(); ++i) {
    const size_t at = static_cast<size_t>(pick(static_cast<int>(all.size())));
    g.exdates += "EXDATE:" + stamp(all[at]) + "Z\n";
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(at));
  }
  g.expected = std::move(all);
  return g;
}

}  // namespace

TEST(StoreFastPath, givesTheLibrarysOccurrencesOneForOne) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const qint64 from = QDateTime(QDate(2025, 12, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
  const qint64 to = QDateTime(QDate(2028, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
  std::mt19937 rng(20260329);
  std::vector<Generated> rules;
  for (int i = 0; i < 400; ++i) {
    Generated g = generate(rng, to);
    const QByteArray uid = "r" + QByteArray::number(i);
    temp.put(uid + ".ics", ics(event(uid, "SUMMARY:" + uid + "\nDTSTART;TZID=" + g.zone + ":" + g.start +
                                              "\nDURATION:PT1H\nRRULE:" + g.rule + "\n" + g.exdates)));
    rules.push_back(std::move(g));
  }
  Store store(temp.root());
  QHash<QString, std::vector<qint64>> found;
  for (const EventPtr& e : store.events(static_cast<Date>(from), static_cast<Date>(to)))
    found[e->title].push_back(static_cast<qint64>(e->startDate));
  for (size_t i = 0; i < rules.size(); ++i) {
    const Generated& g = rules[i];
    EXPECT_EQ(found.value(QString("r%1").arg(i)), g.expected)
        << "DTSTART;TZID=" << g.zone.constData() << ":" << g.start.constData()
        << " RRULE:" << g.rule.constData() << " " << g.exdates.constData();
  }
}

// The standard's example of what WKST changes, where the library itself goes wrong.
TEST(StoreFastPath, countsWeeksFromTheirFirstDay) {
  testsupport::ScopedTimeZone tz("America/New_York");
  TempStore temp;
  for (const char* wkst : {"MO", "SU"}) {
    temp.put(QString("%1.ics").arg(wkst),
             ics(event(wkst, QByteArray("SUMMARY:") + wkst +
                                 "\nDTSTART;TZID=America/New_York:19970805T090000\n"
                                 "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=" +
                                 wkst)));
  }
  Store store(temp.root());
  QHash<QString, QStringList> days;
  for (const auto& e :
       store.events(at("1997-08-01T00:00", "America/New_York"), at("1997-10-01T00:00", "America/New_York")))
    days[e->title] << local(e->startDate, "America/New_York");
  EXPECT_EQ(days["MO"],
            QStringList({"1997-08-05T09:00", "1997-08-10T09:00", "1997-08-19T09:00", "1997-08-24T09:00"}));
  EXPECT_EQ(days["SU"],
            QStringList({"1997-08-05T09:00", "1997-08-17T09:00", "1997-08-19T09:00", "1997-08-31T09:00"}));
}
