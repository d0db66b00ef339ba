/*
 * Feeds single typed lines to the one-line parser and compares the reminders and events it builds.
 * A line runs through a context holding the lists, the default list, the default duration and, in
 * some tests, a map search and a position. The parser takes marks, list names, links, numbers and
 * dates out of the text; what precedes the date becomes the title and what follows it the
 * location. The fixture fixes clock, zone and locale, since relative dates and bare hours depend
 * on them. The helpers turn results into short texts, with "-" for a missing value, so that whole
 * tables of cases can be compared.
 */
#include "editors/reminder/oneline.h"

#include <gtest/gtest.h>

#include "model/vmreminder.h"
#include "tests/support/environment.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using calendarstore::CalendarPtr;
using calendarstore::Coordinate;
using calendarstore::EventPtr;
using calendarstore::ReminderPtr;

namespace {

const QByteArray kBerlin = "Europe/Berlin";

// A Wednesday afternoon in Berlin four days before the clocks go forward (29 March,
// 02:00 → 03:00), in a US locale.
class OneLine : public testing::Test {
 protected:
  testsupport::ScopedTimeZone zone_{kBerlin};
  testsupport::ScopedNow now_{testsupport::dateIn("2026-03-25T14:20", kBerlin)};
  testsupport::ScopedLocale locale_{"en_US"};
};

// The source type matters for places: a reminder in an Exchange list is not searched on the map,
// an event in an Exchange calendar is.
CalendarPtr list(const char* title, calendarstore::SourceType type = calendarstore::SourceType::Local) {
  auto source = std::make_shared<calendarstore::Source>();
  source->sourceType = type;
  auto calendar = std::make_shared<calendarstore::Calendar>();
  calendar->title = title;
  calendar->source = source;
  return calendar;
}

// The order of the lists is part of the tests. "/ork" occurs in both Homework and Work and takes
// Homework, the earlier one, while "/work" takes Work although Homework also contains it, so a
// whole name wins over a part and case does not count. No map search is set, so a location stays
// plain text.
oneline::Context offline(QList<CalendarPtr> calendars = {list("Reminders"), list("Homework"), list("Work"),
                                                         list("Errands")}) {
  oneline::Context context;
  context.calendars = calendars;
  // Without lists there is no default either, and the parser then has nowhere to put the item and
  // refuses the line.
  context.defaultCalendar = calendars.isEmpty() ? nullptr : calendars.first();
  context.defaultDuration = 60;
  return context;
}

QString text(const std::optional<calendarstore::DateComponents>& c) {
  if (!c) return "-";
  // The year, month and day must be set. An hour decides whether the value prints as timed, and it
  // needs a minute beside it.
  QString out = QString::asprintf("%04d-%02d-%02d", *c->year, *c->month, *c->day);
  if (c->hour) out += QString::asprintf("T%02d:%02d", *c->hour, *c->minute);
  return out;
}

// Prints the time on a Berlin clock, so the expected values can be written as wall times across
// the change to summer time.
QString local(foundation::Date date) {
  return foundation::toDateTime(date, QTimeZone(kBerlin)).toString("yyyy-MM-ddTHH:mm");
}

QString alarmText(const calendarstore::Reminder& r) {
  QStringList out;
  for (const calendarstore::Alarm& a : r.alarms) {
    // An alarm has either a fixed date or an offset from the item. A place is added after it, as
    // in "offset 0 at Hardware store".
    QString one = a.absoluteDate ? local(*a.absoluteDate) : QString("offset %1").arg(a.relativeOffset);
    if (a.structuredLocation) one += " at " + a.structuredLocation->title;
    out << one;
  }
  return out.isEmpty() ? "-" : out.join(", ");
}

ReminderPtr reminderOf(const QString& line, const oneline::Context& context = offline()) {
  ReminderPtr result;
  int calls = 0;
  // The completion writes to local variables and is counted right after the call, so it has to run
  // before parseReminder returns. It must run exactly once, also for a refused line, which gives a
  // null reminder.
  oneline::parseReminder(line, context, [&](ReminderPtr r) {
    result = r;
    ++calls;
  });
  EXPECT_EQ(calls, 1) << qPrintable(line);
  return result;
}

// The start given here is the slot the caller chose. A line without a date takes it as it is.
EventPtr eventOf(const QString& line, foundation::Date start, const oneline::Context& context = offline()) {
  EventPtr result;
  int calls = 0;
  oneline::parseEvent(line, start, context, [&](EventPtr e) {
    result = e;
    ++calls;
  });
  EXPECT_EQ(calls, 1) << qPrintable(line);
  return result;
}

struct ReminderCase {
  const char* line;
  // A dated title is trimmed, while an undated one keeps the blank a removed token leaves at its
  // edge: "Water plants -15" gives "Water plants " with a blank at the end, "Dentist tomorrow -3"
  // gives "Dentist".
  const char* title;
  // A name that matches no list is still taken out of the title, and the reminder goes to the
  // default list.
  const char* list = "Reminders";
  // One mark gives 9, two give 5, and three or more give 1, so a smaller number is more urgent and
  // 0 means no mark.
  int priority = 0;
  const char* start = "-";  // date components as typed: "2026-03-26" all-day, with "T17:00" timed
  // The number after the minus counts minutes for a timed reminder and days for an all-day one:
  // 17:00 with -15 is due at 17:15, the 26th with -3 on the 29th. A number too large to add is
  // dropped from the title and leaves the due date at the start.
  const char* due = "-";
  // A timed reminder gets an alarm at its start, not at its due time. An all-day one gets none
  // unless a place is found for it.
  const char* alarm = "-";
  const char* location = "";
  // A web link goes before a telephone number. The number moves to the notes when a link is there
  // and becomes a tel: link when it is alone.
  const char* url = "";
  const char* notes = "";
};

TEST_F(OneLine, readsReminderLines) {
  // A bare hour depends on what stands around it. At 14:20 "at 5" means 17:00 today, but "tomorrow
  // at 5" means 05:00, since the day is already given, and "at 05" is read on the 24-hour clock
  // and so falls on the next morning. "tonight at 9:30" is 21:30.
  const ReminderCase cases[] = {
      {"Buy paint tomorrow 5pm Hardware store -15 /Errands !!", "Buy paint", "Errands", 5, "2026-03-26T17:00",
       "2026-03-26T17:15", "2026-03-26T17:00", "Hardware store"},
      {" ", " "},
      {"  Call mum  ", "  Call mum  "},
      {"Water plants -15", "Water plants "},
      {"Dentist tomorrow", "Dentist", "Reminders", 0, "2026-03-26", "2026-03-26"},
      {"Dentist tomorrow -3", "Dentist", "Reminders", 0, "2026-03-26", "2026-03-29"},
      {"Dentist tomorrow at 9:30", "Dentist", "Reminders", 0, "2026-03-26T09:30", "2026-03-26T09:30",
       "2026-03-26T09:30"},
      {"Dentist tomorrow at 9:30 pm", "Dentist", "Reminders", 0, "2026-03-26T21:30", "2026-03-26T21:30",
       "2026-03-26T21:30"},
      {"Meeting tomorrow 9 Uhr", "Meeting", "Reminders", 0, "2026-03-26T09:00", "2026-03-26T09:00",
       "2026-03-26T09:00"},
      {"Call back tonight at 9:30", "Call back", "Reminders", 0, "2026-03-25T21:30", "2026-03-25T21:30",
       "2026-03-25T21:30"},
      {"Lunch tomorrow noon", "Lunch", "Reminders", 0, "2026-03-26T12:00", "2026-03-26T12:00",
       "2026-03-26T12:00"},
      {"Tomorrow 9:00 dentist", "", "Reminders", 0, "2026-03-26T09:00", "2026-03-26T09:00",
       "2026-03-26T09:00", "dentist"},
      // Sunday 02:30 does not exist in Berlin: the clocks jump to 03:30.
      {"Water plants Sunday 2:30 -10", "Water plants", "Reminders", 0, "2026-03-29T03:30", "2026-03-29T03:40",
       "2026-03-29T03:30"},
      {"Water plants Sunday", "Water plants", "Reminders", 0, "2026-03-29", "2026-03-29"},
      // Marks.
      {"Buy milk !", "Buy milk", "Reminders", 9},
      {"!!! Pay taxes", "Pay taxes", "Reminders", 1},
      {"Pay taxes !!!!", "Pay taxes", "Reminders", 1},
      {"Fix roof !! tomorrow", "Fix roof", "Reminders", 5, "2026-03-26", "2026-03-26"},
      {"Fix roof ! tomorrow", "Fix roof", "Reminders", 9, "2026-03-26", "2026-03-26"},
      {"Party! tomorrow", "Party", "Reminders", 9, "2026-03-26", "2026-03-26"},
      // The list token is one word, anywhere, and never inside a link.
      {"Buy paint /Errands tomorrow 5pm", "Buy paint", "Errands", 0, "2026-03-26T17:00", "2026-03-26T17:00",
       "2026-03-26T17:00"},
      {"/work Send report", " Send report", "Work"},
      {"Send report /ork", "Send report ", "Homework"},
      {"Send report /Nowhere", "Send report "},
      {"Read https://example.org/a/b tomorrow", "Read", "Reminders", 0, "2026-03-26", "2026-03-26", "-", "",
       "https://example.org/a/b"},
      {"Read example.org/x/y /Work", "Read ", "Work", 0, "-", "-", "-", "", "http://example.org/x/y"},
      // Minutes and telephone numbers.
      {"Call 555-0199 tomorrow 9am", "Call", "Reminders", 0, "2026-03-26T09:00", "2026-03-26T09:00",
       "2026-03-26T09:00", "", "tel:5550199"},
      {"Call (212) 555-0199", "Call ", "Reminders", 0, "-", "-", "-", "", "tel:2125550199"},
      {"Read example.org/x call 555-0199", "Read call ", "Reminders", 0, "-", "-", "-", "",
       "http://example.org/x", "555-0199"},
      // What a token leaves between two words is one space, also in an undated title.
      {"Email jane@example.com about the invoice", "Email about the invoice", "Reminders", 0, "-", "-", "-",
       "", "mailto:jane@example.com"},
      {"Pay -15  rent /Work", "Pay rent ", "Work"},
      {"Pay tomorrow 5pm -99999999999999999999", "Pay", "Reminders", 0, "2026-03-26T17:00",
       "2026-03-26T17:00", "2026-03-26T17:00"},
      {"Pay tomorrow 5pm -9223372036854775807", "Pay", "Reminders", 0, "2026-03-26T17:00", "2026-03-26T17:00",
       "2026-03-26T17:00"},
      {"Pay tomorrow -99999999", "Pay", "Reminders", 0, "2026-03-26", "2026-03-26"},
      {"Pay tomorrow -١٥", "Pay -١٥", "Reminders", 0, "2026-03-26", "2026-03-26"},
      // A bare hour, with or without minutes, is its next time within twelve hours (it is 14:20).
      {"Meet Anna at 5", "Meet Anna", "Reminders", 0, "2026-03-25T17:00", "2026-03-25T17:00",
       "2026-03-25T17:00"},
      {"Meet Anna at 3", "Meet Anna", "Reminders", 0, "2026-03-25T15:00", "2026-03-25T15:00",
       "2026-03-25T15:00"},
      {"Meet Anna at 2", "Meet Anna", "Reminders", 0, "2026-03-26T02:00", "2026-03-26T02:00",
       "2026-03-26T02:00"},
      {"Meet Anna at 12", "Meet Anna", "Reminders", 0, "2026-03-26T00:00", "2026-03-26T00:00",
       "2026-03-26T00:00"},
      {"Meet Anna at 5:30", "Meet Anna", "Reminders", 0, "2026-03-25T17:30", "2026-03-25T17:30",
       "2026-03-25T17:30"},
      {"Meet Anna at 2:30", "Meet Anna", "Reminders", 0, "2026-03-25T14:30", "2026-03-25T14:30",
       "2026-03-25T14:30"},
      {"Meet Anna at 10:30", "Meet Anna", "Reminders", 0, "2026-03-25T22:30", "2026-03-25T22:30",
       "2026-03-25T22:30"},
      {"Meet Anna at 05", "Meet Anna", "Reminders", 0, "2026-03-26T05:00", "2026-03-26T05:00",
       "2026-03-26T05:00"},
      {"Meet Anna tomorrow at 5", "Meet Anna", "Reminders", 0, "2026-03-26T05:00", "2026-03-26T05:00",
       "2026-03-26T05:00"},
      // A bare number is no place: it stays in the title.
      {"Call John tomorrow 9", "Call John 9", "Reminders", 0, "2026-03-26", "2026-03-26"},
      {"Call John tomorrow 5pm 12", "Call John 12", "Reminders", 0, "2026-03-26T17:00", "2026-03-26T17:00",
       "2026-03-26T17:00"},
      // Spaces in a dated title collapse to one, never to none.
      {"Call  Bob tomorrow", "Call Bob", "Reminders", 0, "2026-03-26", "2026-03-26"},
  };
  for (const ReminderCase& c : cases) {
    // The lines hold characters beyond ASCII, such as the Arabic digits that are not read as a
    // number and stay in the title.
    const QString line = QString::fromUtf8(c.line);
    SCOPED_TRACE(c.line);
    ReminderPtr r = reminderOf(line);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, QString::fromUtf8(c.title));
    EXPECT_EQ(r->calendar->title, c.list);
    EXPECT_EQ(r->priority, c.priority);
    EXPECT_EQ(text(r->startDateComponents), c.start);
    EXPECT_EQ(text(r->dueDateComponents), c.due);
    EXPECT_EQ(alarmText(*r), c.alarm);
    EXPECT_EQ(r->location, QString::fromUtf8(c.location));
    EXPECT_EQ(r->url.toString(), c.url);
    EXPECT_EQ(r->notes, c.notes);
  }
}

TEST_F(OneLine, refusesEmptyAndOverlongLinesAndLinesWithoutAList) {
  EXPECT_FALSE(reminderOf(""));
  EXPECT_FALSE(reminderOf(QString(oneline::kMaximumLineLength + 1, u'a')));
  // The limit itself is still accepted; one character more is refused.
  EXPECT_TRUE(reminderOf(QString(oneline::kMaximumLineLength, u'a')));
  EXPECT_FALSE(reminderOf("Buy milk", offline({})));
  EXPECT_FALSE(eventOf("", foundation::now()));
  EXPECT_FALSE(eventOf("Lunch", foundation::now(), offline({})));
}

TEST_F(OneLine, givesATimedReminderTheUsersZone) {
  ReminderPtr r = reminderOf("Call tomorrow 5pm");
  ASSERT_TRUE(r && r->startDateComponents);
  // The zone has to be stored with the time, or 17:00 would not name a fixed moment.
  EXPECT_EQ(r->startDateComponents->timeZone.id(), kBerlin);
}

// A map search that records its queries and answers at once with the given places.
struct MapStandIn {
  // Empty when the search failed; a list without entries when it worked and found nothing. The
  // parser has to treat both alike.
  std::optional<QList<oneline::MapPlace>> answer;
  QStringList queries;
  oneline::MapSearch search() {
    // The returned function points back to this object, which therefore has to outlive the
    // context. It reads the answer at each call, so a test can change it between two lines.
    return [this](const QString& query, oneline::MapSearchCompletion completion) {
      queries << query;
      completion(answer);
    };
  }
};

const Coordinate kMunich{48.137, 11.575}, kBerlinCentre{52.52, 13.405}, kHamburg{53.55, 9.99};

TEST_F(OneLine, attachesTheNearestFoundPlaceToTheAlarm) {
  // The first place has no position. It is passed over while distances can be compared, but it is
  // the one taken when they cannot.
  MapStandIn map{QList<oneline::MapPlace>{{}, {kMunich}, {kBerlinCentre}, {kHamburg}}};
  oneline::Context context = offline();
  context.mapSearch = map.search();
  // Berlin's centre is about 25 km away, Hamburg and Munich more than 200 km, so Berlin wins
  // although it is third in the list.
  context.currentLocation = Coordinate{52.4, 13.1};  // near Berlin

  ReminderPtr timed = reminderOf("Buy paint tomorrow 5pm Hardware store", context);
  ASSERT_TRUE(timed);
  EXPECT_EQ(map.queries, QStringList{"Hardware store"});
  ASSERT_EQ(timed->alarms.size(), 1);
  EXPECT_EQ(alarmText(*timed), "2026-03-26T17:00 at Hardware store");
  EXPECT_EQ(timed->alarms[0].structuredLocation->geoLocation, kBerlinCentre);
  // The place has moved into the alarm, so the text is not kept a second time in the location.
  EXPECT_TRUE(timed->location.isEmpty());

  ReminderPtr allDay = reminderOf("Buy paint tomorrow Hardware store", context);
  // An all-day reminder has no alarm of its own; one with offset 0 is added to carry the place.
  EXPECT_EQ(alarmText(*allDay), "offset 0 at Hardware store");

  // Without a known position the first place counts, also one without a location: the text stays.
  context.currentLocation.reset();
  ReminderPtr first = reminderOf("Buy paint tomorrow 5pm Hardware store", context);
  // The first place has no position to attach, so the later ones are not tried and the typed text
  // remains.
  EXPECT_EQ(first->location, "Hardware store");
  EXPECT_EQ(alarmText(*first), "2026-03-26T17:00");
}

TEST_F(OneLine, aBareNumberIsNeverSearchedAsAPlace) {
  MapStandIn map{QList<oneline::MapPlace>{{kMunich}}};
  oneline::Context context = offline();
  context.mapSearch = map.search();
  reminderOf("Call John tomorrow 9", context);
  EventPtr e = eventOf("Call John tomorrow 9", foundation::now(), context);
  EXPECT_TRUE(map.queries.isEmpty());
  // An event treats a bare number as a reminder does: it becomes neither a location nor a place.
  EXPECT_TRUE(e->location.isEmpty());
  EXPECT_FALSE(e->structuredLocation);
}

TEST_F(OneLine, takesTheEarlierOfTwoPlacesAtTheSameDistance) {
  // Hamburg leads the list, so taking the first place would fail. Both Munich entries are at
  // distance 0 from the position.
  MapStandIn map{QList<oneline::MapPlace>{{kHamburg}, {kMunich}, {kMunich}}};
  oneline::Context context = offline();
  context.mapSearch = map.search();
  context.currentLocation = kMunich;
  ReminderPtr r = reminderOf("Pick up tomorrow 5pm Marienplatz", context);
  EXPECT_EQ(r->alarms[0].structuredLocation->geoLocation, kMunich);
}

TEST_F(OneLine, keepsThePlainLocationWhenNoPlaceIsFoundOrTheListIsExchange) {
  // The first answer is a failed search, the second a search without results.
  for (std::optional<QList<oneline::MapPlace>> answer :
       {std::optional<QList<oneline::MapPlace>>(), std::optional(QList<oneline::MapPlace>())}) {
    MapStandIn map{answer};
    oneline::Context context = offline();
    context.mapSearch = map.search();
    ReminderPtr timed = reminderOf("Buy paint tomorrow 5pm Hardware store", context);
    EXPECT_EQ(timed->location, "Hardware store");
    EXPECT_EQ(alarmText(*timed), "2026-03-26T17:00");
    ReminderPtr allDay = reminderOf("Buy paint tomorrow Hardware store", context);
    EXPECT_EQ(allDay->location, "Hardware store");
    // With no place to carry, the all-day reminder gets no alarm, while the timed one above keeps
    // the alarm at its start.
    EXPECT_EQ(alarmText(*allDay), "-");
  }
  MapStandIn map{QList<oneline::MapPlace>{{kMunich}}};
  // The map would have an answer here. It is the list's source type that keeps the parser from
  // asking, and the alarm at the start is set all the same.
  oneline::Context exchange = offline({list("Tasks", calendarstore::SourceType::Exchange)});
  exchange.mapSearch = map.search();
  ReminderPtr r = reminderOf("Buy paint tomorrow 5pm Hardware store", exchange);
  EXPECT_TRUE(map.queries.isEmpty());
  EXPECT_EQ(r->location, "Hardware store");
  EXPECT_EQ(alarmText(*r), "2026-03-26T17:00");
  // An undated line has no location text, so nothing is searched.
  reminderOf("Hardware store", exchange);
  EXPECT_TRUE(map.queries.isEmpty());
}

struct EventCase {
  const char* line;
  // Berlin wall time, like the start and end below. It fills in for a line that names no date and
  // is ignored when the line has one.
  const char* callerStart;
  const char* title;
  const char* start;
  // An end in the line wins, then the number after a minus, then the default of 60 minutes. So
  // "15:00 -30" ends at 15:30 and "15:00" alone at 16:00.
  const char* end;
  // All-day events run from noon to noon, and the end lies on the last day: tomorrow with -3 goes
  // from the 26th to the 29th, and without a number the start and the end are equal.
  bool allDay = false;
  const char* calendar = "Reminders";
  const char* location = "";
  const char* url = "";
  const char* notes = "";
};

TEST_F(OneLine, readsEventLines) {
  // Exclamation marks set no priority for events, so "Party!" keeps its mark here, while the same
  // word in a reminder loses it.
  const EventCase cases[] = {
      {"Lunch with Bob", "2026-03-25T14:00", "Lunch with Bob", "2026-03-25T14:00", "2026-03-25T15:00"},
      // The caller's noon is no typed date: still a timed event.
      {"Lunch with Bob", "2026-03-25T12:00", "Lunch with Bob", "2026-03-25T12:00", "2026-03-25T13:00"},
      {"Team lunch tomorrow", "2026-03-25T15:00", "Team lunch", "2026-03-26T12:00", "2026-03-26T12:00", true},
      {"Conference tomorrow -3", "2026-03-25T15:00", "Conference", "2026-03-26T12:00", "2026-03-29T12:00",
       true},
      {"Call tomorrow 15:00 -30", "2026-03-25T15:00", "Call", "2026-03-26T15:00", "2026-03-26T15:30"},
      {"Call tomorrow 15:00", "2026-03-25T15:00", "Call", "2026-03-26T15:00", "2026-03-26T16:00"},
      {"Party! tomorrow 8pm", "2026-03-25T15:00", "Party!", "2026-03-26T20:00", "2026-03-26T21:00"},
      {"Team review tomorrow 15:00 Room 4 -30 /Work", "2026-03-25T15:00", "Team review", "2026-03-26T15:00",
       "2026-03-26T15:30", false, "Work", "Room 4"},
      {"Review tomorrow 3-5pm", "2026-03-25T15:00", "Review", "2026-03-26T15:00", "2026-03-26T17:00"},
      // The short night: eleven to four is four hours.
      {"Night shift Saturday from 11pm to 4am", "2026-03-25T15:00", "Night shift", "2026-03-28T23:00",
       "2026-03-29T04:00"},
      {"Call 555-0199 about https://example.org/plan", "2026-03-25T15:00", "Call about ", "2026-03-25T15:00",
       "2026-03-25T16:00", false, "Reminders", "", "https://example.org/plan", "555-0199"},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.line);
    EventPtr e = eventOf(c.line, testsupport::dateIn(c.callerStart, kBerlin));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->title, c.title);
    EXPECT_EQ(local(e->startDate), c.start);
    EXPECT_EQ(local(e->endDate), c.end);
    EXPECT_EQ(e->isAllDay, c.allDay);
    EXPECT_EQ(e->calendar->title, c.calendar);
    EXPECT_EQ(e->location, c.location);
    EXPECT_EQ(e->url.toString(), c.url);
    EXPECT_EQ(e->notes, c.notes);
    // A timed reminder gets an alarm from the same kind of line, an event does not.
    EXPECT_TRUE(e->alarms.isEmpty());
  }
}

TEST_F(OneLine, readsTheDefaultDurationFromTheContext) {
  oneline::Context context = offline();
  context.defaultDuration = 45;
  EventPtr e = eventOf("Call tomorrow 15:00", foundation::now(), context);
  // 15:00 plus the 45 minutes of the context, in place of the 60 that offline sets.
  EXPECT_EQ(local(e->endDate), "2026-03-26T15:45");
}

TEST_F(OneLine, searchesAnEventsPlaceAlsoInAnExchangeCalendar) {
  MapStandIn map{QList<oneline::MapPlace>{{kMunich}}};
  oneline::Context context = offline({list("Meetings", calendarstore::SourceType::Exchange)});
  context.mapSearch = map.search();
  EventPtr found = eventOf("Review tomorrow 15:00 Town hall", foundation::now(), context);
  // The query is the text after the time alone, without the title or the date.
  EXPECT_EQ(map.queries, QStringList{"Town hall"});
  ASSERT_TRUE(found->structuredLocation);
  EXPECT_EQ(found->structuredLocation->title, "Town hall");
  EXPECT_EQ(found->structuredLocation->geoLocation, kMunich);
  // A found place replaces the plain text, so one of the two is set and not both.
  EXPECT_TRUE(found->location.isEmpty());

  // The context still holds the same search, which now reports a failure, and the typed text has
  // to come back as the location.
  map.answer.reset();
  EventPtr missed = eventOf("Review tomorrow 15:00 Town hall", foundation::now(), context);
  EXPECT_FALSE(missed->structuredLocation);
  EXPECT_EQ(missed->location, "Town hall");
}

}  // namespace
