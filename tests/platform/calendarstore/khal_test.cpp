// A second, independent vdir client writes the events; the store must list what it lists.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "platform/calendarstore/store.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/khalpeer.h"

using namespace calendarstore;
using namespace storetest;

using testsupport::Khal;

namespace {

// Each event becomes "start|end|title", compared as text with khal's listing. The sort makes the
// order of events irrelevant, and with year-first dates it is also the order of their starts.
QStringList storeListing(const Store& store, const char* from, const char* to) {
  QStringList got;
  for (const EventPtr& e : store.events(at(from), at(to))) {
    // All-day events print dates without a time. Their end is held as the last second of the last
    // day, so the date printed is the last day covered, not the day after.
    const QString format = e->isAllDay ? "yyyy-MM-dd" : "yyyy-MM-dd HH:mm";
    const QDateTime start = foundation::toDateTime(e->startDate), end = foundation::toDateTime(e->endDate);
    got << start.toString(format) + "|" + end.toString(format) + "|" + e->title;
  }
  got.sort();
  return got;
}

// Unfolded content lines by property name, for comparing two versions of a file.
QStringList changedProperties(QByteArray a, QByteArray b) {
  // A fold is undone by removing the break with the one space after it; a continuation that starts
  // with a tab would stay a line of its own.
  auto lines = [](QByteArray t) {
    t.replace("\r\n ", "").replace("\n ", "").replace("\r", "");
    return QString::fromUtf8(t).split('\n', Qt::SkipEmptyParts);
  };
  const QStringList x = lines(a), y = lines(b);
  QStringList out;
  for (const QString& l : x + y) {
    // An edited line is found twice, once in its old and once in its new wording, hence
    // removeDuplicates below. A property present in only one version counts as changed too, while
    // a different line order or a repeated line goes unnoticed.
    if (x.contains(l) != y.contains(l)) out << l.section(QRegularExpression("[;:]"), 0, 0);
  }
  out.removeDuplicates();
  out.sort();
  return out;
}

// The members depend on their order: the time zone is set first and restored last, the folder
// needs the temporary root, and khal needs the folder. They are built before SetUp runs, so a Khal
// object is made even when the test is then skipped.
class StoreAgainstKhal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Khal::installed()) GTEST_SKIP() << "khal is not installed";
  }
  testsupport::ScopedTimeZone tz{"Europe/Berlin"};
  TempStore temp;
  const QString folder = temp.calendarFolder("local", "khal");
  Khal khal{folder};
};

}  // namespace

TEST_F(StoreAgainstKhal, listsTheSameOccurrences) {
  // The times are compared in Berlin time. On 11 March New York already has summer time and Berlin
  // does not, so the 18:00 call is listed from 23:00 to 00:00 on the 12th. The last event spans
  // the skipped hour, so 23:00 to 04:00 is four hours long.
  const QList<QStringList> created = {
      {"2026-03-10", "10:00", "11:00", "Timed"},
      {"2026-03-12", "All day"},
      {"2026-03-13", "2026-03-15", "Trip"},
      {"-r", "weekly", "2026-03-02", "09:00", "10:00", "Weekly"},
      {"-r", "daily", "-u", "2026-03-21", "2026-03-19", "07:30", "08:00", "Until Saturday"},
      {"2026-03-11", "18:00", "19:00", "America/New_York", "New York call"},
      {"2026-03-28", "23:00", "2026-03-29", "04:00", "Across the change to summer time"},
  };
  for (const QStringList& args : created) khal.run(QStringList{"new", "-a", "test"} + args);

  const QStringList expected = khal.listing("2026-03-01", "2026-04-01");  // a multi-day event once
  // Two empty listings would be equal, so a minimum is asserted first. The weekly series alone
  // gives five: 2, 9, 16, 23 and 30 March.
  ASSERT_GE(expected.size(), 10);
  Store store(temp.root());
  EXPECT_EQ(storeListing(store, "2026-03-01T00:00", "2026-04-01T00:00"), expected);
}

TEST_F(StoreAgainstKhal, listsWhatTheStoreWrote) {
  Store store(temp.root());
  // khal reads only the fixture's folder, so the comparison holds only if this calendar is that
  // folder.
  const CalendarPtr calendar = store.calendars(EntityType::Event)[0];
  auto save = [&](const QString& title, const char* start, const char* end, bool allDay,
                  std::optional<RecurrenceRule> rule = std::nullopt) {
    EventPtr e = store.newEvent();
    e->calendar = calendar;
    e->title = title;
    e->startDate = at(start);
    // Callers pass the midnight after the last day. For "All day", 14 March 00:00 minus one second
    // is 13 March 23:59:59, so the event covers the 12th and 13th.
    e->endDate = allDay ? at(end) - 1 : at(end);
    e->isAllDay = allDay;
    if (!allDay) e->timeZone = QTimeZone("Europe/Berlin");
    if (rule) e->recurrenceRules = {*rule};
    EXPECT_TRUE(store.saveEvent(e, Span::ThisEvent));
    return e;
  };
  save("Timed", "2026-03-10T10:00", "2026-03-10T11:00", false);
  save("All day", "2026-03-12T00:00", "2026-03-14T00:00", true);
  save("Weekly", "2026-03-02T09:00", "2026-03-02T10:00", false,
       RecurrenceRule(RecurrenceFrequency::Weekly, 1, {}, {}, {}, {}, {}, {}, std::nullopt));
  // The series ends by count, not by date: eight occurrences, 20 to 27 March.
  save("Daily", "2026-03-20T07:30", "2026-03-20T08:00", false,
       RecurrenceRule(RecurrenceFrequency::Daily, 1, {}, {}, {}, {}, {}, {}, RecurrenceEnd{std::nullopt, 8}));
  // Finds one occurrence by exact title in the 24 hours from the given midnight, or returns null.
  // A renamed occurrence no longer matches, so each later step must ask for the title the series
  // still has on that day.
  auto occurrenceOf = [&](const QString& title, const char* day) {
    for (const auto& e : store.events(at(day), at(day) + 86400))
      if (e->title == title) return e;
    return EventPtr();
  };
  // An override, an exclusion, and a split of each series.
  EventPtr o = occurrenceOf("Weekly", "2026-03-09T00:00");
  // Start and end move together to keep the length: 9 March goes from 09:00-10:00 to 11:00-12:00,
  // and the rest of the series stays.
  o->startDate += 2 * 3600;
  o->endDate += 2 * 3600;
  o->title = "Weekly, moved";
  ASSERT_TRUE(store.saveEvent(o, Span::ThisEvent));
  ASSERT_TRUE(store.removeEvent(occurrenceOf("Weekly", "2026-03-16T00:00"), Span::ThisEvent));
  EventPtr f = occurrenceOf("Weekly", "2026-03-23T00:00");
  f->title = "Weekly, afternoons";
  f->startDate += 5 * 3600;
  f->endDate += 5 * 3600;
  ASSERT_TRUE(store.saveEvent(f, Span::FutureEvents));
  // The fifth of eight occurrences, so the split must share out the count: four stay "Daily" (20
  // to 23 March) and four take the new title (24 to 27 March).
  EventPtr d = occurrenceOf("Daily", "2026-03-24T00:00");
  d->title = "Daily, later part";
  ASSERT_TRUE(store.saveEvent(d, Span::FutureEvents));

  const QStringList expected = khal.listing("2026-03-01", "2026-04-10");
  // Fifteen is the sum when nothing is lost: "Timed", "All day", eight daily occurrences, and five
  // weekly ones on 2, 9, 23 and 30 March and 6 April, the 16th being removed.
  EXPECT_GE(expected.size(), 15) << expected.join("\n").toStdString();
  EXPECT_EQ(storeListing(store, "2026-03-01T00:00", "2026-04-10T00:00"), expected);
}

TEST_F(StoreAgainstKhal, aTitleEditChangesOnlyTheTitleAndTheStamps) {
  // The event carries a place, an alarm, a rule, a foreign time zone and notes, so that a rewrite
  // losing or rewording one of them shows up in the comparison. 10:00 in New York is 15:00 in
  // Berlin that day, inside the window queried below.
  khal.run({"new", "-a", "test", "-l", "Room 4", "-r", "weekly", "-m", "15m", "2026-03-10", "10:00", "11:00",
            "America/New_York", "Written by khal", "::", "Some notes"});
  const QStringList files = QDir(folder).entryList({"*.ics"}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const QString path = folder + "/" + files[0];
  const QByteArray before = readFile(path);

  Store store(temp.root());
  const auto events = store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00"));
  ASSERT_EQ(events.size(), 1);
  EventPtr e = events[0];
  e->title = "Edited by the store";
  // Saving from the first occurrence on covers the whole series, so the rule must stay in one
  // piece in the same file. A split would add RRULE to the changed properties.
  ASSERT_TRUE(store.saveEvent(e, Span::FutureEvents));
  const QByteArray after = readFile(path);
  EXPECT_EQ(changedProperties(before, after),
            QStringList({"DTSTAMP", "LAST-MODIFIED", "SEQUENCE", "SUMMARY"}))
      << after.constData();
  const QStringList listed = khal.listing("2026-03-10", "2026-03-25");
  // The Tuesdays 10, 17 and 24 March.
  ASSERT_EQ(listed.size(), 3);
  EXPECT_TRUE(listed[0].endsWith("|Edited by the store"));
}

// Other clients give a place its coordinate in RFC 5545's GEO: read where the structured
// location has none (the location text stays the place's title), written beside it whenever
// a coordinate is saved, and gone with it. What the store wrote reads the same in the library
// and in khal (and khal's own iCalendar reader).
TEST_F(StoreAgainstKhal, aPlacesCoordinateIsReadFromAndWrittenAsGeo) {
  struct Read {
    const char* name;
    QByteArray lines;
    std::optional<Coordinate> expected;
  };
  // Folds must be undone before the numbers are read. "52.51" and "6275" join to 52.516275, and
  // "13.4" followed by ";7" makes three numbers, which a reader stopping at the line break would
  // wrongly accept as two.
  const Read reads[] = {
      {"GEO alone", "GEO:52.516275;13.377704", Coordinate{52.516275, 13.377704}},
      {"signed", "GEO:-33.8568;+151.2153", Coordinate{-33.8568, 151.2153}},
      {"folded over two lines", "GEO:52.516275;\r\n 13.377704", Coordinate{52.516275, 13.377704}},
      {"folded inside a number", "GEO:52.51\r\n\t6275;13.377704", Coordinate{52.516275, 13.377704}},
      {"folded into three numbers", "GEO:52.5;13.4\r\n ;7", std::nullopt},
      {"beside a structured location without one",
       "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Tor:\r\nGEO:52.5;13.4", Coordinate{52.5, 13.4}},
      {"the structured location's own wins",
       "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Tor:geo:1,2\r\nGEO:52.5;13.4", Coordinate{1, 2}},
      {"latitude past 90", "GEO:90.5;13.4", std::nullopt},
      {"longitude past 180", "GEO:52.5;-180.01", std::nullopt},
      {"three numbers", "GEO:52.5;13.4;7", std::nullopt},
      {"one number", "GEO:52.5", std::nullopt},
      {"an exponent", "GEO:5e1;13.4", std::nullopt},
      {"words", "GEO:north;east", std::nullopt},
      {"a comma", "GEO:52,5;13,4", std::nullopt},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.name);
    TempStore other;
    other.put("g.ics", ics(event("g", "SUMMARY:Walk\nLOCATION:Brandenburger Tor\nDTSTART:20260310T100000Z\n" +
                                          QByteArray(r.lines).replace("\r\n", "\n"))));
    Store store(other.root());
    const auto events = store.events(at("2026-03-10T00:00"), at("2026-03-11T00:00"));
    ASSERT_EQ(events.size(), 1);
    const auto& place = events[0]->structuredLocation;
    // No place at all and a place without a coordinate both count as none.
    EXPECT_EQ(place ? place->geoLocation : std::nullopt, r.expected);
    EXPECT_EQ(events[0]->location, "Brandenburger Tor");
    // The rows that start with "X-" bring a title of their own, "Tor", so only a bare GEO has to
    // take its title from the location text.
    if (r.expected && !r.lines.startsWith("X-")) EXPECT_EQ(place->title, "Brandenburger Tor");
  }

  Store store(temp.root());
  EventPtr e = store.newEvent();
  e->calendar = store.calendars(EntityType::Event)[0];
  e->title = "Office";
  e->location = "Marienplatz 8";
  e->structuredLocation = StructuredLocation{"Marienplatz 8", Coordinate{48.137154, 11.576124}, 0};
  e->startDate = at("2026-03-10T10:00");
  e->endDate = at("2026-03-10T11:00");
  e->timeZone = QTimeZone("Europe/Berlin");
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  const QString path = e->file.path;
  const QByteArray written = readFile(path);
  // The root owns the whole parsed tree; vevent and geo below point into it and must not be freed
  // separately.
  const std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root(
      icalparser_parse_string(written.constData()), icalcomponent_free);
  ASSERT_TRUE(root);
  icalcomponent* vevent = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
  icalproperty* geo = vevent ? icalcomponent_get_first_property(vevent, ICAL_GEO_PROPERTY) : nullptr;
  ASSERT_TRUE(geo) << written.constData();
  EXPECT_NEAR(icalproperty_get_geo(geo).lat, 48.137154, 1e-6);
  EXPECT_NEAR(icalproperty_get_geo(geo).lon, 11.576124, 1e-6);
  EXPECT_EQ(
      khal.run({"list", "--format", "{title}|{location}", "--day-format", "", "2026-03-10", "2026-03-11"}),
      "Office|Marienplatz 8\n");
  // khal's own reader, by the interpreter khal runs with.
  const QByteArray shebang = readFile(QStandardPaths::findExecutable("khal")).split('\n').value(0);
  QProcess python;
  python.start(shebang.startsWith("#!") ? QString::fromUtf8(shebang.mid(2).trimmed()) : QString("python3"),
               {"-c",
                "import icalendar, sys\n"
                "c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                "for e in c.walk('VEVENT'): print(e['GEO'].latitude, e['GEO'].longitude)\n",
                path});
  ASSERT_TRUE(python.waitForFinished(60000));
  // Python prints the shortest text that gives the same number, so this holds only if all six
  // decimals were written exactly.
  EXPECT_EQ(python.readAllStandardOutput(), "48.137154 11.576124\n")
      << python.readAllStandardError().constData();

  // A place without a coordinate takes the GEO away with the old one.
  e->structuredLocation = StructuredLocation{"Somewhere", std::nullopt, 0};
  e->location = "Somewhere";
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  EXPECT_FALSE(readFile(path).contains("GEO:"));
  // A new store has to read the file, so the result cannot come from what the first one still
  // holds in memory.
  Store fresh(temp.root());
  const auto reread = fresh.events(at("2026-03-10T00:00"), at("2026-03-11T00:00"));
  ASSERT_EQ(reread.size(), 1);
  EXPECT_FALSE(reread[0]->structuredLocation && reread[0]->structuredLocation->geoLocation);
}

// khal reads a calendar folder right below the store's root (a vdir storage pointed at the
// root writes those); the store lists what khal wrote there.
TEST(StoreAgainstKhalAtTheRoot, listsTheSameOccurrences) {
  if (!Khal::installed()) GTEST_SKIP() << "khal is not installed";
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  { Store first(temp.root()); }
  // This folder lies beside the account folders, not inside one, and khal fills it only after the
  // first store has been opened and closed.
  Khal khal{temp.root() + "/work"};
  khal.run({"new", "-a", "test", "2026-03-10", "10:00", "11:00", "Timed"});
  khal.run({"new", "-a", "test", "-r", "weekly", "2026-03-02", "09:00", "10:00", "Weekly"});
  const QStringList expected = khal.listing("2026-03-01", "2026-04-01");
  // "Timed" once and "Weekly" on 2, 9, 16, 23 and 30 March.
  ASSERT_EQ(expected.size(), 6);
  Store store(temp.root());
  EXPECT_EQ(storeListing(store, "2026-03-01T00:00", "2026-04-01T00:00"), expected);
}
