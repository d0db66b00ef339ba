#include "views/week-grid/timescale.h"

#include "tests/views/week-grid/gridfixture.h"
#include "views/week-grid/timegridview.h"

namespace gridtest {
namespace {

using OnLine = TimeScale::OnLine;
using Rows = TimeScale::Rows;

class TimeScaleTest : public GridTest {
 protected:
  // The hours pass through HourRange::fromSettings, so a scale built here never has an empty
  // range.
  static TimeScale scale(const char* day, int first, int last, double height, Rows rows = Rows::WallClock) {
    return TimeScale(at(day), HourRange::fromSettings(first, last), height, rows,
                     foundation::Calendar::current());
  }
};

TEST_F(TimeScaleTest, settingsAreARangeOfAtLeastOneHour) {
  struct Row {
    qint64 start, end;
    HourRange range;
  };
  // An end that is not after the start gives one hour from the start, so 20-8 becomes 20-21. For
  // 24-24 the start itself moves back to 23 so that the hour still fits in the day.
  for (const Row& row : {Row{8, 20, {8, 20}}, Row{8, 8, {8, 9}}, Row{0, 0, {0, 1}}, Row{20, 8, {20, 21}},
                         Row{24, 24, {23, 24}}, Row{-5, 30, {0, 24}}, Row{0, 24, {0, 24}}})
    EXPECT_EQ(HourRange::fromSettings(row.start, row.end), row.range) << row.start << "-" << row.end;
}

TEST_F(TimeScaleTest, placesTimesOnTheHourLinesScale) {
  const TimeScale s = scale("2026-03-25T00:00", 8, 20, 1208);
  EXPECT_DOUBLE_EQ(s.hourHeight(), 100);
  EXPECT_DOUBLE_EQ(s.y(at("2026-03-25T08:00")), 8);
  // 1200 points over 12 hours is 100 an hour, and 10:30 is 2.5 hours past the first line: 8 + 250.
  EXPECT_DOUBLE_EQ(s.y(at("2026-03-25T10:30")), 258);
  EXPECT_DOUBLE_EQ(s.y(at("2026-03-25T20:00")), 1208);
  EXPECT_LT(s.y(at("2026-03-25T07:30")), 8);  // not clamped
  const QList<TimeScale::Line> lines = s.hourLines();
  ASSERT_EQ(lines.size(), 12);
  EXPECT_EQ(lines.first().hour, 8);
  // Lines mark the starts of hours, so the last is 19:00 at 8 + 11 * 100, and 20:00 has none.
  EXPECT_DOUBLE_EQ(lines.last().y, 1108);
}

TEST_F(TimeScaleTest, quarterSlotsOnAndBetweenLines) {
  // Hours 8-20 on 608 pt: a quarter is 12.5 pt.
  const TimeScale s = scale("2026-03-25T00:00", 8, 20, 608);
  struct Row {
    double y;
    OnLine rule;
    int quarter;
  };
  // 20.5 is 8 + 12.5, exactly on a quarter line, where the rule picks the quarter ending or the
  // one beginning there. At 21 and 14 the point lies inside a quarter, and that quarter is the
  // answer.
  for (const Row& row :
       {Row{20.5, OnLine::QuarterAbove, 0}, Row{20.5, OnLine::QuarterBelow, 1},
        Row{21, OnLine::QuarterAbove, 1}, Row{14, OnLine::QuarterBelow, 0},
        // Above the first line: the first shown quarter, never the hour before it.
        Row{8, OnLine::QuarterAbove, 0}, Row{2, OnLine::QuarterAbove, 0}, Row{-30, OnLine::QuarterBelow, 0},
        // Below the grid: at most 23:45 of the day.
        Row{5000, OnLine::QuarterAbove, 63}})
    EXPECT_EQ(s.quarterAt(row.y, row.rule), row.quarter) << row.y;
  EXPECT_EQ(local(s.quarterStart(0)), "2026-03-25T08:00");
  // Quarters count from the first shown hour and run on past the last: 63 of them are 15 h 45 min
  // after 08:00.
  EXPECT_EQ(local(s.quarterStart(63)), "2026-03-25T23:45");
  EXPECT_EQ(local(s.quarterStart(64)), "2026-03-26T00:00");
}

TEST_F(TimeScaleTest, aWallClockScaleGivesTheClockTimeOnADaylightSavingDay) {
  // Sunday 29 March 2026: 02:00 becomes 03:00.
  const TimeScale s = scale("2026-03-29T00:00", 0, 24, 488);  // 20 pt an hour
  // Wall-clock rows keep a place for the skipped hour, though the day lasts only 23 hours.
  EXPECT_EQ(s.rowCount(), 24);
  EXPECT_EQ(local(s.quarterStart(40)), "2026-03-29T10:00");  // not midnight + 10 h = 11:00
  EXPECT_DOUBLE_EQ(s.y(at("2026-03-29T10:00")), 8 + 200);
  EXPECT_EQ(local(s.atMinutes(150)), "2026-03-29T03:30");  // 02:30 does not exist
}

TEST_F(TimeScaleTest, aScaleOfTheDaysOwnHoursHasTheRowsTheClockRunsThrough) {
  const TimeScale spring = scale("2026-03-29T00:00", 0, 24, 468, Rows::OwnHours);
  EXPECT_DOUBLE_EQ(spring.rowCount(), 23);
  EXPECT_DOUBLE_EQ(spring.hourHeight(), 20);
  QList<int> hours;
  for (const TimeScale::Line& line : spring.hourLines()) hours.append(line.hour);
  EXPECT_EQ(hours.size(), 23);
  EXPECT_EQ(hours.mid(0, 4), (QList<int>{0, 1, 3, 4}));
  EXPECT_DOUBLE_EQ(spring.y(at("2026-03-29T03:00")), 8 + 40);
  // Eight quarters are two elapsed hours after midnight, and the clock then jumps from 02:00 to
  // 03:00.
  EXPECT_EQ(local(spring.quarterStart(8)), "2026-03-29T03:00");
  EXPECT_EQ(spring.quarterCount(), 92);

  const TimeScale autumn = scale("2026-10-25T00:00", 0, 24, 508, Rows::OwnHours);
  EXPECT_DOUBLE_EQ(autumn.rowCount(), 25);
  hours.clear();
  for (const TimeScale::Line& line : autumn.hourLines()) hours.append(line.hour);
  EXPECT_EQ(hours.mid(0, 5), (QList<int>{0, 1, 2, 2, 3}));
  // 23 hours have passed by then, but 02:00 to 03:00 ran twice, so the clock shows 22:00.
  EXPECT_EQ(local(autumn.quarterStart(4 * 23)), "2026-10-25T22:00");

  // With shown hours 8-20 the spring day is an ordinary twelve hours.
  const TimeScale shown = scale("2026-03-29T00:00", 8, 20, 608, Rows::OwnHours);
  // The skipped hour lies before 08:00, outside the shown range.
  EXPECT_DOUBLE_EQ(shown.rowCount(), 12);
  EXPECT_EQ(local(shown.quarterStart(0)), "2026-03-29T08:00");
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

TEST_F(GridTest, hourLabelsAndTheNowTagCompareTheFormattersOwnText) {
  // ICU writes a narrow no-break space before AM and PM.
  const std::vector<QString> english = makeHourLabels();
  ASSERT_EQ(english.size(), 24u);
  EXPECT_EQ(english[0], "12 AM");
  EXPECT_EQ(english[12], "Noon");
  EXPECT_EQ(english[13], "1 PM");
  EXPECT_EQ(nowTagText(at("2026-03-25T10:37")), "10:37");
  // The tag carries no AM or PM, so morning and evening give the same text.
  EXPECT_EQ(nowTagText(at("2026-03-25T22:37")), "10:37");
  {
    testsupport::ScopedLocale german("de_DE");
    EXPECT_EQ(makeHourLabels()[13], "13:00");
    EXPECT_EQ(nowTagText(at("2026-03-25T22:37")), "22:37");
  }
  testsupport::ScopedLocale chinese("zh_TW");
  EXPECT_EQ(makeHourLabels()[13], QString::fromUtf8("下午1"));
  EXPECT_EQ(nowTagText(at("2026-03-25T09:41")), "9:41");
}

}  // namespace
}  // namespace gridtest
