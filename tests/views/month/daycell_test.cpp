// The day cell: its disc, dots and hour bars, and which days an item marks.
#include <QPainter>

#include "model/vmcalendar.h"
#include "tests/views/month/monthfixture.h"
#include "views/month/datelabelview.h"
#include "views/month/dayspans.h"

namespace monthtest {
namespace {

using DayCell = Pages;

// The colours have an order of priority: a highlight, then today, then the selection. Today is
// solid when selected and half transparent otherwise. A day with none of the three has no disc,
// which disc() reports as an empty colour.
TEST_F(DayCell, discFollowsHighlightThenTodayThenSelection) {
  DateLabelView cell;
  const Date today = at("2026-03-25T00:00");
  const QColor red(221, 31, 41);
  cell.textColor = QColor(57, 57, 57);
  cell.date = today;
  cell.isSelected = true;
  EXPECT_EQ(cell.disc(today, red).color, red);
  EXPECT_EQ(cell.disc(today, red).numberColor, QColor(Qt::white));
  cell.isSelected = false;
  EXPECT_NEAR(cell.disc(today, red).color->alphaF(), 0.5, 0.01);
  cell.setHighlightColor(QColor(Qt::blue));
  EXPECT_EQ(cell.disc(today, red).color, QColor(Qt::blue));
  cell.setHighlightColor(std::nullopt);
  cell.date = at("2026-03-26T00:00");
  EXPECT_FALSE(cell.disc(today, red).color);
  cell.isSelected = true;
  EXPECT_EQ(cell.disc(today, red).numberColor, QColor(57, 57, 57));
  EXPECT_TRUE(cell.disc(today, red).color);
}

TEST_F(DayCell, dotsAreAsManyAsFitCentredAsAGroup) {
  QList<VMAppointmentPtr> items;
  for (int i = 0; i < 5; ++i)
    items.append(event(QString("E%1").arg(i), "2026-03-25T09:00", "2026-03-25T10:00"));
  items.append(reminder("Call", "2026-03-25T11:00"));
  // Each dot takes 7 points, so a width of 30 holds four of the six items, 28 points in all. The 2
  // points left over are split, so the group starts at 1 and the first centre is at 1 + 3.5 = 4.5.
  // The last argument selects dots; false gives bars.
  const DayMarks four = layoutDayMarks(items, at("2026-03-25T00:00"), at("2026-03-26T00:00"), {30, 30}, true);
  ASSERT_EQ(four.dots.size(), 4);  // 30 / 7
  EXPECT_DOUBLE_EQ(four.dots[0].rect.center().x(), 1 + 3.5);
  EXPECT_DOUBLE_EQ(four.dots[0].rect.center().y(), 30 - 3);
  const DayMarks all = layoutDayMarks(items, at("2026-03-25T00:00"), at("2026-03-26T00:00"), {60, 30}, true);
  ASSERT_EQ(all.dots.size(), 6);
  EXPECT_TRUE(all.dots[5].reminder);
  // Six dots take 42 of 60 points, so the group starts at 9. The sixth begins at 9 + 35 = 44 and
  // its 3-point disc sits 2 points in, at 46.
  EXPECT_EQ(all.dots[5].rect, QRectF((60 - 42) / 2.0 + 35 + 2, 30 - 4.5, 3, 3));
}

struct BarCase {
  const char* day;
  const char* start;
  const char* end;
  double x1, x2;  // in 24ths of the width
};

TEST_F(DayCell, hourBarsRunFromTheStartHourToTheEndsOwnTime) {
  // The start is cut down to its full hour while the end keeps its minutes: 10:30 to 12:15 runs
  // from 10 to 12.25. An item without length gets 2 points, which in 24ths of a 48-point width is
  // 2 * 24 / 48 = 1, so it ends at 11. Parts outside the day are cut off at 0 and 24.
  const BarCase cases[] = {
      {"2026-03-25", "2026-03-25T10:00", "2026-03-25T11:00", 10, 11},  // ends on the hour: stops there
      {"2026-03-25", "2026-03-25T10:00", "2026-03-25T10:00", 10, 10 + 2 * 24 / 48.0},
      {"2026-03-25", "2026-03-25T10:30", "2026-03-25T12:15", 10, 12.25},
      {"2026-03-25", "2026-03-24T20:00", "2026-03-25T09:00", 0, 9},    // began the day before
      {"2026-03-25", "2026-03-25T22:00", "2026-03-26T00:00", 22, 24},  // midnight is the day's end
      {"2026-03-29", "2026-03-29T03:00", "2026-03-29T04:00", 3, 4},    // 23-hour day: wall-clock hours
      {"2026-03-29", "2026-03-29T01:00", "2026-03-29T05:30", 1, 5.5},
      {"2026-10-25", "2026-10-25T04:00", "2026-10-25T06:00", 4, 6},  // 25-hour day
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.end);
    const Date day = at((QString(c.day) + "T00:00").toLatin1());
    // The next midnight comes from the calendar, since adding 24 hours would miss it on the
    // 23-hour and 25-hour days in the table.
    const Date next = VMCalendar::shared().calendar().addingDays(day, 1);
    const DayMarks marks = layoutDayMarks({event("E", c.start, c.end)}, day, next, {48, 30}, false);
    ASSERT_EQ(marks.bars.size(), 1);
    EXPECT_NEAR(marks.bars[0].rect.left(), c.x1 * 2, 1e-9);
    EXPECT_NEAR(marks.bars[0].rect.right(), c.x2 * 2, 1e-9);
    EXPECT_EQ(marks.bars[0].rect.top(), 27);
  }
}

TEST_F(DayCell, aNarrowBarGrowsRightwardsNearTheLeftAndLeftwardsElsewhere) {
  const Date day = at("2026-03-25T00:00");
  const Date next = at("2026-03-26T00:00");
  // Half an hour at this width is 40 / 48 = 0.83 points, so the right edge moves 2 points further,
  // to 2.83.
  const DayMarks early =
      layoutDayMarks({event("E", "2026-03-25T00:00", "2026-03-25T00:30")}, day, next, {40, 30}, false);
  EXPECT_NEAR(early.bars[0].rect.right(), 40 / 48.0 + 2, 1e-9);
  // 23:00 lies at 40 * 23 / 24 = 38.33. Two points to the right would pass the cell's edge at 40,
  // so the bar reaches back to 36.33.
  const DayMarks late =
      layoutDayMarks({event("E", "2026-03-25T23:00", "2026-03-25T23:00")}, day, next, {40, 30}, false);
  EXPECT_NEAR(late.bars[0].rect.left(), 40 * 23 / 24.0 - 2, 1e-9);
}

// Which of the days 24 to 28 March an item marks.
QList<int> markedDays(const VMAppointmentPtr& item) {
  QList<DateLabelView*> cells;
  // Owns the views while cells holds plain pointers to them. They live on the heap, so growing the
  // vector does not move them.
  std::vector<std::unique_ptr<DateLabelView>> owned;
  for (int d = 24; d <= 28; ++d) {
    owned.push_back(std::make_unique<DateLabelView>());
    owned.back()->date = at(QString("2026-03-%1T00:00").arg(d).toLatin1());
    owned.back()->dateEnd = at(QString("2026-03-%1T00:00").arg(d + 1).toLatin1());
    cells.append(owned.back().get());
  }
  distributeToCells({item}, cells);
  QList<int> days;
  for (int i = 0; i < cells.size(); ++i)
    if (!cells[i]->appointments().isEmpty()) days.append(24 + i);
  return days;
}

TEST_F(DayCell, anItemMarksTheDaysFromItsStartToItsLastMoment) {
  EXPECT_EQ(markedDays(event("Timed", "2026-03-25T09:00", "2026-03-25T10:00")), QList<int>({25}));
  EXPECT_EQ(markedDays(event("All day", "2026-03-25T00:00", "2026-03-26T00:00", {.allDay = true})),
            QList<int>({25}));
  EXPECT_EQ(markedDays(event("Trip", "2026-03-25T00:00", "2026-03-28T00:00", {.allDay = true})),
            QList<int>({25, 26, 27}));
  EXPECT_EQ(markedDays(event("Late", "2026-03-25T22:00", "2026-03-26T00:00")), QList<int>({25}));
  EXPECT_EQ(markedDays(event("Later", "2026-03-25T22:00", "2026-03-26T00:01")), QList<int>({25, 26}));
  // The end of an item is not part of it, but one without any length still marks the day it starts
  // on.
  EXPECT_EQ(markedDays(event("Instant", "2026-03-26T00:00", "2026-03-26T00:00")), QList<int>({26}));
  EXPECT_EQ(markedDays(event("Before", "2026-03-20T10:00", "2026-03-24T00:00")), QList<int>());
  // Ending at a later midnight: every day up to the one before it.
  EXPECT_EQ(markedDays(event("Two nights", "2026-03-24T10:00", "2026-03-26T00:00")), QList<int>({24, 25}));
  EXPECT_EQ(markedDays(event("Into the page", "2026-03-22T10:00", "2026-03-25T00:00")), QList<int>({24}));
  EXPECT_EQ(markedDays(event("Over the spring change", "2026-03-27T10:00", "2026-03-30T00:00")),
            QList<int>({27, 28}));
  EXPECT_EQ(markedDays(reminder("Due", "2026-03-27T00:00", true)), QList<int>({27}));
  EXPECT_EQ(markedDays(reminder("Call", "2026-03-27T16:00")), QList<int>({27}));
}

TEST_F(DayCell, theWalkEndsAtTheFirstItemAfterTheCellsAndSkipsDayCopies) {
  QList<DateLabelView*> cells;
  DateLabelView day;
  day.date = at("2026-03-25T00:00");
  day.dateEnd = at("2026-03-26T00:00");
  cells.append(&day);
  VMEventPtr copy = event("Copy", "2026-03-25T09:00", "2026-03-25T10:00");
  copy->isMultidayCopy = true;
  // The records must come sorted by start. After begins past the last cell, so the walk stops
  // there and does not get to Unsorted, although that one lies within the day. Copy comes before
  // the stop and is left out for its flag alone.
  distributeToCells({copy, event("After", "2026-03-27T09:00", "2026-03-27T10:00"),
                     event("Unsorted", "2026-03-25T11:00", "2026-03-25T12:00"),
                     std::make_shared<VMAppointment>(QString("Access denied"))},
                    cells);
  EXPECT_TRUE(day.appointments().isEmpty());
}

}  // namespace
}  // namespace monthtest
