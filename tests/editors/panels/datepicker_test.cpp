/*
 * Checks the date field and its calendar popover: which clicks open it, which changes reach the
 * delegate, and what a change leaves alone. The field helper gives its pickers a fixed size, so
 * the click positions fall on known parts of the text. Values set by the owner go in silently; a
 * day clicked in the calendar, an arrow step and a typed text whose editing has ended are
 * reported. A new day keeps the time of day, whichever way it comes in. Tests that depend on focus
 * put the picker in a window and wait until that is active.
 */
#include "editors/panels/datepicker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

#include "editors/panels/panellook.h"
#include "tests/editors/panels/panelfixture.h"
#include "tests/support/environment.h"
#include "tests/support/typing.h"

namespace {

using panels::DatePicker;

// One entry for each report, so the length of the list tells a single report from a double one.
struct Changes : panels::DatePickerDelegate {
  void datePickerDidChange(DatePicker* picker) override { changed << picker; }
  QList<DatePicker*> changed;
};

class DatePickerTest : public panelstest::PanelTest {
 protected:
  // The delegate is set before the value, so a report of the owner's own value would be seen in
  // the list.
  std::unique_ptr<DatePicker> field(const QString& format) {
    auto picker = std::make_unique<DatePicker>();
    picker->setDisplayFormat(format);
    picker->resize(180, 24);
    picker->customdelegate = &changes;
    picker->setDateValue(value);
    picker->show();
    return picker;
  }
  foundation::Date value = testsupport::dateIn("2026-10-25T14:30", "Europe/Berlin");  // the clocks go back
  Changes changes;
};

TEST_F(DatePickerTest, aDateOnlyFieldOpensOnItsWholeBoundsAndATimeOnlyFieldNever) {
  auto picker = field("dd/MM/yyyy");
  // The click at 150 is near the right end of a field 180 wide: without a time in the format, the
  // whole width opens the calendar.
  QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(150, 12));
  EXPECT_TRUE(picker->popover()->isVisible());
  EXPECT_EQ(picker->popoverAnchor(), picker->rect());
  EXPECT_EQ(picker->popoverViewController()->datePicker->selectedDate(), QDate(2026, 10, 25));
  picker->popover()->hide();
  auto timeOnly = field("HH:mm");
  QTest::mouseClick(timeOnly.get(), Qt::LeftButton, {}, QPoint(10, 12));
  EXPECT_FALSE(timeOnly->popover()->isVisible());
}

TEST_F(DatePickerTest, aDateAndTimeFieldOpensOnlyOnItsDatePart) {
  auto picker = field("dd/MM/yyyy HH:mm");
  // The limit is exact. A click at 80 opens the calendar and one at 81 does not, while the anchor,
  // 80 wide from 0, has 79 as its last pixel.
  QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(81, 12));
  EXPECT_FALSE(picker->popover()->isVisible());
  QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(80, 12));
  EXPECT_TRUE(picker->popover()->isVisible());
  EXPECT_EQ(picker->popoverAnchor(), QRect(0, 0, 80, 24));
  picker->popover()->hide();
  picker->setEnabled(false);
  // The position lies in the date part, so here the disabled state alone keeps the calendar
  // closed.
  QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(10, 12));
  EXPECT_FALSE(picker->popover()->isVisible());
}

TEST_F(DatePickerTest, pickingADayKeepsTheTimeClosesAndReportsOnce) {
  auto picker = field("dd/MM/yyyy HH:mm");
  QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(10, 12));
  auto* calendar = picker->popoverViewController()->datePicker;
  // The day already set: nothing reported, the calendar stays.
  calendar->setSelectedDate(QDate(2026, 10, 25));
  // A real click selects the day and then sends clicked. Both steps are played here, because
  // setSelectedDate alone sends no clicked.
  Q_EMIT calendar->clicked(QDate(2026, 10, 25));
  EXPECT_TRUE(changes.changed.isEmpty());
  EXPECT_TRUE(picker->popover()->isVisible());
  calendar->setSelectedDate(QDate(2026, 10, 26));
  Q_EMIT calendar->clicked(QDate(2026, 10, 26));
  EXPECT_FALSE(picker->popover()->isVisible());
  // Selecting the day and clicking it are two signals from the calendar, but they must make one
  // report.
  ASSERT_EQ(changes.changed.size(), 1);
  EXPECT_EQ(picker->dateValue(), testsupport::dateIn("2026-10-26T14:30", "Europe/Berlin"));
}

TEST_F(DatePickerTest, theOwnersValuesAreNotReportedButTheUsersAre) {
  auto picker = field("dd/MM/yyyy HH:mm");
  picker->setDateValue(value + 86400);
  EXPECT_TRUE(changes.changed.isEmpty());
  picker->setFocus();
  // The section is chosen in code so that Up steps the hour, whatever section the focus would
  // start on.
  picker->setSelectedSection(QDateTimeEdit::HourSection);
  QTest::keyClick(picker.get(), Qt::Key_Up);
  ASSERT_EQ(changes.changed.size(), 1);
  // The calendar follows the field while it is closed: the owner's value moved it to the 26th, and
  // the hour step stayed within that day.
  EXPECT_EQ(picker->popoverViewController()->datePicker->selectedDate(), QDate(2026, 10, 26));
  EXPECT_FALSE(picker->popover()->isVisible());
}

// Keys one at a time to the focused field, as a person types.
void typeInto(const QList<int>& keys) { testsupport::pressKeys(keys); }

TEST_F(DatePickerTest, eachFieldKeepsWhatItDoesNotShowAndReportsATypedValueWhenItsEditingEnds) {
  // Set before the fields are made, as the expected texts 14:30 and 25/10/2026 are in the British
  // form.
  const testsupport::ScopedLocale british("en_GB");
  QWidget window;
  DatePicker time(DatePicker::Elements::Time);
  // The window owns the date field and deletes it. The time field has no parent and is not shown;
  // the test just reads its value and text.
  DatePicker& date = *new DatePicker(DatePicker::Elements::Date, &window);
  for (DatePicker* field : {&time, &date}) {
    field->customdelegate = &changes;
    field->resize(120, 24);
  }
  // A time field takes any day; a date field keeps the time of day.
  time.setDateValue(value);
  // Both values fall on 14:30, so the text can't show the difference; dateValue shows that the
  // hidden day was taken over.
  time.setDateValue(value + 3 * 86400);
  EXPECT_EQ(time.dateValue(), value + 3 * 86400);
  EXPECT_EQ(time.text(), "14:30");
  date.setDateValue(value);
  EXPECT_EQ(date.text(), "25/10/2026");
  EXPECT_TRUE(changes.changed.isEmpty());

  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Four pixels from the left edge is inside the day, so the digits below replace the 25.
  QTest::mouseClick(date.findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(4, 12));
  typeInto({Qt::Key_2});
  EXPECT_TRUE(changes.changed.isEmpty()) << "nothing is applied while a day is typed";
  typeInto({Qt::Key_7});
  // 27 is a complete day, yet the value stays at the 25th until Return ends the editing.
  EXPECT_EQ(date.dateValue(), value);
  typeInto({Qt::Key_Return});
  ASSERT_EQ(changes.changed.size(), 1);
  EXPECT_EQ(date.dateValue(), testsupport::dateIn("2026-10-27T14:30", "Europe/Berlin"));
  // The second digit completed the day and moved the cursor on to the month, so Up goes from
  // October to November.
  typeInto({Qt::Key_Up});
  EXPECT_EQ(changes.changed.size(), 2) << "an arrow steps at once, the element after the typed day";
  EXPECT_EQ(date.dateValue(), testsupport::dateIn("2026-11-27T14:30", "Europe/Berlin"));
}

TEST_F(DatePickerTest, aClampByTheOwnersBoundIsNeverReportedAsTheUsers) {
  QWidget window;
  auto* picker = new DatePicker(DatePicker::Elements::Date, &window);
  picker->customdelegate = &changes;
  auto* other = new QLineEdit(&window);
  other->move(0, 40);
  picker->setDateValue(value);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The bound lies two days after the value, so the field moves from the 25th to the 27th without
  // the user doing anything.
  picker->setMinimumDateTime(foundation::toDateTime(value + 2 * 86400));
  picker->setFocus();
  QApplication::processEvents();
  other->setFocus();  // the focus leaves: an editing ends without a change of the user's
  QApplication::processEvents();
  EXPECT_TRUE(changes.changed.isEmpty());
  // The moved value stays in the field; it just isn't passed on as a change.
  EXPECT_EQ(picker->dateValue(), value + 2 * 86400);
}

TEST_F(DatePickerTest, theCalendarClosesOnAPressElsewhereButNotOnItself) {
  QWidget window;
  auto* picker = new DatePicker(DatePicker::Elements::Date, &window);
  picker->resize(120, 24);
  auto* other = new QLineEdit(&window);
  other->move(0, 40);
  window.show();
  QTest::mouseClick(picker->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(4, 12));
  ASSERT_TRUE(picker->popover()->isVisible());
  // The name Qt gives the table of days inside a QCalendarWidget. The calendar has no public call
  // for that table, so the test looks it up by name.
  auto* grid = picker->popoverViewController()->datePicker->findChild<QWidget*>("qt_calendar_calendarview");
  ASSERT_TRUE(grid);
  // A press without a release chooses no day. A chosen day would close the popover for another
  // reason and spoil the check.
  QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(picker->popover()->isVisible());
  QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_FALSE(picker->popover()->isVisible());
}

TEST_F(DatePickerTest, thePopoverIsDarkOnlyForTheDarkestThemes) {
  for (auto [theme, dark] : {std::pair{Theme::Dark, false}, {Theme::DarkestBlue, true}}) {
    // The theme has to be set before the field is made and opened, so that the popover takes its
    // colours from it.
    setTheme(theme);
    auto picker = field("dd/MM/yyyy");
    QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(10, 12));
    // Lightness runs from 0 to 255, so 128 splits dark from light. The plain Dark theme still
    // expects a light popover.
    EXPECT_EQ(picker->popover()->palette().color(QPalette::Window).lightness() < 128, dark);
    picker->popover()->hide();
  }
}

TEST_F(DatePickerTest, renders) {
  renderBoth(
      "date-picker-calendar",
      [&] {
        // The calendar is drawn without its field, so the test gives it the palette and the filled
        // background itself.
        auto calendar = std::make_unique<panels::DatePickerViewController>();
        calendar->setPalette(panels::popoverPalette(panels::popoverIsDark()));
        calendar->setAutoFillBackground(true);
        calendar->takeValue(value);
        return calendar;
      },
      [](const QWidget& calendar, const QImage& image, bool) {
        // The month's title bar and the chosen day are in the accent colour, and nothing else.
        EXPECT_TRUE(testsupport::isBluish(testsupport::pixelAt(image, calendar.width() / 2.0, 4)));
        // The lower half leaves out the title bar, which has the accent colour too. The 25th is in
        // one of the last weeks of the month and so falls inside it.
        const QRectF days(0, calendar.height() / 2.0, calendar.width(), calendar.height() / 2.0);
        const int chosen = testsupport::pixelsIn(image, days, testsupport::isBluish);
        // The lower bound fails when no day is marked, the upper one when the accent colour
        // spreads over much more than one day.
        EXPECT_GT(chosen, 400);
        EXPECT_LT(chosen, 4000);
      });
}

}  // namespace
