/*
 * Checks Calendar arithmetic, numbering and conversion against moments written out as text. moment
 * turns such text into a Date, calendarFor builds a calendar from a zone and a locale, and shown
 * turns a Date back into text for messages. The table tests read input and expected value through
 * the same helper and compare the results. Later tests cover carrying, out-of-range input and,
 * against Qt's own reading of a zone, the values kept between calls.
 */
#include "platform/foundation/calendar.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <functional>
#include <limits>

#include "tests/support/environment.h"

using namespace foundation;
using Unit = Calendar::Unit;

namespace {

// "2026-03-29T03:00+02:00" is that moment; without an offset the text is a
// wall-clock time in the zone.
Date moment(const char* text, const QByteArray& zone) {
  // Text without an offset parses as local time, so the time spec tells the two forms apart. With
  // an offset or "Z" the instant is already fixed and zone is ignored. Tables need the offset
  // where a clock time occurs twice, as 02:30 does in Berlin on 25 October 2026.
  QDateTime parsed = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
  if (parsed.timeSpec() == Qt::OffsetFromUTC || parsed.timeSpec() == Qt::UTC) return fromDateTime(parsed);
  return testsupport::dateIn(text, zone);
}

// Comparing this text makes gtest print readable clock times instead of raw seconds.
std::string shown(Date date, const QByteArray& zone) {
  return toDateTime(date, QTimeZone(zone)).toString(Qt::ISODateWithMs).toStdString();
}

Calendar calendarFor(const char* zone, const char* locale) {
  return Calendar(QTimeZone(zone), QLocale(locale));
}

// One row of the arithmetic table. input and expected are both read by moment in the row's zone,
// so either may carry an offset.
struct DateCase {
  const char* what;
  const char* zone;
  const char* locale;
  const char* input;
  // A std::function can hold both the plain lambdas below and the capturing ones that add returns.
  std::function<Date(const Calendar&, Date)> operation;
  const char* expected;
};

auto startOfDay = [](const Calendar& c, Date d) { return c.startOfDay(d); };
auto startOfWeek = [](const Calendar& c, Date d) { return c.startOfWeek(d); };
auto startOfMonth = [](const Calendar& c, Date d) { return c.startOfMonth(d); };
auto startOfYear = [](const Calendar& c, Date d) { return c.startOfYear(d); };
// count and unit are copied into the returned function, because the table calls it after add has
// returned.
auto add(int count, Unit unit) {
  return [=](const Calendar& c, Date d) { return c.adding(d, count, unit); };
}

const char* kBerlin = "Europe/Berlin";
const char* kNewYork = "America/New_York";
const char* kSaoPaulo = "America/Sao_Paulo";

}  // namespace

// Days, weeks, months and years keep the clock time, while hours count elapsed time. From midnight
// on Berlin's 25-hour day, adding one day gives the next midnight, but adding 24 hours gives 23:00
// on the same day.
TEST(Calendar, arithmeticFollowsTheWallClock) {
  // A day too large for the target month is clamped: 31 January plus a month is 28 or 29 February.
  // A clock time that is skipped moves on by the length of the gap, so 02:30 becomes 03:30, and
  // one that occurs twice means its first pass. In the last row the clocks go back at midnight, so
  // 23:30-03:00 is the second 23:30 of 16 February, and the day began 24.5 hours before it.
  const DateCase cases[] = {
      // Year ends, leap days and month-end clamping.
      {"start of year on new year's eve", kBerlin, "de_DE", "2026-12-31T23:59", startOfYear,
       "2026-01-01T00:00"},
      {"start of month on 29 February", kBerlin, "de_DE", "2024-02-29T18:00", startOfMonth,
       "2024-02-01T00:00"},
      {"a day over the year end", kBerlin, "de_DE", "2026-12-31T23:30", add(1, Unit::Day),
       "2027-01-01T23:30"},
      {"a day back from 1 March", kBerlin, "de_DE", "2026-03-01T10:00", add(-1, Unit::Day),
       "2026-02-28T10:00"},
      {"a day back from 1 March, leap year", kBerlin, "de_DE", "2024-03-01T10:00", add(-1, Unit::Day),
       "2024-02-29T10:00"},
      {"a week over the year end", kBerlin, "de_DE", "2026-12-28T08:00", add(1, Unit::Week),
       "2027-01-04T08:00"},
      {"an hour back over the year end", kBerlin, "de_DE", "2027-01-01T00:30", add(-1, Unit::Hour),
       "2026-12-31T23:30"},
      {"31 January + 1 month", kBerlin, "de_DE", "2026-01-31T10:00", add(1, Unit::Month), "2026-02-28T10:00"},
      {"31 January + 1 month, leap year", kBerlin, "de_DE", "2024-01-31T10:00", add(1, Unit::Month),
       "2024-02-29T10:00"},
      {"31 March - 1 month", kBerlin, "de_DE", "2026-03-31T10:00", add(-1, Unit::Month), "2026-02-28T10:00"},
      {"months carry into years", kBerlin, "de_DE", "2025-12-31T10:00", add(13, Unit::Month),
       "2027-01-31T10:00"},
      {"29 February + 1 year", kBerlin, "de_DE", "2024-02-29T10:00", add(1, Unit::Year), "2025-02-28T10:00"},
      {"29 February + 4 years", kBerlin, "de_DE", "2024-02-29T10:00", add(4, Unit::Year), "2028-02-29T10:00"},
      // Weeks begin on the locale's first weekday.
      {"Monday-first week of a Sunday", kBerlin, "de_DE", "2027-01-03T15:00", startOfWeek,
       "2026-12-28T00:00"},
      {"Monday-first week of a Monday", kBerlin, "de_DE", "2026-12-28T15:00", startOfWeek,
       "2026-12-28T00:00"},
      {"Sunday-first week of a Saturday", kNewYork, "en_US", "2027-01-02T15:00", startOfWeek,
       "2026-12-27T00:00"},
      {"Sunday-first week of a Sunday", kNewYork, "en_US", "2026-12-27T15:00", startOfWeek,
       "2026-12-27T00:00"},
      // Berlin: 29 March 2026 has 23 hours, 25 October 2026 has 25.
      {"start of the 23-hour day", kBerlin, "de_DE", "2026-03-29T12:00", startOfDay,
       "2026-03-29T00:00+01:00"},
      {"start of the 25-hour day, late", kBerlin, "de_DE", "2026-10-25T23:30", startOfDay,
       "2026-10-25T00:00+02:00"},
      {"a day onto the 23-hour day", kBerlin, "de_DE", "2026-03-28T12:00", add(1, Unit::Day),
       "2026-03-29T12:00+02:00"},
      {"a day over the 23-hour day", kBerlin, "de_DE", "2026-03-29T00:00", add(1, Unit::Day),
       "2026-03-30T00:00+02:00"},
      {"a day into the skipped hour", kBerlin, "de_DE", "2026-03-28T02:30", add(1, Unit::Day),
       "2026-03-29T03:30+02:00"},
      {"a day into the repeated hour", kBerlin, "de_DE", "2026-10-24T02:30", add(1, Unit::Day),
       "2026-10-25T02:30+02:00"},
      {"a day out of the repeated hour", kBerlin, "de_DE", "2026-10-25T02:30+01:00", add(1, Unit::Day),
       "2026-10-26T02:30+01:00"},
      {"a day over the 25-hour day", kBerlin, "de_DE", "2026-10-25T00:00", add(1, Unit::Day),
       "2026-10-26T00:00+01:00"},
      {"a week keeps the clock", kBerlin, "de_DE", "2026-03-25T09:00", add(1, Unit::Week),
       "2026-04-01T09:00+02:00"},
      {"an hour over the jump", kBerlin, "de_DE", "2026-03-29T01:30", add(1, Unit::Hour),
       "2026-03-29T03:30+02:00"},
      {"24 hours of a 25-hour day", kBerlin, "de_DE", "2026-10-25T00:00", add(24, Unit::Hour),
       "2026-10-25T23:00+01:00"},
      // New York: 8 March 2026 has 23 hours, 1 November 2026 has 25.
      {"start of the 23-hour day", kNewYork, "en_US", "2026-03-08T15:00", startOfDay,
       "2026-03-08T00:00-05:00"},
      {"start of the 25-hour day", kNewYork, "en_US", "2026-11-01T23:00", startOfDay,
       "2026-11-01T00:00-04:00"},
      {"Sunday-first week of a DST day", kNewYork, "en_US", "2026-03-14T15:00", startOfWeek,
       "2026-03-08T00:00-05:00"},
      {"a day into the skipped hour", kNewYork, "en_US", "2026-03-07T02:30", add(1, Unit::Day),
       "2026-03-08T03:30-04:00"},
      {"a day over the 23-hour day", kNewYork, "en_US", "2026-03-08T00:00", add(1, Unit::Day),
       "2026-03-09T00:00-04:00"},
      {"a day into the repeated hour", kNewYork, "en_US", "2026-10-31T01:30", add(1, Unit::Day),
       "2026-11-01T01:30-04:00"},
      {"a day back into the repeated hour", kNewYork, "en_US", "2026-11-02T01:30", add(-1, Unit::Day),
       "2026-11-01T01:30-04:00"},
      {"a day over the 25-hour day", kNewYork, "en_US", "2026-11-01T00:00", add(1, Unit::Day),
       "2026-11-02T00:00-05:00"},
      // Sao Paulo, 4 November 2018: the clocks went from 00:00 straight to 01:00.
      {"start of a day without midnight", kSaoPaulo, "pt_BR", "2018-11-04T12:00", startOfDay,
       "2018-11-04T01:00-02:00"},
      {"a day onto the missing midnight", kSaoPaulo, "pt_BR", "2018-11-03T00:00", add(1, Unit::Day),
       "2018-11-04T01:00-02:00"},
      {"week start on a day without midnight", kSaoPaulo, "pt_BR", "2018-11-06T12:00", startOfWeek,
       "2018-11-04T01:00-02:00"},
      {"start of the day after midnight repeats", kSaoPaulo, "pt_BR", "2019-02-16T23:30-03:00", startOfDay,
       "2019-02-16T00:00-02:00"},
  };
  for (const DateCase& c : cases) {
    Calendar calendar = calendarFor(c.zone, c.locale);
    Date result = c.operation(calendar, moment(c.input, c.zone));
    Date expected = moment(c.expected, c.zone);
    EXPECT_EQ(shown(result, c.zone), shown(expected, c.zone))
        << c.what << " (" << c.zone << ", " << c.input << ")";
    // The text is only as fine as a millisecond; this compares the exact values.
    EXPECT_EQ(result, expected) << c.what;
  }
}

// The count is of midnights crossed, not of 24-hour spans. From 28 March 12:00 to 30 March 11:00
// only 46 hours pass in Berlin, yet the result is 2, and two minutes around midnight give 1. Going
// backwards the result is negative.
TEST(Calendar, countsWholeCalendarDays) {
  struct Case {
    const char* zone;
    const char* from;
    const char* to;
    int days;
  } const cases[] = {
      {kBerlin, "2026-03-29T00:00", "2026-03-30T00:00", 1},  // 23 hours
      {kBerlin, "2026-10-25T00:00", "2026-10-26T00:00", 1},  // 25 hours
      {kBerlin, "2026-03-28T12:00", "2026-03-30T11:00", 2},
      {kBerlin, "2026-05-04T23:59", "2026-05-05T00:01", 1},
      {kBerlin, "2026-05-04T00:00", "2026-05-04T23:59", 0},
      {kBerlin, "2026-05-04T12:00", "2026-05-03T00:00", -1},
      {kBerlin, "2026-05-04T12:00", "2026-05-03T23:59", -1},
      {kBerlin, "2026-12-31T23:00", "2027-01-01T01:00", 1},
      {kBerlin, "2024-02-28T12:00", "2024-03-01T12:00", 2},
      {kNewYork, "2026-03-07T12:00", "2026-03-09T00:00", 2},
      {kNewYork, "2026-11-01T00:00", "2026-11-02T00:00", 1},
      {kNewYork, "2026-11-01T23:59", "2026-11-01T00:00", 0},
  };
  for (const auto& c : cases) {
    Calendar calendar = calendarFor(c.zone, "en_US");
    EXPECT_EQ(calendar.daysBetween(moment(c.from, c.zone), moment(c.to, c.zone)), c.days)
        << c.from << " → " << c.to;
  }
}

// A week that spans New Year belongs to the new year if enough of its days fall there. The week of
// 29 December 2025 has four days in 2026, which meets the German minimum of four, so it is week 1
// of 2026. The week ending 3 January 2021 has three and stays week 53 of 2020. For en_US one day
// is enough.
TEST(Calendar, numbersWeekdaysAndWeeksByTheLocale) {
  struct Case {
    const char* locale;
    const char* day;
    // Runs from 1 for Sunday to 7 for Saturday, whatever the locale.
    int weekday;
    // Column counted from the locale's first weekday, beginning at 0. Thursday is weekday 5, so it
    // is column 3 when weeks begin on Monday and column 4 when they begin on Sunday.
    int weekdayIndex;
    int weekOfYear;
    // Can differ from the calendar year of the date, so a week number has to be paired with this
    // value.
    int yearForWeekOfYear;
  } const cases[] = {
      // ISO weeks (Monday first, four days in the first week).
      {"de_DE", "2025-12-29", 2, 0, 1, 2026},  // a Monday in December begins week 1
      {"de_DE", "2026-01-01", 5, 3, 1, 2026},
      {"de_DE", "2026-12-31", 5, 3, 53, 2026},
      {"de_DE", "2027-01-03", 1, 6, 53, 2026},  // a Sunday in January ends week 53
      {"de_DE", "2027-01-04", 2, 0, 1, 2027},
      {"de_DE", "2021-01-03", 1, 6, 53, 2020},
      {"en_GB", "2026-12-28", 2, 0, 53, 2026},
      // Sunday first, one day in the first week.
      {"en_US", "2026-12-26", 7, 6, 52, 2026},
      {"en_US", "2026-12-27", 1, 0, 1, 2027},  // the week of 1 January is week 1
      {"en_US", "2026-01-01", 5, 4, 1, 2026},
      {"en_US", "2022-01-01", 7, 6, 1, 2022},
      {"en_US", "2022-01-02", 1, 0, 2, 2022},
  };
  for (const auto& c : cases) {
    Calendar calendar = calendarFor(kBerlin, c.locale);
    Date date = moment((QByteArray(c.day) + "T12:00").constData(), kBerlin);
    EXPECT_EQ(calendar.weekday(date), c.weekday) << c.locale << " " << c.day;
    EXPECT_EQ(calendar.weekdayIndex(date), c.weekdayIndex) << c.locale << " " << c.day;
    EXPECT_EQ(calendar.weekOfYear(date), c.weekOfYear) << c.locale << " " << c.day;
    EXPECT_EQ(calendar.yearForWeekOfYear(date), c.yearForWeekOfYear) << c.locale << " " << c.day;
  }
}

TEST(Calendar, takesFirstWeekdayAndWeekRuleFromTheCurrentLocale) {
  testsupport::ScopedTimeZone zone("America/New_York");
  struct Case {
    const char* locale;
    int firstWeekday;
    int minimumDays;
  } const cases[] = {{"en_US", 1, 1}, {"en_GB", 2, 4}, {"de_DE", 2, 4}};
  for (const auto& c : cases) {
    testsupport::ScopedLocale locale(c.locale);
    // Must be built after the locale is set, inside the loop, since current takes its rules from
    // that locale.
    Calendar calendar = Calendar::current();
    EXPECT_EQ(calendar.timeZone().id(), "America/New_York");
    EXPECT_EQ(calendar.firstWeekday(), c.firstWeekday) << c.locale;
    EXPECT_EQ(calendar.minimumDaysInFirstWeek(), c.minimumDays) << c.locale;
  }
  testsupport::ScopedLocale locale("en_US");
  // The override wins over the locale until nullopt clears it. It is not tied to a scope, so
  // leaving it set would carry over into later tests in the same process.
  Calendar::setFirstWeekdayForTesting(2);
  EXPECT_EQ(Calendar::current().firstWeekday(), 2);
  Calendar::setFirstWeekdayForTesting(std::nullopt);
  EXPECT_EQ(Calendar::current().firstWeekday(), 1);
}

// 10 May 2026 is a Sunday. With Monday first it is the last column, 6, of the week from 4 May;
// with Saturday first it is column 1 of the week from 9 May. Changing the first weekday must move
// both results together.
TEST(Calendar, aChangedFirstWeekdayMovesWeeksAndColumns) {
  Calendar calendar = calendarFor(kBerlin, "en_US");
  calendar.setFirstWeekday(2);
  Date sunday = moment("2026-05-10T12:00", kBerlin);
  EXPECT_EQ(calendar.weekdayIndex(sunday), 6);
  EXPECT_EQ(calendar.startOfWeek(sunday), moment("2026-05-04T00:00", kBerlin));
  calendar.setFirstWeekday(7);
  EXPECT_EQ(calendar.weekdayIndex(sunday), 1);
  EXPECT_EQ(calendar.startOfWeek(sunday), moment("2026-05-09T00:00", kBerlin));
}

TEST(Calendar, componentsRoundTripAndCarry) {
  Calendar calendar = calendarFor(kBerlin, "de_DE");
  // A quarter second has an exact binary form, so the equality checks below hold without a
  // tolerance.
  Date date = moment("2026-03-29T13:45:59", kBerlin) + 0.25;
  DateComponents parts = calendar.components(date);
  EXPECT_EQ(parts.year, 2026);
  EXPECT_EQ(parts.month, 3);
  EXPECT_EQ(parts.day, 29);
  EXPECT_EQ(parts.hour, 13);
  EXPECT_EQ(parts.minute, 45);
  EXPECT_EQ(parts.second, 59);
  EXPECT_DOUBLE_EQ(parts.fraction, 0.25);
  EXPECT_EQ(parts.weekday, 1);
  EXPECT_EQ(calendar.date(parts), date);
  // Adding a day must carry the fraction of the second along with the clock time.
  EXPECT_EQ(calendar.addingDays(date, 1) - moment("2026-03-30T13:45:59", kBerlin), 0.25);

  // Hour 24 and month 13 carry into the next day and year; a skipped hour moves on.
  EXPECT_EQ(calendar.date({2026, 12, 31, 24, 0, 0}), moment("2027-01-01T00:00", kBerlin));
  EXPECT_EQ(calendar.date({2026, 13, 1, 0, 0, 0}), moment("2027-01-01T00:00", kBerlin));
  EXPECT_EQ(calendar.date({2026, 3, 29, 2, 15, 0}), moment("2026-03-29T03:15+02:00", kBerlin));
  // 02:15 occurs twice on this day, and components carry no offset to choose by; the first pass,
  // still in summer time, is taken.
  EXPECT_EQ(calendar.date({2026, 10, 25, 2, 15, 0}), moment("2026-10-25T02:15+02:00", kBerlin));
  // Before 1970 the days still count forward.
  EXPECT_EQ(calendar.components(moment("1969-12-31T23:30", kBerlin)).day, 31);
  // This local time lies 1800 seconds before 1970 began on the local clock. Dividing that by 86400
  // and rounding toward zero would give day 0, 1 January 1970; it has to round down to day -1.
  EXPECT_EQ(calendar.startOfDay(moment("1969-12-31T23:30", kBerlin)), moment("1969-12-31T00:00", kBerlin));
}

// The contract is only that results stay finite and week numbers start at 1, not which date comes
// out. Both the date and the amount added may be out of range at once.
TEST(Calendar, corruptOrOverflowingDatesGiveSomeDate) {
  Calendar calendar = calendarFor(kBerlin, "de_DE");
  for (Date bad : {std::nan(""), 1e300, -1e300, std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(std::isfinite(calendar.startOfDay(bad))) << bad;
    EXPECT_TRUE(std::isfinite(calendar.addingYears(bad, 1'000'000'000))) << bad;
    // Each field fits an int, but carrying 2,000,000,000 hours or months over in int seconds or
    // days would overflow.
    EXPECT_TRUE(std::isfinite(calendar.date({2'000'000'000, 2'000'000'000, 2'000'000'000})));
    EXPECT_GE(calendar.weekOfYear(bad), 1) << bad;
  }
  // 2026 plus 100,000 years is held at the last supported year, 9999, instead of failing.
  EXPECT_EQ(calendar.components(calendar.addingYears(moment("2026-05-04T12:00", kBerlin), 100'000)).year,
            9999);
}

// Offsets and starts of days are kept per thread; whatever order the moments and zones
// come in, they agree with Qt's own reading of the zone.
TEST(Calendar, keptOffsetsAndDaysAgreeWithTheZoneData) {
  // The mix covers different daylight saving dates, Lord Howe's half-hour shift, Kolkata's
  // half-hour offset without daylight saving, and plain UTC.
  const char* zones[] = {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata", "UTC"};
  const Date first = moment("2025-01-01T00:00:00Z", "UTC");
  std::vector<Date> moments;
  // The step is 26,434 seconds, about 7 hours 20 minutes, so the clock time drifts from day to day
  // and each full day is hit three or four times. That asks for the same day start repeatedly and
  // still reaches many different hours over three years.
  for (Date d = first; d < first + 3 * 365 * 86400.0; d += 3600 * 7 + 1234) moments.push_back(d);
  // Back and forth in time too, not only forwards.
  for (size_t i = 0; i + 1 < moments.size(); i += 5) std::swap(moments[i], moments[moments.size() - 1 - i]);
  for (size_t i = 0; i < moments.size(); ++i) {
    // Neighbouring moments use different zones, so a value kept for one zone must not answer for
    // the next. The calendar is also new in each round, which leaves only what outlives it to be
    // reused.
    const QTimeZone zone(zones[i % std::size(zones)]);
    const Calendar calendar(zone, QLocale("en_US"));
    const Date d = moments[i];
    const QDateTime local = toDateTime(d, zone);
    // ASSERT stops at the first mismatch, since one wrong offset could otherwise repeat over
    // thousands of moments.
    ASSERT_EQ(calendar.components(d).hour, local.time().hour()) << shown(d, zone.id());
    ASSERT_EQ(calendar.startOfDay(d), fromDateTime(QDateTime(local.date(), QTime(0, 0), zone)))
        << shown(d, zone.id());
  }
  // One zone at a time, so that the days kept from earlier moments are asked again.
  for (const char* name : zones) {
    const QTimeZone zone(name);
    const Calendar calendar(zone, QLocale("en_US"));
    // The second round asks for the same moments again, so an answer taken from a kept day must
    // equal the one first worked out.
    for (int round = 0; round < 2; ++round) {
      for (const Date d : moments) {
        ASSERT_EQ(calendar.startOfDay(d),
                  fromDateTime(QDateTime(toDateTime(d, zone).date(), QTime(0, 0), zone)))
            << shown(d, name);
      }
    }
  }
}
