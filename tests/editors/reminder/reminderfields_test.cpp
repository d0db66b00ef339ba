// The reminder page's date fields and place row as a person uses them: clicks on the text,
// keys one at a time to the focused widget; then the save through the popover controller and
// the file read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "controls/flatbutton.h"
#include "controls/ogswitch.h"
#include "editors/panels/locationrow.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "paging/animators.h"
#include "popover/popoverviewcontroller.h"
#include "tests/editors/reminder/reminderfixture.h"
#include "tests/popover/barelayouts.h"
#include "tests/support/environment.h"
#include "tests/support/render.h"
#include "tests/support/typing.h"

namespace {

using panels::DatePicker;
using remindertest::at;

// Adds real focus and key handling to the page fixture: keys go to whichever widget has the focus,
// so the window has to be active before a test types.
class ReminderFields : public remindertest::ReminderPageTest {
 protected:
  // Gives null when no page is presented or the window does not become active in time, so a test
  // asserts the result before it touches the page.
  ReminderViewControllerMac* open(const QString& title) {
    make();
    ReminderViewControllerMac* page = openExisting(title);
    if (!page) return nullptr;
    controller->activateWindow();
    if (!QTest::qWaitForWindowActive(controller.get())) return nullptr;
    return page;
  }
  // Clicks four pixels in from the left at half height, so the press lands at the start of the
  // text, on its first part. The events are processed before returning, so that focus and popover
  // are settled when the keys follow.
  static void clickText(DatePicker* field) {
    QLineEdit* text = field->findChild<QLineEdit*>();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2));
    QApplication::processEvents();
  }
  static void keys(const QList<int>& keys) { testsupport::pressKeys(keys); }
  // Saves as a user would and reads the file once no page is presented any more. If the page
  // stays, "not saved" comes back, fails the checks for expected text and shows in their messages.
  QByteArray saved(ReminderViewControllerMac* page, const QString& name) {
    QTest::mouseClick(page->saveButton, Qt::LeftButton);
    if (!modeltest::waitUntil([&] { return controller->presentations().presented().isEmpty(); }))
      return "not saved";
    return storetest::readFile(root() + "/Home/tasks/" + name);
  }

  // The British locale fixes the day/month/year order that the tests type and compare, such as
  // 30/03/2026.
  testsupport::ScopedLocale locale{"en_GB"};
  testsupport::ScopedNow now{at("2026-03-25T10:20")};
};

TEST_F(ReminderFields, anAllDayDueDayIsTypedAndSaved) {
  ReminderViewControllerMac* page = open("Plain");
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->allDay->isOn());
  EXPECT_TRUE(page->dateEndTime->isHidden()) << "all day: the date field alone";
  const foundation::Date due = page->fields().dateEnd;
  clickText(page->dateEnd);
  EXPECT_TRUE(page->dateEnd->popover()->isVisible()) << "a click on the text opens the calendar";
  // The click put the cursor in the day part, so 3 and 0 turn 27/03/2026 into 30/03/2026 and leave
  // month and year alone.
  keys({Qt::Key_3, Qt::Key_0});
  EXPECT_EQ(page->fields().dateEnd, due) << "nothing applies while it is typed";
  keys({Qt::Key_Return});
  EXPECT_EQ(page->dateEnd->text(), "30/03/2026");
  const QByteArray file = saved(page, "plain.ics");
  EXPECT_TRUE(file.contains("DUE;VALUE=DATE:20260330")) << file.constData();
  // plain.ics had a due day but no start. The page took 27 March for the start as well, and moving
  // the due to the 30th leaves it there.
  EXPECT_TRUE(file.contains("DTSTART;VALUE=DATE:20260327")) << file.constData();
}

TEST_F(ReminderFields, aStartTimeSteppedWithTheArrowIsSavedAndAllDayOffShowsWhatIsSaved) {
  ReminderViewControllerMac* page = open("Call Anna");
  ASSERT_TRUE(page);
  clickText(page->dateStartTime);
  // The hour is the part clicked on, so one step up goes from 09:00 to 10:00.
  keys({Qt::Key_Up});
  EXPECT_EQ(page->dateStartTime->text(), "10:00");
  // All day goes on and off again. The times shown afterwards must be those in fields(), as these
  // are what a save writes.
  QTest::mouseClick(page->allDay, Qt::LeftButton);
  QTest::mouseClick(page->allDay, Qt::LeftButton);
  ASSERT_FALSE(page->allDay->isOn());
  EXPECT_EQ(page->dateStartTime->text(), foundation::toDateTime(page->fields().dateStart).toString("HH:mm"));
  EXPECT_EQ(page->dateEndTime->text(), foundation::toDateTime(page->fields().dateEnd).toString("HH:mm"));
  const QByteArray file = saved(page, "call.ics");
  EXPECT_TRUE(file.contains("DTSTART;TZID=Europe/Berlin:20260326T100000")) << file.constData();
  EXPECT_TRUE(file.contains("DUE;TZID=Europe/Berlin:20260326T110000")) << file.constData();
}

}  // namespace

namespace {

TEST_F(ReminderFields, aChosenPlaceReplacesTheOldPlainLocation) {
  ReminderViewControllerMac* page = open("Plain");  // LOCATION:Hall 2
  ASSERT_TRUE(page);
  maps::Placemark office;
  office.coordinate = {52.52, 13.405};
  // Calls the selection handler directly, so no search has to run. Name and address are joined
  // with a comma into one location text.
  page->locationRow->locationsTableViewDidSelect(maps::MapItem{"Office", office}, QString("Main St 1"));
  ASSERT_EQ(page->locationRow->location->text(), "Office, Main St 1");
  const QByteArray file = saved(page, "plain.ics");
  EXPECT_FALSE(file.contains("Hall 2")) << file.constData();
  // The title has a comma in it, so both the quoted and the unquoted form of the parameter are
  // accepted.
  EXPECT_TRUE(file.contains("X-TITLE=\"Office, Main St 1\"") || file.contains("X-TITLE=Office, Main St 1"))
      << file.constData();
}

}  // namespace

namespace {

TEST_F(ReminderFields, theAllDayDatesAreDrawnWithTheirWeekdayAndDate) {
  ReminderViewControllerMac* page = open("Plain");
  ASSERT_TRUE(page);
  // The condition never holds, so this simply runs the event loop for 100 ms before the page is
  // drawn.
  modeltest::waitUntil([] { return false; }, 100);
  page->setGraphicsEffect(nullptr);
  const QImage image = testsupport::renderAndSave(*page, QUENBY_RENDER_DIR, "reminder-page-all-day-light");
  EXPECT_FALSE(image.isNull());
  // isVisibleTo asks whether the widget would show if the page did, so a hidden parent in between
  // counts too.
  EXPECT_TRUE(page->dateStartDay->isVisibleTo(page));
  EXPECT_TRUE(page->dateStart->isVisibleTo(page));
  EXPECT_FALSE(page->dateStartTime->isVisibleTo(page));
  EXPECT_EQ(page->dateStart->text(), "27/03/2026");
}

}  // namespace
