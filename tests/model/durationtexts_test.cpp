// Duration texts, alarm descriptions and whole days between two moments.
#include "model/durationtexts.h"

#include <gtest/gtest.h>

#include "tests/model/recordfixtures.h"

using testsupport::dateIn;

using recordtest::relative;

// Seconds are cut off, not rounded, so 119 seconds are still 1 minute. The short form writes "h"
// only when minutes follow; a whole number of hours is spelled out in both forms.
TEST(DurationText, namesHoursAndMinutesInBothForms) {
  struct Case {
    double seconds;
    const char *longForm, *shortForm;
  } cases[] = {
      {59, "0 minutes", "0 min"},
      {119, "1 minutes", "1 min"},
      {3599, "59 minutes", "59 min"},
      {3600, "1 hour", "1 hour"},
      {5400, "1 hour, 30 minutes", "1 h, 30 min"},
      {7200, "2 hours", "2 hours"},
      {9000, "2 hours, 30 minutes", "2 h, 30 min"},
      {-120, "-2 minutes", "-2 min"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(durationText(c.seconds, false), c.longForm) << c.seconds;
    EXPECT_EQ(durationText(c.seconds, true), c.shortForm) << c.seconds;
  }
}

// The text uses the largest unit that divides the offset evenly. 90000 seconds are 25 hours but no
// whole number of days, so hours are used; 5430 seconds are 90 and a half minutes, which is cut to
// 90 minutes.
TEST(AlarmText, describesTimedAlarmsBeforeAndAfterTheStart) {
  struct Case {
    double offset;
    const char* text;
  } cases[] = {
      {0, "At time of event"},      {-900, "15 minutes before"},  {-7200, "2 hours before"},
      {-3600, "1 hour before"},     {-86400, "1 day before"},     {-172800, "2 days before"},
      {-604800, "1 week before"},   {-1209600, "2 weeks before"}, {-90000, "25 hours before"},
      {-5430, "90 minutes before"}, {900, "15 minutes after"},    {86400, "1 day after"},
      {7200, "2 hours after"},
  };
  for (const Case& c : cases) EXPECT_EQ(alarmText(relative(c.offset), false), c.text) << c.offset;
}

// The offset counts from midnight at the start of the event's day. So 32400 seconds are 09:00 on
// that day, and -54000 is 15 hours earlier, 09:00 the day before. Six more days back make it seven
// days, shown as one week.
TEST(AlarmText, countsAllDayAlarmsFromTheStartOfTheDay) {
  testsupport::ScopedLocale locale("en_GB");
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  testsupport::ScopedNow now(dateIn("2026-06-10T12:00", "Europe/Berlin"));
  struct Case {
    double offset;
    const char* text;
  } cases[] = {
      {32400, "On day of event (09:00)"},
      {-54000, "1 day before (09:00)"},
      {-6 * 86400 - 54000, "1 week before (09:00)"},
      {0, "1 day before (00:00)"},
      {-86400, "2 days before (00:00)"},
      {90000, "1 day after (01:00)"},
      {7 * 86400, "1 week after"},
  };
  for (const Case& c : cases) EXPECT_EQ(alarmText(relative(c.offset), true), c.text) << c.offset;
}

TEST(AlarmText, fixedAlarmsShowTheirDateWhateverTheEvent) {
  testsupport::ScopedLocale locale("en_US");
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  calendarstore::Alarm a;
  a.absoluteDate = dateIn("2026-03-05T14:30", "Europe/Berlin");
  EXPECT_EQ(alarmText(a, true), "Mar 5, 2026, 2:30 PM");
  // The date is absolute, so the all-day flag makes no difference.
  EXPECT_EQ(alarmText(a, false), alarmText(a, true));
}

TEST(DaysBetween, countsWholeCalendarDays) {
  // The function is given only two moments, so the local time zone has to be fixed to settle where
  // its days begin.
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  const auto at = [](const char* local) { return dateIn(local, "Europe/Berlin"); };
  struct Case {
    const char *a, *b;
    int days;
  } cases[] = {
      {"2026-06-11T12:00", "2026-06-10T00:00", 1},  // 129600 seconds
      {"2026-06-10T00:00", "2026-06-11T12:00", -1},
      {"2026-06-11T06:00", "2026-06-10T20:00", 0},  // consecutive days, 10 hours apart
      {"2026-06-10T09:00", "2026-06-10T09:00", 0},
      {"2026-03-30T00:00", "2026-03-28T00:00", 2},  // 47 hours across the change to summer time
      {"2026-10-26T00:00", "2026-10-25T00:00", 1},  // a 25-hour day
      {"2026-10-25T00:00", "2026-10-26T00:00", -1},
      {"2026-07-01T00:00", "2026-06-01T00:00", 30},
  };
  // The result is positive when the first moment is the later one, and part days are dropped
  // towards zero: 36 hours give 1, or -1 when swapped. Days follow the calendar rather than blocks
  // of 86400 seconds, so the 47 hours across the clock change still count as 2.
  for (const Case& c : cases) EXPECT_EQ(daysBetween(at(c.a), at(c.b)), c.days) << c.a << " from " << c.b;
}
