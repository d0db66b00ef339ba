/*
 * Checks the title that periodTitle gives for a view and a date: its text, the fonts of its parts
 * and its colour by theme. The fixture fixes time zone and locale, because the expected texts are
 * New York days in US English.
 */
#include "popover/navigationtitle.h"

#include <gtest/gtest.h>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "tests/support/environment.h"

namespace {

using foundation::Date;

// Midnight in New York, the same zone the fixture sets, so the day does not shift when it is
// formatted.
Date at(int y, int m, int d) {
  return foundation::fromDateTime(QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone("America/New_York")));
}

class NavigationTitles : public ::testing::Test {
 protected:
  testsupport::ScopedTimeZone zone{"America/New_York"};
  testsupport::ScopedLocale locale{"en_US"};
};

TEST_F(NavigationTitles, aMonthTitleSetsItsYearLighterAndLarger) {
  const auto title = popover::periodTitle(ViewType::portrait_Month, at(2026, 3, 15), Theme::Light);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text, "March 2026");
  ASSERT_EQ(title->runs.size(), 2);
  EXPECT_EQ(title->runs[0].font.pixelSize(), 22);
  EXPECT_EQ(title->runs[0].font.weight(), QFont::Medium);
  // "March " is six characters long, so the run for the year starts at 6 and covers the four
  // digits.
  EXPECT_EQ(title->runs[1].start, 6);
  EXPECT_EQ(title->runs[1].length, 4);
  EXPECT_EQ(title->runs[1].font.pixelSize(), 25);
  EXPECT_EQ(title->runs[1].font.weight(), QFont::Light);
  EXPECT_EQ(title->color, QColor(221, 31, 41));
  EXPECT_EQ(popover::periodTitle(ViewType::landscape_MonthList, at(2026, 3, 15), Theme::LightBlue)->color,
            QColor(Qt::white));
}

TEST_F(NavigationTitles, weekTitlesSpanTheWeekOrTheAgendaDays) {
  // 2 stands for Monday. 18 March 2026 is a Wednesday, so its week runs from the 16th to the 22nd,
  // while the agenda starts on the day itself and ends six days later, on the 24th.
  foundation::Calendar::setFirstWeekdayForTesting(2);
  EXPECT_EQ(popover::periodTitle(ViewType::portrait_WeekList, at(2026, 3, 18), Theme::Dark)->text,
            "Mar 16, 2026 - Mar 22, 2026");
  EXPECT_EQ(popover::periodTitle(ViewType::landscape_WeekAgenda, at(2026, 3, 18), Theme::Dark)->text,
            "Mar 18, 2026 - Mar 24, 2026");
  // The setting outlives this test, so it is taken back for those that follow.
  foundation::Calendar::setFirstWeekdayForTesting(std::nullopt);
}

TEST_F(NavigationTitles, longDayTitlesShortenTheirWeekdayInPortraitOnly) {
  // "Wednesday, September 30, 2026" is 29 units long.
  EXPECT_EQ(popover::periodTitle(ViewType::portrait_WeekDay, at(2026, 9, 30), Theme::Light)->text,
            "Wed, September 30, 2026");
  EXPECT_EQ(popover::periodTitle(ViewType::landscape_WeekDay, at(2026, 9, 30), Theme::Light)->text,
            "Wednesday, September 30, 2026");
  // "Friday, January 2, 2026" stays whole.
  EXPECT_EQ(popover::periodTitle(ViewType::portrait_List, at(2026, 1, 2), Theme::Light)->text,
            "Friday, January 2, 2026");
  EXPECT_EQ(popover::periodTitle(ViewType::portrait_Year, at(2026, 1, 2), Theme::Light)->text, "2026");
  // The search view covers no period and gets no title at all, not an empty one.
  EXPECT_FALSE(popover::periodTitle(ViewType::search, at(2026, 1, 2), Theme::Light));
}

}  // namespace
