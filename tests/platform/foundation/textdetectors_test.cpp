/*
 * Checks what firstDate(), firstLink() and firstPhoneNumber() find in free text, and that they
 * find nothing in text that merely looks similar. Each detector returns an optional match whose
 * range is cut out of the input again, so a wrong position or length fails along with a wrong
 * value. The date cases are read against a fixed now, time zone and locale, which keeps relative
 * words such as "tomorrow" repeatable. They run as one parameterized test over several tables,
 * while links and phone numbers are looped over inside a single test.
 */
#include "platform/foundation/textdetectors.h"

#include <gtest/gtest.h>

#include "tests/support/environment.h"

using foundation::firstDate;
using foundation::firstLink;
using foundation::firstPhoneNumber;

namespace {

const QByteArray kBerlin = "Europe/Berlin";
// A Wednesday afternoon four days before the clocks go forward (29 March, 02:00 → 03:00).
const char* kNow = "2026-03-25T14:20";

QString local(foundation::Date date) {
  return foundation::toDateTime(date, QTimeZone(kBerlin)).toString("yyyy-MM-ddTHH:mm");
}

// Ranges count QString's UTF-16 units, and sliced() requires them to lie within the text.
QString matched(const QString& text, const foundation::TextRange& range) {
  return text.sliced(range.location, range.length);
}

struct DateCase {
  const char* text;
  const char* match;  // nullptr: nothing matches
  const char* date = nullptr;
  // False for a day without a time, which is then expected at 12:00.
  bool hasTime = false;
  int durationMinutes = 0;
  const char* locale = "en_US";
};

class DateDetector : public testing::TestWithParam<DateCase> {};

TEST_P(DateDetector, readsTheLeftmostExpression) {
  const DateCase& c = GetParam();
  const QString text = QString::fromUtf8(c.text);
  auto match = firstDate(text, testsupport::dateIn(kNow, kBerlin), QTimeZone(kBerlin), QLocale(c.locale));
  if (!c.match) {
    // match->range is evaluated when the check has failed, and then there is a match to read it
    // from.
    EXPECT_FALSE(match) << c.text << " matched " << qPrintable(matched(text, match->range));
    return;
  }
  ASSERT_TRUE(match) << c.text;
  EXPECT_EQ(matched(text, match->range), QString::fromUtf8(c.match)) << c.text;
  EXPECT_EQ(local(match->date), c.date) << c.text;
  EXPECT_EQ(match->hasTime, c.hasTime) << c.text;
  // The detector reports seconds and the table holds minutes: 120 becomes 7200.
  EXPECT_EQ(match->duration, c.durationMinutes * 60.0) << c.text;
}

// A weekday's bare name may mean today, so "Wednesday" stays on 25 March while "next Wednesday" is
// 1 April. "next week" is the first day of the coming week by the locale's rule: Sunday 29 March
// in en_US, Monday 30 March in de_DE. Offsets in hours or minutes keep the clock time, 14:20 plus
// 90 minutes being 15:50. Leading words such as "by" and "on" belong to the match.
INSTANTIATE_TEST_SUITE_P(
    Days, DateDetector,
    testing::Values(DateCase{"today", "today", "2026-03-25T12:00"},
                    DateCase{"Dentist tomorrow", "tomorrow", "2026-03-26T12:00"},
                    DateCase{"Party tonight", "tonight", "2026-03-25T20:00", true},
                    DateCase{"the day after tomorrow", "the day after tomorrow", "2026-03-27T12:00"},
                    DateCase{"Pay rent by Friday", "by Friday", "2026-03-27T12:00"},
                    DateCase{"Wednesday", "Wednesday", "2026-03-25T12:00"},
                    DateCase{"next Wednesday", "next Wednesday", "2026-04-01T12:00"},
                    DateCase{"this Friday", "this Friday", "2026-03-27T12:00"},
                    DateCase{"Call on sat", "on sat", "2026-03-28T12:00"},
                    DateCase{"in 3 days", "in 3 days", "2026-03-28T12:00"},
                    DateCase{"in 2 weeks", "in 2 weeks", "2026-04-08T12:00"},
                    DateCase{"in a month", "in a month", "2026-04-25T12:00"},
                    DateCase{"in 2 hours", "in 2 hours", "2026-03-25T16:20", true},
                    DateCase{"in 90 minutes", "in 90 minutes", "2026-03-25T15:50", true},
                    DateCase{"next week", "next week", "2026-03-29T12:00"},
                    DateCase{"next week", "next week", "2026-03-30T12:00", false, 0, "de_DE"},
                    DateCase{"next month", "next month", "2026-04-01T12:00"}));

// A date without a year is the next one to come: 3/14 has passed by 25 March and lands in 2027,
// while 4/2 stays in 2026. In en_GB the day comes first, so 4/2 is 4 February 2027 and 3/14 has no
// valid month. A day alone moves by months: the 28th is in March, the 14th in April. Feb 30 is
// refused, not shifted into March.
INSTANTIATE_TEST_SUITE_P(Dates, DateDetector,
                         testing::Values(DateCase{"due 3/14", "due 3/14", "2027-03-14T12:00"},
                                         DateCase{"4/2", "4/2", "2026-04-02T12:00"},
                                         DateCase{"4/2", "4/2", "2027-02-04T12:00", false, 0, "en_GB"},
                                         DateCase{"3/14", nullptr, nullptr, false, 0, "en_GB"},
                                         DateCase{"3/14/27", "3/14/27", "2027-03-14T12:00"},
                                         DateCase{"am 14.3.", "14.3.", "2027-03-14T12:00", false, 0, "de_DE"},
                                         DateCase{"14.4.2027", "14.4.2027", "2027-04-14T12:00"},
                                         DateCase{"2026-04-02", "2026-04-02", "2026-04-02T12:00"},
                                         DateCase{"March 30", "March 30", "2026-03-30T12:00"},
                                         DateCase{"14 March 2027", "14 March 2027", "2027-03-14T12:00"},
                                         DateCase{"April 1st, 2027", "April 1st, 2027", "2027-04-01T12:00"},
                                         DateCase{"the 28th", "the 28th", "2026-03-28T12:00"},
                                         DateCase{"the 14th", "the 14th", "2026-04-14T12:00"},
                                         DateCase{"14. März", "14. März", "2027-03-14T12:00", false, 0,
                                                  "de_DE"},
                                         DateCase{"Feb 30", nullptr}));

// A time alone that has passed today moves to tomorrow, as 9am and noon do at 14:20. A bare hour
// is not guessed to be in the afternoon, so "tomorrow at 5" is 05:00, but "tonight" turns 9:30
// into 21:30. Sunday 2:30 does not exist in Berlin that night and becomes 03:30.
INSTANTIATE_TEST_SUITE_P(
    Times, DateDetector,
    testing::Values(DateCase{"5pm", "5pm", "2026-03-25T17:00", true},
                    DateCase{"9am", "9am", "2026-03-26T09:00", true},  // passed today: tomorrow
                    DateCase{"5 p.m.", "5 p.m.", "2026-03-25T17:00", true},
                    DateCase{"12am", "12am", "2026-03-26T00:00", true},
                    DateCase{"17:30", "17:30", "2026-03-25T17:30", true},
                    DateCase{"noon", "noon", "2026-03-26T12:00", true},
                    DateCase{"midnight", "midnight", "2026-03-26T00:00", true},
                    DateCase{"tomorrow at 5", "tomorrow at 5", "2026-03-26T05:00", true},
                    DateCase{"tomorrow 9.30", "tomorrow 9.30", "2026-03-26T09:30", true},
                    DateCase{"Meeting tomorrow 10 Uhr", "tomorrow 10 Uhr", "2026-03-26T10:00", true},
                    DateCase{"tonight at 9:30", "tonight at 9:30", "2026-03-25T21:30", true},
                    DateCase{"5pm on Friday", "5pm on Friday", "2026-03-27T17:00", true},
                    DateCase{"Buy paint tomorrow 5pm Hardware store", "tomorrow 5pm", "2026-03-26T17:00",
                             true},
                    DateCase{"Meet at Joe's tomorrow", "tomorrow", "2026-03-26T12:00"},
                    DateCase{"Sunday 2:30", "Sunday 2:30", "2026-03-29T03:30", true}));  // inside the jump

// A pm on the end also covers the start where that fits: 3-5pm starts at 15:00, but 11-1pm starts
// at 11:00 and lasts two hours. Durations are elapsed time, so 11pm to 4am over the clock change
// is 240 minutes, not 300.
INSTANTIATE_TEST_SUITE_P(
    Ranges, DateDetector,
    testing::Values(
        DateCase{"from 3 to 5pm tomorrow", "from 3 to 5pm tomorrow", "2026-03-26T15:00", true, 120},
        DateCase{"tomorrow 3-5pm", "tomorrow 3-5pm", "2026-03-26T15:00", true, 120},
        DateCase{"tomorrow 11-1pm", "tomorrow 11-1pm", "2026-03-26T11:00", true, 120},
        DateCase{"Friday 15:00–17:30", "Friday 15:00–17:30", "2026-03-27T15:00", true, 150},
        DateCase{"tomorrow 10am for 2 hours", "tomorrow 10am for 2 hours", "2026-03-26T10:00", true, 120},
        DateCase{"in 2 hours for half an hour", "in 2 hours for half an hour", "2026-03-25T16:20", true, 30},
        // The night the clocks go forward lasts an hour less.
        DateCase{"Saturday from 11pm to 4am", "Saturday from 11pm to 4am", "2026-03-28T23:00", true, 240}));

// Near misses: decimals, a phone number, plain counts, "sat" as a verb, a length without a start,
// and an hour beyond the clock.
INSTANTIATE_TEST_SUITE_P(NoDates, DateDetector,
                         testing::Values(DateCase{"Room 4.12", nullptr}, DateCase{"version 2.0", nullptr},
                                         DateCase{"555-0199", nullptr}, DateCase{"Call 555-0199", nullptr},
                                         DateCase{"Table for 14 people", nullptr},
                                         DateCase{"I sat down", nullptr},
                                         DateCase{"meeting for 2 hours", nullptr}, DateCase{"at 25", nullptr},
                                         DateCase{"v2.10", nullptr}, DateCase{"Order 3-5 boxes", nullptr},
                                         DateCase{"", nullptr}));

// "tonight" and the pm of the range's end each supply the half of the day that the first hour
// lacks; "tomorrow 9:30" has no such hint.
TEST(DateDetector, marksAnEveningReadFromTheWords) {
  const auto now = testsupport::dateIn(kNow, kBerlin);
  EXPECT_TRUE(firstDate("tonight at 9:30", now, QTimeZone(kBerlin), QLocale("en_US"))->eveningByContext);
  EXPECT_TRUE(firstDate("tomorrow 3-5pm", now, QTimeZone(kBerlin), QLocale("en_US"))->eveningByContext);
  EXPECT_FALSE(firstDate("tomorrow 9:30", now, QTimeZone(kBerlin), QLocale("en_US"))->eveningByContext);
}

struct LinkCase {
  const char* text;
  const char* match;
  const char* url = nullptr;
};

TEST(LinkDetector, findsWebAndMailAddressesWithoutTheSentencesMarks) {
  const LinkCase cases[] = {
      {"see example.org/a?b.", "example.org/a?b", "http://example.org/a?b"},
      {"https://x.example.com/path)", "https://x.example.com/path", "https://x.example.com/path"},
      {"(www.example.com)", "www.example.com", "http://www.example.com"},
      {"https://en.wikipedia.org/wiki/Foo_(bar)", "https://en.wikipedia.org/wiki/Foo_(bar)",
       "https://en.wikipedia.org/wiki/Foo_(bar)"},
      {"mail bob@example.com.", "bob@example.com", "mailto:bob@example.com"},
      {"docs at example.de/x, then", "example.de/x", "http://example.de/x"},
      {"version 2.0", nullptr},
      {"Room 4.12", nullptr},
      {"file.txt", nullptr},
      {"e.g. this", nullptr},
      {"/Home", nullptr},
      {"ab.c", nullptr},
      {"a@b", nullptr},
  };
  for (const LinkCase& c : cases) {
    auto link = firstLink(c.text);
    if (!c.match) {
      EXPECT_FALSE(link) << c.text;
      continue;
    }
    ASSERT_TRUE(link) << c.text;
    EXPECT_EQ(matched(c.text, link->range), c.match) << c.text;
    EXPECT_EQ(link->url.toString(), c.url) << c.text;
  }
}

// The link starts at unit 8: four for Café, two for the emoji and two spaces. Counting UTF-8 bytes
// would give 11, and counting code points 7.
TEST(LinkDetector, countsRangesInUtf16Units) {
  const QString text = QString::fromUtf8("Café 😀 example.org");
  auto link = firstLink(text);
  ASSERT_TRUE(link);
  EXPECT_EQ(matched(text, link->range), "example.org");
}

TEST(PhoneDetector, findsNumbersOfTheLocalesRegionAndNoDates) {
  struct Case {
    const char* text;
    const char* number;
    const char* locale = "en_US";
  };
  const Case cases[] = {
      {"Call 555-0199", "555-0199"},
      {"call (212) 555-0199 now", "(212) 555-0199"},
      {"ring +49 30 1234567 later", "+49 30 1234567"},
      {"Ruf 030 1234567 an", "030 1234567", "de_DE"},
      {"Café 😀 555-0199", "555-0199"},
      {"14.3.2027", nullptr, "de_DE"},
      {"3/14/2027", nullptr},
      {"version 2.0", nullptr},
      {"Room 4.12", nullptr},
      {"tomorrow 5pm -15", nullptr},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    // The locale supplies the region for numbers without a country code: 030 1234567 is read under
    // de_DE, while +49 30 1234567 is found under en_US too.
    auto phone = firstPhoneNumber(text, QLocale(c.locale));
    if (!c.number) {
      EXPECT_FALSE(phone) << c.text;
      continue;
    }
    ASSERT_TRUE(phone) << c.text;
    // The number is expected as typed, with its brackets, spaces and hyphens.
    EXPECT_EQ(phone->number, c.number);
    EXPECT_EQ(matched(text, phone->range), c.number);
  }
}

}  // namespace
