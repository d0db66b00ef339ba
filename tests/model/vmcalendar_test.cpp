/*
 * Checks the calendar helpers on fixed dates: whole days between two moments, weekday order, today
 * and date parts, carrying a wall clock into another zone, and the text for a time of day. The
 * tests run under a Pinned, which holds zone, locale and first weekday for its scope, and build
 * their dates with dateIn, which is told its zone. Where the current time matters, a ScopedNow
 * fixes it. Several dates sit on 29 March 2026, when Berlin's day has 23 hours, so arithmetic in
 * blocks of 24 hours would give other results.
 */
#include "model/vmcalendar.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>

#include "platform/foundation/formatting.h"
#include "tests/support/environment.h"

using foundation::Calendar;
using foundation::Date;
using testsupport::dateIn;

namespace {

std::string wallClock(Date date, const QByteArray& zone) {
  return foundation::toDateTime(date, QTimeZone(zone)).toString("yyyy-MM-ddTHH:mm:ss").toStdString();
}

// Pins zone, locale and first weekday for one test.
class Pinned {
 public:
  Pinned(const QByteArray& zone, const QString& locale, std::optional<int> firstWeekday = std::nullopt)
      : zone_(zone), locale_(locale) {
    // Runs even without a value, so a weekday left over from elsewhere is cleared.
    Calendar::setFirstWeekdayForTesting(firstWeekday);
  }
  // The override is static and would otherwise reach the next test. Pins do not nest: an inner one
  // clears the weekday of the outer one instead of restoring it.
  ~Pinned() { Calendar::setFirstWeekdayForTesting(std::nullopt); }

 private:
  testsupport::ScopedTimeZone zone_;
  testsupport::ScopedLocale locale_;
};

struct DaysCase {
  const char* what;
  const char* from;
  const char* to;
  int days;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DaysCase.
void PrintTo(const DaysCase& c, std::ostream* os) { *os << c.what; }

class DateHelpersDays : public ::testing::TestWithParam<DaysCase> {};

TEST_P(DateHelpersDays, countWholeDaysBetweenStartsOfDays) {
  const DaysCase& c = GetParam();
  Pinned pinned("Europe/Berlin", "de_DE");
  // Both moments count from the start of their day. For 28 March 12:00 to 30 March 01:00 that is
  // 47 hours, which must still give 2.
  EXPECT_EQ(dates::daysTo(dateIn(c.from, "Europe/Berlin"), dateIn(c.to, "Europe/Berlin")), c.days);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateHelpersDays,
    ::testing::Values(DaysCase{"justAfterMidnight", "2026-06-01T23:59", "2026-06-02T00:01", 1},
                      DaysCase{"sameDay", "2026-06-01T00:00", "2026-06-01T23:59", 0},
                      DaysCase{"dayBefore", "2026-06-01T00:00", "2026-05-31T23:59", -1},
                      DaysCase{"dayBeforeEarly", "2026-06-01T23:00", "2026-05-31T00:00", -1},
                      DaysCase{"overTheSpringDay", "2026-03-28T12:00", "2026-03-30T01:00", 2},
                      DaysCase{"overTheAutumnDay", "2026-10-25T00:00", "2026-10-26T00:00", 1},
                      DaysCase{"overTheYearEnd", "2026-12-31T23:00", "2027-01-01T01:00", 1}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

TEST(DateHelpers, weekdaysFollowTheFirstWeekday) {
  const QStringList sundayFirst{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const Date sunday = dateIn("2026-03-29T23:30", "Europe/Berlin");
  const Date monday = dateIn("2026-03-30T00:00", "Europe/Berlin");
  {
    Pinned pinned("Europe/Berlin", "en_US", 2);
    // Weekdays are numbered from 1 for Sunday to 7 for Saturday, and the index counts from the
    // first one: (1 - 2 + 7) % 7 = 6.
    EXPECT_EQ(dates::weekdayIndex(sunday), 6);
    EXPECT_EQ(dates::weekdayIndex(monday), 0);
    EXPECT_EQ(rotatedToFirstWeekday(sundayFirst),
              (QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    EXPECT_EQ(rotatedToFirstWeekday({}), QStringList{});
  }
  {
    Pinned pinned("Europe/Berlin", "en_US", 1);
    EXPECT_EQ(dates::weekdayIndex(sunday), 0);
    EXPECT_EQ(rotatedToFirstWeekday(sundayFirst), sundayFirst);
  }
  {
    Pinned pinned("Europe/Berlin", "en_US", 7);  // Saturday first
    EXPECT_EQ(dates::weekdayIndex(sunday), 1);
    EXPECT_EQ(rotatedToFirstWeekday(sundayFirst).first(), "Sat");
  }
  {
    Pinned pinned("Europe/Berlin", "de_DE");
    EXPECT_EQ(dates::weekdaySymbol(sunday), "Sonntag");
  }
}

TEST(DateHelpers, todayAndComponentsUseTheUsersZone) {
  Pinned pinned("Europe/Berlin", "en_US");
  testsupport::ScopedNow now(dateIn("2026-03-29T15:00", "Europe/Berlin"));
  // On this day 15:00 is only 14 hours after midnight, so taking 15 hours off would land on the
  // 28th.
  EXPECT_EQ(dates::today(), dateIn("2026-03-29T00:00", "Europe/Berlin"));
  EXPECT_TRUE(dates::isToday(dateIn("2026-03-29T00:00", "Europe/Berlin")));
  EXPECT_TRUE(dates::isToday(dateIn("2026-03-29T23:59:59", "Europe/Berlin")));
  EXPECT_FALSE(dates::isToday(dateIn("2026-03-28T23:59:59", "Europe/Berlin")));
  EXPECT_FALSE(dates::isToday(dateIn("2026-03-30T00:00", "Europe/Berlin")));
  // 13 * 60 + 45, read from the clock: only 765 minutes have really passed since midnight.
  EXPECT_EQ(dates::minutesOfDay(dateIn("2026-03-29T13:45:59", "Europe/Berlin")), 825);
  EXPECT_EQ(dates::month(dateIn("2026-12-31T23:59", "Europe/Berlin")), 12);
  EXPECT_EQ(dates::month(dateIn("2027-01-01T00:00", "Europe/Berlin")), 1);
  EXPECT_EQ(dates::secondsSince1970(1234.5), 1234.5);
}

TEST(DateHelpers, convertedKeepsTheWallClockToTheMinute) {
  Pinned pinned("Europe/Berlin", "en_US");
  const QTimeZone berlin("Europe/Berlin"), newYork("America/New_York"), tokyo("Asia/Tokyo");
  const Date input = dateIn("2026-03-10T09:30:42", "Europe/Berlin");
  // The clock reading is kept and the moment moves, here by 5 hours, as New York is already on
  // summer time. Seconds are cut.
  EXPECT_EQ(wallClock(dates::converted(input, berlin, newYork), "America/New_York"), "2026-03-10T09:30:00");
  EXPECT_EQ(dates::converted(input, berlin, berlin), dateIn("2026-03-10T09:30", "Europe/Berlin"));
  EXPECT_EQ(wallClock(dates::converted(input, berlin, tokyo), "Asia/Tokyo"), "2026-03-10T09:30:00");
  // An invalid zone on either side returns the input untouched, its 42 seconds included.
  EXPECT_EQ(dates::converted(input, berlin, QTimeZone()), input);
  EXPECT_EQ(dates::converted(input, QTimeZone(), tokyo), input);
}

TEST(DateHelpers, timeOfDayTextCountsSecondsFromTheStartOfToday) {
  Pinned pinned("Europe/Berlin", "en_US");
  {
    testsupport::ScopedNow now(dateIn("2026-06-10T15:00", "Europe/Berlin"));
    EXPECT_EQ(timeOfDayText(32400), "9:00 AM");
  }
  {
    // The clocks jump at 02:00, so 9 hours after midnight the wall clock shows 10:00.
    testsupport::ScopedNow now(dateIn("2026-03-29T15:00", "Europe/Berlin"));
    EXPECT_EQ(timeOfDayText(32400), "10:00 AM");
  }
  testsupport::ScopedLocale german("de_DE");
  testsupport::ScopedNow now(dateIn("2026-06-10T15:00", "Europe/Berlin"));
  EXPECT_EQ(timeOfDayText(32400 + 1800), "09:30");
}
