// The one-event iCalendar text: byte for byte against golden files, then read back by
// libical and imported by khal with the same times.
#include "model/icalendarwriter.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

#include "platform/calendarstore/store.h"
#include "platform/foundation/calendar.h"
#include "tests/model/recordfixtures.h"
#include "tests/support/khalpeer.h"

using calendarstore::Alarm;
using calendarstore::Event;
using calendarstore::EventPtr;
using calendarstore::ParticipantStatus;
using calendarstore::RecurrenceRule;
using recordtest::absolute;
using recordtest::eventAt;
using recordtest::person;
using recordtest::relative;
using testsupport::dateIn;

namespace {

// Ends in a slash because golden() appends the bare file name. QUENBY_SOURCE_DIR has to be a
// string literal, since the preprocessor joins it to the path here.
const QString kGolden = QStringLiteral(QUENBY_SOURCE_DIR "/tests/model/golden/");

// For values that fromRRule accepts: the result is dereferenced without a check, so a rule it
// cannot read must not be passed here.
RecurrenceRule rrule(const char* value) { return *RecurrenceRule::fromRRule(value); }

// The golden file with this build's version in the product line. QUENBY_UPDATE_GOLDEN=1
// writes the current output instead, to be read over before it is committed.
QByteArray golden(const QString& name, const QByteArray& actual) {
  // Opened without text mode in both branches, so the CR LF endings reach the disk and come back
  // unchanged.
  QFile file(kGolden + name);
  const QByteArray version = applicationVersionText().toUtf8();
  // An unset or non-numeric variable counts as 0 and leaves the stored file alone. In the update
  // run the same file is read back below, so the comparison is with the text just written and
  // shows no difference.
  if (qEnvironmentVariableIntValue("QUENBY_UPDATE_GOLDEN")) {
    QByteArray stored = actual;
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The version is replaced together with the words around it, so the same digits elsewhere in
    // the text, in a date or an offset, stay as they are.
    file.write(stored.replace("Quenby v" + version + "//", "Quenby v@VERSION@//"));
    file.close();
  }
  // A golden file that does not exist reads as empty text, so a new kind fails at its first line
  // until its file has been written.
  file.open(QIODevice::ReadOnly);
  return file.readAll().replace("@VERSION@", version);
}

// Line by line, so a failure names the line that changed.
void expectSameLines(const QByteArray& actual, const QByteArray& expected, const QString& name) {
  // Splitting at the LF leaves the CR on each line, so a line that lost its CR counts as changed
  // too.
  const QList<QByteArray> a = actual.split('\n'), e = expected.split('\n');
  for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
    // The shorter text is filled up with "<missing>", which makes lines left over at the end of
    // either one a difference.
    const QByteArray got = i < a.size() ? a[i] : "<missing>", want = i < e.size() ? e[i] : "<missing>";
    if (got != want) {
      ADD_FAILURE() << name.toStdString() << " line " << i + 1 << "\n  expected: " << want.toStdString()
                    << "\n  actual:   " << got.toStdString();
      // Stops at the first difference: one added line shifts all that follow, and each of them
      // would be reported as well.
      return;
    }
  }
}

// Frees the calendar with everything inside it, so the events and properties that the tests take
// from a Component are valid just as long as it lives.
struct IcalFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, IcalFree>;

// Gives an empty pointer when libical can make no component of the text. The bytes are held in a
// variable so that they outlive the call that reads them.
Component parse(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return Component(icalparser_parse_string(bytes.constData()));
}

// Problems libical found while reading, as the X-LIC-ERROR properties it leaves behind.
QStringList parseErrors(icalcomponent* c) {
  // Errors sit on the component where they arose, so the calendar's own are collected first and
  // then, by recursion, those of its events, zones and alarms.
  QStringList out;
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY))
    out << QString::fromUtf8(icalproperty_get_xlicerror(p));
  // libical keeps the position of such a loop inside the component being walked. The recursive
  // call walks the child, so it does not disturb the position in this one.
  for (icalcomponent* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
       sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
    out += parseErrors(sub);
  return out;
}

// A moment libical reads, placed with the file's own VTIMEZONE.
foundation::Date momentOf(icalcomponent* calendar, icaltimetype t) {
  // Neither kind needs a zone: a UTC time is a moment already, and a date becomes midnight UTC,
  // which need not be the user's midnight.
  if (t.is_date || icaltime_is_utc(t)) return static_cast<foundation::Date>(icaltime_as_timet(t));
  const char* tzid = nullptr;
  // Just the name is taken from the time. The zone itself is looked up in the calendar, so the
  // offsets under test are those the writer put in the file. The cast is there because libical's
  // getter takes a non-const pointer.
  if (t.zone) tzid = icaltimezone_get_tzid(const_cast<icaltimezone*>(t.zone));
  // Floating times are read on the user's clock.
  icaltimezone* zone =
      tzid ? icalcomponent_get_timezone(calendar, tzid) : icaltimezone_get_builtin_timezone("Europe/Berlin");
  return static_cast<foundation::Date>(icaltime_as_timet_with_zone(t, zone));
}

// The title holds a semicolon, a comma and a backslash, which iCalendar text has to escape, so
// reading it back shows whether the escaping is undone exactly.
EventPtr timedWithZone() {
  auto e = eventAt("2021-03-05T14:00", "2021-03-05T15:30", "Planning; budget, and the \\ backslash");
  e->timeZone = QTimeZone("Europe/Berlin");
  e->calendarItemIdentifier = "work-4F1C";
  e->lastModifiedDate = dateIn("2021-03-05T13:05", "UTC");
  e->location = "Room 4, Haus B";
  // One break is CR LF and the other a bare LF; both are expected back as LF. The long third line
  // has to be folded, and its Ü takes two octets in UTF-8.
  e->notes =
      "First line\r\nSecond line\nThird: with a very long tail that goes well past the seventy-five octets "
      "of one line, with Ümlauts";
  e->url = QUrl("https://example.org/meeting?id=7&x=a b");
  e->availability = calendarstore::Availability::Busy;
  e->status = calendarstore::EventStatus::Confirmed;
  return e;
}

// No timeZone is set, which is what makes the times floating. The empty title leads to the one
// libical message that the read-back test allows. The rule ends on 1 April, after Berlin's change
// to summer time on 28 March, so start and end of the series lie at different offsets.
EventPtr floating() {
  auto e = eventAt("2021-03-05T14:00", "2021-03-05T15:30", "");
  e->calendarItemIdentifier = "work-F10A";
  e->lastModifiedDate = dateIn("2021-03-05T13:05", "UTC");
  e->location = "";
  e->availability = calendarstore::Availability::Free;
  e->status = calendarstore::EventStatus::Tentative;
  e->recurrenceRules = {
      RecurrenceRule(calendarstore::RecurrenceFrequency::Weekly, 1, {{3, 0}, {5, 0}}, {}, {}, {}, {}, {},
                     calendarstore::RecurrenceEnd{dateIn("2021-04-01T14:00", "Europe/Berlin"), 0})};
  return e;
}

// The end is the last second of the same day. The yearly rule runs to 5 March 2025 inclusive, five
// occurrences in all. The alarm of -54000 seconds is 15 hours before midnight, 09:00 on the day
// before.
EventPtr allDay() {
  auto e = eventAt("2021-03-05T00:00", "2021-03-05T23:59:59", "Holiday");
  e->isAllDay = true;
  e->calendarItemIdentifier = "work-A11D";
  e->lastModifiedDate = dateIn("2021-03-01T08:00", "UTC");
  e->availability = calendarstore::Availability::Tentative;
  e->recurrenceRules = {rrule("FREQ=YEARLY;UNTIL=20250305")};
  e->alarms = {relative(-54000)};
  return e;
}

// Position -1 among the days 28 to 31 picks the last one a month has: 31 January, 28 February, 31
// March. The end, 31 December at 10:00, coincides with the last occurrence. A second, daily rule
// covers an event with more than one.
EventPtr repeatingWithSetPositions() {
  auto e = eventAt("2026-01-31T10:00", "2026-01-31T11:00", "Month end");
  e->timeZone = QTimeZone("Europe/Berlin");
  e->calendarItemIdentifier = "work-5E7P";
  e->lastModifiedDate = dateIn("2026-01-01T00:00", "UTC");
  e->recurrenceRules = {
      RecurrenceRule(calendarstore::RecurrenceFrequency::Monthly, 1, {}, {28, 29, 30, 31}, {}, {}, {}, {-1},
                     calendarstore::RecurrenceEnd{dateIn("2026-12-31T10:00", "Europe/Berlin"), 0}),
      rrule("FREQ=DAILY")};
  e->alarms = {relative(0)};
  return e;
}

// The attendees hold the cases the participant tests count on: the organizer listed again, one
// without a name, one with line breaks in name and address, one without an address. Changing them
// changes the expected lists there and the count of four in the khal test.
EventPtr alarmsAndAttendees() {
  auto e = eventAt("2021-07-01T09:00", "2021-07-01T10:00", "Review");
  e->timeZone = QTimeZone::utc();
  e->calendarItemIdentifier = "work-A77E";
  e->lastModifiedDate = dateIn("2021-06-20T10:00", "UTC");
  e->location = "Dock: Pier 3";
  e->structuredLocation =
      calendarstore::StructuredLocation{"Dock: Pier 3", calendarstore::Coordinate{52.52, 13.405}, 0};
  e->organizer = person("Doe, Ann", "ann@example.org");
  e->attendees = {person("Doe, Ann", "ann@example.org"),
                  person("Bob", "bob@example.org", ParticipantStatus::Declined),
                  person("Carol", "carol@example.org", ParticipantStatus::Pending),
                  person("", "dan@example.org", ParticipantStatus::InProcess),
                  person("Eve\r\nATTENDEE:x", "eve@example.org\r\nX-INJECTED:1", ParticipantStatus::Unknown),
                  person("Nobody", "")};
  // The offsets cover different mixes of units: 15 minutes before, a day and 2 hours before, 9
  // hours after the start, 45 seconds before, 1 hour 2 minutes 3 seconds before, and a day, 2
  // hours and 30 seconds with no minutes between. The third is a fixed moment instead of an
  // offset.
  e->alarms = {relative(-900),
               relative(-86400 - 7200),
               absolute(dateIn("2021-06-30T18:00", "Europe/Berlin")),
               relative(32400),
               relative(-45),
               relative(-3723),
               relative(-(86400 + 7200 + 30))};
  return e;
}

// The maker builds a new event at each call, so a test may alter what it gets without touching the
// others.
struct Kind {
  const char* file;
  EventPtr (*make)();
};
// The file name serves as golden file, as label in failures and, without its ending, as UID in the
// khal test, so it has to be unique. A kind added here runs through all the tests that loop over
// the table.
const Kind kKinds[] = {{"timed-zone.ics", timedWithZone},
                       {"floating.ics", floating},
                       {"all-day.ics", allDay},
                       {"repeating-set-positions.ics", repeatingWithSetPositions},
                       {"alarms-attendees.ics", alarmsAndAttendees}};

class ICalendarWriterTest : public recordtest::PinnedCalendarTest {
 protected:
  ICalendarWriterTest() : PinnedCalendarTest("en_US") {}
};

}  // namespace

TEST_F(ICalendarWriterTest, matchesTheGoldenFileOfEachKind) {
  for (const Kind& kind : kKinds) {
    const QByteArray text = iCalendarText(*kind.make()).toUtf8();
    expectSameLines(text, golden(kind.file, text), kind.file);
  }
}

TEST_F(ICalendarWriterTest, linesEndInCrLfAndFoldWithinSeventyFiveOctets) {
  for (const Kind& kind : kKinds) {
    const QByteArray text = iCalendarText(*kind.make()).toUtf8();
    EXPECT_TRUE(text.endsWith("END:VCALENDAR\r\n")) << kind.file;
    // Equal counts here and in the next check mean that no LF stands without a CR before it and no
    // CR without an LF after it.
    EXPECT_EQ(text.count("\n"), text.count("\r\n")) << kind.file;
    EXPECT_EQ(text.count("\r"), text.count("\r\n")) << kind.file;
    for (const QByteArray& line : text.split('\n')) {
      EXPECT_LE(line.size(), 76) << kind.file << ": " << line.toStdString();  // 75 and the CR
      // A fold inside a character leaves broken UTF-8 on both sides. Decoding turns that into
      // replacement characters, so encoding it again gives other bytes.
      EXPECT_TRUE(QString::fromUtf8(line).toUtf8() == line)
          << "split inside a character: " << line.toStdString();
    }
  }
}

TEST_F(ICalendarWriterTest, libicalReadsBackTheSameEvent) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.file);
    const EventPtr e = kind.make();
    const Component calendar = parse(iCalendarText(*e));
    ASSERT_TRUE(calendar);
    // An untitled event keeps its "SUMMARY: ", whose lone space libical reads as no value.
    const QStringList allowed = {
        e->title.isEmpty() ? "No value for SUMMARY property. Removing entire property:" : ""};
    // For a titled event the list holds just an empty string, so any message with text in it
    // fails.
    for (const QString& error : parseErrors(calendar.get()))
      EXPECT_TRUE(allowed.contains(error)) << error.toStdString();
    icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    ASSERT_TRUE(event);
    EXPECT_EQ(icalcomponent_count_components(calendar.get(), ICAL_VEVENT_COMPONENT), 1);
    // libical may have no summary at all for the untitled event; the null string that results
    // equals the empty title.
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_summary(event)).trimmed(), e->title);
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_uid(event)), e->calendarItemIdentifier);
    if (!e->notes.isEmpty()) {
      QString notes = e->notes;
      EXPECT_EQ(QString::fromUtf8(icalcomponent_get_description(event)), notes.replace("\r\n", "\n"));
    }
    if (!e->location.isEmpty()) {
      EXPECT_EQ(QString::fromUtf8(icalcomponent_get_location(event)), e->location);
    }
    const icaltimetype start = icalcomponent_get_dtstart(event), end = icalcomponent_get_dtend(event);
    EXPECT_EQ(start.is_date != 0, e->isAllDay);
    // momentOf reads a date as midnight UTC, so for an all-day event just the date flag is
    // compared here; its start and end are checked through the store in the khal test.
    if (!e->isAllDay) {
      EXPECT_EQ(momentOf(calendar.get(), start), e->startDate);
      EXPECT_EQ(momentOf(calendar.get(), end), e->endDate);
    }
    EXPECT_EQ(icalcomponent_count_components(event, ICAL_VALARM_COMPONENT), e->alarms.size());
  }
}

// If the line breaks in Eve's name or address got through, they would begin lines of their own: a
// second X- property or a further attendee. The counts and lists below would then differ.
TEST_F(ICalendarWriterTest, outsideTextCannotStartALineOrProperty) {
  const Component calendar = parse(iCalendarText(*alarmsAndAttendees()));
  icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
  EXPECT_EQ(icalcomponent_count_properties(event, ICAL_X_PROPERTY), 1);  // the structured location alone
  QStringList names, addresses, partstats;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
    icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER);
    names << (cn ? QString::fromUtf8(icalparameter_get_cn(cn)) : QString());
    addresses << QString::fromUtf8(icalproperty_get_attendee(p));
    icalparameter* st = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER);
    partstats << (st ? QString::fromUtf8(icalparameter_as_ical_string(st)) : "-");
  }
  // The organizer and the attendee without an address are missing from the list. In Eve's name the
  // CR and the LF have each become a space, hence two; in her address they are percent-encoded.
  EXPECT_EQ(names, (QStringList{"Bob", "Carol", "", "Eve  ATTENDEE:x"}));
  EXPECT_EQ(partstats,
            (QStringList{"PARTSTAT=DECLINED", "PARTSTAT=NEEDS-ACTION", "PARTSTAT=IN-PROCESS", "-"}));
  EXPECT_EQ(addresses.last(), "MAILTO:eve@example.org%0D%0AX-INJECTED:1");
  icalproperty* organizer = icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY);
  // The comma obliges the writer to put the name in quotes, as a parameter value; libical hands it
  // back without them.
  EXPECT_STREQ(icalparameter_get_cn(icalproperty_get_first_parameter(organizer, ICAL_CN_PARAMETER)),
               "Doe, Ann");
}

// With no address for the organizer the attendees go too, though four of them could be written.
TEST_F(ICalendarWriterTest, anOrganizerWithoutAddressWritesNoParticipants) {
  auto e = alarmsAndAttendees();
  e->organizer = person("Ann", "");
  const QString text = iCalendarText(*e);
  EXPECT_FALSE(text.contains("ORGANIZER")) << text.toStdString();
  EXPECT_FALSE(text.contains("ATTENDEE"));
  QString expected = iCalendarText(*alarmsAndAttendees());
  // Takes out whole lines up to their CR LF. A folded line would leave its continuation behind, so
  // this needs the participants' lines to fit unfolded.
  expected.remove(QRegularExpression("(ORGANIZER|ATTENDEE)[^\r]*\r\n"));
  EXPECT_EQ(text, expected);
}

TEST_F(ICalendarWriterTest, zonesReadBackAtTheirOwnOffsetsAllYear) {
  // Each time is read on each zone's own clock, so one that is plain in most zones is critical in
  // another: 02:30 on 25 October comes twice in Berlin, 02:30 on 5 April twice in Sydney. Tokyo
  // and Kolkata keep one offset all year, Kolkata's with a half hour in it.
  const char* zones[] = {"Europe/Berlin", "America/New_York",  "Australia/Sydney", "Asia/Tokyo",
                         "Asia/Kolkata",  "Africa/Casablanca", "Europe/London"};
  // Winter, summer, the hours around both changes of the clocks, the last hour of the year.
  const char* times[] = {"2026-01-15T09:00", "2026-03-29T03:30", "2026-07-15T09:00", "2026-10-25T01:30",
                         "2026-10-25T02:30", "2026-04-05T02:30", "2026-12-31T23:00"};
  for (const char* zone : zones) {
    for (const char* time : times) {
      auto e = eventAt(time, time, "Call", zone);
      // The hour is added to the moment, not to the clock time. From 23:00 on 31 December it leads
      // to midnight of the next year, where the written zone has to hold as well.
      e->endDate = e->startDate + 3600;
      e->timeZone = QTimeZone(zone);
      const Component calendar = parse(iCalendarText(*e));
      icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
      EXPECT_EQ(parseErrors(calendar.get()), QStringList()) << zone;
      EXPECT_EQ(momentOf(calendar.get(), icalcomponent_get_dtstart(event)), e->startDate)
          << zone << " " << time;
      EXPECT_EQ(momentOf(calendar.get(), icalcomponent_get_dtend(event)), e->endDate) << zone << " " << time;
    }
  }
}

TEST_F(ICalendarWriterTest, stampsTheMomentOfWritingWithoutAModificationDate) {
  // Has to be in place before the text is written, as the expected stamp is this moment.
  testsupport::ScopedNow now(dateIn("2026-05-04T07:08:09", "UTC"));
  auto e = floating();
  e->lastModifiedDate.reset();
  // The line break in front ties the match to the start of a line, and the Z shows that the stamp
  // is in UTC.
  EXPECT_TRUE(iCalendarText(*e).contains("\r\nDTSTAMP:20260504T070809Z\r\n"));
}

TEST_F(ICalendarWriterTest, khalImportsTheSameTimes) {
  if (!testsupport::Khal::installed()) GTEST_SKIP() << "khal is not installed";
  testsupport::ScopedXdg xdg;
  // Our files as written, and what khal made of them, side by side in one store.
  const QString root = xdg.dataHome() + "/calendars";
  const QString writtenFolder = root + "/local/written", importedFolder = root + "/local/imported";
  QDir().mkpath(writtenFolder);
  testsupport::Khal khal(importedFolder);

  QList<EventPtr> written;
  for (const Kind& kind : kKinds) {
    const EventPtr e = kind.make();
    // "timed-zone.ics" gives the UID "timed-zone". The store is later asked for this identifier
    // and finds both the written and the imported copy by it.
    e->calendarItemIdentifier = QString(kind.file).section('.', 0, 0);
    written << e;
    const QString file = writtenFolder + "/" + kind.file;
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(iCalendarText(*e).toUtf8());
    // Closed before khal runs, so that the whole text is on disk when khal opens the file.
    out.close();
    khal.run({"import", "--batch", "-a", "test", file});
  }

  // Opened after the last import, so both folders are complete when it reads them.
  calendarstore::Store store(root);
  const auto occurrences = [&](const QString& folder, const QString& uid) {
    // Start and end are printed as whole seconds, so equal lists mean equal moments whatever zone
    // each copy names.
    QStringList out;
    for (const calendarstore::CalendarPtr& c : store.calendars(calendarstore::EntityType::Event)) {
      if (c->folder != folder) continue;
      // The fixed window also bounds the daily rule, which has no end of its own.
      for (const EventPtr& o :
           store.events(dateIn("2020-01-01T00:00", "UTC"), dateIn("2028-01-01T00:00", "UTC"), {{c}}))
        if (o->calendarItemExternalIdentifier == uid)
          out << QString("%1 %2 %3").arg(o->startDate, 0, 'f', 0).arg(o->endDate, 0, 'f', 0).arg(o->isAllDay);
    }
    return out;
  };
  for (const EventPtr& e : written) {
    SCOPED_TRACE(e->calendarItemIdentifier.toStdString());
    const QList<calendarstore::CalendarItemPtr> items = store.calendarItems(e->calendarItemIdentifier);
    // One copy from each folder; an import that failed would leave a single one.
    ASSERT_EQ(items.size(), 2);
    for (const calendarstore::CalendarItemPtr& item : items) {
      const auto read = std::dynamic_pointer_cast<Event>(item);
      ASSERT_TRUE(read);
      EXPECT_EQ(read->startDate, e->startDate);
      EXPECT_EQ(read->endDate, e->endDate);
      EXPECT_EQ(read->isAllDay, e->isAllDay);
      // Compares whether there is a zone, not which: a floating event has to stay floating through
      // khal.
      EXPECT_EQ(read->timeZone.isValid(), e->timeZone.isValid());
      EXPECT_EQ(read->title, e->title);
      EXPECT_EQ(read->alarms.size(), e->alarms.size());
      EXPECT_EQ(read->attendees.size(), e->organizer ? 4 : 0);  // the organizer and the unaddressed left out
    }
    // Every occurrence of years of repetition falls on the same moments in both readings.
    const QStringList ours = occurrences(writtenFolder, e->calendarItemIdentifier);
    EXPECT_EQ(ours, occurrences(importedFolder, e->calendarItemIdentifier));
    // Two empty lists would also be equal. This makes sure that a repeating event really gave
    // several occurrences and a single one did not.
    EXPECT_EQ(ours.size() > 1, e->hasRecurrenceRules());
  }
}
