#include "agenda/loadwindows.h"

#include <gtest/gtest.h>

#include "tests/platform/calendarstore/fixtures.h"

using agenda::agendaWindowEnd;
using agenda::pastEventWindows;
using storetest::at;
using storetest::local;

TEST(AgendaWindowEnd, addsTheStepOfTheSettingOnTheWallClock) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  struct Case {
    const char* from;
    qint64 showEvents;
    const char* end;
  };
  const Case cases[] = {
      {"2026-01-31T10:15", 0, "2026-02-01T10:15"},
      {"2026-01-31T10:15", 1, "2026-02-02T10:15"},
      {"2026-01-31T10:15", 2, "2026-02-03T10:15"},
      {"2026-01-31T10:15", 3, "2026-02-07T10:15"},
      {"2026-01-31T10:15", 4, "2026-02-14T10:15"},
      {"2026-01-31T10:15", 5, "2026-02-28T10:15"},  // the last day of a shorter month
      {"2026-01-31T10:15", 6, "2026-04-30T10:15"},
      {"2026-01-31T10:15", 7, "2026-07-31T10:15"},
      {"2024-02-29T08:00", 8, "2025-02-28T08:00"},
      {"2026-01-31T10:15", 9, "2026-01-31T10:15"},  // unknown values add nothing
      {"2026-01-31T10:15", -1, "2026-01-31T10:15"},
      // Across the spring change the day has 23 hours; the wall clock stays.
      {"2026-03-28T15:00", 0, "2026-03-29T15:00"},
      {"2026-03-29T00:00", 0, "2026-03-30T00:00"},
      {"2026-10-24T23:30", 1, "2026-10-26T23:30"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(local(agendaWindowEnd(at(c.from), c.showEvents)), c.end) << c.from << " + " << c.showEvents;
  EXPECT_EQ(agendaWindowEnd(at("2026-03-28T15:00"), 0) - at("2026-03-28T15:00"), 23 * 3600);
}

TEST(PastEventWindows, coversThePeriodTwoYearsAtATime) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  auto listed = [](const char* from, const char* to) {
    QStringList out;
    for (const auto& [start, end] : pastEventWindows(at(from), at(to)))
      out << local(start) + " " + local(end);
    return out;
  };
  EXPECT_EQ(listed("2020-01-01T00:00", "2025-01-01T00:00"),
            (QStringList{"2020-01-01T00:00 2022-01-01T00:00", "2022-01-01T00:00 2024-01-01T00:00",
                         "2024-01-01T00:00 2025-01-01T00:00"}));
  EXPECT_EQ(listed("2020-01-01T00:00", "2024-01-01T00:00"),
            (QStringList{"2020-01-01T00:00 2022-01-01T00:00", "2022-01-01T00:00 2024-01-01T00:00"}));
  // The first window is always asked for, also for an empty or reversed period.
  EXPECT_EQ(listed("2020-06-01T12:00", "2020-06-01T12:00"), QStringList{"2020-06-01T12:00 2020-06-01T12:00"});
  EXPECT_EQ(listed("2021-01-01T00:00", "2020-01-01T00:00"), QStringList{"2021-01-01T00:00 2020-01-01T00:00"});
  // From a leap day the window ends on 28 February two years on.
  EXPECT_EQ(listed("2024-02-29T09:00", "2027-01-01T00:00"),
            (QStringList{"2024-02-29T09:00 2026-02-28T09:00", "2026-02-28T09:00 2027-01-01T00:00"}));
}
