// Files that are broken in the ways real stores are: skipped or read as far as sound, never rewritten.
#include <gtest/gtest.h>

#include "platform/calendarstore/store.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/messagecapture.h"

using namespace calendarstore;
using namespace storetest;

namespace {

// One broken file: data is the whole content of bad.ics, calendar wrapper included where the case
// has one, and name becomes the suffix of the test's name.
struct BadCase {
  const char* name;
  QByteArray data;
  // Leaves out the one event of good.ics, which the test adds itself; 0 therefore means that
  // nothing of the bad file is shown.
  int expectedEvents;  // in January 2026
};

class StoreBadInput : public ::testing::TestWithParam<BadCase> {};

// The event's start, 5 January, lies inside the queried month, so the 0 expected for this file
// cannot come from its date.
QByteArray huge() {
  QByteArray body = event("big", "DTSTART:20260105T100000Z\nDESCRIPTION:");
  body.append(QByteArray(9 * 1024 * 1024, 'x'));
  return ics(body);
}

}  // namespace

// The bad file lies beside a sound one, so a failure that spills over to its neighbour shows as
// well.
TEST_P(StoreBadInput, isSurvived) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QString good = temp.put("good.ics", ics(event("good", "SUMMARY:Good\nDTSTART:20260110T100000Z")));
  const QString bad = temp.put("bad.ics", GetParam().data);
  // Taken before the store exists, so the comparison at the end covers its construction, the query
  // and the refresh.
  const QByteArray before = readFile(bad);
  Store store(temp.root());
  const auto events = store.events(at("2026-01-01T00:00"), at("2026-02-01T00:00"));
  EXPECT_EQ(events.size(), GetParam().expectedEvents + 1);
  // The count alone could be right with the good event lost and one too many read from the bad
  // file.
  bool sawGood = false;
  for (const auto& e : events) sawGood |= e->title == "Good";
  EXPECT_TRUE(sawGood);
  store.refreshSourcesIfNecessary();  // an unchanged bad file is not read again
  EXPECT_EQ(readFile(bad), before);
}

// Binary gives its length, 16, because the data holds zero bytes at which a plain literal would
// end. GarbageRule expects 1 where an unlimited daily rule would give 27, from 5 to 31 January.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreBadInput,
    ::testing::Values(
        BadCase{"NotICalendar", "hello, this is not a calendar\n", 0},
        BadCase{"Binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 0}, BadCase{"Empty", "", 0},
        BadCase{"Truncated", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:t\r\nDTSTART:2026010", 0},
        BadCase{"SeveralUids",
                ics(event("one", "DTSTART:20260105T100000Z") + event("two", "DTSTART:20260106T100000Z")), 0},
        BadCase{"NoUid", ics("BEGIN:VEVENT\nSUMMARY:No uid\nDTSTART:20260105T100000Z\nEND:VEVENT"), 1},
        BadCase{"InvalidDate", ics(event("d", "DTSTART:20261345T990000Z")), 0},
        BadCase{"NoStart", ics(event("n", "SUMMARY:x")), 0},
        BadCase{"EndBeforeStart", ics(event("e", "DTSTART:20260105T100000Z\nDTEND:20260104T100000Z")), 1},
        BadCase{"UntilBeforeStart",
                ics(event("u", "DTSTART:20260105T100000Z\nRRULE:FREQ=DAILY;UNTIL=20200101")), 1},
        BadCase{"GarbageRule",
                ics(event("g", "DTSTART:20260105T100000Z\nRRULE:FREQ=DAILY;COUNT=abc;BYDAY=ZZ")), 1},
        BadCase{"UnknownTzid", ics(event("z", "DTSTART;TZID=Mars/Olympus:20260105T100000")), 1},
        BadCase{"BadAlarmAndAttendee",
                ics(event("a",
                          "DTSTART:20260105T100000Z\nATTENDEE;PARTSTAT=MAYBE:garbage\n"
                          "BEGIN:VALARM\nTRIGGER:soon\nEND:VALARM")),
                1},
        BadCase{"Huge", huge(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// However long it is, a span that runs backwards is an end before the start: logged, and each
// occurrence shown once, at its start. Long ones once overflowed into occurrences without end.
TEST(StoreBadInput, everyNegativeDurationIsAnEndBeforeTheStart) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  // The spans range from one second to almost 100 million days, about 8.6e12 seconds, far beyond
  // 32 bits. The last mixes units: 788,645 seconds backwards.
  for (const char* duration : {"-P1D", "-PT1S", "-P99999999D", "-P9999999W", "-P1W2DT3H4M5S"}) {
    SCOPED_TRACE(duration);
    TempStore temp;
    temp.put("daily.ics", ics(event("daily", "DTSTART:20260105T100000Z\nDURATION:" + QByteArray(duration) +
                                                 "\nRRULE:FREQ=DAILY")));
    // Must stand before the store, so that warnings given while it reads the file are caught too.
    testsupport::ScopedMessageCapture log;
    Store store(temp.root());
    const auto events = store.events(at("2026-01-01T00:00"), at("2027-01-01T00:00"));
    EXPECT_EQ(events.size(), 361);  // 5 January to 31 December
    // Also true of an empty list, so it means something only together with the count above.
    EXPECT_TRUE(std::all_of(events.begin(), events.end(),
                            [](const EventPtr& e) { return e->endDate == e->startDate; }));
    // One line for the file, not one for each of the 361 occurrences.
    EXPECT_EQ(log.warnings().filter("end before start").size(), 1);
  }
}
