// The date and time fields of the real page as a person uses them: a click on the text, keys
// one at a time to the focused widget, the arrows, the duration buttons, the all-day switch and
// the calendar pop-over; then a save through the popover controller, and the file read back.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>

#include "tests/editors/event/eventpagefixture.h"
#include "tests/support/environment.h"
#include "tests/support/render.h"
#include "tests/support/typing.h"

namespace {

using eventpagetest::at;
using eventpagetest::EventPageTest;
using panels::DatePicker;
using DateRowPicker = DatePicker* EventViewControllerMac::*;

// The tests send clicks and keys to the widgets and then check three places against each other:
// what the field shows, what fields() would save and what the file holds afterwards.
class DateFields : public EventPageTest {
 protected:
  EventViewControllerMac* open(const QString& title) {
    EventViewControllerMac* page = openExisting(title);
    if (!page) return nullptr;
    page->window()->activateWindow();
    // Keys go to the focused widget, and a window that is not active gives none of its widgets the
    // focus. A null result makes the ASSERT_TRUE(page) of the calling test fail at once instead of
    // letting keys go astray.
    if (!QTest::qWaitForWindowActive(page->window())) return nullptr;
    return page;
  }
  // A click where the field's first element is drawn: on its text, as a person clicks.
  static void clickText(DatePicker* field) {
    // The point lies 4 pixels from the left edge, on the first part of the text: the day in a date
    // under en_GB, the hour in a time. That is why tests can type "27" or "11" straight after this
    // click.
    QLineEdit* text = field->findChild<QLineEdit*>();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2));
    QApplication::processEvents();
  }
  static void key(int key) { testsupport::pressKeys({key}); }
  static void type(const QString& keys) { testsupport::typeText(keys); }
  static void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QApplication::processEvents();
  }
  QByteArray saved(EventViewControllerMac* page, const QString& name) {
    page->navigationView->saveButton->click();
    // The words returned here match none of the texts the tests look for in a file, and they
    // appear in the failure message, which tells a save that did not finish from one with wrong
    // content.
    if (!dismissed()) return "not saved";
    return file("Home/personal", name);
  }
  static QString shown(DatePicker* field) { return field->text(); }
  // A click on day `day` of the shown month, where the calendar draws it.
  static void clickDay(QCalendarWidget* calendar, int day) {
    auto* grid = calendar->findChild<QTableView*>();
    ASSERT_TRUE(grid);
    const QAbstractItemModel* days = grid->model();
    // The grid also shows days of the neighbouring months, so a number can occur twice. In March
    // 2026, with weeks from Monday, the first week is 23 February to 1 March and holds a 27 too;
    // starting at row 2 skips it and finds 27 March. Days below 15 are searched from the top,
    // where the days left from the month before have higher numbers.
    for (int row = day < 15 ? 0 : 2; row < days->rowCount(); ++row)
      for (int column = 0; column < days->columnCount(); ++column) {
        const QModelIndex cell = days->index(row, column);
        if (days->data(cell).toInt() != day) continue;
        // An item view takes its mouse events on the viewport, and visualRect is given in the
        // viewport's coordinates.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QApplication::processEvents();
        return;
      }
    FAIL() << "no day " << day;
  }

  // A member, so the locale is set before a test opens a page and put back when the fixture goes.
  // Dates therefore read day first, as "27/03/2026".
  testsupport::ScopedLocale locale{"en_GB"};
};

TEST_F(DateFields, aTypedEndDayAppliesWhenItsEditingEndsAndTheStartStays) {
  EventViewControllerMac* page = open("Standup");  // 25 March 09:00 to 10:30
  ASSERT_TRUE(page);
  clickText(page->dateEnd);
  type("2");
  // A lone 2 is a valid day already. Applying it at once would put the end on 2 March, before the
  // start, and drag other values along.
  EXPECT_EQ(page->fields().dateStart, at("2026-03-25T09:00")) << "nothing moves while a day is typed";
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-25T10:30"));
  type("7");
  key(Qt::Key_Return);
  EXPECT_EQ(page->fields().dateStart, at("2026-03-25T09:00"));
  // The typed day changes the day alone; the end keeps its time of 10:30.
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-27T10:30"));
  EXPECT_EQ(shown(page->dateEnd), "27/03/2026");
  EXPECT_EQ(shown(page->dateEndTime), "10:30");
  const QByteArray stored = saved(page, "standup.ics");
  EXPECT_TRUE(stored.contains("DTSTART;TZID=Europe/Berlin:20260325T090000")) << stored.constData();
  // The file may state the end as a time or as a length. From 25 March 09:00 to 27 March 10:30 is
  // two days and an hour and a half, P2DT1H30M.
  EXPECT_TRUE(stored.contains("20260327T103000") || stored.contains("DURATION:P2DT1H30M"))
      << stored.constData();
}

TEST_F(DateFields, aTypedTimeAppliesOnFocusOutAndTheEndFollows) {
  EventViewControllerMac* page = open("Standup");
  ASSERT_TRUE(page);
  clickText(page->dateStartTime);
  type("11");
  // The hour now reads 11, past the end at 10:30, but the end does not move before the editing is
  // over.
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-25T10:30"));
  click(page->theTitle);  // the focus leaves the field
  EXPECT_EQ(page->fields().dateStart, at("2026-03-25T11:00"));
  // The new start of 11:00 lies after the old end, so the end is set anew: 11:00 plus 45 minutes
  // is 11:45. Keeping the old length of 90 minutes would have given 12:30.
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-25T11:45")) << "past the end: the default duration";
  EXPECT_EQ(shown(page->dateEndTime), "11:45");
  const QByteArray stored = saved(page, "standup.ics");
  EXPECT_TRUE(stored.contains("DTSTART;TZID=Europe/Berlin:20260325T110000")) << stored.constData();
}

TEST_F(DateFields, theDaysOfAnAllDayEventAreTypedSteppedAndPicked) {
  struct Row {
    const char* name;
    std::function<void(EventViewControllerMac*)> act;
    // The field shows the last day of the event, while DTEND is the day after it: "29/03/2026" on
    // the page is 20260330 in the file. Each row states both, so a shift by one day on either side
    // is caught.
    QString start, end;         // as the fields show them
    QByteArray dtstart, dtend;  // as the file has them
  };
  const QList<Row> rows = {
      {"typed start day",
       [](EventViewControllerMac* p) {
         // The event runs from 26 to 27 March. A start on the 29th is past that end, so the end
         // comes along and a single day is left.
         clickText(p->dateStart);
         type("29");
         // Three Tabs, as many as the date has parts, so the typing is finished by moving on and
         // not by Return.
         key(Qt::Key_Tab);
         key(Qt::Key_Tab);
         key(Qt::Key_Tab);
       },
       "29/03/2026", "29/03/2026", "DTSTART;VALUE=DATE:20260329", "DTEND;VALUE=DATE:20260330"},
      {"end day stepped with the arrow",
       [](EventViewControllerMac* p) {
         // The click has put the cursor on the day, so the arrow steps the day and not the month
         // or the year: 27 becomes 28.
         clickText(p->dateEnd);
         key(Qt::Key_Up);
       },
       "26/03/2026", "28/03/2026", "DTSTART;VALUE=DATE:20260326", "DTEND;VALUE=DATE:20260329"},
      {"one week",
       [](EventViewControllerMac* p) {
         // Seven days from 26 March reach up to 2 April, which is the DTEND; the last day shown is
         // 1 April.
         for (FlatButton* button : p->durations)
           if (button->title() == "1 w") click(button);
       },
       "26/03/2026", "01/04/2026", "DTSTART;VALUE=DATE:20260326", "DTEND;VALUE=DATE:20260402"},
      {"a day picked in the calendar",
       [](EventViewControllerMac* p) {
         // The start moves onto the existing end, the 27th, which is still allowed, so the end
         // stays and the event becomes one day long.
         clickText(p->dateStart);
         ASSERT_TRUE(p->dateStart->popover()->isVisible());
         clickDay(p->dateStart->popoverViewController()->datePicker, 27);
         EXPECT_FALSE(p->dateStart->popover()->isVisible());
       },
       "27/03/2026", "27/03/2026", "DTSTART;VALUE=DATE:20260327", "DTEND;VALUE=DATE:20260328"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row before has saved its own days into this file, so the event is written again for each
    // row.
    put("Home/personal", "holiday.ics",
        agendatest::vevent("holiday",
                           "SUMMARY:Holiday\nDTSTART;VALUE=DATE:20260326\nDTEND;VALUE=DATE:20260328"));
    // Drops the controller of the previous row, so that nothing of its page carries over into this
    // one.
    controller.reset();
    EventViewControllerMac* page = open("Holiday");
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->allDay->isOn());
    row.act(page);
    EXPECT_EQ(shown(page->dateStart), row.start);
    EXPECT_EQ(shown(page->dateEnd), row.end);
    const QByteArray stored = saved(page, "holiday.ics");
    EXPECT_TRUE(stored.contains(row.dtstart)) << stored.constData();
    EXPECT_TRUE(stored.contains(row.dtend)) << stored.constData();
  }
}

TEST_F(DateFields, allDayOnAndOffShowsTheTimesThatAreSaved) {
  EventViewControllerMac* page = open("Standup");
  ASSERT_TRUE(page);
  click(page->allDay);
  ASSERT_TRUE(page->allDay->isOn());
  EXPECT_EQ(shown(page->dateStart), "25/03/2026");
  EXPECT_TRUE(page->dateStartTime->isHidden());
  click(page->allDay);
  ASSERT_FALSE(page->allDay->isOn());
  const QString start = shown(page->dateStartTime), end = shown(page->dateEndTime);
  // The times are compared with what the page would save and not with 09:00 and 10:30. What
  // matters is that the fields show the values that go into the file.
  EXPECT_EQ(start, foundation::toDateTime(page->fields().dateStart).toString("HH:mm"));
  EXPECT_EQ(end, foundation::toDateTime(page->fields().dateEnd).toString("HH:mm"));
  // An event that came back from all-day with no length would show the same time twice.
  EXPECT_NE(start, end);
  const QByteArray stored = saved(page, "standup.ics");
  // Turns the shown text into the form of the file: "09:00" becomes "0900", and with the seconds
  // 20260325T090000.
  const QByteArray startTime = QByteArray("20260325T") + start.toLatin1().replace(":", "") + "00";
  EXPECT_TRUE(stored.contains(startTime)) << startTime.constData() << "\n" << stored.constData();
}

TEST_F(DateFields, theCalendarOpensFromAClickOnTheTextAndLiesOnTheScreen) {
  EventViewControllerMac* page = open("Standup");
  ASSERT_TRUE(page);
  // The popover at the right edge of the screen.
  const QRect screen = page->screen()->availableGeometry();
  // The right edge of a QRect is its last pixel, hence the + 1: on a screen from 0 to 1279, a
  // window 400 wide goes to 880 and covers 880 to 1279. A calendar opening to the right from there
  // would leave the screen.
  page->window()->move(screen.right() - page->window()->width() + 1, screen.top());
  QApplication::processEvents();
  clickText(page->dateStart);
  QWidget* calendar = page->dateStart->popover();
  ASSERT_TRUE(calendar->isVisible());
  EXPECT_TRUE(screen.contains(calendar->geometry())) << "the calendar runs off the screen";
  // A time field has a popover object as well, so it is its visibility that is checked, after the
  // same click that opened the calendar of the date field.
  clickText(page->dateStartTime);
  EXPECT_FALSE(page->dateStartTime->popover()->isVisible()) << "a time field opens no calendar";
}

TEST_F(DateFields, theFieldsUseTheLocalesShortFormats) {
  // Replaces the fixture's locale for this test. It has to stand before the page is opened, and it
  // ends before the fixture's own, so the two are undone in reverse order.
  const testsupport::ScopedLocale american("en_US");
  EventViewControllerMac* page = open("Standup");
  ASSERT_TRUE(page);
  // Month first and no leading zeros, where en_GB shows 25/03/2026 for the same day.
  EXPECT_EQ(shown(page->dateStart), "3/25/2026");
  EXPECT_EQ(shown(page->dateStartTime), "9:00 AM");
  EXPECT_EQ(shown(page->dateEndTime), "10:30 AM");
}

}  // namespace

namespace {

// The place row of the real page: what it shows is what the file gets.
class PlaceRow : public DateFields {};

TEST_F(PlaceRow, aLongPlaceAndLinkOpenShowingTheirStart) {
  const QByteArray place = "Conference Centre, Hall 7, Messedamm 22, 14055 Berlin, Germany, second floor";
  const QByteArray link = "https://example.org/a/very/long/path/to/the/meeting/notes/of/the/whole/year";
  // Two events with the same long place: this one has it as plain text together with a link, the
  // next one has a coordinate belonging to it. The text is put into the field in both cases and
  // must not stay scrolled to its end.
  event("far", "SUMMARY:Far\nDTSTART;TZID=Europe/Berlin:20260325T180000\nDURATION:PT1H\nLOCATION:" + place +
                   "\nURL:" + link);
  event("pinned", "SUMMARY:Pinned\nDTSTART;TZID=Europe/Berlin:20260325T190000\nDURATION:PT1H\nLOCATION:" +
                      place + "\nX-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Hall:geo:52.5,13.27");
  // The field as it is drawn is the field scrolled to the start of its text.
  const auto showsStart = [](TextField* field) {
    const QImage shown = field->grab().toImage();
    // Moving the cursor to 0 scrolls a line edit to its start. If the two pictures are equal, it
    // stood there already. The call changes the field, so a second call on the same field would
    // prove nothing.
    field->setCursorPosition(0);
    return shown == field->grab().toImage();
  };
  for (const char* title : {"Far", "Pinned"}) {
    SCOPED_TRACE(title);
    EventViewControllerMac* page = open(title);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->location->text(), QString::fromUtf8(place));
    EXPECT_TRUE(showsStart(page->location));
    // The pinned event has no URL, so its link field has nothing to scroll.
    if (QByteArray(title) == "Far") EXPECT_TRUE(showsStart(page->url));
    page->navigationView->backButton->click();
    ASSERT_TRUE(dismissed());
  }
}

TEST_F(PlaceRow, aRenameKeepsTheTravelTimeOfAPlaceWithACoordinate) {
  event("trip",
        "SUMMARY:Trip\nDTSTART;TZID=Europe/Berlin:20260325T180000\nDURATION:PT1H\nLOCATION:Zoo\n"
        "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Zoo:geo:52.5,13.33\n"
        "X-APPLE-TRAVEL-START;ROUTING=CAR;VALUE=URI;X-TITLE=Home:geo:52.4,13.3\n"
        "X-APPLE-TRAVEL-DURATION;VALUE=DURATION:PT30M");
  EventViewControllerMac* page = open("Trip");
  ASSERT_TRUE(page);
  // PT30M is held in seconds: 30 times 60 is 1800.
  EXPECT_EQ(page->currentTravelTime, 1800);
  QTest::mouseClick(page->theTitle, Qt::LeftButton, {}, page->theTitle->rect().center());
  // The click lands somewhere within the title, so End is needed to get the exclamation mark after
  // "Trip".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClick(QApplication::focusWidget(), '!');
  const QByteArray stored = saved(page, "trip.ics");
  EXPECT_TRUE(stored.contains("SUMMARY:Trip!")) << stored.constData();
  // The title alone was edited, so the travel lines, which belong to the place, have to come
  // through the save untouched.
  EXPECT_TRUE(stored.contains("X-APPLE-TRAVEL-DURATION;VALUE=DURATION:PT30M")) << stored.constData();
  EXPECT_TRUE(stored.contains("X-APPLE-TRAVEL-START")) << stored.constData();
}

TEST_F(PlaceRow, aNewTextTypedOverAChosenPlaceIsSavedWithoutItsCoordinate) {
  event("trip",
        "SUMMARY:Trip\nDTSTART;TZID=Europe/Berlin:20260325T180000\nDURATION:PT1H\nLOCATION:Zoo\n"
        "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Zoo:geo:52.5,13.33");
  EventViewControllerMac* page = open("Trip");
  ASSERT_TRUE(page);
  QTest::mouseClick(page->location, Qt::LeftButton, {}, page->location->rect().center());
  // With the old name selected, the first typed letter replaces it, and no part of "Zoo" is left
  // in the new text.
  page->location->selectAll();
  testsupport::typeText("Elm Street");
  const QByteArray stored = saved(page, "trip.ics");
  EXPECT_TRUE(stored.contains("LOCATION:Elm Street")) << stored.constData();
  // The coordinate was that of the Zoo. Kept beside "Elm Street", it would point the event to the
  // wrong spot.
  EXPECT_FALSE(stored.contains("geo:52.5,13.33")) << stored.constData();
}

}  // namespace

namespace {

// The all-day form: the weekday and the date in each row, no time field.
TEST_F(DateFields, theAllDayRowsAreDrawnWithTheirWeekdayAndDate) {
  EventViewControllerMac* page = open("Holiday");
  ASSERT_TRUE(page);
  // The condition is never true, so this simply lets the event loop run for 100 milliseconds
  // before the page is drawn.
  modeltest::waitUntil([] { return false; }, 100);
  // Setting no effect removes and deletes the one the page has, so the picture shows the plain
  // page.
  page->setGraphicsEffect(nullptr);
  const QImage image = testsupport::renderAndSave(*page, QUENBY_RENDER_DIR, "eventpage-all-day-light");
  // The fields are named through pointers to members, so the same checks run on the start and on
  // the end of this page.
  for (DateRowPicker picker : {&EventViewControllerMac::dateStart, &EventViewControllerMac::dateEnd}) {
    DatePicker* field = page->*picker;
    EXPECT_TRUE(field->isVisibleTo(page));
    EXPECT_FALSE(field->geometry().isEmpty());
  }
  // isVisibleTo asks whether the field would show if the page did, so the answer does not depend
  // on the state of the window.
  EXPECT_FALSE(page->dateStartTime->isVisibleTo(page));
  EXPECT_EQ(page->dateStart->text(), "26/03/2026");
  EXPECT_EQ(page->dateEnd->text(), "27/03/2026");
  EXPECT_EQ(page->dateStartView->day->text(), "Thursday");
  EXPECT_FALSE(image.isNull());
}

}  // namespace

namespace {

// A pop-up's item chosen as a person does: a click opens the list, the arrows and Return choose.
void chooseByKeys(PopUpButton* popup, const QString& title) {
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->rect().center());
  QApplication::processEvents();
  QAbstractItemView* list = popup->view();
  // Home makes the walk start at the top whatever was chosen before, so going down can reach each
  // row that can be chosen.
  QTest::keyClick(list, Qt::Key_Home);
  // The number of steps is limited by the number of rows, so a title that is not in the list ends
  // the loop instead of keeping it running.
  for (int i = 0; i < popup->count() && list->currentIndex().data().toString() != title; ++i)
    QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  QApplication::processEvents();
}

// Backspace over the 1 and then 3 ends the repeat after three times.
TEST_F(DateFields, theRepeatCountIsTypedOverLikeAnyText) {
  EventViewControllerMac* page = open("Standup");
  ASSERT_TRUE(page);
  // The repeat is chosen first, then how it ends; the count field asserted below appears after
  // "After" has been chosen.
  chooseByKeys(page->repeating, "Every Week");
  chooseByKeys(page->repeatingEnd, "After");
  ASSERT_FALSE(page->repeatingEndCount->isHidden());
  QLineEdit* count = page->repeatingEndCount;
  QTest::mouseClick(count, Qt::LeftButton, {}, count->rect().center());
  // The click lands in the middle of the field, so End takes the cursor behind the 1. Backspace
  // has to leave the field empty for a moment: if the 1 were put back at once, the 3 would make it
  // 13 or 31.
  testsupport::pressKeys({Qt::Key_End, Qt::Key_Backspace, Qt::Key_3});
  EXPECT_EQ(count->text(), "3");
  page->navigationView->saveButton->click();
  QMessageBox* box = nullptr;
  // The question may come up after the click has returned, so the test waits for it. The condition
  // stores the box as it finds it, ready for the answer below.
  ASSERT_TRUE(modeltest::waitUntil([&] { return (box = alert()) != nullptr; }));
  answer(box, "Yes");  // the whole series
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/personal", "standup.ics");
  // The count in the file is the typed 3, written together with the weekly rule.
  EXPECT_TRUE(stored.contains("RRULE:FREQ=WEEKLY;COUNT=3")) << stored.constData();
}

}  // namespace
