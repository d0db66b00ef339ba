// Event fields, recurrence, overrides and zones.
#include <gtest/gtest.h>

#include "platform/calendarstore/store.h"
#include "tests/platform/calendarstore/fixtures.h"

using namespace calendarstore;
using namespace storetest;

namespace {

// Gives the starts as wall-clock text in the zone, in the order the store returned them and with
// duplicates kept, so comparing the list also checks order and repeats.
QStringList startsOf(const QList<EventPtr>& events, const QByteArray& zone = "Europe/Berlin") {
  QStringList out;
  for (const auto& e : events) out << local(e->startDate, zone);
  return out;
}

}  // namespace

// One event carries nearly every property the store reads, and each is checked against the value
// written in the file. Its times are in March before the clocks change, so Berlin is one hour
// ahead of UTC throughout.
TEST(StoreEvents, readsEveryField) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // The source's addresses decide which attendee is the current user. The file is in place before
  // the store is made, and the attendee below spells the same address with a capital M.
  writeFile(temp.root() + "/acct/.quenby-source", "type=caldav\naddresses=me@example.org\n");
  // A raw literal, so the backslashes in SUMMARY and DESCRIPTION reach the file as iCalendar
  // escapes instead of being read by the C++ compiler.
  temp.put("full.ics", ics(R"(BEGIN:VEVENT
UID:full-1
SUMMARY:Planning\, part 2
LOCATION:Room 4
DESCRIPTION:Line one\nLine two
URL:https://example.org/p
DTSTART;TZID=Europe/Berlin:20260310T093000
DTEND;TZID=Europe/Berlin:20260310T110000
TRANSP:TRANSPARENT
STATUS:CANCELLED
CLASS:PRIVATE
CREATED:20260101T080000Z
LAST-MODIFIED:20260102T080000Z
ORGANIZER;CN=Boss:mailto:boss@example.org
ATTENDEE;CN=Me;PARTSTAT=TENTATIVE;ROLE=OPT-PARTICIPANT:mailto:Me@example.org
ATTENDEE;CUTYPE=ROOM;PARTSTAT=ACCEPTED:mailto:room@example.org
X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-APPLE-RADIUS=70;X-TITLE=Room 4:geo:52.5,13.4
X-APPLE-TRAVEL-DURATION;VALUE=DURATION:PT30M
X-APPLE-TRAVEL-START;ROUTING=TRANSIT;VALUE=URI;X-TITLE=Home:geo:52.4,13.3
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER:-PT15M
END:VALARM
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER;RELATED=END:PT0S
END:VALARM
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER;VALUE=DATE-TIME:20260310T070000Z
X-APPLE-PROXIMITY:DEPART
X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Office:geo:52.1,13.1
END:VALARM
END:VEVENT)"));
  Store store(temp.root());
  const auto events = store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00"));
  ASSERT_EQ(events.size(), 1);
  const Event& e = *events[0];
  // The escaped comma loses its backslash here, and the escaped n in the notes below becomes a
  // real line break.
  EXPECT_EQ(e.title, "Planning, part 2");
  EXPECT_EQ(e.location, "Room 4");
  EXPECT_EQ(e.notes, "Line one\nLine two");
  EXPECT_EQ(e.url, QUrl("https://example.org/p"));
  EXPECT_EQ(e.startDate, at("2026-03-10T09:30"));
  EXPECT_EQ(e.endDate, at("2026-03-10T11:00"));
  // An event that does not repeat is its own only occurrence, so its slot is simply its start.
  EXPECT_EQ(e.occurrenceDate, e.startDate);
  EXPECT_FALSE(e.isAllDay);
  EXPECT_FALSE(e.isDetached);
  EXPECT_EQ(e.timeZone.id(), "Europe/Berlin");
  EXPECT_EQ(e.availability, Availability::Free);
  EXPECT_EQ(e.status, EventStatus::Canceled);
  EXPECT_EQ(e.privacyLevel, 3);
  EXPECT_EQ(e.creationDate, at("2026-01-01T08:00", "UTC"));
  EXPECT_EQ(e.lastModifiedDate, at("2026-01-02T08:00", "UTC"));
  ASSERT_TRUE(e.organizer);
  EXPECT_EQ(e.organizer->name, "Boss");
  EXPECT_FALSE(e.organizer->isCurrentUser);
  ASSERT_EQ(e.attendees.size(), 2);
  EXPECT_TRUE(e.attendees[0].isCurrentUser);
  EXPECT_EQ(e.attendees[0].participantStatus, ParticipantStatus::Tentative);
  EXPECT_EQ(e.attendees[0].participantRole, ParticipantRole::Optional);
  EXPECT_EQ(e.attendees[0].url, QUrl("mailto:Me@example.org"));
  EXPECT_EQ(e.attendees[1].participantType, ParticipantType::Room);
  EXPECT_EQ(e.attendees[1].participantStatus, ParticipantStatus::Accepted);
  ASSERT_TRUE(e.structuredLocation);
  EXPECT_EQ(e.structuredLocation->title, "Room 4");
  EXPECT_EQ(e.structuredLocation->radius, 70);
  // The order of the geo link is kept, latitude before longitude.
  EXPECT_EQ(e.structuredLocation->geoLocation, (Coordinate{52.5, 13.4}));
  // Seconds: PT30M is 30 * 60.
  EXPECT_EQ(e.travelTime, 1800);
  EXPECT_EQ(e.travelRouting, "TRANSIT");
  ASSERT_TRUE(e.travelStartLocation);
  EXPECT_EQ(e.travelStartLocation->title, "Home");
  ASSERT_EQ(e.alarms.size(), 3);
  // Seconds from the start, negative before it: 15 * 60 = 900.
  EXPECT_EQ(e.alarms[0].relativeOffset, -900);
  // RELATED=END is turned into an offset from the start: 09:30 to 11:00 is 5,400 seconds, and PT0S
  // adds nothing.
  EXPECT_EQ(e.alarms[1].relativeOffset, 5400);  // at the end of a 90-minute event
  // This alarm has a fixed moment and a place at once; reading the one must not drop the other.
  EXPECT_EQ(e.alarms[2].absoluteDate, at("2026-03-10T07:00", "UTC"));
  EXPECT_EQ(e.alarms[2].proximity, AlarmProximity::Leave);
  EXPECT_EQ(e.alarms[2].structuredLocation->title, "Office");
  EXPECT_EQ(e.calendarItemExternalIdentifier, "full-1");
  // The file's path has both a dot and slashes, so the identifier cannot simply be that path.
  EXPECT_FALSE(e.calendarItemIdentifier.contains('.') || e.calendarItemIdentifier.contains('/'));
  EXPECT_EQ(e.file.path, temp.calendarFolder() + "/full.ics");
  EXPECT_GT(e.file.size, 0);
}

// The store's own attachments: links in URI form, in file order, on every occurrence; an
// inline one, an alarm's sound and a broken link are not among them.
TEST(StoreEvents, attachmentsInUriFormAreRead) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // Four ATTACH lines belong to the event and two of them count. The fifth is inside the VALARM
  // and so belongs to the alarm; reading properties without regard to nesting would add it to the
  // event's list.
  temp.put("attached.ics", ics(event("attached-1", R"(SUMMARY:Review
DTSTART:20260105T100000Z
DTEND:20260105T110000Z
RRULE:FREQ=DAILY;COUNT=2
ATTACH:file:///home/ann/My%20Notes.txt
ATTACH;FMTTYPE=application/pdf;FILENAME=agenda.pdf:https://dav.example.org/a/agenda.pdf
ATTACH;ENCODING=BASE64;VALUE=BINARY;FMTTYPE=text/plain:SGVsbG8=
ATTACH:not a link
BEGIN:VALARM
ACTION:AUDIO
ATTACH;VALUE=URI:Chord
TRIGGER:-PT15M
END:VALARM)")));
  temp.put("plain.ics",
           ics(event("plain-1", "SUMMARY:Plain\nDTSTART:20260105T120000Z\nDTEND:20260105T130000Z")));
  const Store store(temp.root());
  // Two days hold both occurrences of the series, on the 5th and the 6th, and the plain event:
  // three in all.
  const auto events = store.events(at("2026-01-05T00:00"), at("2026-01-07T00:00"));
  ASSERT_EQ(events.size(), 3);
  for (const EventPtr& e : events) {
    // The event without ATTACH lines guards against attachments carried over from the file read
    // beside it.
    if (e->title == "Plain") {
      EXPECT_TRUE(e->attachments.isEmpty());
      continue;
    }
    ASSERT_EQ(e->attachments.size(), 2) << local(e->startDate).toStdString();
    // The path comes back decoded: %20 in the link is a space in the file name.
    EXPECT_EQ(e->attachments[0].urlOnDisk(), "/home/ann/My Notes.txt");
    EXPECT_EQ(e->attachments[1].url, QUrl("https://dav.example.org/a/agenda.pdf"));
    EXPECT_EQ(e->attachments[1].urlOnDisk(), std::nullopt) << "not on this machine";
  }
  // The first event is surely an attached one: it starts at 10:00 UTC on the 5th, two hours before
  // the plain event.
  const auto item = store.calendarItem(events[0]->calendarItemIdentifier);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->attachments.size(), 2) << "the item itself, as lookups answer it";
}

// Covers the starts that name no zone: dates and floating times are placed in the user's zone,
// here New York, and the events report no zone of their own.
TEST(StoreEvents, allDayFloatingAndDefaults) {
  testsupport::ScopedTimeZone tz("America/New_York");
  TempStore temp;
  temp.put("a.ics", ics(event("allday", "DTSTART;VALUE=DATE:20260310\nDTEND;VALUE=DATE:20260312")));
  temp.put("b.ics", ics(event("float", "SUMMARY:Float\nDTSTART:20260310T090000\nDURATION:PT1H")));
  temp.put("c.ics", ics(event("oneday", "DTSTART;VALUE=DATE:20260311")));
  Store store(temp.root());
  // The checks below go by index and rely on the order of starts: the all-day event at midnight on
  // the 10th, Float at 09:00, then the one-day event on the 11th.
  const auto events =
      store.events(at("2026-03-10T00:00", "America/New_York"), at("2026-03-13T00:00", "America/New_York"));
  ASSERT_EQ(events.size(), 3);
  const Event& allDay = *events[0];
  EXPECT_TRUE(allDay.isAllDay);
  EXPECT_EQ(allDay.title, "");  // no SUMMARY
  EXPECT_EQ(allDay.startDate, at("2026-03-10T00:00", "America/New_York"));
  // DTEND is exclusive in the file, but the store's end is the last second of the last day: 12
  // March as DTEND gives 11 March 23:59:59.
  EXPECT_EQ(allDay.endDate, at("2026-03-12T00:00", "America/New_York") - 1);
  EXPECT_FALSE(allDay.timeZone.isValid());
  EXPECT_EQ(events[1]->title, "Float");
  EXPECT_EQ(events[1]->endDate - events[1]->startDate, 3600);
  EXPECT_FALSE(events[1]->timeZone.isValid());
  EXPECT_EQ(events[2]->endDate,
            at("2026-03-12T00:00", "America/New_York") - 1);  // DATE without DTEND: one day
  {
    // Floating times stay at their wall-clock time in whatever zone the user is in.
    testsupport::ScopedTimeZone tokyo("Asia/Tokyo");
    // The same store is asked again after the zone has changed, so starts worked out for New York
    // must not be given out here. Midnight to midnight in Tokyo begins 13 hours before the New
    // York day of the same date.
    const auto there =
        store.events(at("2026-03-10T00:00", "Asia/Tokyo"), at("2026-03-11T00:00", "Asia/Tokyo"));
    QStringList starts;
    for (const auto& e : there) starts << local(e->startDate, "Asia/Tokyo");
    // Looked up by value, since only the two starts matter here and not their places in the list.
    EXPECT_TRUE(starts.contains("2026-03-10T09:00"));
    EXPECT_TRUE(starts.contains("2026-03-10T00:00"));
  }
}

// The event's lines, the queried window and the exact starts expected in it. The window and the
// starts are in Berlin time, whatever zone the lines use, so 09:00 UTC in winter is expected as
// 10:00.
struct RecurrenceCase {
  const char* name;
  QByteArray lines;
  const char* from;
  const char* to;
  QStringList starts;
};

class StoreRecurrence : public ::testing::TestWithParam<RecurrenceCase> {};

// Compares the whole list, so a missing, additional or misplaced occurrence fails the case as much
// as a wrong time does.
TEST_P(StoreRecurrence, expandsInTheWindow) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("r.ics", ics(event("r", GetParam().lines)));
  Store store(temp.root());
  EXPECT_EQ(startsOf(store.events(at(GetParam().from), at(GetParam().to))), GetParam().starts);
}

// DailyCountFarWindow has its last date in the window: 98 steps of 3 days after 1 January is day
// 295, 22 October; without COUNT the 25th would follow. UNTIL at 08:00 UTC is 10:00 in Berlin in
// June, exactly the start on the 3rd, which is still included. DailyThroughTheSpringGap meets
// 02:30 on 29 March, a time the clocks skip: it moves to 03:30 that day only. OverlapFromBefore
// finds an occurrence that began the evening before the window and runs until 02:00, so a window
// must look back by the event's length.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreRecurrence,
    ::testing::Values(
        RecurrenceCase{"WeeklyAcrossDst",
                       "DTSTART;TZID=Europe/Berlin:20260316T100000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY",
                       "2026-03-20T00:00",
                       "2026-04-07T00:00",
                       {"2026-03-23T10:00", "2026-03-30T10:00", "2026-04-06T10:00"}},
        RecurrenceCase{
            "WeeklyDaysEveryOtherWeek",
            "DTSTART;TZID=Europe/Berlin:20260105T080000\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;WKST=MO",
            "2026-01-01T00:00",
            "2026-01-26T00:00",
            {"2026-01-05T08:00", "2026-01-08T08:00", "2026-01-19T08:00", "2026-01-22T08:00"}},
        RecurrenceCase{"WeeklyCountStartsMidWeek",
                       "DTSTART:20260107T090000Z\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=4",
                       "2026-01-01T00:00",
                       "2026-03-01T00:00",
                       {"2026-01-07T10:00", "2026-01-09T10:00", "2026-01-12T10:00", "2026-01-14T10:00"}},
        RecurrenceCase{"DailyCountFarWindow",
                       "DTSTART;TZID=Europe/Berlin:20250101T070000\nRRULE:FREQ=DAILY;INTERVAL=3;COUNT=99",
                       "2025-10-20T00:00",
                       "2025-11-01T00:00",
                       {"2025-10-22T07:00"}},
        RecurrenceCase{"DailyUntilUtcInclusive",
                       "DTSTART;TZID=Europe/Berlin:20260601T100000\nRRULE:FREQ=DAILY;UNTIL=20260603T080000Z",
                       "2026-05-01T00:00",
                       "2026-07-01T00:00",
                       {"2026-06-01T10:00", "2026-06-02T10:00", "2026-06-03T10:00"}},
        RecurrenceCase{"MonthlyLastFriday",
                       "DTSTART;TZID=Europe/Berlin:20260130T120000\nRRULE:FREQ=MONTHLY;BYDAY=-1FR",
                       "2026-03-01T00:00",
                       "2026-06-01T00:00",
                       {"2026-03-27T12:00", "2026-04-24T12:00", "2026-05-29T12:00"}},
        RecurrenceCase{"YearlyFarFromStart",
                       "DTSTART;VALUE=DATE:20000229\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1",
                       "2027-02-01T00:00",
                       "2028-03-01T00:00",
                       {"2027-02-28T00:00", "2028-02-29T00:00"}},
        RecurrenceCase{"ExdateAndRdate",
                       "DTSTART;TZID=Europe/Berlin:20260302T090000\nRRULE:FREQ=DAILY;COUNT=4\n"
                       "EXDATE;TZID=Europe/Berlin:20260303T090000\nRDATE;TZID=Europe/Berlin:20260310T150000",
                       "2026-03-01T00:00",
                       "2026-03-31T00:00",
                       {"2026-03-02T09:00", "2026-03-04T09:00", "2026-03-05T09:00", "2026-03-10T15:00"}},
        RecurrenceCase{"UntilBeforeStartKeepsTheFirst",
                       "DTSTART:20260302T090000Z\nRRULE:FREQ=DAILY;UNTIL=20250101T000000Z",
                       "2026-03-01T00:00",
                       "2026-03-31T00:00",
                       {"2026-03-02T10:00"}},
        RecurrenceCase{"InvalidRuleReadsAsSingle",
                       "DTSTART:20260302T090000Z\nRRULE:FREQ=SOMETIMES;BYDAY=XX",
                       "2026-03-01T00:00",
                       "2026-03-31T00:00",
                       {"2026-03-02T10:00"}},
        RecurrenceCase{
            "MonthlyLastWeekday",
            "DTSTART;TZID=Europe/Berlin:20260130T170000\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
            "2026-02-01T00:00",
            "2026-06-01T00:00",
            {"2026-02-27T17:00", "2026-03-31T17:00", "2026-04-30T17:00", "2026-05-29T17:00"}},
        RecurrenceCase{"AllDayWeeklyUntilDate",
                       "DTSTART;VALUE=DATE:20260302\nRRULE:FREQ=WEEKLY;UNTIL=20260316",
                       "2026-03-01T00:00",
                       "2026-04-01T00:00",
                       {"2026-03-02T00:00", "2026-03-09T00:00", "2026-03-16T00:00"}},
        RecurrenceCase{"FloatingKeepsWallClockOverDst",
                       "DTSTART:20260327T080000\nRRULE:FREQ=DAILY;COUNT=3",
                       "2026-03-01T00:00",
                       "2026-04-01T00:00",
                       {"2026-03-27T08:00", "2026-03-28T08:00", "2026-03-29T08:00"}},
        RecurrenceCase{"DailyThroughTheSpringGap",
                       "DTSTART;TZID=Europe/Berlin:20260328T023000\nRRULE:FREQ=DAILY;COUNT=3",
                       "2026-03-01T00:00",
                       "2026-04-01T00:00",
                       {"2026-03-28T02:30", "2026-03-29T03:30", "2026-03-30T02:30"}},
        RecurrenceCase{
            "OverlapFromBefore",
            "DTSTART;TZID=Europe/Berlin:20260301T220000\nDTEND;TZID=Europe/Berlin:20260302T020000\n"
            "RRULE:FREQ=DAILY",
            "2026-03-05T00:00",
            "2026-03-05T01:00",
            {"2026-03-04T22:00"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three components with one UID in one file form a single series. Each override names the slot it
// replaces by RECURRENCE-ID, the start the series would have had there, and may put the occurrence
// at quite another time.
TEST(StoreEvents, overridesMergeIntoTheirSeries) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // Ten days, 2 to 11 March. The overrides take slots from these ten and add none.
  const QByteArray series =
      event("s",
            "SUMMARY:Standup\nDTSTART;TZID=Europe/Berlin:20260302T090000\nDURATION:PT15M\n"
            "RRULE:FREQ=DAILY;COUNT=10") +
      // moved from the 3rd into the next month
      event("s",
            "SUMMARY:Moved\nRECURRENCE-ID;TZID=Europe/Berlin:20260303T090000\n"
            "DTSTART;TZID=Europe/Berlin:20260401T140000\nDURATION:PT30M") +
      // from the 8th on: an hour later, renamed
      event("s",
            "SUMMARY:Later\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:"
            "20260308T090000\nDTSTART;TZID=Europe/Berlin:20260308T100000\nDURATION:PT15M");
  temp.put("s.ics", ics(series));
  // An override with no series in the file to belong to. It is shown as an event of its own, at
  // its own start: 12:00 UTC, 13:00 in Berlin.
  temp.put("orphan.ics",
           ics(event("o", "SUMMARY:Lone\nRECURRENCE-ID:20260305T080000Z\nDTSTART:20260305T120000Z")));
  Store store(temp.root());
  // Ten entries: the series' ten less the one moved to April, plus the lone one.
  const auto march = store.events(at("2026-03-01T00:00"), at("2026-03-31T00:00"));
  QStringList got;
  // The d marks detached occurrences, so the list tells an override itself from occurrences that
  // merely follow its change.
  for (const auto& e : march) got << local(e->startDate) + " " + e->title + (e->isDetached ? " d" : "");
  // Only the 8th, named by the RANGE override, is detached. The 9th to the 11th take its title and
  // its shift of one hour but remain ordinary occurrences, and the series still ends on the 11th
  // because COUNT runs from the first start.
  EXPECT_EQ(got, QStringList({"2026-03-02T09:00 Standup", "2026-03-04T09:00 Standup",
                              "2026-03-05T09:00 Standup", "2026-03-05T13:00 Lone", "2026-03-06T09:00 Standup",
                              "2026-03-07T09:00 Standup", "2026-03-08T10:00 Later d",
                              "2026-03-09T10:00 Later", "2026-03-10T10:00 Later", "2026-03-11T10:00 Later"}));
  // The moved occurrence must be found by its new time, although its slot lies weeks before this
  // window and the series itself ends in March.
  const auto april = store.events(at("2026-04-01T00:00"), at("2026-04-02T00:00"));
  ASSERT_EQ(april.size(), 1);
  EXPECT_EQ(april[0]->title, "Moved");
  EXPECT_TRUE(april[0]->isDetached);
  // Still the slot it was moved from, not its new start; together with the identifier this tells
  // which occurrence it is.
  EXPECT_EQ(april[0]->occurrenceDate, at("2026-03-03T09:00"));
  // The first entry in March is a plain occurrence of the series, so an override shares its
  // series' identifier.
  EXPECT_EQ(april[0]->eventIdentifier, march[0]->eventIdentifier);
  // The override's own component has no RRULE; the rule seen here is that of the series.
  EXPECT_EQ(april[0]->recurrenceRules.size(), 1);
}

// Here the lines are everything inside the calendar, not just an event's properties, so that a
// case can bring a VTIMEZONE of its own.
struct ZoneCase {
  const char* name;
  QByteArray lines;
  const char* expectedBerlin;
};

class StoreZones : public ::testing::TestWithParam<ZoneCase> {};

// Each event starts at 09:00 on 10 January in its own zone. The window is in Berlin time and wide
// enough for the results, from 01:00 to 15:00 on that day.
TEST_P(StoreZones, resolvesTzid) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("z.ics", ics(GetParam().lines));
  Store store(temp.root());
  const auto events = store.events(at("2026-01-10T00:00"), at("2026-01-12T00:00"));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(local(events[0]->startDate), GetParam().expectedBerlin);
}

// New York at 09:00 is 14:00 UTC and 15:00 in Berlin, also under its Windows name. The prefixed
// name counts by its ending, Asia/Tokyo: midnight UTC, 01:00 in Berlin. The file's own definition,
// three hours ahead of UTC, gives 06:00 UTC and 07:00. A name that leads to no zone leaves the
// time floating, so it stays 09:00 for the user.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreZones,
    ::testing::Values(
        ZoneCase{"Iana", event("z", "DTSTART;TZID=America/New_York:20260110T090000"), "2026-01-10T15:00"},
        ZoneCase{"Windows", event("z", "DTSTART;TZID=Eastern Standard Time:20260110T090000"),
                 "2026-01-10T15:00"},
        ZoneCase{"Prefixed", event("z", "DTSTART;TZID=/mozilla.org/20050126_1/Asia/Tokyo:20260110T090000"),
                 "2026-01-10T01:00"},
        ZoneCase{"OwnDefinition",
                 "BEGIN:VTIMEZONE\nTZID:Custom Plus Three\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                 "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n" +
                     event("z", "DTSTART;TZID=Custom Plus Three:20260110T090000"),
                 "2026-01-10T07:00"},
        ZoneCase{"UnknownReadsFloating", event("z", "DTSTART;TZID=Nowhere/Special:20260110T090000"),
                 "2026-01-10T09:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tells the two kinds of identifier apart: the store's own names one item in one calendar, while
// the UID from the file may belong to several.
TEST(StoreEvents, lookupsByIdentifier) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("s.ics", ics(event("uid-1", "SUMMARY:Weekly\nDTSTART:20260105T090000Z\nRRULE:FREQ=WEEKLY")));
  temp.put("copy.ics", ics(event("uid-1", "SUMMARY:Copy\nDTSTART:20260202T090000Z")), "other", "cal");
  Store store(temp.root());
  // The series starts on Monday 5 January, so its fifth date is 2 February at 09:00 UTC, the very
  // moment of the copy.
  const auto occurrences = store.events(at("2026-02-01T00:00"), at("2026-02-08T00:00"));
  ASSERT_EQ(occurrences.size(), 2);
  // Both events start together, so their order is not relied on; the title picks the one from the
  // series.
  const QString id =
      occurrences[0]->calendarItemExternalIdentifier == "uid-1" && occurrences[0]->title == "Weekly"
          ? occurrences[0]->eventIdentifier
          : occurrences[1]->eventIdentifier;
  // The identifier came from the occurrence in February, but it names the series, and the lookup
  // answers with its first occurrence, on 5 January.
  const EventPtr first = store.event(id);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title, "Weekly");
  EXPECT_EQ(first->startDate, at("2026-01-05T09:00", "UTC"));
  // The same identifier also finds the item itself, through the lookup that is not limited to
  // events.
  ASSERT_TRUE(store.calendarItem(id));
  EXPECT_EQ(store.calendarItem(id)->entityType(), EntityType::Event);
  EXPECT_EQ(store.calendarItems("uid-1").size(), 2);
  // An unknown identifier is an ordinary answer: an empty list here, null from the single lookup
  // below.
  EXPECT_TRUE(store.calendarItems("nope").isEmpty());
  EXPECT_FALSE(store.calendarItem("nope"));
  // The same UID in two calendars gives two items.
  EXPECT_NE(store.calendarItems("uid-1")[0]->calendarItemIdentifier,
            store.calendarItems("uid-1")[1]->calendarItemIdentifier);
}

TEST(StoreEvents, repeatedHourTakesItsFirstOccurrence) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // On this night 02:30 comes twice in Berlin, at 00:30 UTC in summer time and at 01:30 UTC in
  // winter time, and the file does not say which is meant.
  temp.put("f.ics", ics(event("f", "DTSTART;TZID=Europe/Berlin:20261025T023000\nDURATION:PT30M")));
  Store store(temp.root());
  const auto events = store.events(at("2026-10-25T00:00"), at("2026-10-26T00:00"));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0]->startDate,
            at("2026-10-25T00:30", "UTC"));  // 02:30 summer time, before the clocks go back
}

// The written form has an order of its own: INTERVAL or COUNT follows FREQ, BYMONTHDAY stands
// before BYMONTH, and WKST comes last, however the parts were arranged when read. Within a part
// the values keep their order, as in 1,-1.
TEST(StoreEvents, recurrenceRuleReadsAndWritesRRule) {
  const struct {
    const char* rrule;
    const char* written;
  } cases[] = {
      {"FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2;WKST=SU", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;WKST=SU"},
      {"FREQ=MONTHLY;BYDAY=-1FR;COUNT=5", "FREQ=MONTHLY;COUNT=5;BYDAY=-1FR"},
      {"FREQ=YEARLY;BYMONTH=2,8;BYMONTHDAY=1,-1;BYSETPOS=1",
       "FREQ=YEARLY;BYMONTHDAY=1,-1;BYMONTH=2,8;BYSETPOS=1"},
      {"FREQ=DAILY;UNTIL=20260603T080000Z", "FREQ=DAILY;UNTIL=20260603T080000Z"},
  };
  for (const auto& c : cases) {
    const auto rule = RecurrenceRule::fromRRule(c.rrule);
    ASSERT_TRUE(rule) << c.rrule;
    // An exact text, so a change to the order of the parts fails here even if the rule still means
    // the same.
    EXPECT_EQ(rule->toRRule(), c.written);
    // Reading the written text must give an equal rule, so writing loses nothing that the rule
    // holds.
    EXPECT_EQ(RecurrenceRule::fromRRule(rule->toRRule()), rule) << c.rrule;
  }
  const auto monthly = RecurrenceRule::fromRRule("FREQ=MONTHLY;BYDAY=-1FR;COUNT=5");
  // Weekdays count from Sunday as 1, so 6 is Friday; the second number is the position in the
  // month, -1 for the last.
  EXPECT_EQ(monthly->daysOfTheWeek, (QList<RecurrenceDayOfWeek>{{6, -1}}));
  EXPECT_EQ(monthly->recurrenceEnd->occurrenceCount, 5);
  // A position of 0 means every such weekday and writes no number, and an interval of 1, the
  // default, is not written either.
  EXPECT_EQ(RecurrenceRule(RecurrenceFrequency::Weekly, 1, {{2, 0}}, {}, {}, {}, {}, {},
                           RecurrenceEnd{std::nullopt, 3})
                .toRRule(),
            "FREQ=WEEKLY;COUNT=3;BYDAY=MO");
  // HOURLY is a proper iCalendar frequency, yet it yields no rule, the same as text that is no
  // rule at all.
  EXPECT_FALSE(RecurrenceRule::fromRRule("FREQ=HOURLY"));
  EXPECT_FALSE(RecurrenceRule::fromRRule("nonsense"));
}

// Enough items that the query runs on several threads: what it builds alongside each event
// comes back in the events' order, and the events share the store's calendars and zones.
TEST(StoreEvents, buildsAlongsideEachEventInTheEventsOrder) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // 870 single items and 30 series of 20 days. The series start on the 10th, 16th or 22nd and have
  // 20, 16 or 10 dates in March, 460 together, so the month holds 1,330 events.
  for (int i = 0; i < 900; ++i) {
    // Days 10 to 27 and hours 10 to 18 have two digits without padding, as the date form needs.
    const QByteArray day = QByteArray::number(10 + i % 18);
    const QByteArray hour = QByteArray::number(10 + i % 9);
    const QByteArray rule = i % 30 == 0 ? "RRULE:FREQ=DAILY;COUNT=20\n" : "";
    temp.put(QString("e%1.ics").arg(i),
             ics(event("many-" + QByteArray::number(i),
                       "SUMMARY:Item " + QByteArray::number(i) + "\n" + rule +
                           "DTSTART;TZID=Europe/Berlin:202603" + day + "T" + hour +
                           "0000\nDTEND;TZID=Europe/Berlin:202603" + day + "T" + hour + "3000")),
             "acct", QString("cal%1").arg(i % 3));
  }
  // Declared outside the block below, so that the events outlive the store they came from.
  QList<EventPtr> plain;
  QStringList built;
  QString calendarOfFirst;
  {
    Store store(temp.root());
    plain = store.events(at("2026-03-01T00:00"), at("2026-04-01T00:00"));
    ASSERT_GT(plain.size(), 1000);
    calendarOfFirst = store.calendar(plain.front()->calendar->calendarIdentifier)->calendarIdentifier;
    // None, one or two things per event.
    auto wanted = [](const Event& e, int k) {
      // Title, start and number together show which event an entry was built for and its place
      // among that event's entries.
      return QString("%1 %2 #%3").arg(e.title).arg(static_cast<qint64>(e.startDate)).arg(k);
    };
    // Events may be handled on different threads, so the callback changes nothing but the list it
    // is handed; anything else it wrote to would need a lock.
    built = store.events<QString>(at("2026-03-01T00:00"), at("2026-04-01T00:00"), std::nullopt,
                                  [&](const EventPtr& e, QList<QString>& out) {
                                    // The number of entries depends on the event alone, so the
                                    // loop below can work it out again. With some events adding
                                    // nothing, entries cannot be matched to events by index.
                                    const int n = static_cast<int>(qHash(e->title) % 3);
                                    for (int k = 0; k < n; ++k) out.append(wanted(*e, k));
                                  });
    // Built one after another from the plain query's order; results joined in the order the
    // threads finished would differ from it.
    QStringList expected;
    for (const EventPtr& e : plain) {
      for (int k = 0; k < static_cast<int>(qHash(e->title) % 3); ++k) expected << wanted(*e, k);
    }
    EXPECT_EQ(built, expected);
    for (const EventPtr& e : plain) {
      EXPECT_EQ(e->calendar, store.calendar(e->calendar->calendarIdentifier));
      // Holds for each event, including later dates of a series.
      EXPECT_EQ(e->timeZone, QTimeZone("Europe/Berlin"));
    }
  }
  // The events keep their calendars after the store is gone.
  EXPECT_EQ(plain.front()->calendar->calendarIdentifier, calendarOfFirst);
}

// A query large enough to be made and merged in several parts: every occurrence comes once, in
// order of start and end, the same as the small queries of each day find them; an override
// moved onto another occurrence's time comes right after it, both times.
TEST(StoreEvents, aLargeQueryListsEachOccurrenceOnceInOrder) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // 600 single items and 300 series of 40 days, which run on through April: over 12,000
  // occurrences, with many sharing the same start and end.
  for (int i = 0; i < 900; ++i) {
    // Padded to two digits, since iCalendar dates have a fixed width and the days start at 1.
    const QByteArray day = QByteArray::number(1 + i % 27).rightJustified(2, '0');
    const QByteArray hour = QByteArray::number(8 + i % 4).rightJustified(2, '0');
    const QByteArray rule = i % 3 == 0 ? "RRULE:FREQ=DAILY;COUNT=40\n" : "";
    const QByteArray start = "202603" + day + "T" + hour + "0000";
    QByteArray body =
        event("big-" + QByteArray::number(i),
              "SUMMARY:Item " + QByteArray::number(i) + "\n" + rule + "DTSTART;TZID=Europe/Berlin:" + start +
                  "\nDTEND;TZID=Europe/Berlin:202603" + day + "T" + hour + "3000");
    // Multiples of 90 are multiples of 3 too, so these ten items are all series and have a second
    // and a third occurrence. Item 0 runs daily from 1 March at 08:00: its date of 2 March moves
    // to 3 March at 08:00, where the third already stands.
    if (i % 90 == 0) {
      // The second occurrence moved onto the third's time.
      const QByteArray second = "202603" + QByteArray::number(2 + i % 27).rightJustified(2, '0') + "T" + hour;
      const QByteArray third = "202603" + QByteArray::number(3 + i % 27).rightJustified(2, '0') + "T" + hour;
      body +=
          event("big-" + QByteArray::number(i), "SUMMARY:Moved\nRECURRENCE-ID;TZID=Europe/Berlin:" + second +
                                                    "0000\nDTSTART;TZID=Europe/Berlin:" + third +
                                                    "0000\nDTEND;TZID=Europe/Berlin:" + third + "3000");
    }
    temp.put(QString("b%1.ics").arg(i), ics(body), "acct", QString("cal%1").arg(i % 4));
  }
  Store store(temp.root());
  const Date from = at("2026-03-01T00:00"), to = at("2026-05-01T00:00");
  const QList<EventPtr> all = store.events(from, to);
  ASSERT_GT(all.size(), 5000);
  // The same window through the building query, one entry for each event, so the two lists can be
  // compared index by index.
  QList<QString> built =
      store.events<QString>(from, to, std::nullopt, [](const EventPtr& e, QList<QString>& out) {
        out.append(e->eventIdentifier + QString::number(e->occurrenceDate));
      });
  QSet<QString> seen;
  for (qsizetype i = 0; i < all.size(); ++i) {
    // Identifier and slot name an occurrence. The start would not do: a moved occurrence shares it
    // with another of the same series.
    const QString key = all[i]->eventIdentifier + QString::number(all[i]->occurrenceDate);
    EXPECT_FALSE(seen.contains(key)) << "twice: " << key.toStdString();
    seen.insert(key);
    // value() gives an empty string past the end, so a built list that is too short fails here
    // instead of being read out of bounds.
    ASSERT_EQ(built.value(i), key);
    if (i > 0) {
      const Event &a = *all[i - 1], &b = *all[i];
      // Equal starts and ends are allowed side by side, as many items share their half hour.
      EXPECT_TRUE(a.startDate < b.startDate || (a.startDate == b.startDate && a.endDate <= b.endDate)) << i;
      // Two neighbours of one series with the same start must follow the order of their slots: in
      // item 0, the slot of 2 March before that of 3 March.
      if (a.eventIdentifier == b.eventIdentifier && a.startDate == b.startDate) {
        EXPECT_LT(a.occurrenceDate, b.occurrenceDate);
      }
    }
  }
  QSet<QString> byDay;
  // Steps of 86,400 seconds, not calendar days: after the clocks change on 29 March each window
  // runs from 01:00 to 01:00, and the last reaches an hour past the end. The items lie between
  // 08:00 and 11:30, so none falls into that hour or into two windows.
  for (Date day = from; day < to; day += 86400) {
    for (const EventPtr& e : store.events(day, day + 86400))
      byDay.insert(e->eventIdentifier + QString::number(e->occurrenceDate));
  }
  // Equal sets rule out both an occurrence lost where the large query's parts meet and one that
  // only the large query finds.
  EXPECT_EQ(seen, byDay);
}
