// Recurrence sentences, RRULE values and the late-month adjustment.
#include "model/recurrencetexts.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include "platform/foundation/calendar.h"
#include "tests/model/recordfixtures.h"

using calendarstore::RecurrenceDayOfWeek;
using calendarstore::RecurrenceEnd;
using calendarstore::RecurrenceFrequency;
using calendarstore::RecurrenceRule;
using testsupport::dateIn;

namespace {

// The numbers run from 1 for Sunday to 7 for Saturday, and rule() passes them on as the store's
// weekday numbers; an enum starting at 0 would shift each day by one.
enum Day { Su = 1, Mo, Tu, We, Th, Fr, Sa };

RecurrenceRule rule(RecurrenceFrequency frequency, int interval, QList<int> days = {},
                    QList<int> monthDays = {}, QList<int> months = {}, QList<int> setPositions = {},
                    std::optional<RecurrenceEnd> end = {}) {
  QList<RecurrenceDayOfWeek> weekdays;
  // Week number 0 means the weekday carries no ordinal, so it is written as plain "Fr" and not as
  // "-1Fr". Rules built here choose a week through setPositions instead.
  for (int d : days) weekdays.append({d, 0});
  return RecurrenceRule(frequency, interval, weekdays, monthDays, months, {}, {}, setPositions, end);
}

class RecurrenceTextTest : public recordtest::PinnedCalendarTest {
 protected:
  // American English gives dates such as "Mar 6, 2021". The base class still makes Monday the
  // first weekday, which is where WKST=Mo in the expected values comes from.
  RecurrenceTextTest() : PinnedCalendarTest("en_US") {}
};

using F = RecurrenceFrequency;

// The first four occurrences of an RRULE value as libical expands it.
QStringList firstOccurrences(const QString& value, const char* start) {
  const QByteArray bytes = value.toUtf8();
  const icalrecurrencetype recurrence = icalrecurrencetype_from_string(bytes.constData());
  // The start has no zone suffix, so libical expands in floating time and no clock change can move
  // the hours. The iterator belongs to this function and is freed below.
  icalrecur_iterator* it = icalrecur_iterator_new(recurrence, icaltime_from_string(start));
  QStringList out;
  // The rule has to yield at least four occurrences, as libical returns a null time once a rule
  // has run out. The text it hands back lies in a buffer of its own that gets reused, so it is
  // copied into a QString at once.
  for (int i = 0; i < 4; ++i)
    out << QString::fromLatin1(icaltime_as_ical_string(icalrecur_iterator_next(it)));
  icalrecur_iterator_free(it);
  return out;
}

}  // namespace

// Each row pairs the sentence shown to the user with the stored RRULE value. An interval of 1 is
// left out of both, and weekdays keep the order they were given in. Where a monthly rule has
// several set positions, the sentence names the first and the value keeps them all: {2, -1} reads
// "2nd weekday" but is written BYSETPOS=2,-1. The sentence for -1 uses the minus sign U+2212, the
// value a plain hyphen.
TEST_F(RecurrenceTextTest, sentenceAndRRuleOfEachKindOfRule) {
  struct Case {
    RecurrenceRule rule;
    const char *sentence, *rrule;
  } cases[] = {
      {rule(F::Daily, 1), "Every Day", "FREQ=DAILY"},
      {rule(F::Daily, 3), "Every 3 Days", "FREQ=DAILY;INTERVAL=3"},
      {rule(F::Weekly, 1), "Every Week", "FREQ=WEEKLY"},
      {rule(F::Weekly, 2), "Every 2 Weeks", "FREQ=WEEKLY;INTERVAL=2"},
      {rule(F::Weekly, 1, {Tu, Th}), "Every Week on Tuesday, Thursday", "FREQ=WEEKLY;WKST=Mo;BYDAY=Tu,Th"},
      {rule(F::Weekly, 2, {Tu, Th}), "Every 2 Weeks on Tuesday, Thursday",
       "FREQ=WEEKLY;INTERVAL=2;WKST=Mo;BYDAY=Tu,Th"},
      {rule(F::Weekly, 1, {Th, Tu}), "Every Week on Thursday, Tuesday", "FREQ=WEEKLY;WKST=Mo;BYDAY=Th,Tu"},
      {rule(F::Weekly, 1, {Mo}, {}, {}, {-1}), "Every Week on Monday", "FREQ=WEEKLY;WKST=Mo;BYDAY=Mo"},
      // Set positions pick one day of the month among the rule's days.
      {rule(F::Monthly, 1, {Sa, Su}, {}, {}, {-1}), "Every Month, last weekend day",
       "FREQ=MONTHLY;BYDAY=Sa,Su;BYSETPOS=-1"},
      {rule(F::Monthly, 2, {Mo, Tu, We, Th, Fr}, {}, {}, {1}), "Every 2 Months, 1st weekday",
       "FREQ=MONTHLY;INTERVAL=2;BYDAY=Mo,Tu,We,Th,Fr;BYSETPOS=1"},
      {rule(F::Monthly, 1, {Mo, We, Fr}), "Every Month, day", "FREQ=MONTHLY;BYDAY=Mo,We,Fr"},
      {rule(F::Monthly, 1, {Fr}, {}, {}, {2}), "Every Month, 2nd Friday", "FREQ=MONTHLY;BYDAY=Fr;BYSETPOS=2"},
      {rule(F::Monthly, 1, {Mo, Tu, We, Th, Fr}, {}, {}, {2, -1}), "Every Month, 2nd weekday",
       "FREQ=MONTHLY;BYDAY=Mo,Tu,We,Th,Fr;BYSETPOS=2,-1"},
      {rule(F::Monthly, 3, {}, {1, 15}), "Every 3 Months, each 1st, 15th",
       "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=1,15"},
      {rule(F::Monthly, 1, {}, {-1}), "Every Month, each \u22121st", "FREQ=MONTHLY;BYMONTHDAY=-1"},
      {rule(F::Monthly, 2), "Every 2 Months", "FREQ=MONTHLY;INTERVAL=2"},
      {rule(F::Yearly, 1, {}, {}, {3}), "Every Year in March", "FREQ=YEARLY;BYMONTH=3"},
      {rule(F::Yearly, 2, {Mo}, {}, {1, 7}, {1}), "Every 2 Years, 1st Monday of January, July",
       "FREQ=YEARLY;INTERVAL=2;BYMONTH=1,7;BYDAY=Mo;BYSETPOS=1"},
      {rule(F::Yearly, 1, {Mo}), "Every Year", "FREQ=YEARLY"},
      {rule(F::Yearly, 4, {}, {29}, {2}), "Every 4 Years in February", "FREQ=YEARLY;INTERVAL=4;BYMONTH=2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readableText(c.rule, true), c.sentence);
    EXPECT_EQ(rruleString(c.rule), c.rrule);
  }
}

// BYSETPOS=-1 takes the last of all Saturdays and Sundays in a month: Saturday 31 January and 28
// February, then Sunday 29 March and 26 April 2026. Without it the rule would repeat on each
// weekend day. The expansion also shows that libical accepts day names in mixed case.
TEST_F(RecurrenceTextTest, lastWeekendDayIsOneDayAMonth) {
  const RecurrenceRule lastWeekendDay = rule(F::Monthly, 1, {Sa, Su}, {}, {}, {-1});
  EXPECT_EQ(firstOccurrences(rruleString(lastWeekendDay), "20260131T090000"),
            (QStringList{"20260131T090000", "20260228T090000", "20260329T090000", "20260426T090000"}));
}

TEST_F(RecurrenceTextTest, daysReadFromAFileKeepTheirWeekNumber) {
  // Here the -1 sits on the weekday itself and not in a set position. It has to read the same as
  // "last" from BYSETPOS, yet be written back as part of BYDAY.
  const std::optional<RecurrenceRule> lastFriday = RecurrenceRule::fromRRule("FREQ=MONTHLY;BYDAY=-1FR");
  ASSERT_TRUE(lastFriday);
  EXPECT_EQ(readableText(*lastFriday, true), "Every Month, last Friday");
  EXPECT_EQ(rruleString(*lastFriday), "FREQ=MONTHLY;BYDAY=-1Fr");
}

TEST_F(RecurrenceTextTest, endsAsCountOrDate) {
  // The end holds a date and a count. No date with 10 becomes COUNT=10; a date with count 0
  // becomes UNTIL.
  const RecurrenceRule counted = rule(F::Daily, 1, {}, {}, {}, {}, RecurrenceEnd{std::nullopt, 10});
  EXPECT_EQ(readableText(counted, true), "Every Day (10 x)");
  // With false as second argument the sentence leaves out the end.
  EXPECT_EQ(readableText(counted, false), "Every Day");
  EXPECT_EQ(rruleString(counted), "FREQ=DAILY;COUNT=10");

  const RecurrenceRule dated =
      rule(F::Weekly, 1, {}, {}, {}, {}, RecurrenceEnd{dateIn("2021-03-06T00:00", "Europe/Berlin"), 0});
  EXPECT_EQ(readableText(dated, true), "Every Week (Mar 6, 2021)");
  // Berlin is one hour ahead of UTC in March before the clock change, so midnight on the 6th is
  // 23:00 on the 5th in UTC. The floating and date forms keep the local day.
  EXPECT_EQ(rruleString(dated), "FREQ=WEEKLY;UNTIL=20210305T230000Z");
  EXPECT_EQ(rruleString(dated, UntilForm::Floating), "FREQ=WEEKLY;UNTIL=20210306T000000");
  EXPECT_EQ(rruleString(dated, UntilForm::Date), "FREQ=WEEKLY;UNTIL=20210306");
}

TEST_F(RecurrenceTextTest, lateMonthDaysBecomeTheLastExistingDay) {
  const RecurrenceRule monthly = rule(F::Monthly, 1);
  // A plain monthly rule on the 31st would skip the shorter months. Listing 28 to 31 and taking
  // the last match gives one date in each month: in a 28-day February only 28 matches, in April 30
  // is the last.
  const RecurrenceRule on31st = adjustedForLateMonthDay(monthly, dateIn("2026-01-31T10:00", "Europe/Berlin"));
  EXPECT_EQ(on31st.daysOfTheMonth, (QList<int>{28, 29, 30, 31}));
  EXPECT_EQ(on31st.setPositions, QList<int>{-1});
  EXPECT_EQ(readableText(on31st, true), "Every Month, each 28th, 29th, 30th, 31st");
  EXPECT_EQ(rruleString(on31st), "FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1");
  // The list stops at the day the event starts on, so a rule from the 30th stays on the 30th in a
  // month with 31 days.
  EXPECT_EQ(adjustedForLateMonthDay(monthly, dateIn("2026-04-30T10:00", "Europe/Berlin")).daysOfTheMonth,
            (QList<int>{28, 29, 30}));
  EXPECT_EQ(adjustedForLateMonthDay(monthly, dateIn("2026-01-29T10:00", "Europe/Berlin")).daysOfTheMonth,
            (QList<int>{28, 29}));

  // Three rules that must come back unchanged: a monthly one on the 28th, a day each month has, a
  // weekly one, and a monthly one that already names its month day.
  for (const RecurrenceRule& same : {monthly, rule(F::Weekly, 1), rule(F::Monthly, 1, {}, {31})}) {
    // Only the plain monthly rule is tried on the 28th. The other two start on the 31st, so it is
    // the rule and not the date that keeps them from being adjusted.
    const auto day = same.frequency == F::Monthly && same.daysOfTheMonth.isEmpty() ? "2026-01-28T10:00"
                                                                                   : "2026-01-31T10:00";
    EXPECT_EQ(adjustedForLateMonthDay(same, dateIn(day, "Europe/Berlin")), same);
  }

  // One occurrence a month, on the last day that exists: 28 February, 31 March, 30 April.
  EXPECT_EQ(firstOccurrences(rruleString(on31st), "20260131T100000"),
            (QStringList{"20260131T100000", "20260228T100000", "20260331T100000", "20260430T100000"}));
}
