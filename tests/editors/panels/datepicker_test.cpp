#include "editors/panels/datepicker.h"

#include <QCalendarWidget>
#include <QTest>

#include "editors/panels/panellook.h"
#include "tests/editors/panels/panelfixture.h"

namespace {

using panels::DatePicker;

struct Changes : panels::DatePickerDelegate {
  void datePickerDidChange(DatePicker* picker) override { changed << picker; }
  QList<DatePicker*> changed;
};

class DatePickerTest : public panelstest::PanelTest {
 protected:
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
  QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(81, 12));
  EXPECT_FALSE(picker->popover()->isVisible());
  QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(80, 12));
  EXPECT_TRUE(picker->popover()->isVisible());
  EXPECT_EQ(picker->popoverAnchor(), QRect(0, 0, 80, 24));
  picker->popover()->hide();
  picker->setEnabled(false);
  QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(10, 12));
  EXPECT_FALSE(picker->popover()->isVisible());
}

TEST_F(DatePickerTest, pickingADayKeepsTheTimeClosesAndReportsOnce) {
  auto picker = field("dd/MM/yyyy HH:mm");
  QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(10, 12));
  auto* calendar = picker->popoverViewController()->datePicker;
  // The day already set: nothing reported, the calendar stays.
  calendar->setSelectedDate(QDate(2026, 10, 25));
  Q_EMIT calendar->clicked(QDate(2026, 10, 25));
  EXPECT_TRUE(changes.changed.isEmpty());
  EXPECT_TRUE(picker->popover()->isVisible());
  calendar->setSelectedDate(QDate(2026, 10, 26));
  Q_EMIT calendar->clicked(QDate(2026, 10, 26));
  EXPECT_FALSE(picker->popover()->isVisible());
  ASSERT_EQ(changes.changed.size(), 1);
  EXPECT_EQ(picker->dateValue(), testsupport::dateIn("2026-10-26T14:30", "Europe/Berlin"));
}

TEST_F(DatePickerTest, theOwnersValuesAreNotReportedButTheUsersAre) {
  auto picker = field("dd/MM/yyyy HH:mm");
  picker->setDateValue(value + 86400);
  EXPECT_TRUE(changes.changed.isEmpty());
  picker->setFocus();
  picker->setSelectedSection(QDateTimeEdit::HourSection);
  QTest::keyClick(picker.get(), Qt::Key_Up);
  ASSERT_EQ(changes.changed.size(), 1);
  EXPECT_EQ(picker->popoverViewController()->datePicker->selectedDate(), QDate(2026, 10, 26));
  EXPECT_FALSE(picker->popover()->isVisible());
}

TEST_F(DatePickerTest, thePopoverIsDarkOnlyForTheDarkestThemes) {
  for (auto [theme, dark] : {std::pair{Theme::Dark, false}, {Theme::DarkestBlue, true}}) {
    setTheme(theme);
    auto picker = field("dd/MM/yyyy");
    QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(picker->popover()->palette().color(QPalette::Window).lightness() < 128, dark);
    picker->popover()->hide();
  }
}

TEST_F(DatePickerTest, renders) {
  renderBoth(
      "date-picker-calendar",
      [&] {
        auto calendar = std::make_unique<panels::DatePickerViewController>();
        calendar->setPalette(panels::popoverPalette(panels::popoverIsDark()));
        calendar->setAutoFillBackground(true);
        calendar->takeValue(value);
        return calendar;
      },
      [](const QWidget& calendar, const QImage& image, bool) {
        // The month's title bar and the chosen day are in the accent colour, and nothing else.
        EXPECT_TRUE(testsupport::isBluish(testsupport::pixelAt(image, calendar.width() / 2.0, 4)));
        const QRectF days(0, calendar.height() / 2.0, calendar.width(), calendar.height() / 2.0);
        const int chosen = testsupport::pixelsIn(image, days, testsupport::isBluish);
        EXPECT_GT(chosen, 400);
        EXPECT_LT(chosen, 4000);
      });
}

}  // namespace
