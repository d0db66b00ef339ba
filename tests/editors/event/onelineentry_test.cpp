// The title, the notes and the one-line entry of the event page, through the real parser and
// the real popover controller, with a map search the test answers.
#include <gtest/gtest.h>

#include <QDir>

#include "editors/reminder/oneline.h"
#include "tests/editors/event/eventpagefixture.h"

namespace {

using eventpagetest::at;
using eventpagetest::EventPageTest;

// Fixture that holds each map search open until the test answers it, which lets a test act while a
// parse is under way. It keeps every query in order but only the newest unanswered completion.
class OneLineEntry : public EventPageTest {
 protected:
  void SetUp() override {
    EventPageTest::SetUp();
    oneline::setMapSearch([this](const QString& query, oneline::MapSearchCompletion completion) {
      searches.append(query);
      pending = std::move(completion);
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    oneline::setMapSearch(nullptr);
    EventPageTest::TearDown();
  }
  void answer(std::optional<QList<oneline::MapPlace>> places) {
    ASSERT_TRUE(modeltest::waitUntil([&] { return pending.has_value(); }));
    // The completion is moved out and the slot emptied before the call, because completing one
    // parse may start the next, whose search fills the slot again. Resetting afterwards would
    // throw that new search away.
    auto completion = std::move(*pending);
    pending.reset();
    completion(std::move(places));
  }
  // Builds a parser result by hand, so a test can hand the form exact dates without going through
  // the text parser or a search. Fields not given here keep their defaults.
  static calendarstore::EventPtr parsed(const QString& title, foundation::Date start, foundation::Date end,
                                        bool allDay) {
    auto event = std::make_shared<calendarstore::Event>();
    event->title = title;
    event->startDate = start;
    event->endDate = end;
    event->isAllDay = allDay;
    return event;
  }
  QStringList searches;
  std::optional<oneline::MapSearchCompletion> pending;
};

TEST_F(OneLineEntry, theTitleNamesThePageAndDecidesSaveAndTheLine) {
  EventViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  QTest::keyClicks(page->theTitle, "Lunch");
  EXPECT_EQ(page->navigationView->navigationTitle->text(), "Lunch");
  EXPECT_FALSE(page->navigationView->saveButton->isHidden());
  EXPECT_EQ(page->toolbarHeight, 0) << "the line folds away once there is a title";
  // Deleting the whole title must undo everything typing it did: the page name, the Save button
  // and the folded line.
  page->theTitle->selectAll();
  QTest::keyClick(page->theTitle, Qt::Key_Backspace);
  EXPECT_EQ(page->navigationView->navigationTitle->text(), "New Event");
  EXPECT_TRUE(page->navigationView->saveButton->isHidden());
  EXPECT_FALSE(page->toolbarView->naturalInput->isHidden()) << "and comes back without one";
  EXPECT_EQ(page->toolbarHeight, 41);

  // Notes grow a line at a time, to 150 points at most.
  const int line = QFontMetrics(page->notes->font()).height();
  page->notes->setPlainText("one line");
  EXPECT_EQ(page->rows.notesHeight, 32);
  page->notes->setPlainText("one\ntwo\nthree");
  // One line needs 32, and each further line adds the height of the font, so three lines add two.
  EXPECT_EQ(page->rows.notesHeight, 32 + 2 * line);
  page->notes->setPlainText(QString("line\n").repeated(40));
  EXPECT_EQ(page->rows.notesHeight, 150);
}

// Holds the first parse at its map search, types three more keys, and checks that they cost a
// single further parse, which reads the field as it stands by then.
TEST_F(OneLineEntry, keystrokesDuringAParseLeaveOneWaitingParseOfTheNewestText) {
  EventViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  QTest::keyClicks(page->toolbarView->naturalInput, "Lunch tomorrow at 1pm Cafe Rosa");
  ASSERT_TRUE(modeltest::waitUntil([&] { return pending.has_value(); }));
  ASSERT_TRUE(page->refreshing);
  // Counted while the first search is still open, so whatever the earlier keys started does not
  // affect the comparison below.
  const int before = int(searches.size());
  QTest::keyClicks(page->toolbarView->naturalInput, "s X");
  EXPECT_TRUE(page->refreshingWait);
  // The first answer belongs to the outdated text and releases the waiting parse; the second
  // answers that parse's own search. The coordinates differ so the check below can tell which one
  // the form kept.
  answer(QList<oneline::MapPlace>{{calendarstore::Coordinate{52.5, 13.4}}});
  answer(QList<oneline::MapPlace>{{calendarstore::Coordinate{52.51, 13.41}}});
  EXPECT_EQ(searches.size(), before + 1) << "one parse more, not three";
  EXPECT_TRUE(searches.last().contains("Cafe Rosas X")) << searches.last().toStdString();
  EXPECT_FALSE(page->refreshing || page->refreshingWait);
  EXPECT_EQ(page->theTitle->text(), "Lunch");
  EXPECT_EQ(page->location->text(), "Cafe Rosas X");
  // The parse's place is the event's place: its coordinate goes with it.
  EXPECT_EQ(page->fields().currentLocation, (calendarstore::Coordinate{52.51, 13.41}));
  EXPECT_EQ(page->fields().dateStart, at("2026-03-26T13:00"));
}

TEST_F(OneLineEntry, whatAParseWritesIntoTheForm) {
  EventViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  // An all-day event that ends at midnight ends on the day before.
  page->applyParsedEvent(parsed("Fair", at("2026-03-27T00:00"), at("2026-03-28T00:00"), true));
  EXPECT_TRUE(page->allDay->isOn());
  // The end is stored as the last second of the 27th, 23:59:59, which is why the picker and the
  // weekday below show Friday and not Saturday.
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-28T00:00") - 1);
  EXPECT_EQ(page->dateEndTime->date(), QDate(2026, 3, 27));
  EXPECT_EQ(page->dateEndView->day->text(), "Friday");
  // A place the map search did not find stays as text, without a coordinate.
  auto placed = parsed("Dinner", at("2026-03-27T19:00"), at("2026-03-27T21:00"), false);
  placed->location = "Old Mill";
  page->applyParsedEvent(placed);
  EXPECT_EQ(page->location->text(), "Old Mill");
  EXPECT_FALSE(page->currentLocation);
  EXPECT_FALSE(page->allDay->isOn());
  // From 19:00 to 21:00 is two hours. The same button stands for two weeks when the event is
  // all-day, so this also shows that the choices went back to the timed set.
  EXPECT_TRUE(page->durations[6]->isOn()) << "2 h";
  // An empty line gives the dates of the last parse back.
  page->applyParsedEvent(nullptr);
  // The start is still that of the dinner applied before, while its place and title are cleared.
  EXPECT_EQ(page->fields().dateStart, at("2026-03-27T19:00"));
  EXPECT_TRUE(page->location->text().isEmpty());
  EXPECT_EQ(page->navigationView->navigationTitle->text(), "New Event");
  // A line that begins with its date has no title, and so no Save.
  page->applyParsedEvent(parsed("", at("2026-03-27T10:00"), at("2026-03-27T11:00"), false));
  // An event with an empty title leaves the page name empty, unlike no event at all, which brings
  // back "New Event".
  EXPECT_TRUE(page->navigationView->navigationTitle->text().isEmpty());
  EXPECT_TRUE(page->navigationView->saveButton->isHidden());
}

TEST_F(OneLineEntry, aLineAppliedAndSavedIsWhatTheFileHolds) {
  EventViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  QTest::keyClicks(page->toolbarView->naturalInput, "Dinner with Jo friday 7pm Old Mill");
  // Every search the typing started is answered, the last one with the place.
  ASSERT_TRUE(modeltest::waitUntil([&] {
    // Answering inside the condition lets each completed parse start the next one and have its
    // search answered in turn, until neither flag is set. The slot is known to be filled here, so
    // answer() does not wait.
    if (pending) answer(QList<oneline::MapPlace>{{calendarstore::Coordinate{52.5, 13.4}}});
    return !page->refreshing && !page->refreshingWait;
  }));
  // The day, the hour and the place have been taken out of the line, and only the rest is the
  // title.
  EXPECT_EQ(page->theTitle->text(), "Dinner with Jo");
  QTest::keyClick(page->toolbarView->naturalInput, Qt::Key_Return);
  ASSERT_TRUE(dismissed());
  QByteArray stored;
  for (const QString& name : QDir(root() + "/Home/personal").entryList({"*.ics"}, QDir::Files))
    if (!QStringList({"standup.ics", "holiday.ics", "invited.ics"}).contains(name))
      stored = file("Home/personal", name);
  EXPECT_TRUE(stored.contains("SUMMARY:Dinner with Jo")) << stored.constData();
  // The Friday meant is 27 March 2026, and 7pm is written as Berlin wall time with its TZID, not
  // as UTC.
  EXPECT_TRUE(stored.contains("DTSTART;TZID=Europe/Berlin:20260327T190000")) << stored.constData();
  EXPECT_TRUE(stored.contains("LOCATION:Old Mill")) << stored.constData();
  // LOCATION holds only text, so the coordinate from the search answer needs this second property;
  // the latitude 52.5 is looked for next.
  EXPECT_TRUE(stored.contains("X-APPLE-STRUCTURED-LOCATION")) << "with its coordinate";
  EXPECT_TRUE(stored.contains("52.5")) << stored.constData();
}

}  // namespace
