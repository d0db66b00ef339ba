// Files written to hurt the reader, each one of the ways a single file once crashed, hung or
// exhausted the program: read in bounded time and memory, what can be read of it read, the
// rest skipped. Small ones are fixtures under corpus/; the deep and long ones are made here.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <functional>

#include "platform/calendarstore/internal.h"
#include "platform/calendarstore/store.h"
#include "platform/foundation/dispatch.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/messagecapture.h"

using namespace calendarstore;
using namespace storetest;

namespace {

QByteArray corpus(const QString& name) { return readFile(QStringLiteral(QUENBY_STORE_CORPUS "/") + name); }

QByteArray manyRules() {
  QByteArray lines = "SUMMARY:Rules\nDTSTART:20260105T100000Z\nDURATION:PT1H\n";
  for (int i = 0; i < 2000; ++i) lines += "RRULE:FREQ=DAILY;COUNT=" + QByteArray::number(1000 + i) + "\n";
  return ics(event("rules", lines));
}

QByteArray deeplyNested() {
  QByteArray body = event("deep", "DTSTART:20260105T100000Z");
  QByteArray open, close;
  for (int i = 0; i < 100000; ++i) {
    open += "BEGIN:X-NEST\r\n";
    close += "END:X-NEST\r\n";
  }
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + open + body + close + "END:VCALENDAR\r\n";
}

QByteArray longLine() {
  return ics(event("long", "DTSTART:20260105T100000Z\nDESCRIPTION:" + QByteArray(7 * 1024 * 1024, 'x')));
}

// One physical line; the same length folded is read (below).
QByteArray longUnfoldedLine() {
  return ics(event("unfolded", "DTSTART:20260105T100000Z\nDESCRIPTION:" + QByteArray(200 * 1024, 'x')));
}

QByteArray longFoldedLine() {
  QByteArrayList parts(7000, QByteArray(74, 'x'));
  return ics(event("folded", "DTSTART:20260105T100000Z\nDESCRIPTION:" + parts.join("\n ")));
}

QByteArray manyParameters() {
  return ics(
      event("params", "DTSTART" + QByteArray(";TZID=Europe/Berlin").repeated(20000) + ":20260105T100000"));
}

QByteArray manyExdates() {
  QByteArray lines = "DTSTART:20260105T100000Z\nRRULE:FREQ=DAILY\n";
  for (int i = 0; i < 10001; ++i) lines += "EXDATE:20300101T100000Z\n";
  return ics(event("exdates", lines));
}

QByteArray manyZoneBlocks() {
  QByteArray zones;
  for (int i = 0; i < 50000; ++i)
    zones += "BEGIN:VTIMEZONE\nTZID:Z" + QByteArray::number(i) + "\nEND:VTIMEZONE\n";
  return ics(zones + event("zones", "DTSTART:20260105T100000Z"));
}

struct HostileCase {
  const char* name;
  std::function<QByteArray()> data;
  const char* from;  // the query window, Berlin time
  const char* to;
  int expected;
};

class StoreHostileFile : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(StoreHostileFile, isReadWithinBounds) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QString path = temp.put("hostile.ics", GetParam().data());
  const QByteArray before = readFile(path);
  Store store(temp.root());
  EXPECT_EQ(store.events(at(GetParam().from), at(GetParam().to)).size(), GetParam().expected);
  // A query far away costs no more than one nearby.
  EXPECT_LE(store.events(at("2500-01-01T00:00"), at("2500-02-01T00:00")).size(), 31);
  EXPECT_EQ(readFile(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreHostileFile,
    ::testing::Values(
        // An endless rule after a counted one once made the counted one expand to the end of time.
        HostileCase{"CountedThenEndless", [] { return corpus("counted-then-endless.ics"); },
                    "2026-01-01T00:00", "2026-02-01T00:00", 4},
        HostileCase{"CountBillion", [] { return corpus("count-billion.ics"); }, "2026-01-01T00:00",
                    "2026-02-01T00:00", 31},
        HostileCase{"CountHugeMonthly", [] { return corpus("count-huge-monthly.ics"); }, "2026-01-01T00:00",
                    "2026-02-01T00:00", 1},
        HostileCase{"ManyRules", manyRules, "2026-01-01T00:00", "2026-02-01T00:00", 1},
        HostileCase{"WeekNumbersFromTheEnd", [] { return corpus("byweekno-negative.ics"); },
                    "2026-01-01T00:00", "2027-01-01T00:00", 2},
        HostileCase{"ZoneWithMinutelyObservances", [] { return corpus("vtimezone-minutely.ics"); },
                    "2026-01-01T00:00", "2026-02-01T00:00", 1},
        HostileCase{"ImpossibleDate", [] { return corpus("impossible-date.ics"); }, "2026-01-01T00:00",
                    "2027-01-01T00:00", 1},
        HostileCase{"DeeplyNested", deeplyNested, "2026-01-01T00:00", "2026-02-01T00:00", 0},
        HostileCase{"LongLine", longLine, "2026-01-01T00:00", "2026-02-01T00:00", 0},
        HostileCase{"LongUnfoldedLine", longUnfoldedLine, "2026-01-01T00:00", "2026-02-01T00:00", 0},
        HostileCase{"LongFoldedLineIsRead", longFoldedLine, "2026-01-01T00:00", "2026-02-01T00:00", 1},
        HostileCase{"ManyParameters", manyParameters, "2026-01-01T00:00", "2026-02-01T00:00", 0},
        HostileCase{"ManyExdates", manyExdates, "2026-01-01T00:00", "2026-02-01T00:00", 1},
        HostileCase{"ManyZoneBlocks", manyZoneBlocks, "2026-01-01T00:00", "2026-02-01T00:00", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreHostileFile, everyCorpusFileIsSurvived) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  QDirIterator it(QStringLiteral(QUENBY_STORE_CORPUS), {"*.ics"}, QDir::Files);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    temp.put(QFileInfo(path).fileName(), readFile(path));
    ++files;
  }
  ASSERT_GT(files, 5);
  Store store(temp.root());
  EXPECT_FALSE(store.events(at("2026-01-01T00:00"), at("2026-02-01T00:00")).isEmpty());
  EXPECT_FALSE(store.reminders(ReminderPredicate::all()).isEmpty());
}

// Every second of the day, and weekly occurrences that each last two thousand years, so that
// every window overlaps all of them.
TEST(StoreHostileFile, rulesThatExpandBeyondAnyNeedAreBoundedPerQuery) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  for (const char* name : {"subdaily.ics", "years-long-weekly.ics"}) {
    TempStore temp;
    temp.put(name, corpus(name));
    Store store(temp.root());
    testsupport::ScopedMessageCapture log;
    const auto events = store.events(at("2026-01-01T00:00"), at("2026-02-01T00:00"));
    EXPECT_GT(events.size(), 0) << name;
    EXPECT_LE(events.size(), 20001) << name;
    store.events(at("2026-03-01T00:00"), at("2026-04-01T00:00"));
    // Logged once for the file, not at every query.
    EXPECT_EQ(log.warnings().filter("reached its bound").size(), 1) << name;
  }
}

// Week numbers as the standard's own example counts them, in our expansion.
TEST(StoreWeekNumbers, mondayOfWeekTwenty) {
  testsupport::ScopedTimeZone tz("America/New_York");
  TempStore temp;
  temp.put("w.ics", corpus("byweekno-rfc.ics"));
  Store store(temp.root());
  QStringList starts;
  for (const auto& e :
       store.events(at("1997-01-01T00:00", "America/New_York"), at("2000-01-01T00:00", "America/New_York")))
    starts << local(e->startDate, "America/New_York");
  EXPECT_EQ(starts, QStringList({"1997-05-12T09:00", "1998-05-11T09:00", "1999-05-17T09:00"}));
}

TEST(StoreWeekNumbers, weeksBelongToTheirOwnYearAndCountFromTheEnd) {
  testsupport::ScopedTimeZone tz("UTC");
  TempStore temp;
  // Week 1 of 2026 starts on 29 December 2025; 2026 has 53 weeks, so week -1 is week 53; with
  // weeks starting on Sunday, week 1 of 2026 starts on 4 January.
  temp.put("a.ics",
           ics(event("a", "SUMMARY:A\nDTSTART:20200101T080000Z\nRRULE:FREQ=YEARLY;BYWEEKNO=1,-1;BYDAY=MO")));
  temp.put(
      "b.ics",
      ics(event(
          "b",
          "SUMMARY:B\nDTSTART:20200101T080000Z\nRRULE:FREQ=YEARLY;BYWEEKNO=1;BYDAY=SU,MO;WKST=SU;COUNT=14")));
  Store store(temp.root());
  QStringList a, b;
  for (const auto& e : store.events(at("2025-12-01T00:00", "UTC"), at("2027-01-10T00:00", "UTC")))
    (e->title == "A" ? a : b) << local(e->startDate, "UTC").left(10);
  EXPECT_EQ(a, QStringList({"2025-12-22", "2025-12-29", "2026-12-28", "2027-01-04"}));
  // DTSTART is the first of B's fourteen, though the rule does not name it.
  EXPECT_EQ(b, QStringList({"2026-01-04", "2026-01-05", "2027-01-03"}));
  QStringList later;
  for (const auto& e : store.events(at("2033-12-01T00:00", "UTC"), at("2034-02-01T00:00", "UTC")))
    later << e->title + " " + local(e->startDate, "UTC").left(10);
  EXPECT_EQ(later, QStringList({"A 2033-12-26", "A 2034-01-02"}));
}

TEST(StoreOwnZones, aVTimezoneIsReadByItsYearlyRules) {
  testsupport::ScopedTimeZone tz("UTC");
  TempStore temp;
  temp.put("own.ics", corpus("vtimezone-own.ics"));
  Store store(temp.root());
  QStringList starts;
  for (const auto& e : store.events(at("2026-03-20T00:00", "UTC"), at("2026-04-06T00:00", "UTC")))
    starts << local(e->startDate, "UTC");
  // Summer time from the last Sunday of March, as the definition's rule says.
  EXPECT_EQ(starts, QStringList({"2026-03-23T09:00", "2026-03-30T08:00"}));
}

TEST(StoreOwnZones, theCacheKeepsOneZonePerMeaningAndDropsUnusedOnes) {
  using detail::ZoneCache;
  const QByteArray text = corpus("vtimezone-own.ics");
  const QByteArray block = text.mid(text.indexOf("BEGIN:VTIMEZONE"),
                                    text.indexOf("BEGIN:VEVENT") - text.indexOf("BEGIN:VTIMEZONE"));
  QByteArray other = block;
  other.replace("TZID:Own/Central", "TZID:Own/Central\r\nLAST-MODIFIED:20250101T000000Z\r\nX-STAMP:1");
  std::weak_ptr<const detail::Zone> weak;
  {
    const detail::ZonePtr a = ZoneCache::shared().resolve("Own/Central", [&] { return block; });
    const detail::ZonePtr b = ZoneCache::shared().resolve("Own/Central", [&] { return other; });
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    weak = a;
  }
  EXPECT_TRUE(weak.expired());
}

TEST(StoreHostileFile, manyZoneNamesAreResolvedSafelyOnManyThreads) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const char* const zones[] = {"Europe/Berlin", "America/New_York",  "Asia/Tokyo",    "Australia/Sydney",
                               "Africa/Cairo",  "America/Sao_Paulo", "Europe/London", "Asia/Kolkata"};
  for (int i = 0; i < 400; ++i) {
    const QByteArray zone = "/vendor.example/" + QByteArray::number(i) + "/" + zones[i % 8];
    temp.put(QString("z%1.ics").arg(i),
             ics(event("z" + QByteArray::number(i), "DTSTART;TZID=" + zone + ":20260110T100000")));
  }
  Store store(temp.root());
  EXPECT_EQ(store.events(at("2026-01-09T00:00"), at("2026-01-12T00:00")).size(), 400);
}

TEST(StoreHostileFile, completingAnEndlessReminderMovesItToTheNextDay) {
  testsupport::ScopedTimeZone tz("UTC");
  testsupport::ScopedNow now(testsupport::dateIn("2026-01-05T10:00", "UTC"));
  TempStore temp;
  temp.put("water.ics", corpus("reminder-endless.ics"), "acct", "list");
  Store store(temp.root());
  ReminderPtr r = store.reminders(ReminderPredicate::all()).value(0);
  ASSERT_TRUE(r);
  r->isCompleted = true;
  ASSERT_TRUE(store.saveReminder(r));
  const auto open = store.reminders(ReminderPredicate::incomplete(std::nullopt, std::nullopt));
  ASSERT_EQ(open.size(), 1);
  EXPECT_EQ(open[0]->dueDateComponents->day, 6);
}

TEST(StoreOpen, removesOnlyItsOwnOldTemporaryFiles) {
  TempStore temp;
  const QString folder = temp.calendarFolder();
  temp.put("kept.ics", ics(event("kept", "DTSTART:20260105T100000Z")));
  const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600);
  auto make = [&](const QString& name, bool aged) {
    const QString path = folder + "/" + name;
    writeFile(path, "partial");
    if (aged) {
      QFile f(path);
      f.open(QIODevice::ReadWrite);
      f.setFileTime(old, QFileDevice::FileModificationTime);
    }
    return path;
  };
  const QString killedWrite = make(".kept.ics.1a2b3c4d.tmp", true);
  const QString killedMetadata = make(".displayname.00ff00ff.tmp", true);
  const QString writing = make(".kept.ics.5e6f7a8b.tmp", false);
  const QString foreign = make(".kept.ics.swp.tmp", true);
  const QString someoneElses = make("notes.1a2b3c4d.tmp", true);
  const QString upperHex = make(".kept.ics.1A2B3C4D.tmp", true);
  Store store(temp.root());
  EXPECT_FALSE(QFile::exists(killedWrite));
  EXPECT_FALSE(QFile::exists(killedMetadata));
  for (const QString& path : {writing, foreign, someoneElses, upperHex})
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
  EXPECT_EQ(store.events(at("2026-01-01T00:00"), at("2026-02-01T00:00")).size(), 1);
}

// Days that none of the rule's months has are known from the rule alone, and parts that never
// meet on a date in a whole 400-year cycle, though each names real days, from the rule and its
// start: such a rule adds no date and costs no expansion (the series ends with its first date;
// the library would look for a next one for seconds in one call of its iterator), while rules
// that only look alike, or whose dates are rare, still repeat.
TEST(StoreHostileFile, rulesThatNameNoDateAddNoDates) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  constexpr const char* kNoDay = "30 February";
  constexpr const char* kNoMeeting = "400-year cycle";
  struct Case {
    const char* rule;
    const char* note;  // the log line's reason; none: the rule repeats
    int inTheDecade;   // occurrences from 2026 to 2035, the first date among them
  } cases[] = {
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", kNoDay, 1},
      {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=31", kNoDay, 1},
      {"FREQ=DAILY;BYMONTH=4,6,9,11;BYMONTHDAY=31", kNoDay, 1},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-30,30,31", kNoDay, 1},
      {"FREQ=YEARLY;BYMONTH=2;BYDAY=6MO", kNoDay, 1},
      {"FREQ=MONTHLY;BYDAY=1MO;BYMONTHDAY=20", kNoDay, 1},
      {"FREQ=MONTHLY;BYDAY=-1FR;BYMONTHDAY=1,2,3", kNoDay, 1},
      {"FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=1;BYDAY=MO;BYSETPOS=3", kNoMeeting, 1},
      {"FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=1;BYDAY=MO;BYHOUR=9,10,11;BYSETPOS=3", kNoMeeting, 1},
      {"FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=13;BYDAY=FR;BYSETPOS=4", kNoMeeting, 1},
      {"FREQ=YEARLY;BYYEARDAY=366;BYMONTH=1", kNoMeeting, 1},
      {"FREQ=YEARLY;BYMONTHDAY=13;BYDAY=FR;BYSETPOS=2", kNoMeeting, 1},  // read as in January only
      {"FREQ=MONTHLY;INTERVAL=12;BYMONTH=3", kNoMeeting, 1},             // every January only
      {"FREQ=DAILY;INTERVAL=7;BYDAY=TU", kNoMeeting, 1},                 // every seventh day a Monday
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", nullptr, 3},               // 2028 and 2032
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-29", nullptr, 3},
      {"FREQ=YEARLY;BYMONTH=2,3;BYMONTHDAY=30", nullptr, 11},
      {"FREQ=MONTHLY;BYMONTHDAY=31", nullptr, 71},
      {"FREQ=YEARLY;BYMONTH=2;BYDAY=5MO", nullptr, 1},           // next in 2044, on 29 February
      {"FREQ=MONTHLY;BYDAY=MO,1TU;BYMONTHDAY=20", nullptr, 18},  // Mondays on the 20th
      {"FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=1;BYDAY=MO;BYSETPOS=1", nullptr, 3},  // 2028 and 2033
      {"FREQ=MONTHLY;BYMONTHDAY=13;BYDAY=FR", nullptr, 18},
      {"FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=13;BYDAY=FR;BYSETPOS=3", nullptr, 2},
      {"FREQ=MONTHLY;INTERVAL=12;BYMONTH=1", nullptr, 10},
      {"FREQ=YEARLY;BYMONTHDAY=13;BYDAY=FR", nullptr, 2},  // 13 January 2034
      // As the library reads them: positions in a day's set, a day named twice counted twice.
      {"FREQ=DAILY;BYMONTHDAY=31;BYMONTH=1;BYDAY=MO;BYSETPOS=2", nullptr, 3},
      {"FREQ=YEARLY;BYMONTH=1,3;BYMONTHDAY=7,-25;BYSETPOS=-3", nullptr, 11},
      {"FREQ=MONTHLY;BYDAY=MO,TU;BYSETPOS=-1", nullptr, 121},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO", nullptr, 1},  // next in 2044
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    TempStore temp;
    const QByteArray data =
        ics(event("r", "SUMMARY:R\nDTSTART:20260105T100000Z\nRRULE:" + QByteArray(c.rule)));
    testsupport::ScopedMessageCapture log;
    const auto record = detail::parseData(data, "r.ics", {}, "cal");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->spanEnd < detail::kNoEnd, c.note != nullptr);
    EXPECT_EQ(log.contains("adds no dates"), c.note != nullptr);
    if (c.note) {
      EXPECT_TRUE(log.contains(c.note));
    }
    // Files of the rule in numbers, as a synced calendar brings them.
    for (int i = 0; i < 20; ++i) temp.put(QString("r%1.ics").arg(i), data);
    Store store(temp.root());
    EXPECT_EQ(store.events(at("2026-01-01T00:00"), at("2036-01-01T00:00")).size(), 20 * c.inTheDecade);
    const auto items = store.calendarItems("r");
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items[0]->recurrenceRules.size(), 1);  // still shown as written
  }
}

// A reminder whose rule has no date after the one done: completing it completes it, and the
// search for a next date ends soon (it once went on to the year 9999, seconds on end).
TEST(StoreHostileFile, completingAReminderThatNeverComesAgainCompletesIt) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  testsupport::ScopedNow now(at("2026-03-05T12:00"));
  for (const char* rule : {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=31", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30",
                           "FREQ=MONTHLY;BYDAY=1MO;BYMONTHDAY=20", "FREQ=YEARLY;BYYEARDAY=366;BYMONTH=1",
                           "FREQ=DAILY;UNTIL=20260305T235959Z"}) {
    SCOPED_TRACE(rule);
    TempStore temp;
    const QString path =
        temp.put("r.ics",
                 ics("BEGIN:VTODO\nUID:r\nSUMMARY:R\nDUE;TZID=Europe/Berlin:20260305T090000\n"
                     "RRULE:" +
                     QByteArray(rule) + "\nEND:VTODO"),
                 "acct", "list");
    Store store(temp.root());
    const auto all = completeTheReminder(store);
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0]->isCompleted);
    EXPECT_EQ(all[0]->dueDateComponents->day, 5);
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.contains("STATUS:COMPLETED") && text.contains(rule));
  }
}
