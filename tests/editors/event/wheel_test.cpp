// The wheel over the event page in the popover: it scrolls the page over every control the user
// has not picked, and steps only the field that has the keyboard focus. Read back from the file.
#include "tests/support/wheel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimeEdit>

#include "tests/editors/event/eventpagefixture.h"

namespace {

using eventpagetest::EventPageTest;
using testsupport::turnWheel;

// Turns the wheel over the page's controls and compares their values, the scroll position and the
// stored file before and after. The popover is kept short so that the page has somewhere to
// scroll, which makes a wheel turn passed on to the page visible as a moved scroll bar. Focus
// decides the outcome: a control without it must keep its value and must not gain focus from the
// wheel, while a clicked field takes the step.
class Wheel : public EventPageTest {
 protected:
  void SetUp() override {
    EventPageTest::SetUp();
    // Repeats until a date and has an alarm, so that the repeat end, its day and the alarm rows
    // are on the page; the first test requires each control in its table to be visible.
    event("weekly",
          "SUMMARY:Weekly\nDTSTART;TZID=Europe/Berlin:20260325T100000\nDURATION:PT1H\n"
          "RRULE:FREQ=WEEKLY;UNTIL=20260601T080000Z\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\n"
          "DESCRIPTION:x\nEND:VALARM");
  }
  // A popover short enough that the page scrolls.
  EventViewControllerMac* openShort(const QString& title) {
    // The size is set before the page is opened, so the page is laid out in the short popover from
    // the start. A null page is handed back for the caller to assert on.
    make();
    controller->resize(360, 420);
    EventViewControllerMac* page = openExisting(title);
    // Slid in to its place, where a person meets it.
    if (page) modeltest::waitUntil([&] { return page->geometry().topLeft() == QPoint(0, 0); });
    return page;
  }
};

TEST_F(Wheel, overAControlWithoutTheFocusItScrollsThePageAndChangesNothing) {
  EventViewControllerMac* page = openShort("Weekly");
  ASSERT_TRUE(page);
  QScrollBar* bar = page->scrollView->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the page must be tall enough to scroll";
  struct Row {
    const char* name;
    QWidget* control;
    std::function<QString()> value;
  };
  // Both helpers return a reader bound to one control, not a value, so calling it before and after
  // the turn gives the state at each moment.
  const auto index = [](PopUpButton* popup) {
    return [popup] { return QString::number(popup->currentIndex()); };
  };
  const auto date = [](panels::DatePicker* picker) { return [picker] { return picker->text(); }; };
  const QList<Row> rows{
      {"start time", page->dateStartTime, date(page->dateStartTime)},
      {"start day", page->dateStart, date(page->dateStart)},
      {"end time", page->dateEndTime, date(page->dateEndTime)},
      {"repeat", page->repeating, index(page->repeating)},
      {"repeat end", page->repeatingEnd, index(page->repeatingEnd)},
      {"repeat end day", page->repeatingEndDate, date(page->repeatingEndDate)},
      {"travel time", page->travelTime, index(page->travelTime)},
      {"calendar", page->calendar, index(page->calendar)},
      {"availability", page->availabilty, index(page->availabilty)},
      {"alarm", page->alarms[0], index(page->alarms[0])},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.control->isVisible());
    for (int direction : {-1, 1}) {
      // The control in the middle of the view, so the page can move both ways under it.
      bar->setValue(qBound(bar->minimum(), row.control->mapTo(page->scrollView->widget(), QPoint()).y() - 150,
                           bar->maximum()));
      const int scrolled = bar->value();
      const QString before = row.value();
      turnWheel(row.control, 3 * direction);
      EXPECT_EQ(row.value(), before);
      EXPECT_FALSE(row.control->hasFocus());
      // A negative turn moves towards the bar's maximum and a positive one towards its minimum. A
      // control near the top or bottom can leave the bar at its limit already, where no movement
      // can be expected.
      if ((direction < 0 && scrolled < bar->maximum()) || (direction > 0 && scrolled > bar->minimum()))
        EXPECT_NE(bar->value(), scrolled) << "the page scrolls";
    }
  }
  EXPECT_FALSE(page->shownPanel()) << "no panel opened";
  EXPECT_TRUE(page->navigationView->saveButton->isHidden()) << "nothing to update";
  // Read before leaving by Back, so the comparison below shows that leaving writes nothing either.
  const QByteArray stored = file("Home/personal", "weekly.ics");
  page->navigationView->backButton->click();
  ASSERT_TRUE(dismissed());
  EXPECT_EQ(file("Home/personal", "weekly.ics"), stored);
}

TEST_F(Wheel, aClickedTimeFieldStepsUnderTheWheelAndUpdateWritesIt) {
  EventViewControllerMac* page = openShort("Standup");
  ASSERT_TRUE(page);
  panels::DatePicker* time = page->dateStartTime;
  // The field must be inside the view for the click to reach it as a user's would.
  page->scrollView->ensureWidgetVisible(time);
  // A click on the hour, as a person picks it.
  auto* text = time->findChild<QLineEdit*>();
  // The click near the left edge picks the hour, which is the part the wheel then steps.
  QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2));
  QApplication::processEvents();
  ASSERT_TRUE(time->hasFocus());
  turnWheel(time, 1);
  ASSERT_FALSE(page->navigationView->saveButton->isHidden());
  page->navigationView->saveButton->click();
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/personal", "standup.ics");
  // Standup starts at 09:00 and one turn upwards adds one hour.
  EXPECT_TRUE(stored.contains("DTSTART;TZID=Europe/Berlin:20260325T100000")) << stored.constData();
}

TEST_F(Wheel, overAPanelsPopUpAndTimeFieldWithoutTheFocusItChangesNothing) {
  set("defaultAllDayAlarmTime", 32400);
  EventViewControllerMac* page = openShort("Holiday");
  ASSERT_TRUE(page);
  pick(page, page->alarms[0], "Custom...");
  auto* panel =
      page->shownPanel() ? page->shownPanel()->findChild<panels::CustomAlarmViewController*>() : nullptr;
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->timePicker->isVisible()) << "an all-day alarm has its time of day";
  // Both values are read again for each control and both are compared after its turn, so a turn
  // over the pop-up that changed the time, or the reverse, would fail too.
  for (QWidget* control :
       {static_cast<QWidget*>(panel->frequency), static_cast<QWidget*>(panel->timePicker)}) {
    const int item = panel->frequency->currentIndex();
    const QTime time = panel->timePicker->time();
    turnWheel(control, -2);
    EXPECT_EQ(panel->frequency->currentIndex(), item);
    EXPECT_EQ(panel->timePicker->time(), time);
    EXPECT_FALSE(control->hasFocus());
  }
}

}  // namespace
