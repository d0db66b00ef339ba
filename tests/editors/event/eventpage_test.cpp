// The event page as each kind of opening shows it, and the row layout.
#include <gtest/gtest.h>

#include "editors/event/rowlayout.h"
#include "tests/editors/event/eventpagefixture.h"

namespace {

using eventpagetest::at;
using eventpagetest::EventPageTest;

// A frame holds the y where a row starts, the gap above it and its height, and y already includes
// the gap. A hidden row still gets a frame: it sits at the running offset with gap and height 0,
// so a lookup by row works whether or not the row is shown.
TEST(RowLayout, aShownRowHasAGapOfOneAndItsHeightACollapsedOneNeither) {
  // `expected` names just the rows that tell something in a case; `height` checks the sum over the
  // whole form.
  struct Case {
    std::initializer_list<FormRow> shown;
    int notesHeight;
    std::initializer_list<std::pair<FormRow, RowFrame>> expected;
    int height;
  };
  // The last case by hand: the title fills 1 to 33 and the location 34 to 66. The map starts
  // straight at 66, because it has no gap even when shown, and its 150 take it to 216. The notes
  // follow one further at 217, use their own height of 60 instead of 32 and end at 277, which is
  // also the height of the form.
  const Case cases[] = {
      {{}, 32, {{FormRow::title, {0, 0, 0}}}, 0},
      {{FormRow::title, FormRow::calendar},
       32,
       {{FormRow::title, {1, 1, 32}}, {FormRow::location, {33, 0, 0}}, {FormRow::calendar, {34, 1, 32}}},
       66},
      {{FormRow::title, FormRow::location, FormRow::map, FormRow::notes},
       60,
       {{FormRow::map, {66, 0, 150}}, {FormRow::notes, {217, 1, 60}}, {FormRow::attachments, {277, 0, 0}}},
       277},
  };
  for (const Case& c : cases) {
    // A new FormRows shows no row, which the first case with its total of 0 depends on, so each
    // case starts from fresh rows.
    FormRows rows;
    rows.notesHeight = c.notesHeight;
    for (FormRow row : c.shown) rows.show(row, true);
    const FormLayout layout = layoutForm(rows);
    for (const auto& [row, frame] : c.expected) {
      EXPECT_EQ(layout[row].y, frame.y) << int(row);
      EXPECT_EQ(layout[row].top, frame.top) << int(row);
      EXPECT_EQ(layout[row].height, frame.height) << int(row);
    }
    EXPECT_EQ(layout.height, c.height);
  }
}

// Neither a start nor a template: the one state in these tests with the toolbar open on a new
// event. Cancel stands in for Back because nothing is stored yet that one could go back from.
TEST_F(EventPageTest, aNewEventWithoutAStartOffersTheOneLineEntryAndSavesOnlyWithATitle) {
  EventViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->navigationView->navigationTitle->text(), "New Event");
  EXPECT_TRUE(page->navigationView->backButton->isHidden());
  EXPECT_FALSE(page->navigationView->cancelButton->isHidden());
  EXPECT_TRUE(page->navigationView->saveButton->isHidden());
  EXPECT_EQ(page->toolbarHeight, 41);
  EXPECT_FALSE(page->toolbarView->naturalInput->isHidden());
  EXPECT_TRUE(page->toolbarView->deleteButton->isHidden());
  // The coming full hour of the selected day, and the default duration.
  EXPECT_EQ(page->fields().dateStart, at("2026-03-25T15:00"));
  // The fixture sets defaultDuration to 45, so 15:00 ends at 15:45.
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-25T15:45"));
  EXPECT_FALSE(page->rows.isShown(FormRow::timeZone)) << "without time zone support";
  EXPECT_FALSE(page->rows.isShown(FormRow::repeatEnd));
  EXPECT_TRUE(page->rows.isShown(FormRow::alarm2)) << "the default alarm, and a row to add one more";
  EXPECT_FALSE(page->rows.isShown(FormRow::alarm3));
  EXPECT_EQ(page->rows.notesHeight, 32);
  EXPECT_EQ(page->currentCalendar->title, "Personal");
  EXPECT_EQ(page->currentAvailability, calendarstore::Availability::Free) << "defaultAvailability 0";

  // Real key strokes, since a Qt line edit reports textEdited for edits by the user and not for
  // setText(). The heading and the save button have to follow the typing at once, before the field
  // loses the focus.
  QTest::keyClicks(page->theTitle, "Lunch");
  EXPECT_FALSE(page->navigationView->saveButton->isHidden());
  EXPECT_EQ(page->navigationView->navigationTitle->text(), "Lunch");
  // Emptying the title must take the button away again, so the rule holds in both directions and
  // not just for the first letter.
  page->theTitle->selectAll();
  QTest::keyClick(page->theTitle, Qt::Key_Backspace);
  EXPECT_TRUE(page->navigationView->saveButton->isHidden());
}

// A given start settles the date, so forceDate() is true and the one-line entry is not offered.
// Entry 0 of the zone menu is the computer's own zone, and the end is again the start plus 45
// minutes.
TEST_F(EventPageTest, aNewEventAtAGivenStartHasNoToolbarAndShowsTheZoneWithZoneSupport) {
  set("timeZoneSupport", true);
  EventViewControllerMac* page = openNew(at("2026-03-27T10:00"));
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->forceDate());
  EXPECT_EQ(page->toolbarHeight, 0);
  EXPECT_TRUE(page->toolbarView->isHidden());
  EXPECT_TRUE(page->rows.isShown(FormRow::timeZone));
  EXPECT_EQ(page->timeZone->currentIndex(), 0);
  EXPECT_EQ(page->fields().dateStart, at("2026-03-27T10:00"));
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-27T10:45"));
}

TEST_F(EventPageTest, anExistingEventShowsItsContentBehindBackAndUpdatesOnlyAfterAChange) {
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->navigationView->navigationTitle->text(), "Standup");
  EXPECT_EQ(page->theTitle->text(), "Standup");
  EXPECT_EQ(page->location->text(), "Room 4");
  // The stored description ends in [!FF8000!]. The page splits it: the words go to the notes, and
  // FF, 80 and 00 become the red, green and blue of the colour view checked next.
  EXPECT_EQ(page->notes->toPlainText(), "Bring the numbers") << "without its colour tag";
  EXPECT_EQ(page->colorView->currentColor(), QColor(0xFF, 0x80, 0x00));
  EXPECT_EQ(page->colorView->colorLamp->color(), QColor(0xFF, 0x80, 0x00));
  EXPECT_FALSE(page->navigationView->backButton->isHidden());
  EXPECT_TRUE(page->navigationView->cancelButton->isHidden());
  EXPECT_TRUE(page->navigationView->saveButton->isHidden());
  EXPECT_EQ(page->navigationView->saveButton->title(), "Update");
  EXPECT_FALSE(page->toolbarView->deleteButton->isHidden());
  EXPECT_TRUE(page->toolbarView->naturalInput->isHidden());
  // CLASS:PRIVATE in the stored event turns the switch on and gives level 3; TRANSP:TRANSPARENT
  // gives Free below.
  EXPECT_TRUE(page->privacy->isOn());
  EXPECT_EQ(page->currentPrivacyLevel, 3);
  EXPECT_EQ(page->currentAvailability, calendarstore::Availability::Free);
  EXPECT_EQ(page->availabilty->currentText(), "Free");
  // While endActive is true the end holds still when the start moves inside the event. The
  // duplicate in the next test has it false, and there the end moves along.
  EXPECT_TRUE(page->endActive);
  EXPECT_FALSE(page->readOnly);
  EXPECT_FALSE(page->currentEventIsCopy());
  EXPECT_EQ(page->fields().dateStart, at("2026-03-25T09:00"));
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-25T10:30"));

  // The first change of a field other than the title folds the toolbar away.
  QTest::keyClicks(page->url, "x");
  EXPECT_EQ(page->toolbarHeight, 0);
  EXPECT_TRUE(page->toolbarView->deleteButton->isHidden());
}

TEST_F(EventPageTest, aDuplicateIsACopyAtItsNewStartAndAnAllDayCopyKeepsItsNumberOfDays) {
  EventViewControllerMac* page = openNew(at("2026-03-27T09:00"), "Standup");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->currentEventIsCopy());
  EXPECT_EQ(page->toolbarHeight, 0);
  EXPECT_TRUE(page->navigationView->backButton->isHidden());
  EXPECT_FALSE(page->navigationView->cancelButton->isHidden());
  EXPECT_FALSE(page->navigationView->saveButton->isHidden());
  EXPECT_EQ(page->navigationView->saveButton->title(), "Save");
  // A copy keeps the length of its template, not the default duration: 09:00 plus 90 minutes is
  // 10:30.
  EXPECT_EQ(page->fields().dateStart, at("2026-03-27T09:00"));
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-27T10:30"));
  EXPECT_FALSE(page->endActive) << "a start change moves the end";
  // The first page has to be gone before the next one opens, because the fixture hands out the
  // last page presented.
  page->OnCancel();
  ASSERT_TRUE(dismissed());

  // Two days, 26 and 27 March, copied to the 30th: the 30th and the 31st.
  page = openNew(at("2026-03-30T00:00"), "Holiday");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->allDay->isOn());
  EXPECT_EQ(page->fields().dateStart, at("2026-03-30T00:00"));
  // An all-day end is held as the midnight after the last day less 1, so it still falls on the
  // last day. The end picker checked next therefore shows the 31st and not 1 April.
  EXPECT_EQ(page->fields().dateEnd, at("2026-04-01T00:00") - 1);
  EXPECT_EQ(dates::startOfDay(page->dateEndView->time->dateValue()), at("2026-03-31T00:00"));
}

// Without a new start the copy stays at 09:00 to 10:30 of its template, yet it counts as a new
// event and not as a change to the stored one.
TEST_F(EventPageTest, aTemplateWithoutAStartKeepsItsOwnDates) {
  EventViewControllerMac* page = openNew(std::nullopt, "Standup");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->currentEventIsCopy());
  EXPECT_TRUE(page->forceDate()) << "saved as a new event";
  EXPECT_EQ(page->fields().dateStart, at("2026-03-25T09:00"));
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-25T10:30"));
}

// DTEND of an all-day event is exclusive in iCalendar: 20260328 means that Friday the 27th is the
// last day. Zone support is switched on here to show that all-day hides the zone row even then.
TEST_F(EventPageTest, anAllDayEventShowsItsLastDayAndNoTimeZoneRow) {
  set("timeZoneSupport", true);
  EventViewControllerMac* page = openExisting("Holiday");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->allDay->isOn());
  EXPECT_FALSE(page->rows.isShown(FormRow::timeZone));
  EXPECT_TRUE(page->dateStartTime->isHidden()) << "all day: the weekday and the date";
  EXPECT_FALSE(page->dateStart->isHidden());
  EXPECT_FALSE(page->dateStartView->day->isHidden());
  EXPECT_EQ(page->dateStartView->day->text(), "Thursday");
  EXPECT_EQ(page->dateEndView->day->text(), "Friday");
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-28T00:00") - 1);
}

// Two different reasons lead to the same lock: the first event has another organizer, the second
// lies in a calendar whose folder is marked read-only. They differ in the toolbar, where the
// invitation can be answered.
TEST_F(EventPageTest, anInvitationAndAReadOnlyCalendarOpenLocked) {
  EventViewControllerMac* page = openExisting("Review");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->readOnly);
  EXPECT_TRUE(page->theTitle->isReadOnly());
  EXPECT_FALSE(page->allDay->isEnabled());
  EXPECT_FALSE(page->calendar->isEnabled());
  EXPECT_TRUE(page->privacy->isEnabled()) << "the invitee keeps their own privacy";
  EXPECT_TRUE(page->toolbarView->deleteButton->isHidden());
  EXPECT_FALSE(page->toolbarView->acceptButton->isHidden());
  // The attendee in the fixture has PARTSTAT=ACCEPTED, so Accept carries the colour and the other
  // replies stay transparent.
  EXPECT_EQ(page->toolbarView->acceptButton->buttonColor(), QColor(221, 31, 41)) << "the current reply";
  EXPECT_EQ(page->toolbarView->maybeButton->buttonColor(), QColor(Qt::transparent));
  page->OnBack();
  ASSERT_TRUE(dismissed());

  page = openExisting("Locked");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->readOnly);
  EXPECT_TRUE(page->notes->isReadOnly());
  EXPECT_FALSE(page->dateStartTime->isEnabled());
  EXPECT_TRUE(page->toolbarHeight == 0) << "no delete, no reply";
  // A read-only event offers every calendar of the set, writable or not.
  EXPECT_GE(page->calendar->findText("Work"), 0);
}

TEST_F(EventPageTest, anEventInAnotherZoneShowsItsOwnWallClockAndIsSavedBackUnchanged) {
  // Written before the first openExisting(), which builds the controller and opens the store.
  event("call", "SUMMARY:Call\nDTSTART;TZID=America/New_York:20260325T100000\nDURATION:PT1H");
  EventViewControllerMac* page = openExisting("Call");
  ASSERT_TRUE(page);
  // 10:00 in New York is 15:00 in Berlin on this day. The picker holds 10:00 as if it were a
  // Berlin time, so what it shows is the event's own clock and has to be converted back on a save.
  EXPECT_EQ(page->dateStartTime->dateValue(), at("2026-03-25T10:00")) << "10:00 as in New York";
  // Entry 3 is the one that opens the zone panel; a zone that is neither the computer's own nor
  // floating shows its name there as a custom title.
  EXPECT_EQ(page->timeZone->currentIndex(), 3);
  EXPECT_TRUE(page->timeZone->customTitle().has_value());
  EXPECT_TRUE(page->rows.isShown(FormRow::timeZone)) << "even without time zone support";
  QTest::keyClicks(page->theTitle, " moved");
  page->OnSave();
  ASSERT_TRUE(dismissed());
  // The file itself is read, because a start rewritten as 15:00 Berlin time would be the same
  // moment and pass a comparison of dates.
  const QByteArray stored = file("Home/personal", "call.ics");
  EXPECT_TRUE(stored.contains("DTSTART;TZID=America/New_York:20260325T100000")) << stored.constData();
  EXPECT_TRUE(stored.contains("SUMMARY:Call moved"));
}

// A DTSTART with neither a TZID nor a closing Z is floating: it has no zone at all, which the page
// keeps as an empty currentTimeZone and entry 1 of the menu.
TEST_F(EventPageTest, aFloatingEventSelectsFloatingAndTheOneLineEntryTakesTheFocusWhenAsked) {
  event("floating", "SUMMARY:Floating\nDTSTART:20260325T080000\nDURATION:PT1H");
  EventViewControllerMac* page = openExisting("Floating");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->timeZone->currentIndex(), 1);
  EXPECT_FALSE(page->fields().currentTimeZone);
  page->OnBack();
  ASSERT_TRUE(dismissed());

  set("startWithNaturalInput", true);
  page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  // The page's own focusWidget() is asked, which names the child that last took the focus even if
  // the window is not the active one.
  EXPECT_EQ(page->focusWidget(), page->toolbarView->naturalInput);
  page->OnCancel();
  ASSERT_TRUE(dismissed());
  set("startWithNaturalInput", false);
  page = openNew(std::nullopt);
  EXPECT_EQ(page->focusWidget(), page->theTitle);
}

// One line fits into the basic 32, and each further line adds one line height. With a line of 17,
// three lines give 2 * 17 + 32 = 66, while ten would give 185 and are held at 150.
TEST_F(EventPageTest, longNotesGrowTheNotesRowUpToItsLimit) {
  event("long",
        "SUMMARY:Long\nDTSTART;TZID=Europe/Berlin:20260325T120000\nDURATION:PT1H\n"
        "DESCRIPTION:1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10");
  event("three",
        "SUMMARY:Three\nDTSTART;TZID=Europe/Berlin:20260325T130000\nDURATION:PT1H\n"
        "DESCRIPTION:1\\n2\\n3");
  EventViewControllerMac* page = openExisting("Three");
  ASSERT_TRUE(page);
  // Measured with the font of the notes field, as the line height differs from one system to the
  // next.
  const int line = QFontMetrics(page->notes->font()).height();
  EXPECT_EQ(page->rows.notesHeight, 2 * line + 32);
  page->OnBack();
  ASSERT_TRUE(dismissed());
  page = openExisting("Long");
  EXPECT_EQ(page->rows.notesHeight, std::min(150, 9 * line + 32));
}

}  // namespace
