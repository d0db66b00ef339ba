/*
 * Drives the custom alarm panel through its widgets and checks the answers it gives its delegate.
 * The fixture hands a panel its alarm and start date and calls viewWillAppear to fill the widgets;
 * the tests then change them, press OK or Cancel and read the collected answers. For relative
 * alarms, relativeOffset turns an answer back into seconds from the start, negative before it. For
 * all-day events the time of day is part of that number: 32400 is nine o'clock on the day itself,
 * and -54000 is nine o'clock the day before. Tests that send real keys first wait for an active
 * window.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "editors/panels/customalarmviewcontroller.h"
#include "editors/panels/datepicker.h"
#include "editors/panels/stepper.h"
#include "tests/editors/panels/panelfixture.h"
#include "tests/support/typing.h"

namespace {

using panels::CustomAlarmAnswer;
using panels::CustomAlarmViewController;
using panels::CustomIntervalType;

// Keeps the answers in the order they came. Cancel adds one as well, so the count covers both
// buttons.
struct Answers : panels::CustomAlarmViewDelegate {
  void customAlarmViewDidFinish(const CustomAlarmAnswer& answer) override { answers << answer; }
  QList<CustomAlarmAnswer> answers;
};

class AlarmPanelTest : public panelstest::PanelTest {
 protected:
  // The properties have to be set before viewWillAppear, which fills the widgets from them. No
  // alarm stands for a new row. The index is not used by the panel's widgets here but comes back
  // in the answer, so the delegate can tell which row it belongs to.
  std::unique_ptr<CustomAlarmViewController> open(bool allDay, std::optional<calendarstore::Alarm> alarm) {
    auto panel = std::make_unique<CustomAlarmViewController>();
    panel->delegate = &answers;
    panel->allDay = allDay;
    panel->alarm = alarm;
    panel->index = 2;
    panel->startDate = start;
    panel->viewWillAppear();
    return panel;
  }
  // Fills the offset and leaves the date empty, which is what makes the alarm a relative one.
  static calendarstore::Alarm relative(double offset) { return calendarstore::Alarm{offset}; }
  foundation::Date start = testsupport::dateIn("2026-03-29T10:00", "Europe/Berlin");  // the clocks go forward
  Answers answers;
};

TEST_F(AlarmPanelTest, relativeAlarmsOpenOnTheirUnitAndNumber) {
  // The largest unit that divides the offset wins: 5400 seconds are no whole hours and show as 90
  // minutes, 7200 show as 2 hours, and 14 days as 2 weeks. All-day offsets are split into days and
  // a time of day first: 28800 - 2 * 86400 is eight o'clock two days before.
  struct Case {
    bool allDay;
    double offset;
    int value;
    QString title;
  } cases[] = {
      {false, -90 * 60, 90, "minutes before"},  {false, -7200, 2, "hours before"},
      {false, -3 * 86400, 3, "days before"},    {false, -14 * 86400, 2, "weeks before"},
      {false, 1800, 30, "minutes after"},       {false, -3600, 1, "hour before"},
      {true, -54000, 1, "day before"},          {true, 32400 - 6 * 86400, 6, "days before"},
      {true, 32400 - 604800, 1, "week before"}, {true, 32400 - 2 * 604800, 2, "weeks before"},
      {true, 32400 + 86400, 1, "day after"},    {true, 28800 - 2 * 86400, 2, "days before"},
      {true, 32400, 1, "on the day"},           {true, 0, 1, "on the day"},
  };
  for (const Case& c : cases) {
    auto panel = open(c.allDay, relative(c.offset));
    EXPECT_EQ(panel->tabView->currentIndex(), 0);
    // Alarms on the day itself hold a 1 in the field, although that row has no use for a number.
    EXPECT_EQ(panel->textField->text(), QString::number(c.value)) << c.offset;
    EXPECT_EQ(panel->frequency->currentText(), c.title) << c.offset;
    // OK hands back what opened: the same offset, before or after, at the same time of day.
    panel->okButton->click();
    ASSERT_FALSE(answers.answers.isEmpty());
    // The answers pile up over the loop, so the last one belongs to this case.
    EXPECT_EQ(panels::relativeOffset(answers.answers.last(), c.allDay), c.offset) << c.offset;
  }
}

TEST_F(AlarmPanelTest, newAlarmRowOpensOnOneOfTheSmallestUnit) {
  auto timed = open(false, std::nullopt);
  EXPECT_EQ(timed->frequency->currentText(), "minute before");
  // Minute, hour, day and week, once before and once after, make eight rows. All-day events have
  // day and week both ways and the day itself, which makes five.
  EXPECT_EQ(timed->frequency->count(), 8);
  // The panel is not shown in this test, so isVisible would be false in any case; isVisibleTo
  // tells whether the picker would appear together with the panel.
  EXPECT_FALSE(timed->timePicker->isVisibleTo(timed.get()));
  auto allDay = open(true, std::nullopt);
  EXPECT_EQ(allDay->frequency->currentText(), "day before");
  EXPECT_EQ(allDay->frequency->count(), 5);
  EXPECT_TRUE(allDay->timePicker->isVisibleTo(allDay.get()));
  EXPECT_EQ(allDay->timePicker->time(), QTime(9, 0));
}

TEST_F(AlarmPanelTest, theAllDayTimeOfDayIsReadBack) {
  auto panel = open(true, std::nullopt);
  panel->timePicker->setTime(QTime(7, 30));
  panel->okButton->click();
  // value(0) gives an empty answer when none came, so a missing answer fails the checks below and
  // does not index past the end.
  const CustomAlarmAnswer& answer = answers.answers.value(0);
  EXPECT_EQ(answer.timeOfDay, 7 * 3600 + 1800);
  // Half past seven is 27000 seconds into the day, and one day before takes off 86400, which gives
  // -59400.
  EXPECT_EQ(panels::relativeOffset(answer, true), 27000 - 86400);
}

// An all-day event's alarm on its own day: the row between the days before and after, with
// no number to give.
TEST_F(AlarmPanelTest, theDayItselfIsARowOfItsOwnForAllDayEvents) {
  auto panel = open(true, relative(-54000));
  QStringList rows;
  for (int i = 0; i < panel->frequency->count(); ++i) rows << panel->frequency->itemText(i);
  EXPECT_EQ(rows, (QStringList{"day before", "week before", "on the day", "day after", "week after"}));
  // Row 2 is the day itself and switches the number off; the later choices show that it comes on
  // again. With the number still 1, row 4 means one week after at nine: 32400 + 604800.
  struct Choice {
    int row;
    double offset;
    bool numberShown;
  } choices[] = {{2, 32400, false}, {3, 32400 + 86400, true}, {4, 32400 + 604800, true}, {0, -54000, true}};
  for (const Choice& c : choices) {
    panel->frequency->setCurrentIndex(c.row);
    // QComboBox sends activated for a user's choice and not for setCurrentIndex, so the test sends
    // it itself.
    Q_EMIT panel->frequency->activated(c.row);
    EXPECT_EQ(panel->frequency->currentIndex(), c.row);
    EXPECT_EQ(panel->textField->isEnabled(), c.numberShown) << c.row;
    panel->okButton->click();
    EXPECT_EQ(panels::relativeOffset(answers.answers.last(), true), c.offset) << c.row;
  }
}

TEST_F(AlarmPanelTest, numbersBelowOneAreRefusedAndOneIsSingular) {
  auto panel = open(false, relative(-300));
  for (const char* typed : {"0", "x"}) {
    // setText does not send textEdited, which stands for the user's typing, so the signal is sent
    // by hand.
    panel->textField->setText(typed);
    Q_EMIT panel->textField->textEdited(typed);
    // A refused text leaves the value of 5 alone. The field may show the wrong text while it is
    // edited, and takes the 5 back when editing ends.
    EXPECT_EQ(panel->customIntervalValue, 5);
    Q_EMIT panel->textField->editingFinished();
    EXPECT_EQ(panel->textField->text(), "5");
  }
  panel->textField->setText("1");
  Q_EMIT panel->textField->textEdited("1");
  EXPECT_EQ(panel->frequency->currentText(), "minute before");
  panel->stepper->upButton()->click();
  EXPECT_EQ(panel->textField->text(), "2");
  EXPECT_EQ(panel->frequency->currentText(), "minutes before");
  // The four rows before come first, so row 5 is the second of the rows after: the hour.
  panel->frequency->setCurrentIndex(5);
  Q_EMIT panel->frequency->activated(5);
  EXPECT_EQ(panel->customIntervalType, CustomIntervalType::hour);
  EXPECT_TRUE(panel->customIntervalAfter);
}

TEST_F(AlarmPanelTest, absoluteAlarmsReportTheirDateAndCancelOnlyTheRow) {
  // Thirty real hours before 10:00 on the 29th is 03:00 on the 28th and not 04:00, because the
  // night between them lost an hour.
  const foundation::Date at = start - 3600 * 30;
  auto panel = open(false, calendarstore::Alarm{0, at});
  EXPECT_EQ(panel->tabView->currentIndex(), 1);
  EXPECT_EQ(panel->datePicker->dateValue(), at);
  // Nothing after the start can be chosen.
  panel->datePicker->setDateValue(start + 86400);
  EXPECT_EQ(panel->datePicker->dateValue(), start);
  // The attempt above left the picker at the start, so the alarm's date is set again before OK
  // reads it.
  panel->datePicker->setDateValue(at);
  panel->okButton->click();
  // OK did not destroy the panel, so it can still answer. The answer to Cancel carries the row's
  // index but no date, unit or number.
  panel->cancelButton->click();
  ASSERT_EQ(answers.answers.size(), 2);
  EXPECT_EQ(answers.answers[0].date, at);
  EXPECT_FALSE(answers.answers[0].intervalType.has_value());
  EXPECT_EQ(answers.answers[1].index, 2);
  EXPECT_FALSE(answers.answers[1].date || answers.answers[1].intervalType || answers.answers[1].value);
}

TEST_F(AlarmPanelTest, okClosesThePopover) {
  QWidget popover;
  popover.show();
  auto panel = open(false, std::nullopt);
  // The panel holds a plain pointer to a widget on the test's stack. It is declared after that
  // widget and so is destroyed before it.
  panel->popover = &popover;
  panel->okButton->click();
  EXPECT_FALSE(popover.isVisible());
}

TEST_F(AlarmPanelTest, renders) {
  // The number field shows its number, the OK button its title.
  const auto check = [](const CustomAlarmViewController& panel, const QImage& image, bool) {
    const QWidget& field = *panel.textField;
    EXPECT_GT(inkOf(panel, field, image, {3, field.height() / 2.0}), 20);
    EXPECT_GT(inkOf(panel, *panel.okButton, image, {4, 4}), 20);
  };
  renderBoth(
      "custom-alarm-timed", [&] { return open(false, relative(-5400)); }, check);
  renderBoth(
      "custom-alarm-all-day", [&] { return open(true, relative(-54000)); }, check);
}

}  // namespace

namespace {

// Backspace over the 1 and then 3: the field shows 3 and the alarm is 3 minutes before.
TEST_F(AlarmPanelTest, theNumberIsTypedOverLikeAnyText) {
  // One minute before, so the field opens with a single digit that one Backspace removes.
  auto panel = open(false, relative(-60));
  panel->show();
  panel->activateWindow();
  // Keys go to the focused widget of the active window, so typing has to wait for the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  QTest::mouseClick(panel->textField, Qt::LeftButton, {}, panel->textField->rect().center());
  testsupport::pressKeys({Qt::Key_End, Qt::Key_Backspace, Qt::Key_3});
  EXPECT_EQ(panel->textField->text(), "3");
  testsupport::pressKeys({Qt::Key_Tab});
  EXPECT_EQ(panel->textField->text(), "3");
  panel->okButton->click();
  // Typing and leaving the field gave no answer of their own; the single one came from OK.
  ASSERT_EQ(answers.answers.size(), 1);
  EXPECT_EQ(answers.answers[0].value, 3);
  // Emptied and left: the number it holds comes back.
  QTest::mouseClick(panel->textField, Qt::LeftButton, {}, panel->textField->rect().center());
  testsupport::pressKeys({Qt::Key_End, Qt::Key_Backspace, Qt::Key_Tab});
  EXPECT_EQ(panel->textField->text(), "3");
}

}  // namespace

namespace {

// A click on the hour of an all-day alarm's time and one digit typed: the alarm is at that hour.
TEST_F(AlarmPanelTest, anHourTypedIntoTheAllDayTimeIsTheAlarmsTime) {
  // The American form has a twelve-hour clock with AM or PM, the German one 24 hours. The picker
  // opens at nine in the morning, so an 8 typed over the hour has to mean 08:00 in both.
  for (const char* name : {"en_US", "de_DE"}) {
    SCOPED_TRACE(name);
    // Set before the panel is made, so that its time picker is built under this locale.
    testsupport::ScopedLocale locale(name);
    auto panel = open(true, std::nullopt);
    panel->show();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    QLineEdit* text = panel->timePicker->findChild<QLineEdit*>();
    ASSERT_TRUE(text);
    const QFontMetrics metrics = text->fontMetrics();
    // Half a digit's width and three pixels from the left edge lies on the first character, which
    // belongs to the hour.
    QTest::mouseClick(text, Qt::LeftButton, {},
                      QPoint(metrics.horizontalAdvance('0') / 2 + 3, text->height() / 2));
    testsupport::typeText("8");
    // No Return or Tab comes first: the click on OK has to take in the hour that is still being
    // edited.
    QTest::mouseClick(panel->okButton, Qt::LeftButton);
    ASSERT_FALSE(answers.answers.isEmpty());
    EXPECT_EQ(answers.answers.last().timeOfDay, 8 * 3600) << panel->timePicker->text().toStdString();
  }
}

}  // namespace
