// The event page's rules without the page: durations across a daylight-saving change, start and
// end following each other, alarm items and equality, repeat and travel presets.
#include "editors/event/eventrules.h"

#include <gtest/gtest.h>

#include "tests/agenda/agendafixture.h"
#include "tests/support/environment.h"

namespace {

using agendatest::at;
using calendarstore::Alarm;
using calendarstore::RecurrenceFrequency;
using calendarstore::RecurrenceRule;
using namespace eventrules;

class EventRules : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the zone is set before the body runs and released
  // after it. The 47-hour and 71-hour spans below exist only in a zone that puts its clocks
  // forward on 29 March 2026.
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
};

TEST_F(EventRules, durationButtonsCountMinutesOrCalendarDays) {
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    bool allDay;
    int button;
  };
  // An all-day end names the last day, which counts too: 26 March to 1 April is seven days and
  // gives button 5, 23 March to 5 April is fourteen and gives button 6. The same number means
  // something else for a timed event, where 5 is 90 minutes, and -1 means that no button fits.
  const Case cases[] = {
      {"45 minutes: no button", "2026-03-25T10:00", "2026-03-25T10:45", false, -1},
      {"90 minutes", "2026-03-25T10:00", "2026-03-25T11:30", false, 5},
      {"no time at all", "2026-03-25T10:00", "2026-03-25T10:00", false, 0},
      // 29 March has 23 hours in Berlin: two days are 47 hours, still "2 d".
      {"two days across the change", "2026-03-29T00:00", "2026-03-30T00:00", true, 1},
      {"one week across the change", "2026-03-26T00:00", "2026-04-01T00:00", true, 5},
      {"two weeks", "2026-03-23T00:00", "2026-04-05T00:00", true, 6},
      {"the end's time of day does not count", "2026-03-28T00:00", "2026-03-29T23:59:59", true, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(durationButtonFor(at(c.start), at(c.end), c.allDay), c.button) << c.name;

  // Each button's end gives back the button, on the change as on any day.
  for (int tag = 0; tag < kDurationCount; ++tag)
    for (bool allDay : {false, true}) {
      // From midnight on the 28th, every all-day span of two days or more runs over the short day.
      // Dividing the seconds by 86400 would come out one day short there.
      const foundation::Date start = at("2026-03-28T00:00");
      EXPECT_EQ(durationButtonFor(start, endForDuration(start, tag, allDay), allDay), tag) << tag << allDay;
    }
  EXPECT_EQ(endForDuration(at("2026-03-28T00:00"), 2, true), at("2026-03-30T00:00")) << "3 d: 71 hours here";
  EXPECT_EQ(durationTitle(5, false), "90 m");
  EXPECT_EQ(durationTitle(6, true), "2 w");
}

TEST_F(EventRules, startAndEndFollowEachOther) {
  // Timed: an end before the new start becomes the start plus the default duration.
  EXPECT_EQ(endForNewStart(at("2026-03-25T11:00"), at("2026-03-25T10:30"), false, 45),
            at("2026-03-25T11:00"));
  // The first argument is the present end, the second the new start. 11:00 lies before 12:00, so
  // the end becomes 12:00 plus 45 minutes; in the case above, 11:00 is still after 10:30 and
  // stays.
  EXPECT_EQ(endForNewStart(at("2026-03-25T11:00"), at("2026-03-25T12:00"), false, 45),
            at("2026-03-25T12:45"));
  // The same rule backwards: the start of 10:00 lies after the new end of 09:00 and becomes 09:00
  // less 45 minutes.
  EXPECT_EQ(startForNewEnd(at("2026-03-25T10:00"), at("2026-03-25T09:00"), false, 45),
            at("2026-03-25T08:15"));
  // All-day: only the day counts.
  EXPECT_EQ(endForNewStart(at("2026-03-27T00:00"), at("2026-03-27T09:00"), true, 45), at("2026-03-27T00:00"));
  // The end moves to the new start's day without the 45 minutes. A start at 09:00 on the end's own
  // day, as above, moves nothing.
  EXPECT_EQ(endForNewStart(at("2026-03-27T00:00"), at("2026-03-28T00:00"), true, 45), at("2026-03-28T00:00"));
  EXPECT_EQ(startForNewEnd(at("2026-03-27T00:00"), at("2026-03-26T00:00"), true, 45), at("2026-03-26T00:00"));

  RecurrenceRule fortnightly;
  fortnightly.frequency = RecurrenceFrequency::Weekly;
  fortnightly.interval = 2;
  // The earliest end is one full interval after the start, at the same time of day: 10 March plus
  // two weeks is 24 March.
  EXPECT_EQ(earliestRepeatEnd(at("2026-03-10T11:00"), fortnightly), at("2026-03-24T11:00"));
}

TEST_F(EventRules, alarmItemsAndTheirEquality) {
  const double t = 32400;  // 09:00
  Alarm relative;
  relative.relativeOffset = -1800;
  EXPECT_EQ(alarmItemFor(relative, false, t), 6);
  relative.relativeOffset = -1200;
  EXPECT_EQ(alarmItemFor(relative, false, t), 12) << "no preset: Custom...";
  // All-day offsets count from midnight of the event's day: 32400 - 86400 = -54000 is 09:00 on the
  // day before (item 3), and one more day back gives item 4. An offset of t itself is 09:00 on the
  // day (item 2).
  relative.relativeOffset = t - 86400;
  EXPECT_EQ(alarmItemFor(relative, true, t), 3);
  relative.relativeOffset = t - 172800;
  EXPECT_EQ(alarmItemFor(relative, true, t), 4);
  Alarm fixed;
  fixed.absoluteDate = at("2026-03-25T08:00");
  EXPECT_EQ(alarmItemFor(fixed, false, t), 12);
  EXPECT_EQ(alarmItemFor(fixed, true, t), 11);
  EXPECT_EQ(alarmForItem(10, false, t)->relativeOffset, -86400);
  EXPECT_EQ(alarmForItem(2, true, t)->relativeOffset, t);
  EXPECT_FALSE(alarmForItem(0, false, t)) << "None";
  EXPECT_FALSE(alarmForItem(12, false, t)) << "Custom...";

  // Two fixed alarms at different moments are two alarms, whatever their offsets say.
  Alarm other = fixed;
  other.absoluteDate = at("2026-03-25T09:00");
  EXPECT_FALSE(containsAlarm({fixed}, other));
  EXPECT_TRUE(containsAlarm({fixed}, fixed));
  Alarm atStart;
  EXPECT_FALSE(containsAlarm({fixed}, atStart)) << "a fixed alarm is no relative one";
  EXPECT_TRUE(containsAlarm({atStart}, atStart));

  // relative still holds its last offset, 32400 - 172800 = -140400. Fixed alarms come first, by
  // date, then the relative ones with the offset nearest the start in front.
  QList<Alarm> sorted{relative, atStart, other, fixed};
  sortAlarms(sorted);
  EXPECT_EQ(sorted, (QList<Alarm>{fixed, other, atStart, relative}));
}

TEST_F(EventRules, repeatAndTravelPresets) {
  const auto rule = [](RecurrenceFrequency frequency, int interval,
                       QList<calendarstore::RecurrenceDayOfWeek> days) {
    RecurrenceRule r;
    r.frequency = frequency;
    r.interval = interval;
    r.daysOfTheWeek = days;
    return std::optional<RecurrenceRule>(r);
  };
  EXPECT_EQ(repeatItemFor(std::nullopt), 0);
  EXPECT_EQ(repeatItemFor(rule(RecurrenceFrequency::Daily, 1, {})), 2);
  EXPECT_EQ(repeatItemFor(rule(RecurrenceFrequency::Weekly, 2, {})), 4);
  EXPECT_EQ(repeatItemFor(rule(RecurrenceFrequency::Weekly, 3, {})), kCustomRepeatItem);
  EXPECT_EQ(repeatItemFor(rule(RecurrenceFrequency::Weekly, 1, {{2, 0}})), kCustomRepeatItem);
  EXPECT_EQ(repeatItemFor(rule(RecurrenceFrequency::Monthly, 6, {})), 7);
  EXPECT_EQ(repeatItemFor(rule(RecurrenceFrequency::Yearly, 1, {})), 8);
  // Only exactly the preset is the preset: weekdays only are no "Every Day".
  EXPECT_EQ(repeatItemFor(rule(RecurrenceFrequency::Daily, 1, {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}})),
            kCustomRepeatItem);
  auto onTheFifth = rule(RecurrenceFrequency::Monthly, 1, {});
  onTheFifth->daysOfTheMonth = {5};
  EXPECT_EQ(repeatItemFor(onTheFifth), kCustomRepeatItem);
  auto inMarch = rule(RecurrenceFrequency::Yearly, 1, {});
  inMarch->monthsOfTheYear = {3};
  EXPECT_EQ(repeatItemFor(inMarch), kCustomRepeatItem);
  // Going from item to preset and back must end at the same item, so a preset changed in only one
  // of the two directions fails here.
  for (int item = 2; item <= 8; ++item) {
    const auto preset = repeatPresetForItem(item);
    ASSERT_TRUE(preset);
    EXPECT_EQ(repeatItemFor(rule(preset->first, preset->second, {})), item);
  }
  EXPECT_EQ(travelTimeForItem(9), 7200);
  EXPECT_EQ(travelItemFor(5400, false), 8);
  // 1500 seconds is no preset. The flag alone decides whether it shows as the location item or
  // falls back to item 0.
  EXPECT_EQ(travelItemFor(1500, true), kTravelLocationItem);
  EXPECT_EQ(travelItemFor(1500, false), 0);
}

}  // namespace
