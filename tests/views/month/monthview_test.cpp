// The month grid and the year page: the days and names they lay out, the records their
// cells receive, clicks and the day menu.
#include "views/month/monthview.h"

#include <QMenu>
#include <QTest>

#include "controls/flatbutton.h"
#include "controls/platformcolors.h"
#include "model/vmcalendar.h"
#include "tests/views/month/monthfixture.h"
#include "tests/views/month/recorders.h"
#include "views/month/yearview.h"

namespace monthtest {
namespace {

// Fixture for the month grid tests. A test lays out a month with update, then reads the cells'
// state directly or sends mouse input and compares what the owner wrote down in calls, in order.
class MonthGrid : public Pages {
 protected:
  void settingsChanged(const ViewSettings& settings) override { grid.setViewSettings(settings); }
  void SetUp() override {
    Pages::SetUp();
    // Gives round cells without week numbers: 350 / 7 = 50 wide, and (260 - 20) / 6 = 40 high
    // below the row of weekday names.
    grid.resize(350, 260);
    grid.delegate = &owner;
    // Without this flag update selects no day, even when it is passed a day's start.
    grid.visibleMonth = true;
  }
  // The cells' days in grid order as yyyy-MM-dd, so that an index into the list is also the cell's
  // index.
  QStringList days() const {
    QStringList out;
    for (const DateLabelView* cell : grid.cells()) out.append(wall(cell->date).left(10));
    return out;
  }
  // The cell's frame is used directly as a window position, which holds because the grid is itself
  // the top-level window in these tests.
  QPoint centreOf(int cell) const { return grid.cells()[cell]->frame().center().toPoint(); }
  // Pointer input through the window, as the windowing system delivers it.
  void click(int cell, Qt::MouseButton button = Qt::LeftButton) {
    // A widget has a window handle only once its native window exists, so a test must show the
    // grid and wait for its exposure before clicking.
    QTest::mouseClick(grid.windowHandle(), button, {}, centreOf(cell));
  }
  // A menu entry chosen: the action fires and the menu closes.
  static void choose(QMenu* menu, int entry) {
    // A fatal assertion leaves only this helper: with a null menu the failure is recorded and the
    // calling test carries on.
    ASSERT_TRUE(menu);
    // Entries count from the disabled date line at 0; the tests use 2 for a new event and 3 for a
    // new reminder.
    menu->actions()[entry]->trigger();
    menu->close();
    QCoreApplication::processEvents();
  }
  void doubleClick(int cell) { QTest::mouseDClick(grid.windowHandle(), Qt::LeftButton, {}, centreOf(cell)); }

  // Declared before the grid and so destroyed after it, which keeps the grid's plain delegate
  // pointer valid for the grid's whole life.
  MonthOwner owner;
  MonthView grid{MonthViewStyle::monthList(false)};
};

TEST_F(MonthGrid, laysOutSixWeeksFromTheWeekOfTheFirst) {
  grid.update(at("2026-03-25T00:00"), true);  // 1 March 2026 is a Sunday
  EXPECT_EQ(days().first(), "2026-03-01");
  EXPECT_EQ(days().last(), "2026-04-11");
  EXPECT_EQ(grid.weekdayNames(), QStringList({"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"}));
  // 2 stands for Monday here. The first row then has to reach back to 23 February to include
  // Sunday 1 March.
  foundation::Calendar::setFirstWeekdayForTesting(2);
  grid.update(at("2026-03-25T00:00"), true);
  EXPECT_EQ(days().first(), "2026-02-23");
  EXPECT_EQ(days().last(), "2026-04-05");
  EXPECT_EQ(grid.weekdayNames().first(), "MON");
  grid.update(at("2028-02-10T00:00"), true);  // a leap February from a Tuesday
  EXPECT_EQ(days().first(), "2028-01-31");
  // Cell 0 is 31 January, so a cell's index equals the day of February: 29 is still in the month
  // and 30 is 1 March, drawn in the paler colour.
  EXPECT_EQ(days()[29], "2028-02-29");
  EXPECT_EQ(grid.cells()[29]->textColor, QColor(57, 57, 57));
  EXPECT_EQ(grid.cells()[30]->textColor, platformcolors::lightGray());
}

TEST_F(MonthGrid, eachCellCoversItsOwnWallClockDay) {
  grid.update(at("2026-03-25T00:00"), true);
  // Stops at 41 because each cell is compared with its successor; the days must join without gap
  // or overlap.
  for (int i = 0; i < 41; ++i) EXPECT_EQ(grid.cells()[i]->dateEnd, grid.cells()[i + 1]->date);
  const DateLabelView* spring = grid.cells()[28];  // Sunday 29 March
  EXPECT_EQ(wall(spring->date), "2026-03-29T00:00");
  // The difference is in seconds. An end computed as start plus 24 hours would fall at 01:00 on 30
  // March.
  EXPECT_EQ(spring->dateEnd - spring->date, 23 * 3600);
  grid.update(at("2026-10-10T00:00"), true);
  const DateLabelView* autumn = grid.cells()[28];  // Sunday 25 October
  EXPECT_EQ(wall(autumn->date), "2026-10-25T00:00");
  EXPECT_EQ(autumn->dateEnd - autumn->date, 25 * 3600);
}

TEST_F(MonthGrid, cellsAndNamesShareTheWidthBesideTheWeekNumbers) {
  const MonthGridLayout plain = layoutMonthGrid({350, 260}, MonthViewStyle::monthList(false));
  EXPECT_EQ(plain.cells[0], QRectF(0, 20, 50, 40));
  // Cell 41 is row 5, column 6: x = 6 * 50 and y = 20 + 5 * 40.
  EXPECT_EQ(plain.cells[41], QRectF(300, 220, 50, 40));
  EXPECT_EQ(plain.weekdays[6], QRectF(300, 0, 50, 20));
  // The extra 24 of width goes to the week numbers, so the days keep their 50; a number is 23
  // wide, leaving 1 free before the first cell.
  const MonthGridLayout numbered = layoutMonthGrid({374, 260}, MonthViewStyle::monthList(true));
  EXPECT_EQ(numbered.cells[0], QRectF(24, 20, 50, 40));
  EXPECT_EQ(numbered.weekNumbers[5], QRectF(0, 220, 23, 40));
}

TEST_F(MonthGrid, weekNumbersAreTheWeeksOfTheirOwnWeekYear) {
  // German weeks start on Monday and follow the ISO rule; the locale is set before the view is
  // built.
  testsupport::ScopedLocale german("de_DE");
  MonthView numbered(MonthViewStyle::monthList(true));
  numbered.update(at("2025-12-10T00:00"), true);  // from Monday 1 December 2025
  // The fifth row runs from 29 December to 4 January and holds Thursday 1 January, so it is week 1
  // of 2026 although it begins in 2025.
  EXPECT_EQ(numbered.weekNumbers(), QStringList({"49", "50", "51", "52", "1", "2"}));
  EXPECT_EQ(wall(numbered.cells()[28]->date).left(10), "2025-12-29");
}

TEST_F(MonthGrid, theMiddlePageSelectsThePassedDayAndMarksToday) {
  grid.update(at("2026-03-12T00:00"), true);
  EXPECT_TRUE(grid.cells()[11]->isSelected);
  EXPECT_EQ(grid.cells()[11]->textColor, QColor(Qt::white));
  EXPECT_FALSE(grid.cells()[24]->isSelected);  // today: the cell draws its disc itself
  grid.update(at("2026-03-12T09:00"), true);   // not a day's start: nothing selected
  for (const DateLabelView* cell : grid.cells()) EXPECT_FALSE(cell->isSelected);
  grid.visibleMonth = false;
  grid.update(at("2026-03-12T00:00"), true);
  EXPECT_FALSE(grid.cells()[11]->isSelected);
}

TEST_F(MonthGrid, weekendTintComesFromTheSettingAtUpdate) {
  set("highlightWeekend", true);
  grid.update(at("2026-03-25T00:00"), true);
  EXPECT_EQ(grid.cells()[0]->backgroundColor, QColor(235, 235, 241));  // Sunday
  EXPECT_EQ(grid.cells()[6]->backgroundColor, QColor(235, 235, 241));  // Saturday
  EXPECT_EQ(grid.cells()[3]->backgroundColor.alpha(), 0);
  setTheme(6);
  // The tint is worked out during update, so a changed theme needs another one before the cells
  // are read.
  grid.update(at("2026-03-25T00:00"), true);
  EXPECT_EQ(grid.cells()[0]->backgroundColor, QColor(Qt::black));
  EXPECT_EQ(grid.weekdayColor(), QColor(249, 250, 250));
}

TEST_F(MonthGrid, recordsReachEveryCellTheyTouchAndMarksFollowTheSetting) {
  grid.update(at("2026-03-25T00:00"), true);
  // Ends are exclusive: Trip stops at midnight opening 3 March and Late at midnight opening 26
  // March, so neither touches the cell of its end day.
  grid.setAppointments(
      QList<VMAppointmentPtr>{event("Trip", "2026-02-27T00:00", "2026-03-03T00:00", {.allDay = true}),
                              event("Late", "2026-03-25T22:00", "2026-03-26T00:00"),
                              event("Spring", "2026-03-29T01:00", "2026-03-29T05:00")});
  EXPECT_EQ(grid.cells()[0]->appointments().size(), 1);  // 1 March
  EXPECT_EQ(grid.cells()[1]->appointments().size(), 1);  // 2 March, its last day
  EXPECT_TRUE(grid.cells()[2]->appointments().isEmpty());
  EXPECT_EQ(grid.cells()[24]->appointments().size(), 1);  // 25 March
  EXPECT_TRUE(grid.cells()[25]->appointments().isEmpty());
  EXPECT_EQ(grid.cells()[24]->marks().dots.size(), 1);
  set("showDotsMicroTime", 1);
  // Passing false keeps the records already handed over, as the bar below is built from them
  // without a second setAppointments.
  grid.update(at("2026-03-25T00:00"), false);
  EXPECT_FALSE(grid.cells()[28]->drawDots());
  EXPECT_EQ(grid.cells()[28]->marks().bars.size(), 1);
  const qreal w = grid.cells()[28]->frame().width();
  // The bar follows the wall clock, from 1/24 to 5/24 of the width. Spring lasts only three real
  // hours because 02:00 to 03:00 is skipped; measured by elapsed time it would end at 4/24.
  EXPECT_NEAR(grid.cells()[28]->marks().bars[0].rect.left(), w / 24, 1e-9);
  EXPECT_NEAR(grid.cells()[28]->marks().bars[0].rect.right(), w * 5 / 24, 1e-9);
  grid.setAppointments(std::nullopt);
  EXPECT_TRUE(grid.cells()[0]->appointments().isEmpty());
}

TEST_F(MonthGrid, clicksGoToTheDelegateAndADoubleClickOpensTheMenu) {
  grid.update(at("2026-04-10T00:00"), true);  // from 29 March
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  // Cell 0 is 29 March, so cell 10 is 8 April and cell 40 is 8 May.
  click(10);
  click(0);   // a day of the previous month
  click(40);  // … and of the next
  EXPECT_EQ(owner.calls, QStringList({"day:2026-04-08", "day:2026-03-29", "day:2026-05-08"}));
  owner.calls.clear();
  doubleClick(10);
  ASSERT_TRUE(grid.dayMenu());
  EXPECT_EQ(grid.dayMenu()->actions()[0]->text(), "Apr 8, 2026, 12:00 PM");
  EXPECT_FALSE(grid.dayMenu()->actions()[0]->isEnabled());
  EXPECT_EQ(grid.dayMenu()->actions()[2]->text(), "New Event");
  choose(grid.dayMenu(), 2);
  // The double click reports its day once, not once per press, and the event starts at the noon
  // shown in the menu's first line.
  EXPECT_EQ(owner.calls, QStringList({"day:2026-04-08", "event:2026-04-08T12:00"}));
  // The date held for the menu is emptied once a choice has been made.
  EXPECT_FALSE(grid.newDate);
}

TEST_F(MonthGrid, theDayMenuOffersNoonOnItsWallClockOrTheNextHourToday) {
  grid.update(at("2026-03-25T00:00"), true);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  click(24, Qt::RightButton);  // today, 14:20
  ASSERT_TRUE(grid.dayMenu());
  choose(grid.dayMenu(), 3);
  click(28, Qt::RightButton);  // 29 March, a 23-hour day
  choose(grid.dayMenu(), 2);
  // At 14:20 the next full hour is 15:00. On 29 March noon is only 11 hours after midnight, so
  // adding 12 hours to the day's start would give 13:00.
  EXPECT_EQ(owner.calls, QStringList({"reminder:2026-03-25T15:00", "event:2026-03-29T12:00"}));
  grid.delegate = nullptr;
  click(3, Qt::RightButton);
  ASSERT_TRUE(grid.dayMenu());  // the menu opens without an owner; its choices do nothing
  choose(grid.dayMenu(), 2);
  EXPECT_EQ(owner.calls.size(), 2);
}

TEST_F(MonthGrid, theDayListLightsCellsThroughTheSharedInterface) {
  grid.update(at("2026-03-25T00:00"), true);
  // Going through the base type checks that a caller knowing only the shared interface reaches the
  // same cells as the grid's own list.
  MonthGridView& shared = grid;
  ASSERT_EQ(shared.dayLabels()->size(), 42);
  shared.dayLabels()->at(3)->setHighlightColor(QColor(Qt::green));
  EXPECT_EQ(grid.cells()[3]->highlightColor(), QColor(Qt::green));
  grid.update(at("2026-03-25T00:00"), true);
  // An update drops the highlight even for the same month, so whoever lights a cell must do it
  // again afterwards.
  EXPECT_FALSE(grid.cells()[3]->highlightColor());
}

// Fixture for the year page, whose twelve month grids are reached through monthViews; as above,
// the owner outlives the view that points to it.
class YearPage : public Pages {
 protected:
  void settingsChanged(const ViewSettings& settings) override { year.setViewSettings(settings); }
  MonthOwner owner;
  YearView year;
};

TEST_F(YearPage, showsTwelveTitledMonthsWithTodaySelectedAndOtherMonthsHidden) {
  year.resize(330, 520);
  year.setDelegate(&owner);
  year.update(at("2026-03-14T10:00"));
  MonthView* march = year.monthViews()[2]->monthView();
  // Only the month containing the passed date takes it over, time included; January, for one, gets
  // its own first midnight.
  EXPECT_EQ(march->selectedDate, at("2026-03-14T10:00"));
  EXPECT_EQ(year.monthViews()[0]->monthView()->selectedDate, at("2026-01-01T00:00"));
  EXPECT_EQ(year.monthViews()[11]->monthView()->month()->title(), "December");
  EXPECT_EQ(march->weekdayNames().first(), "S");
  // Here today carries the selected flag, unlike in the month grid, where the same cell leaves it
  // unset.
  EXPECT_TRUE(march->cells()[24]->isSelected);  // today, 25 March
  EXPECT_FALSE(march->cells()[24]->drawDots());
  EXPECT_TRUE(year.monthViews()[0]->monthView()->cells()[0]->hidden);  // 28 December in January's grid
  // January's grid starts on Sunday 28 December, so cell 4 is 1 January, the first one shown.
  EXPECT_FALSE(year.monthViews()[0]->monthView()->cells()[4]->hidden);
  march->month()->click();
  // The title reports the start of its month, not the 14 March 10:00 that was passed in.
  EXPECT_EQ(owner.calls, QStringList({"month:2026-03-01T00:00"}));
}

TEST_F(YearPage, aRecordAcrossTwoMonthsReachesBothGrids) {
  year.update(at("2026-03-14T10:00"));
  year.setAppointments(
      QList<VMAppointmentPtr>{event("Ski", "2026-01-30T00:00", "2026-02-03T00:00", {.allDay = true})});
  const MonthView* january = year.monthViews()[0]->monthView();
  const MonthView* february = year.monthViews()[1]->monthView();
  EXPECT_EQ(january->cells()[33]->appointments().size(), 1);  // 30 January
  // Hidden cells receive records like the others; hiding does not filter them.
  EXPECT_EQ(january->cells()[36]->appointments().size(), 1);  // 2 February, hidden
  EXPECT_EQ(february->cells()[0]->appointments().size(), 1);  // 1 February, a Sunday
  EXPECT_EQ(february->cells()[1]->appointments().size(), 1);
  // The exclusive end at midnight keeps the trip off 3 February.
  EXPECT_TRUE(february->cells()[2]->appointments().isEmpty());
  EXPECT_EQ(year.monthViews()[2]->monthView()->cells()[0]->appointments().size(), 0);
}

}  // namespace
}  // namespace monthtest
