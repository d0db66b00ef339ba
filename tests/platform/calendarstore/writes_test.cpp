// Writing events, reminders and calendars into real vdir folders.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/calendarstore/store.h"
#include "platform/foundation/notificationcenter.h"
#include "tests/platform/calendarstore/fixtures.h"

using namespace calendarstore;
using namespace storetest;

namespace {

// Counts the store's change notifications for as long as the object lives. Tests read `count`
// right after a save with no event loop run in between, so they rely on the observer having been
// called by the time the save returns.
class Posts {
 public:
  // The callback holds `this`, so the object has to stay at one address until the destructor has
  // removed the observer. A copy would share the token and remove it twice.
  Posts() {
    token_ = foundation::NotificationCenter::shared().addObserver(
        Store::changedNotification, foundation::NotificationCenter::Queue::Posting,
        [this](const auto&) { ++count; });
  }
  // The notification center is shared by the whole process and would otherwise call back into a
  // dead object in a later test.
  ~Posts() { foundation::NotificationCenter::shared().removeObserver(token_); }
  // Lets the watcher report what it saw.
  void settle(int ms = 500) {
    // There is no early way out: the loop runs for the full time even when nothing arrives, since
    // its callers want to prove that no further notification comes. Each round handles events for
    // up to 20 ms.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // A running total that is not reset. Tests either compare it with a value taken earlier or add
  // up the expected posts since construction.
  int count = 0;

 private:
  foundation::NotificationCenter::Token token_;
};

// Hidden files are listed too, so a dot file ending in .ics would upset the counts rather than go
// unnoticed. A folder that does not exist gives an empty list, the same as an empty folder.
QStringList icsFiles(const QString& folder) {
  return QDir(folder).entryList({"*.ics"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Unlike icsFiles() this has no name filter, so leftover temporary files and the calendar's own
// metadata files show up as well. Subfolders are not listed.
QStringList allEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// One string per occurrence in the order the store returns them, so comparing with a list checks
// order and number along with the times. Starts are printed in local time, which is why callers
// fix the time zone first.
QStringList occurrences(const Store& store, const char* from, const char* to) {
  QStringList out;
  for (const auto& e : store.events(at(from), at(to))) out << local(e->startDate) + " " + e->title;
  return out;
}

// The content lines that differ between two texts, unfolded, as "-line" and "+line".
QStringList changedLines(QByteArray a, QByteArray b) {
  // Unfolding comes before splitting: a line break followed by a space is a continuation, and left
  // in place it would make a refolded but equal line look changed. The CRLF form goes first so
  // that no stray carriage return stays behind.
  auto lines = [](QByteArray t) {
    t.replace("\r\n ", "").replace("\n ", "");
    QStringList out = QString::fromUtf8(t).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    return out;
  };
  const QStringList x = lines(a), y = lines(b);
  QStringList out;
  // Membership is tested, not position, so reordered or repeated lines are not reported. A
  // differing line is cut at the first ";" or ":", so "SUMMARY;LANGUAGE=de:Planning" missing from
  // the second text becomes "-SUMMARY".
  for (const QString& l : x)
    if (!y.contains(l)) out << "-" + l.section(QRegularExpression("[;:]"), 0, 0);
  for (const QString& l : y)
    if (!x.contains(l)) out << "+" + l.section(QRegularExpression("[;:]"), 0, 0);
  // Several changed lines of one property collapse into a single entry.
  out.removeDuplicates();
  // "+" sorts before "-", so expected lists name the additions first.
  out.sort();
  return out;
}

// Null stands for both "none" and "more than one", so a null check on the result also proves that
// the query found exactly one event.
EventPtr only(const QList<EventPtr>& events) { return events.size() == 1 ? events[0] : nullptr; }

// An event full of things an edit could lose: parameters on standard properties, vendor
// properties, a long line, two alarms with their own identifiers, and a New York zone that the
// event does not refer to. It has no VCALENDAR around it; tests pass it through ics() before
// writing it.
const QByteArray kRich = R"(BEGIN:VTIMEZONE
TZID:Europe/Berlin
BEGIN:STANDARD
DTSTART:19701025T030000
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:19700329T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
END:DAYLIGHT
END:VTIMEZONE
BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:STANDARD
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:rich-1
DTSTAMP:20260101T000000Z
SEQUENCE:3
SUMMARY;LANGUAGE=de:Planning
LOCATION:Room 4
CATEGORIES:WORK,PLANNING
ATTACH;FMTTYPE=application/pdf:https://example.org/agenda.pdf
X-VENDOR-THING;X-KEEP=yes:some value that is long enough to be folded over more than one line of text
DTSTART;TZID=Europe/Berlin:20260310T093000
DTEND;TZID=Europe/Berlin:20260310T110000
ATTENDEE;CN=Me;PARTSTAT=NEEDS-ACTION;X-NUM-GUESTS=0;SCHEDULE-STATUS=2.0:mailto:me@example.org
ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED;RSVP=TRUE:mailto:ann@example.org
X-APPLE-TRAVEL-START;ROUTING=TRANSIT;VALUE=URI;X-TITLE=Home:geo:52.4,13.3
X-APPLE-TRAVEL-DURATION;VALUE=DURATION:PT30M
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:First
TRIGGER:-PT15M
X-WR-ALARMUID:one
END:VALARM
BEGIN:VALARM
ACTION:AUDIO
ATTACH;VALUE=URI:Chord
TRIGGER:-PT1H
X-WR-ALARMUID:two
END:VALARM
END:VEVENT)";

}  // namespace

// Saves one event of each kind of time and repetition, then compares what the store reads back
// with a copy taken before the save. The zone is fixed first because at() takes its text as local
// time.
TEST(StoreWrites, newEventsRoundTripAndShowAtOnce) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // The calendar folder has to exist before the store is opened, since newEvent() is expected to
  // come with a calendar already set.
  QDir().mkpath(temp.calendarFolder());
  Store store(temp.root());
  Posts posts;

  // `name` serves as the event's title as well, and the title is how the saved event is picked out
  // of the query result. `fill` sets the rest.
  struct Case {
    const char* name;
    std::function<void(Event&)> fill;
  };
  const QList<Case> cases = {
      {"zoned",
       [](Event& e) {
         // Clocks go from 02:00 to 03:00 that night, so 01:30 to 04:00 is one and a half hours of
         // real time. An end worked out from wall-clock length would be an hour off.
         e.startDate = at("2026-03-29T01:30");  // the night of the change to summer time
         e.endDate = at("2026-03-29T04:00");
         e.timeZone = QTimeZone("Europe/Berlin");
         // Semicolon, comma, line break and backslash each need escaping in iCalendar text, so
         // this fails if either writing or reading misses one of them.
         e.notes = "Line; one, with\nbreaks \\ and a backslash";
         // One alarm counts 900 seconds back from the start, the other is a fixed moment; the file
         // writes the two kinds of trigger differently.
         e.alarms = {Alarm{-900}, Alarm{0, at("2026-03-28T20:00")}};
         // The comma in the name means the CN parameter has to be quoted in the file.
         e.attendees = {Participant{"Ann, B.", "ann@example.org", QUrl("mailto:ann@example.org")}};
         e.availability = Availability::Tentative;
         e.privacyLevel = 3;
         e.travelTime = 1800;
         e.travelStartLocation = StructuredLocation{"Home", Coordinate{52.4, 13.3}};
         e.travelRouting = "WALKING";
         // The colon in the title would end the parameter list early if it were written without
         // quotes.
         e.structuredLocation = StructuredLocation{"Office: 2nd floor", Coordinate{52.5, 13.4}, 50};
       }},
      {"new york",
       [](Event& e) {
         // at() still reads Berlin time here: 15:00 in summer time is 13:00 UTC, which is 09:00 in
         // New York. The zone says how the event is written, not which moment it is.
         e.startDate = at("2026-03-29T15:00");
         e.endDate = at("2026-03-29T16:00");
         e.timeZone = QTimeZone("America/New_York");
         e.alarms = {
             Alarm{0, std::nullopt, StructuredLocation{"Shop", Coordinate{1, 2}}, AlarmProximity::Enter}};
       }},
      {"floating",
       [](Event& e) {
         // No zone is set here, so the comparison is with whatever newEvent() left in the field.
         e.startDate = at("2026-03-29T09:00");
         e.endDate = at("2026-03-29T09:30");
       }},
      {"all day",
       [](Event& e) {
         e.isAllDay = true;
         e.startDate = at("2026-03-29T00:00");
         // In memory an all-day event ends on its last second, here 23:59:59 on the 30th. The
         // file's DTEND is exclusive, which is why the check below looks for the 31st.
         e.endDate = at("2026-03-31T00:00") - 1;
       }},
      {"weekly",
       [](Event& e) {
         e.startDate = at("2026-03-29T12:00");
         e.endDate = at("2026-03-29T13:00");
         e.timeZone = QTimeZone("Europe/Berlin");
         // An end after three occurrences: 29 March, 5 April and 12 April. The query after the
         // loop looks for the last two and for nothing on the following days.
         e.recurrenceRules = {RecurrenceRule(RecurrenceFrequency::Weekly, 1, {}, {}, {}, {}, {}, {},
                                             RecurrenceEnd{std::nullopt, 3})};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventPtr e = store.newEvent();
    ASSERT_TRUE(e->calendar);
    e->title = c.name;
    c.fill(*e);
    // Copied before the save because saving updates `e`, for one its file record. Comparing with
    // `e` itself would hide a value that the save had altered.
    const Event wanted = *e;
    const int before = posts.count;
    ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent, true));
    // Exactly one post per save: none would leave views stale, and two would mean the write was
    // announced twice.
    EXPECT_EQ(posts.count, before + 1);
    EXPECT_TRUE(QFileInfo(e->file.path).fileName().endsWith(".ics"));
    EXPECT_GT(e->file.size, 0);

    // The very next query sees it, with what was saved.
    const auto found = store.events(e->startDate, e->startDate + 1);
    // One second from the start can hold more than one event. The all-day event covers the whole
    // of the 29th, so the weekly event's query at 12:00 returns both, and the title decides.
    EventPtr got;
    for (const auto& f : found)
      if (f->title == c.name) got = f;
    ASSERT_TRUE(got);
    EXPECT_EQ(got->calendarItemIdentifier, e->calendarItemIdentifier);
    // The record given back to the caller has to equal the one a fresh read gives, as later saves
    // use it to tell whether the file has changed since.
    EXPECT_EQ(got->file, e->file);
    EXPECT_EQ(got->startDate, wanted.startDate);
    EXPECT_EQ(got->endDate, wanted.endDate);
    EXPECT_EQ(got->isAllDay, wanted.isAllDay);
    EXPECT_EQ(got->timeZone.id(), wanted.timeZone.id());
    EXPECT_EQ(got->notes, wanted.notes);
    EXPECT_EQ(got->alarms, wanted.alarms);
    EXPECT_EQ(got->attendees.size(), wanted.attendees.size());
    if (!wanted.attendees.isEmpty()) {
      EXPECT_EQ(got->attendees[0].name, "Ann, B.");
    }
    EXPECT_EQ(got->availability, wanted.availability);
    EXPECT_EQ(got->privacyLevel, wanted.privacyLevel);
    EXPECT_EQ(got->travelTime, wanted.travelTime);
    EXPECT_EQ(got->travelRouting, wanted.travelRouting);
    EXPECT_EQ(got->travelStartLocation, wanted.travelStartLocation);
    EXPECT_EQ(got->structuredLocation, wanted.structuredLocation);
    EXPECT_EQ(got->recurrenceRules, wanted.recurrenceRules);
    const QByteArray text = readFile(e->file.path);
    // Cases without a valid zone are left out, since they have no TZID to look for.
    if (wanted.timeZone.isValid()) {
      EXPECT_TRUE(text.contains("TZID:" + wanted.timeZone.id())) << text.constData();
    }
    if (wanted.isAllDay) {
      EXPECT_TRUE(text.contains("DTEND;VALUE=DATE:20260331")) << text.constData();
    }
  }
  // Shows that the repetition was stored as a rule: both dates lie after the one occurrence that
  // was saved.
  EXPECT_EQ(occurrences(store, "2026-04-05T00:00", "2026-04-13T00:00"),
            QStringList({"2026-04-05T12:00 weekly", "2026-04-12T12:00 weekly"}));
  // The watcher's later report of those files is no second change.
  const int afterAll = posts.count;
  // Time for the file watcher to notice the files written above; the count must stay where it was.
  posts.settle();
  EXPECT_EQ(posts.count, afterAll);
}

// Three edits in a row on one file, each followed by a look at the raw text. Reading back through
// the store would not show a lost vendor line, so the bytes are compared instead.
TEST(StoreWrites, anEditKeepsEverythingTheProgramDoesNotChange) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QString path = temp.put("rich.ics", ics(kRich));
  const QByteArray original = readFile(path);
  Store store(temp.root());

  EventPtr e = only(store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00")));
  ASSERT_TRUE(e);
  e->title = "Planning, revised";
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  const QByteArray once = readFile(path);
  // The whole list is compared, so a dropped or rewritten property elsewhere in the event would
  // appear as an extra entry. LAST-MODIFIED has no "-" partner because the original file has none.
  EXPECT_EQ(changedLines(original, once), QStringList({"+DTSTAMP", "+LAST-MODIFIED", "+SEQUENCE", "+SUMMARY",
                                                       "-DTSTAMP", "-SEQUENCE", "-SUMMARY"}));
  // One more than the 3 in the original, as the event was saved once.
  EXPECT_TRUE(once.contains("SEQUENCE:4"));
  // The new text keeps the parameters of the line it replaces.
  EXPECT_TRUE(once.contains("\r\nSUMMARY;LANGUAGE=de:Planning\\, revised\r\n")) << once.constData();
  // Untouched lines are the same bytes, folding included.
  for (const QByteArray& kept :
       {QByteArray("X-APPLE-TRAVEL-START;ROUTING=TRANSIT;"), QByteArray("ATTACH;FMTTYPE"),
        QByteArray("CATEGORIES:WORK,PLANNING"), QByteArray("X-NUM-GUESTS=0;SCHEDULE-STATUS")})
    EXPECT_TRUE(once.contains(kept)) << kept.constData();
  // The New York zone stays although the event does not use it.
  EXPECT_EQ(once.count("BEGIN:VTIMEZONE"), 2);

  // Dropping one alarm and replying to the invitation leave the other alarm and the other
  // attendee's line as they were.
  e = only(store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00")));
  // The alarms come in file order: index 0 is the one at 15 minutes, index 1 the one at an hour.
  // After removeFirst() the hour alarm is at index 0, which the later edit relies on.
  ASSERT_EQ(e->alarms.size(), 2);
  e->alarms.removeFirst();
  e->attendees[0].participantStatus = ParticipantStatus::Accepted;
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  // Unfolded before the search, because a fold can fall in the middle of a long attendee line and
  // break the match.
  const QByteArray twice = readFile(path).replace("\r\n ", "");
  EXPECT_FALSE(twice.contains("X-WR-ALARMUID:one"));
  EXPECT_TRUE(twice.contains(
      "BEGIN:VALARM\r\nACTION:AUDIO\r\nATTACH;VALUE=URI:Chord\r\nTRIGGER:-PT1H\r\nX-WR-ALARMUID:two"));
  EXPECT_TRUE(twice.contains("ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED;RSVP=TRUE:mailto:ann@example.org"));
  // PARTSTAT is replaced where it stands, with the unknown parameters after it kept in their
  // order.
  EXPECT_TRUE(twice.contains("PARTSTAT=ACCEPTED;X-NUM-GUESTS=0;SCHEDULE-STATUS=2.0:mailto:me@example.org"))
      << twice.constData();
  const EventPtr after = only(store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00")));
  EXPECT_EQ(after->travelRouting, "TRANSIT");
  EXPECT_EQ(after->attendees[0].participantStatus, ParticipantStatus::Accepted);

  // Moving that alarm keeps its sound and its own lines; only the trigger changes.
  EventPtr moved = only(store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00")));
  // 1800 seconds before the start, to be written as -PT30M in place of -PT1H.
  moved->alarms[0].relativeOffset = -1800;
  ASSERT_TRUE(store.saveEvent(moved, Span::ThisEvent));
  const QByteArray thrice = readFile(path).replace("\r\n ", "");
  EXPECT_TRUE(thrice.contains(
      "BEGIN:VALARM\r\nACTION:AUDIO\r\nATTACH;VALUE=URI:Chord\r\nTRIGGER:-PT30M\r\nX-WR-ALARMUID:two"))
      << thrice.constData();
  // Rules out the old alarm being kept beside a new one for the new time.
  EXPECT_EQ(thrice.count("BEGIN:VALARM"), 1);
}

// One alarm deleted and the other moved in one save: the moved one keeps its own VALARM (its
// sound), not the deleted one's, and loses only what was said of its old time.
TEST(StoreWrites, aMovedAlarmKeepsItsOwnAlarmBlockWhenAnotherGoes) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // ACKNOWLEDGED is added to the second alarm; it records that the alarm was dealt with at its old
  // time and must not silence the new one.
  const QString path =
      temp.put("rich.ics", ics(QByteArray(kRich).replace(
                               "X-WR-ALARMUID:two", "X-WR-ALARMUID:two\nACKNOWLEDGED:20260301T080000Z")));
  Store store(temp.root());
  EventPtr e = only(store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00")));
  ASSERT_TRUE(e);
  ASSERT_EQ(e->alarms.size(), 2);
  // The new alarm is given an offset and nothing else, so nothing in it names the block it came
  // from. At 2700 seconds it is 900 away from the hour alarm and 1800 away from the quarter-hour
  // one.
  e->alarms = {Alarm{-2700}};  // the -15 min one gone, the -1 h one at -45 min
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  const QByteArray text = readFile(path).replace("\r\n ", "");
  // END:VALARM is expected right after the identifier, and this is what proves that the
  // ACKNOWLEDGED line is gone.
  EXPECT_TRUE(
      text.contains("BEGIN:VALARM\r\nACTION:AUDIO\r\nATTACH;VALUE=URI:Chord\r\nTRIGGER:-PT45M\r\nX-WR-"
                    "ALARMUID:two\r\nEND:VALARM"))
      << text.constData();
  EXPECT_FALSE(text.contains("X-WR-ALARMUID:one"));
  EXPECT_EQ(text.count("BEGIN:VALARM"), 1);
}

// The store's own attachments are the file's: every save keeps their lines as they are,
// inline ones included, whatever the item in memory says of them.
TEST(StoreWrites, savesKeepTheItemsOwnAttachments) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  testsupport::ScopedNow now(at("2026-03-05T12:00"));
  TempStore temp;
  // Three forms: a web link, inline Base64 data and a local file. The same lines go into an event
  // and a reminder, so both ways of saving are covered.
  const QByteArray attachLines =
      "ATTACH;FMTTYPE=application/pdf:https://dav.example.org/a/agenda.pdf\n"
      "ATTACH;ENCODING=BASE64;VALUE=BINARY;FMTTYPE=text/plain:SGVsbG8=\n"
      "ATTACH:file:///home/ann/notes.txt\n";
  const QString eventPath = temp.put(
      "event.ics", ics(event("att-1", "SUMMARY:Review\nDTSTART:20260310T090000Z\nDTEND:20260310T100000Z\n" +
                                          attachLines)));
  const QString todoPath = temp.put(
      "todo.ics", ics("BEGIN:VTODO\nUID:att-2\nSUMMARY:Read\n" + attachLines + "END:VTODO"), "acct", "list");
  // Each line is matched with its line breaks and without unfolding, so a refolded line would
  // fail. The count of 3 catches lines that were kept and then written again from memory.
  const auto kept = [&](const QString& path) {
    const QByteArray text = readFile(path);
    return text.contains("\r\nATTACH;FMTTYPE=application/pdf:https://dav.example.org/a/agenda.pdf\r\n") &&
           text.contains("\r\nATTACH;ENCODING=BASE64;VALUE=BINARY;FMTTYPE=text/plain:SGVsbG8=\r\n") &&
           text.contains("\r\nATTACH:file:///home/ann/notes.txt\r\n") && text.count("ATTACH") == 3;
  };
  Store store(temp.root());

  EventPtr e = only(store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00")));
  ASSERT_TRUE(e);
  // Three lines in the file give two attachments in memory. Writing the list back from memory
  // would therefore lose one.
  ASSERT_EQ(e->attachments.size(), 2);
  e->title = "Review, moved";
  e->startDate += 3600;
  e->endDate += 3600;
  // An emptied list must not be taken as a wish to delete: the file still has its three lines
  // after the save.
  e->attachments.clear();
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  EXPECT_TRUE(kept(eventPath)) << readFile(eventPath).constData();
  // The move by an hour stays within the same day, so the same query finds the event again.
  e = only(store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00")));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->title, "Review, moved");
  EXPECT_EQ(e->attachments.size(), 2) << "read again after the write";

  // value(0) gives null instead of failing when the list is empty, and the next check catches
  // that.
  ReminderPtr r = store.reminders(ReminderPredicate::all()).value(0);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->attachments.size(), 2);
  // Completing rewrites other properties of the same VTODO, so it is a real write and not a save
  // without changes.
  r->isCompleted = true;
  ASSERT_TRUE(store.saveReminder(r));
  EXPECT_TRUE(kept(todoPath)) << readFile(todoPath).constData();
}

// One weekly series goes through the saves and removals for a single event and for this and future
// ones. The steps build on each other: each expected list depends on what the earlier steps left
// in the file.
TEST(StoreWrites, spansOnARepeatingEvent) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // Weekly on Mondays at 10:00, the 16th moved to 14:00, the 23rd excluded.
  const QString path = temp.put("w.ics", ics(event("w", R"(SUMMARY:Weekly
DTSTART;TZID=Europe/Berlin:20260302T100000
DTEND;TZID=Europe/Berlin:20260302T110000
RRULE:FREQ=WEEKLY
EXDATE;TZID=Europe/Berlin:20260323T100000
X-KEEP:me)") + event("w", R"(RECURRENCE-ID;TZID=Europe/Berlin:20260316T100000
SUMMARY:Moved
DTSTART;TZID=Europe/Berlin:20260316T140000
DTEND;TZID=Europe/Berlin:20260316T150000)") + event("w", R"(RECURRENCE-ID;TZID=Europe/Berlin:20260413T100000
SUMMARY:Later override
DTSTART;TZID=Europe/Berlin:20260413T090000
DTEND;TZID=Europe/Berlin:20260413T100000)")));
  Store store(temp.root());
  // Looks the event up afresh after each step. The result is null on a day with no occurrence as
  // well as on a day with two, for instance an override shown beside the date it replaces.
  auto occurrenceOn = [&](const char* day) {
    return only(store.events(at(QString(day + QString("T00:00")).toLatin1()),
                             at(QString(day + QString("T23:59")).toLatin1())));
  };

  // This event: the 9th becomes an override of its own.
  EventPtr e = occurrenceOn("2026-03-09");
  ASSERT_TRUE(e);
  e->title = "Only this one";
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  // The changed occurrence sits in the same file as the series, which is why there is still one
  // file.
  EXPECT_TRUE(occurrenceOn("2026-03-09")->isDetached);
  EXPECT_EQ(icsFiles(temp.calendarFolder()).size(), 1);

  // Removing this event: an EXDATE, and the override of the 16th goes.
  e = occurrenceOn("2026-03-16");
  ASSERT_TRUE(e);
  // Both parts are needed: with the override alone removed, the rule would produce the 16th again
  // at 10:00 under the title "Weekly".
  ASSERT_TRUE(store.removeEvent(e, Span::ThisEvent));
  // Five Mondays fall in this range. The 16th was just removed and the 23rd was excluded from the
  // start, which leaves three.
  EXPECT_EQ(
      occurrences(store, "2026-03-01T00:00", "2026-04-01T00:00"),
      QStringList({"2026-03-02T10:00 Weekly", "2026-03-09T10:00 Only this one", "2026-03-30T10:00 Weekly"}));
  EXPECT_FALSE(readFile(path).contains("SUMMARY:Moved"));

  // This and future from the 30th, an hour later: the old series ends, the rest is a new series
  // that takes the later override with it.
  e = occurrenceOn("2026-03-30");
  ASSERT_TRUE(e);
  e->title = "Weekly, later";
  e->startDate += 3600;
  e->endDate += 3600;
  ASSERT_TRUE(store.saveEvent(e, Span::FutureEvents));
  EXPECT_EQ(icsFiles(temp.calendarFolder()).size(), 2);
  // The shift by an hour applies to dates that follow the rule. The override of 13 April has its
  // own time and stays at 09:00.
  EXPECT_EQ(occurrences(store, "2026-03-01T00:00", "2026-04-21T00:00"),
            QStringList({"2026-03-02T10:00 Weekly", "2026-03-09T10:00 Only this one",
                         "2026-03-30T11:00 Weekly, later", "2026-04-06T11:00 Weekly, later",
                         "2026-04-13T09:00 Later override", "2026-04-20T11:00 Weekly, later"}));
  // After the split the caller's event belongs to the new series, so its file record points to the
  // new file.
  EXPECT_NE(e->file.path, path);
  // The 30th at 10:00 is 08:00 UTC, since summer time began the day before. The old series ends
  // one second earlier, so the 30th is not in both series.
  EXPECT_TRUE(readFile(path).contains("UNTIL=20260330T075959Z"));
  // The new series starts as a copy of the old one, properties unknown to the store included.
  EXPECT_TRUE(readFile(e->file.path).contains("X-KEEP:me"));
  EXPECT_FALSE(readFile(path).contains("Later override"));

  // Removing this and future ends the new series; removing the first occurrence so removes all.
  e = occurrenceOn("2026-04-20");
  // From the middle of a series this only shortens it; the file stays, as the earlier dates are
  // still in it.
  ASSERT_TRUE(store.removeEvent(e, Span::FutureEvents));
  EXPECT_EQ(occurrences(store, "2026-04-14T00:00", "2026-06-01T00:00"), QStringList());
  // The 30th is the first date of the new series, so nothing would be left of it and its file is
  // deleted. The old series keeps the other file.
  e = occurrenceOn("2026-03-30");
  ASSERT_TRUE(store.removeEvent(e, Span::FutureEvents));
  EXPECT_EQ(icsFiles(temp.calendarFolder()).size(), 1);
}

// Three copies are read before anything is written, then saved one after another. The store has to
// tell a file changed by its own earlier save from one changed by another program.
TEST(StoreWrites, itemsReadBeforeTheStoresOwnWriteStillSave) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QString path =
      temp.put("d.ics", ics(event("d",
                                  "SUMMARY:Daily\nDTSTART;TZID=Europe/Berlin:20260302T100000\n"
                                  "DTEND;TZID=Europe/Berlin:20260302T110000\nRRULE:FREQ=DAILY")));
  Store store(temp.root());
  const auto read = store.events(at("2026-03-03T00:00"), at("2026-03-06T00:00"));
  ASSERT_EQ(read.size(), 3);
  read[0]->title = "Tuesday only";
  ASSERT_TRUE(store.saveEvent(read[0], Span::ThisEvent));
  // Read before that write: its stale title is no change of its own and does not undo it.
  read[1]->startDate += 3600;
  read[1]->endDate += 3600;
  // The file is no longer the one this copy was read from, yet the save succeeds because the
  // change was the store's own.
  ASSERT_TRUE(store.saveEvent(read[1], Span::ThisEvent));
  EXPECT_EQ(occurrences(store, "2026-03-03T00:00", "2026-03-05T00:00"),
            QStringList({"2026-03-03T10:00 Tuesday only", "2026-03-04T11:00 Daily"}));
  // Another program's write in between is still refused.
  writeFile(path, readFile(path).replace("SUMMARY:Daily", "SUMMARY:Theirs"));
  // This copy is older than both of the store's writes and the outside one, and the outside one
  // alone is enough to refuse it.
  read[2]->title = "Mine";
  EXPECT_FALSE(store.saveEvent(read[2], Span::ThisEvent));
}

// A rule with BYDAY=MO cannot simply be given a Tuesday start: it would go on producing Mondays.
// The weekday in the rule has to move along with the date.
TEST(StoreWrites, draggingAWeeklySeriesMovesItsWeekday) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("m.ics", ics(event("m",
                              "SUMMARY:Mondays\nDTSTART;TZID=Europe/Berlin:20260302T100000\n"
                              "DTEND;TZID=Europe/Berlin:20260302T110000\n"
                              "RRULE:FREQ=WEEKLY;BYDAY=MO;BYHOUR=10;WKST=SU")));
  Store store(temp.root());
  // Moves the one event of a day by whole days and saves it for all later ones too. A failed
  // ASSERT leaves just this lambda, not the test. Adding multiples of 86400 seconds keeps the
  // clock time because no clock change lies between the dates used.
  auto drag = [&](const char* day, int days) {
    EventPtr e = only(store.events(at(day), at(day) + 86400));
    ASSERT_TRUE(e);
    e->startDate += days * 86400;
    e->endDate += days * 86400;
    ASSERT_TRUE(store.saveEvent(e, Span::FutureEvents));  // as after a drag
  };
  // 2 March is the first occurrence, so the series is changed in place and its file keeps its
  // name.
  drag("2026-03-02T00:00", 1);  // the whole series, to Tuesdays
  // Only the weekday part changes; what the rule says besides stays as written.
  EXPECT_TRUE(
      readFile(temp.calendarFolder() + "/m.ics").contains("RRULE:FREQ=WEEKLY;BYDAY=TU;BYHOUR=10;WKST=SU"));
  EXPECT_EQ(
      occurrences(store, "2026-03-01T00:00", "2026-03-18T00:00"),
      QStringList({"2026-03-03T10:00 Mondays", "2026-03-10T10:00 Mondays", "2026-03-17T10:00 Mondays"}));
  // This date is in the middle of the series, so the series is split: the 10th stays a Tuesday,
  // the 17th becomes the 19th, and the 26th follows a week later.
  drag("2026-03-17T00:00", 2);  // from the 17th on, to Thursdays
  EXPECT_EQ(
      occurrences(store, "2026-03-09T00:00", "2026-03-27T00:00"),
      QStringList({"2026-03-10T10:00 Mondays", "2026-03-19T10:00 Mondays", "2026-03-26T10:00 Mondays"}));
}

// COUNT covers the whole series, so copying it to both halves would give ten more dates than there
// should be.
TEST(StoreWrites, splittingACountedSeriesSharesTheCount) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QString path = temp.put(
      "c.ics",
      ics(event("c", "SUMMARY:Ten\nDTSTART;VALUE=DATE:20260301\nRRULE:FREQ=DAILY;COUNT=10;WKST=SU")));
  Store store(temp.root());
  // The 4th is the fourth of ten daily dates: three come before it, and it and the rest make
  // seven.
  EventPtr e = only(store.events(at("2026-03-04T00:00"), at("2026-03-04T12:00")));
  ASSERT_TRUE(e);
  e->title = "Last seven";
  ASSERT_TRUE(store.saveEvent(e, Span::FutureEvents));
  // The count part alone changes.
  EXPECT_TRUE(readFile(path).contains("RRULE:FREQ=DAILY;COUNT=3;WKST=SU"));
  // `e` points to the new file after the save, while `path` still names the old one.
  EXPECT_TRUE(readFile(e->file.path).contains("RRULE:FREQ=DAILY;COUNT=7;WKST=SU"));
  const auto all = store.events(at("2026-02-01T00:00"), at("2026-04-01T00:00"));
  // Three and seven again make ten. Index 2 is 3 March, the last of the old series, and index 3 is
  // 4 March, the first of the new.
  ASSERT_EQ(all.size(), 10);
  EXPECT_EQ(all[2]->title, "Ten");
  EXPECT_EQ(all[3]->title, "Last seven");
  EXPECT_TRUE(all[3]->isAllDay);
}

// Takes a single reminder to done and back, completes one date of a repeating one, then adds and
// removes a new one. The clock is fixed because completing writes the current time into the file.
TEST(StoreWrites, remindersCompleteAndMoveOn) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  testsupport::ScopedNow now(at("2026-03-05T12:00"));
  TempStore temp;
  const QString once =
      temp.put("once.ics", ics("BEGIN:VTODO\nUID:once\nSUMMARY:Once\nX-KEEP:1\nEND:VTODO"), "acct", "list");
  const QString weekly =
      temp.put("weekly.ics",
               ics("BEGIN:VTODO\nUID:weekly\nSUMMARY:Bins\nDTSTART;TZID=Europe/Berlin:20260302T080000\n"
                   "DUE;TZID=Europe/Berlin:20260302T090000\nRRULE:FREQ=WEEKLY;COUNT=5;WKST=SU\nEND:VTODO"),
               "acct", "list");
  Store store(temp.root());
  // Asks the store again on each call, so the checks see what was saved and not the caller's own
  // object. An empty pointer means there is no reminder with that title.
  auto find = [&](const QString& title) {
    for (const auto& r : store.reminders(ReminderPredicate::all()))
      if (r->title == title) return r;
    return ReminderPtr();
  };

  ReminderPtr r = find("Once");
  // No completion date is given, so the store fills in the fixed time: 12:00 in Berlin is 11:00
  // UTC in the file.
  r->isCompleted = true;
  ASSERT_TRUE(store.saveReminder(r));
  QByteArray text = readFile(once);
  EXPECT_TRUE(text.contains("STATUS:COMPLETED") && text.contains("PERCENT-COMPLETE:100") &&
              text.contains("COMPLETED:20260305T110000Z") && text.contains("X-KEEP:1"));
  r = find("Once");
  EXPECT_TRUE(r->isCompleted);
  r->isCompleted = false;
  // The date is cleared along with the flag, so that no sign of completion is left in the object.
  r->completionDate.reset();
  ASSERT_TRUE(store.saveReminder(r));
  text = readFile(once);
  EXPECT_TRUE(text.contains("STATUS:NEEDS-ACTION"));
  // With its colon, "COMPLETED:" matches the date property and not a STATUS value.
  EXPECT_FALSE(text.contains("COMPLETED:") || text.contains("PERCENT-COMPLETE"));

  // The done occurrence stays as a completed item; the series is due a week later.
  r = find("Bins");
  r->isCompleted = true;
  ASSERT_TRUE(store.saveReminder(r));
  // Null bounds leave the range open, so neither list is cut by date.
  const auto open = store.reminders(ReminderPredicate::incomplete(std::nullopt, std::nullopt));
  const auto done = store.reminders(ReminderPredicate::completed(std::nullopt, std::nullopt));
  ASSERT_EQ(done.size(), 1);
  EXPECT_EQ(done[0]->title, "Bins");
  // A completed item that still had its rule would bring back the dates that the open series
  // already covers.
  EXPECT_FALSE(done[0]->hasRecurrenceRules());
  ReminderPtr series;
  for (const auto& o : open)
    if (o->title == "Bins") series = o;
  ASSERT_TRUE(series);
  // Due on 2 March at 09:00, the series moves by one week to the 9th at the same hour.
  EXPECT_EQ(series->dueDateComponents->day, 9);
  EXPECT_EQ(series->dueDateComponents->hour, 9);
  // The completed date counts as one of the five.
  EXPECT_EQ(series->recurrenceRules[0].recurrenceEnd->occurrenceCount, 4);
  EXPECT_TRUE(readFile(weekly).contains("RRULE:FREQ=WEEKLY;COUNT=4;WKST=SU"));

  // New reminders and removal.
  ReminderPtr fresh = store.newReminder();
  fresh->calendar = store.calendars(EntityType::Reminder)[0];
  fresh->title = "Call";
  fresh->priority = 1;
  // Hour, minute and second are left unset, which makes this a due day without a time. Coming back
  // as midnight would fail the comparison below.
  fresh->dueDateComponents = DateComponents{2026, 3, 20, std::nullopt, std::nullopt, std::nullopt, {}};
  ASSERT_TRUE(store.saveReminder(fresh));
  EXPECT_EQ(find("Call")->dueDateComponents, fresh->dueDateComponents);
  EXPECT_EQ(find("Call")->priority, 1);
  ASSERT_TRUE(store.removeReminder(find("Call")));
  EXPECT_FALSE(find("Call"));
}

// Passing false as the last argument puts a change in a queue. Files and notifications must both
// wait until commit(), and reset() has to empty the queue.
TEST(StoreWrites, pendingChangesWaitForTheCommit) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  QDir().mkpath(temp.calendarFolder());
  Store store(temp.root());
  Posts posts;
  // Builds an event of one hour without saving it, so that each call below decides for itself when
  // to save.
  auto make = [&](const char* title, const char* start) {
    EventPtr e = store.newEvent();
    e->title = title;
    e->startDate = at(start);
    e->endDate = e->startDate + 3600;
    return e;
  };
  ASSERT_TRUE(store.saveEvent(make("A", "2026-05-01T10:00"), Span::ThisEvent, false));
  EventPtr b = make("B", "2026-05-01T12:00");
  ASSERT_TRUE(store.saveEvent(b, Span::ThisEvent, false));
  EXPECT_TRUE(icsFiles(temp.calendarFolder()).isEmpty());
  EXPECT_EQ(posts.count, 0);
  EXPECT_TRUE(store.hasPendingChanges());
  ASSERT_TRUE(store.commit());
  // Two queued saves, one post: listeners are told once per commit and not once per item.
  EXPECT_EQ(posts.count, 1);
  EXPECT_EQ(occurrences(store, "2026-05-01T00:00", "2026-05-02T00:00"),
            QStringList({"2026-05-01T10:00 A", "2026-05-01T12:00 B"}));

  // A save and a removal of the same item, then reset: nothing happens on disk.
  b->title = "B2";
  // Two changes are waiting when reset() is called: a new title for B, which is already on disk,
  // and the new event C.
  ASSERT_TRUE(store.saveEvent(b, Span::ThisEvent, false));
  ASSERT_TRUE(store.saveEvent(make("C", "2026-05-01T14:00"), Span::ThisEvent, false));
  store.reset();
  EXPECT_FALSE(store.hasPendingChanges());
  // Committing with an empty queue counts as success.
  ASSERT_TRUE(store.commit());
  EXPECT_EQ(occurrences(store, "2026-05-01T00:00", "2026-05-02T00:00"),
            QStringList({"2026-05-01T10:00 A", "2026-05-01T12:00 B"}));
  posts.settle();
  // The count was 1 after the first commit, so reset(), the empty commit and the watcher's late
  // report add exactly one between them.
  EXPECT_EQ(posts.count, 2);
}

// Each refused call must leave the files, the notifications and the queue as they were, so these
// are checked again once all the refusals are through.
TEST(StoreWrites, refusesWithoutHarm) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QString path = temp.put("a.ics", ics(event("a", "SUMMARY:A\nDTSTART:20260105T100000Z")));
  temp.put("r.ics", ics(event("r", "SUMMARY:R\nDTSTART:20260106T100000Z")), "acct", "ro");
  // The setting is in place before the store is opened, so the calendar is known as read-only from
  // the first read.
  writeFile(temp.calendarFolder("acct", "ro") + "/.quenby-calendar", "readonly=true\n");
  Store store(temp.root());
  Posts posts;
  const auto events = store.events(at("2026-01-05T00:00"), at("2026-01-07T00:00"));
  // In order of start: index 0 is the writable event of the 5th, index 1 the read-only one of the
  // 6th.
  ASSERT_EQ(events.size(), 2);

  // Changed by someone else since it was read.
  EventPtr a = events[0];
  a->title = "Mine";
  // The other program's text has a different length as well as a different title, so the file's
  // size changes too.
  QByteArray theirs = ics(event("a", "SUMMARY:Theirs, and longer\nDTSTART:20260105T100000Z"));
  writeFile(path, theirs);
  auto result = store.saveEvent(a, Span::ThisEvent);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().localizedDescription().contains("changed by another program"));
  // The refusal must not cost the other program its version.
  EXPECT_EQ(readFile(path), theirs);

  // Removed since.
  QFile::remove(path);
  // Deleting a file that is already gone is reported as a failure, as the event is not what the
  // caller read.
  EXPECT_FALSE(store.removeEvent(a, Span::ThisEvent));

  // A read-only calendar, and an event moved into it.
  EventPtr r = events[1];
  r->title = "R2";
  result = store.saveEvent(r, Span::ThisEvent);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().localizedDescription().contains("read-only"));
  // A new event has no earlier file state to conflict with, so the calendar alone can be the
  // reason for the refusal.
  EventPtr fresh = store.newEvent();
  fresh->calendar = r->calendar;
  fresh->startDate = fresh->endDate = at("2026-01-08T10:00");
  EXPECT_FALSE(store.saveEvent(fresh, Span::ThisEvent));

  // settle() is not called before this: the outside write and deletion above are real changes that
  // the watcher may report.
  EXPECT_EQ(posts.count, 0);
  // A save that fails at once is not kept for a later commit(), where it would fail again together
  // with unrelated changes.
  EXPECT_FALSE(store.hasPendingChanges());
  // Nothing half-written is left behind.
  EXPECT_EQ(allEntries(temp.calendarFolder()), QStringList());
  EXPECT_EQ(allEntries(temp.calendarFolder("acct", "ro")), QStringList({".quenby-calendar", "r.ics"}));
}

// Uses a real small file system, first too full for the write and then read-only. In both cases
// the old file has to survive byte for byte.
TEST(StoreWrites, aFullOrReadOnlyDiskLeavesTheItemAsItWas) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  QTemporaryDir mountPoint;
  // A small file system of its own; only where the test may mount one.
  if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  // Destructors run in reverse order: the store goes first, then the mount, then the temporary
  // directory. Declared in another order, the directory would be deleted while still mounted. A
  // skipped test returns before this object exists.
  struct Unmount {
    QString path;
    ~Unmount() { ::umount(QFile::encodeName(path).constData()); }
  } unmount{mountPoint.path()};
  const QString folder = mountPoint.path() + "/calendars/acct/work";
  const QByteArray original = ics(event("a", "SUMMARY:A\nDTSTART:20260105T100000Z"));
  writeFile(folder + "/a.ics", original);
  Store store(mountPoint.path() + "/calendars");
  EventPtr e = only(store.events(at("2026-01-05T00:00"), at("2026-01-06T00:00")));
  ASSERT_TRUE(e);
  // 400 KiB of notes cannot fit into 256 KiB, so the write itself fails after the save has been
  // accepted.
  e->notes = QString(400 * 1024, QLatin1Char('x'));
  const auto result = store.saveEvent(e, Span::ThisEvent);
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().localizedDescription().isEmpty());
  EXPECT_EQ(readFile(folder + "/a.ics"), original);
  // The unfinished new text must be cleaned up too; left behind, it would keep the small disk
  // full.
  EXPECT_EQ(allEntries(folder), QStringList({"a.ics"}));

  // The same folder made read-only under the store's feet.
  ASSERT_EQ(::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs",
                    MS_REMOUNT | MS_RDONLY, "size=256k"),
            0);
  // Short enough to fit, so this failure comes from the read-only mount and not from the size.
  e->notes = "short";
  EXPECT_FALSE(store.saveEvent(e, Span::ThisEvent));
  EXPECT_FALSE(store.removeEvent(e, Span::ThisEvent));
  EXPECT_EQ(readFile(folder + "/a.ics"), original);
}

// The hidden file is a valid calendar with the same UID, so reading it would give a second event
// or the wrong title.
TEST(StoreWrites, aLeftOverTemporaryFileIsNoItem) {
  // What a crash between writing and renaming leaves: the old item and a hidden temporary file.
  TempStore temp;
  temp.put("a.ics", ics(event("a", "SUMMARY:Old\nDTSTART:20260105T100000Z")));
  temp.put(".a.ics.1234abcd.tmp", ics(event("a", "SUMMARY:Half\nDTSTART:20260105T100000Z")));
  Store store(temp.root());
  // A whole month is asked for, so the result does not depend on the machine's time zone.
  const auto events = store.events(at("2026-01-01T00:00"), at("2026-02-01T00:00"));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0]->title, "Old");
}

// A calendar and its first event are queued together, with no calendar folder on disk to begin
// with.
TEST(StoreWrites, aFirstCalendarAndAnEventInItInOneCommit) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  QDir().mkpath(temp.root() + "/local");
  Store store(temp.root());
  Posts posts;
  auto calendar = store.newCalendar(EntityType::Event);
  calendar->title = "Calendar";
  ASSERT_TRUE(store.saveCalendar(calendar, false));
  EventPtr e = store.newEvent();
  // The event refers to a calendar that is still waiting in the queue, so this save has to accept
  // one that has no folder yet.
  e->calendar = calendar;
  e->title = "First";
  e->startDate = at("2026-06-01T10:00");
  e->endDate = at("2026-06-01T11:00");
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent, false));
  // The folder's path is already decided at this point, but the folder is made at the commit.
  EXPECT_FALSE(QFileInfo::exists(calendar->folder));
  // The order inside the commit matters: the folder has to exist before the event's file can be
  // written into it.
  ASSERT_TRUE(store.commit());
  EXPECT_EQ(posts.count, 1);
  EXPECT_EQ(occurrences(store, "2026-06-01T00:00", "2026-06-02T00:00"),
            QStringList({"2026-06-01T10:00 First"}));

  // Moved to a second calendar: the item leaves the first folder.
  auto second = store.newCalendar(EntityType::Event);
  second->title = "Second";
  ASSERT_TRUE(store.saveCalendar(second));
  // Taken from the store by its identifier, so the event gets the calendar as the store lists it
  // after the save.
  e->calendar = store.calendar(second->calendarIdentifier);
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  EXPECT_EQ(icsFiles(calendar->folder), QStringList());
  EXPECT_EQ(icsFiles(second->folder).size(), 1);
  const EventPtr moved = only(store.events(at("2026-06-01T00:00"), at("2026-06-02T00:00")));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->calendar->title, "Second");
  // A move keeps the item's identity, so a caller that remembered the identifier still finds it.
  EXPECT_EQ(moved->calendarItemIdentifier, e->calendarItemIdentifier);
}

// Runs a reminder list through creation, a twin of the same title, a rename and removal, counting
// one post for each.
TEST(StoreWrites, calendars) {
  TempStore temp;
  QDir().mkpath(temp.calendarFolder("local", "calendar"));
  Store store(temp.root());
  Posts posts;
  auto made = store.newCalendar(EntityType::Reminder);
  ASSERT_TRUE(made->source);
  // Used as a path, this title would lead out of the account folder and into a hidden directory.
  // The folder name has to differ from it while the displayname file keeps it unchanged.
  made->title = "../Shopping/.hidden: list";
  made->color = QColor(27, 173, 248);
  ASSERT_TRUE(store.saveCalendar(made));
  EXPECT_EQ(posts.count, 1);
  const QString folder = made->folder;
  EXPECT_EQ(QFileInfo(folder).path(), temp.root() + "/local");
  EXPECT_FALSE(QFileInfo(folder).fileName().startsWith('.'));
  EXPECT_EQ(readFile(folder + "/displayname"), "../Shopping/.hidden: list");
  // 27, 173 and 248 are 1B, AD and F8 in hexadecimal.
  EXPECT_EQ(readFile(folder + "/color"), "#1BADF8");
  const CalendarPtr listed = store.calendar(made->calendarIdentifier);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->holdsReminders);
  EXPECT_FALSE(listed->holdsEvents);
  EXPECT_EQ(listed->title, made->title);

  // A second one of the same title gets a folder of its own.
  auto twin = store.newCalendar(EntityType::Reminder, made->source);
  twin->title = made->title;
  ASSERT_TRUE(store.saveCalendar(twin));
  EXPECT_NE(twin->folder, folder);

  // The edit is made on a copy, so the new title can reach the store only through saveCalendar().
  auto edited = std::make_shared<Calendar>(*listed);
  edited->title = "Groceries";
  edited->color = QColor("#ff0000");
  ASSERT_TRUE(store.saveCalendar(edited));
  EXPECT_EQ(store.calendar(made->calendarIdentifier)->title, "Groceries");
  EXPECT_EQ(readFile(folder + "/color"), "#FF0000");

  ASSERT_TRUE(store.removeCalendar(store.calendar(twin->calendarIdentifier)));
  // Removal takes the calendar out of the store's list and its folder off the disk.
  EXPECT_FALSE(store.calendar(twin->calendarIdentifier));
  EXPECT_FALSE(QFileInfo::exists(twin->folder));
  // Two creations, one edit and one removal.
  EXPECT_EQ(posts.count, 4);
  posts.settle();
  EXPECT_EQ(posts.count, 4);
}

// A zone that only the file defines has no system name: the store hands the event out in
// UTC, so moving it writes the right moment instead of a floating time.
TEST(StoreWrites, anEventInAZoneOnlyItsFileDefinesKeepsItsMoments) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QString path = temp.put(
      "own.ics", ics("BEGIN:VTIMEZONE\nTZID:Custom Plus Three\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                     "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n" +
                     event("own",
                           "SUMMARY:Call\nDTSTART;TZID=Custom Plus Three:20260110T090000\n"
                           "DTEND;TZID=Custom Plus Three:20260110T100000")));
  Store store(temp.root());
  EventPtr e = only(store.events(at("2026-01-10T00:00"), at("2026-01-11T00:00")));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->timeZone, QTimeZone::utc());
  // 09:00 at three hours ahead of UTC is 06:00 UTC, and 07:00 in Berlin in winter.
  EXPECT_EQ(local(e->startDate), "2026-01-10T07:00");

  e->title = "Call, renamed";
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  // The times did not change, so their line keeps the file's own zone and is not turned into UTC.
  EXPECT_TRUE(readFile(path).contains("DTSTART;TZID=Custom Plus Three:20260110T090000"));

  e = only(store.events(at("2026-01-10T00:00"), at("2026-01-11T00:00")));
  e->startDate += 3600;
  e->endDate += 3600;
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  // One hour after 06:00 UTC. Without the "Z" the line would mean 07:00 in whatever zone the
  // reader is in.
  EXPECT_TRUE(readFile(path).contains("DTSTART:20260110T070000Z")) << readFile(path).constData();
  e = only(store.events(at("2026-01-10T00:00"), at("2026-01-11T00:00")));
  ASSERT_TRUE(e);
  EXPECT_EQ(local(e->startDate), "2026-01-10T08:00");
  EXPECT_EQ(local(e->endDate), "2026-01-10T09:00");
}

// Repeating or not, completed or not, moved to another list or not: the item saved is found
// where the store says it is, in the list it was saved to, and the series with it.
TEST(StoreWrites, remindersRepeatingCompletedAndMoved) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  testsupport::ScopedNow now(at("2026-03-05T12:00"));
  struct Case {
    const char* name;
    bool repeating, completed, moved;
  } cases[] = {
      {"single", false, false, false},         {"single, completed", false, true, false},
      {"single, moved", false, false, true},   {"single, completed and moved", false, true, true},
      {"repeating", true, false, false},       {"repeating, completed", true, true, false},
      {"repeating, moved", true, false, true}, {"repeating, completed and moved", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that no case sees the files of the one before.
    TempStore temp;
    // Due only, so that the series repeats from its due; the alarm counts from the due.
    temp.put("bins.ics",
             ics("BEGIN:VTODO\nUID:bins\nSUMMARY:Bins\nDUE;TZID=Europe/Berlin:20260302T090000\n" +
                 QByteArray(c.repeating ? "RRULE:FREQ=WEEKLY;COUNT=5\n" : "") +
                 "X-KEEP:1\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;RELATED=END:-PT15M\nEND:VALARM\nEND:VTODO"),
             "acct", "list");
    // Writing the name file also creates the second list, which has to be there before the store
    // is opened.
    writeFile(temp.calendarFolder("acct", "other") + "/displayname", "Other");
    Store store(temp.root());
    ReminderPtr r = store.reminders(ReminderPredicate::all()).value(0);
    ASSERT_TRUE(r);
    CalendarPtr other;
    for (const CalendarPtr& list : store.calendars(EntityType::Reminder))
      if (list->title == "Other") other = list;
    ASSERT_TRUE(other);
    const CalendarPtr target = c.moved ? other : r->calendar;
    r->isCompleted = c.completed;
    r->calendar = target;
    ASSERT_TRUE(store.saveReminder(r));

    // Completing a repeating reminder splits it into a finished item and the remaining series,
    // each in its own file.
    const bool apart = c.repeating && c.completed;
    // Nothing may remain in the old list after a move; otherwise it holds two files after a split
    // and one in the other cases. The next line expects the mirror image.
    EXPECT_EQ(icsFiles(temp.calendarFolder("acct", "list")).size(), c.moved ? 0 : apart ? 2 : 1);
    EXPECT_EQ(icsFiles(temp.calendarFolder("acct", "other")).size(), !c.moved ? 0 : apart ? 2 : 1);
    // The record names what the store has.
    const CalendarItemPtr saved = store.calendarItem(r->calendarItemIdentifier);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->calendar->calendarIdentifier, target->calendarIdentifier);
    EXPECT_EQ(saved->calendarItemExternalIdentifier, r->calendarItemExternalIdentifier);
    EXPECT_EQ(saved->file.path, r->file.path);
    EXPECT_EQ(std::static_pointer_cast<Reminder>(saved)->isCompleted, c.completed);
    // After a split the caller's record is the finished item, which has no rule; the rule went to
    // the other file.
    EXPECT_EQ(saved->hasRecurrenceRules(), c.repeating && !c.completed);

    const auto all = store.reminders(ReminderPredicate::all());
    ASSERT_EQ(all.size(), apart ? 2 : 1);
    // With a split this visits both items: each must be in the target list and still have the
    // unknown property and the alarm counted from the due date.
    for (const ReminderPtr& item : all) {
      EXPECT_EQ(item->calendar->calendarIdentifier, target->calendarIdentifier);
      EXPECT_TRUE(readFile(item->file.path).contains("X-KEEP:1"));
      ASSERT_EQ(item->alarms.size(), 1);
      EXPECT_TRUE(item->alarms[0].relativeToDue);
    }
    if (apart) {
      // The series is due a week on, with one date fewer.
      const auto open = store.reminders(ReminderPredicate::incomplete(std::nullopt, std::nullopt));
      ASSERT_EQ(open.size(), 1);
      EXPECT_EQ(open[0]->dueDateComponents->day, 9);
      EXPECT_EQ(open[0]->recurrenceRules[0].recurrenceEnd->occurrenceCount, 4);
      // The series gets an identifier different from the caller's, so the two can be looked up and
      // changed separately.
      EXPECT_NE(open[0]->calendarItemIdentifier, r->calendarItemIdentifier);
      // The caller's record keeps the due date that was completed; the later date belongs to the
      // series.
      EXPECT_EQ(r->dueDateComponents->day, 2);
    }
  }
}

// A move that cannot happen is refused, and nothing changes on disk.
TEST(StoreWrites, aReminderMovedWhereItCannotGoStaysWhereItWas) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  testsupport::ScopedNow now(at("2026-03-05T12:00"));
  TempStore temp;
  const QString path =
      temp.put("bins.ics",
               ics("BEGIN:VTODO\nUID:bins\nSUMMARY:Bins\nDUE;TZID=Europe/Berlin:20260302T090000\n"
                   "RRULE:FREQ=WEEKLY\nEND:VTODO"),
               "acct", "list");
  writeFile(temp.calendarFolder("acct", "locked") + "/.quenby-calendar", "readonly=true\n");
  writeFile(temp.calendarFolder("acct", "events") + "/.quenby-calendar", "entities=events\n");
  const QByteArray before = readFile(path);
  Store store(temp.root());
  // Both kinds are searched because the events-only calendar need not be listed among those for
  // reminders.
  auto listNamed = [&](const QString& title) {
    for (const CalendarPtr& c : store.calendars(EntityType::Event))
      if (c->title == title) return c;
    for (const CalendarPtr& c : store.calendars(EntityType::Reminder))
      if (c->title == title) return c;
    return CalendarPtr();
  };
  // A copy of a real list with a different identifier and folder: complete as an object, but
  // matching nothing in the store.
  auto gone = std::make_shared<Calendar>(*listNamed("list"));
  gone->calendarIdentifier = "gone";
  gone->title = "Gone";
  gone->folder = temp.calendarFolder("acct", "gone");
  for (const CalendarPtr& target : {listNamed("locked"), listNamed("events"), CalendarPtr(gone)}) {
    ASSERT_TRUE(target);
    SCOPED_TRACE(target->title.toStdString());
    // Read again in each round, so the changes made to the refused object do not carry over to the
    // next target.
    ReminderPtr r = store.reminders(ReminderPredicate::all()).value(0);
    // Completed as well as moved, so an accepted save would write two files. The refusal has to
    // come before the first of them.
    r->isCompleted = true;
    r->calendar = target;
    const Result saved = store.saveReminder(r);
    ASSERT_FALSE(saved);
    // The message has to name the target, so the user can see which list refused the reminder.
    EXPECT_TRUE(saved.error().message.contains(target->title));
    EXPECT_EQ(readFile(path), before);
    // For the unknown list the folder does not exist, which also counts as empty here.
    EXPECT_EQ(icsFiles(target->folder).size(), 0);
    // One reminder, still open in the old list: neither a finished copy nor a moved series has
    // appeared.
    EXPECT_EQ(store.reminders(ReminderPredicate::all()).size(), 1);
  }
}
