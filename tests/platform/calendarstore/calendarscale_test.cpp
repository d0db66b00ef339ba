// Rules that name a calendar scale (RFC 7529) and rule forms the store's own checks do not
// read: each gives the dates the library gives for it, or is read as a single item with one
// log line, and none costs the reader more than a bounded expansion.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <algorithm>
#include <memory>

#include "platform/calendarstore/internal.h"
#include "platform/calendarstore/store.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/messagecapture.h"

using namespace calendarstore;
using namespace storetest;

namespace {

QByteArray seriesFile(const QByteArray& uid, const QByteArray& start, const QByteArray& rule) {
  return ics(event(uid, "SUMMARY:S\nDTSTART:" + start + "\nDURATION:PT1H\nRRULE:" + rule));
}

// The library's own answer for the rule, read afresh from its text: UTC starts in [from, to),
// DTSTART first whether or not the rule names it.
std::vector<qint64> libraryStarts(const QByteArray& rule, const QByteArray& start, qint64 from, qint64 to) {
  icalrecurrencetype r = icalrecurrencetype_from_string(rule.constData());
  const std::unique_ptr<char, decltype(&free)> scale(r.rscale, &free);  // the reader's copy is ours
  icalrecur_iterator* it = icalrecur_iterator_new(r, icaltime_from_string(start.constData()));
  std::vector<qint64> out;
  for (int i = 0; it && i < 1000; ++i) {
    const icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t)) break;
    const qint64 s = icaltime_as_timet(t);
    if (s >= to) break;
    if (s >= from) out.push_back(s);
  }
  if (it) icalrecur_iterator_free(it);
  const qint64 first = icaltime_as_timet(icaltime_from_string(start.constData()));
  if (first >= from && first < to && (out.empty() || out.front() != first)) out.insert(out.begin(), first);
  return out;
}

std::vector<qint64> storeStarts(Store& store, Date from, Date to) {
  std::vector<qint64> out;
  for (const EventPtr& e : store.events(from, to)) out.push_back(static_cast<qint64>(e->startDate));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Once the file's parsed form is gone, the rule still knows its calendar scale: read from
// freed memory it meant another scale or none (only 31 January of the last days of the month).
TEST(StoreCalendarScale, rulesWithACalendarScaleGiveTheLibrarysDates) {
  testsupport::ScopedTimeZone tz("UTC");
  struct Case {
    const char* name;
    QByteArray rule, start;
    const char *from, *to;
    int expected;  // how many dates the series has there
  } cases[] = {
      {"the last day of each month", "RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=BACKWARD", "20260131T100000Z",
       "2026-01-01T00:00", "2026-07-01T00:00", 6},
      {"counted last days", "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=31;SKIP=BACKWARD;COUNT=4",
       "20260131T100000Z", "2026-01-01T00:00", "2027-01-01T00:00", 4},
      {"30 February moved back", "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30;SKIP=BACKWARD",
       "20260105T100000Z", "2026-01-01T00:00", "2031-01-01T00:00", 6},
      {"an Islamic month's last day", "RSCALE=ISLAMIC-CIVIL;FREQ=MONTHLY;BYMONTHDAY=31;SKIP=BACKWARD",
       "20260105T100000Z", "2026-01-01T00:00", "2026-07-01T00:00", 7},
      {"the first of Ramadan", "RSCALE=ISLAMIC-CIVIL;FREQ=YEARLY;BYMONTH=9;BYMONTHDAY=1", "20260105T100000Z",
       "2026-01-01T00:00", "2031-01-01T00:00", 7},
      {"Adar I in leap years", "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L", "20260105T100000Z", "2026-01-01T00:00",
       "2040-01-01T00:00", 6},
      {"a Chinese month's 29th", "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=29;INTERVAL=2", "20260117T100000Z",
       "2026-01-01T00:00", "2027-01-01T00:00", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempStore temp;
    for (int i = 0; i < 3; ++i)
      temp.put(QString("s%1.ics").arg(i), seriesFile("s" + QByteArray::number(i), c.start, c.rule));
    Store store(temp.root());
    const Date from = at(c.from, "UTC"), to = at(c.to, "UTC");
    const std::vector<qint64> expected =
        libraryStarts(c.rule, c.start, static_cast<qint64>(from), static_cast<qint64>(to));
    ASSERT_EQ(expected.size(), static_cast<size_t>(c.expected));  // the library's answer is the right one
    std::vector<qint64> thrice;
    for (qint64 s : expected) thrice.insert(thrice.end(), 3, s);
    EXPECT_EQ(storeStarts(store, from, to), thrice);
  }
}

// Forms that neither the store's checks read nor the library expands in bounded time (one call
// of its iterator searched for seconds, or for ever): read as what the calendar gives them, a
// single item or no further date, with one log line, for queries and completion alike.
TEST(StoreCalendarScale, ruleFormsTheStoreDoesNotReadCostNoUnboundedSearch) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  testsupport::ScopedNow now(at("2026-01-05T12:00"));
  struct Case {
    const char* rule;
    const char* note;  // the log line's reason
    bool keepsRule;    // shown as written (a rule that names no date) or read as a single item
  } cases[] = {
      {"FREQ=MONTHLY;BYMONTH=2L", "30 February", true},
      {"RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2L,3", "leap month in the Gregorian calendar", false},
      {"RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2L;SKIP=FORWARD", "leap month in the Gregorian calendar", false},
      {"RSCALE=ISLAMIC-CIVIL;FREQ=MONTHLY;BYMONTHDAY=31", "calendar scale not read", false},
      {"RSCALE=ISLAMIC-CIVIL;FREQ=MONTHLY;BYMONTH=2L", "calendar scale not read", false},
      {"RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=12L", "calendar scale not read", false},
      {"RSCALE=HEBREW;FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=30", "calendar scale not read", false},
      {"RSCALE=HEBREW;FREQ=MONTHLY;BYMONTHDAY=10;BYDAY=1MO", "calendar scale not read", false},
      {"RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTH=4;SKIP=FORWARD", "calendar scale not read", false},
      {"RSCALE=NOSUCH;FREQ=MONTHLY", "the library cannot expand", false},
      {"FREQ=YEARLY;BYWEEKNO=20;BYMONTH=1", "week-number rule not read", false},
      {"FREQ=YEARLY;BYYEARDAY=1;BYMONTHDAY=2", "the library cannot expand", false},
      {"FREQ=MONTHLY;BYYEARDAY=100", "the library cannot expand", false},
      {"FREQ=WEEKLY;BYMONTHDAY=31", "the library cannot expand", false},
      {"FREQ=DAILY;BYYEARDAY=366;BYMONTH=1", "the library cannot expand", false},
      {"FREQ=DAILY;BYDAY=1MO", "numbered weekday not read", false},
      {"FREQ=DAILY;BYDAY=MO,-1FR;BYMONTH=2", "numbered weekday not read", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const QByteArray data = seriesFile("s", "20260105T100000Z", c.rule);
    {
      testsupport::ScopedMessageCapture log;
      ASSERT_TRUE(detail::parseData(data, "s.ics", {}, "cal"));
      EXPECT_EQ(log.warnings().size(), 1) << log.warnings().join('\n').toStdString();
      EXPECT_TRUE(log.contains(c.note));
    }
    TempStore temp;
    for (int i = 0; i < 20; ++i) temp.put(QString("s%1.ics").arg(i), data);
    const QString reminder =
        temp.put("r.ics",
                 ics("BEGIN:VTODO\nUID:r\nSUMMARY:R\nDUE;TZID=Europe/Berlin:20260105T090000\nRRULE:" +
                     QByteArray(c.rule) + "\nEND:VTODO"),
                 "acct", "list");
    Store store(temp.root());
    EXPECT_EQ(store.events(at("2026-01-01T00:00"), at("2026-02-01T00:00")).size(), 20);
    EXPECT_EQ(store.events(at("2026-02-01T00:00"), at("2036-01-01T00:00")).size(), 0);
    const auto items = store.calendarItems("s");
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items[0]->recurrenceRules.size(), c.keepsRule ? 1 : 0);
    // Completing it finds no next date: the reminder is done, its file keeps the rule as written.
    const auto all = completeTheReminder(store);
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0]->isCompleted);
    EXPECT_TRUE(readFile(reminder).contains(c.rule));
  }
}
