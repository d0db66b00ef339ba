// The reminder record: start and due from alarms and components, the all-day due at the end
// of its day, the one-day flag, priority marks and the date writers.
#include "model/vmreminder.h"

#include <gtest/gtest.h>

#include "tests/model/recordfixtures.h"

using calendarstore::Alarm;
using calendarstore::DateComponents;
using calendarstore::Reminder;
using testsupport::dateIn;

namespace {

using VMReminderTest = recordtest::PinnedCalendarTest;

// Without an hour the components name a whole day, which the record treats as all-day. Hour 0 is a
// value like any other and means midnight, not a missing time.
DateComponents components(int y, int m, int d, std::optional<int> hour = {}, std::optional<int> minute = {}) {
  DateComponents c;
  c.year = y;
  c.month = m;
  c.day = d;
  c.hour = hour;
  c.minute = minute;
  // An hour alone means the full hour: components(2026, 3, 5, 17) is 17:00.
  if (hour && !minute) c.minute = 0;
  return c;
}

std::shared_ptr<Reminder> reminder(std::optional<DateComponents> start, std::optional<DateComponents> due,
                                   QList<Alarm> alarms = {}) {
  auto r = std::make_shared<Reminder>();
  r->title = "Call";
  r->startDateComponents = start;
  r->dueDateComponents = due;
  r->alarms = alarms;
  r->calendar = recordtest::calendarWithColor(QColor(255, 0, 0));
  return r;
}

using recordtest::relative;

// Takes Berlin local time as text and hides the helper of the same name in recordtest, hence the
// qualified call.
Alarm absolute(const char* local) { return recordtest::absolute(dateIn(local, "Europe/Berlin")); }

// The offset is in seconds and negative before the due: -900 rings a quarter of an hour ahead of
// it.
Alarm beforeDue(double offset) {
  Alarm a = relative(offset);
  a.relativeToDue = true;
  return a;
}

// Carries a place but neither a date nor an offset, so no moment can be worked out from it.
Alarm locationAlarm() {
  Alarm a;
  a.structuredLocation =
      calendarstore::StructuredLocation{"Office", calendarstore::Coordinate{52.5, 13.4}, 100};
  a.proximity = calendarstore::AlarmProximity::Enter;
  return a;
}

// Returns an optional so that it compares directly with the record's dates, where an empty value
// means no date.
std::optional<double> at(const char* local) { return dateIn(local, "Europe/Berlin"); }

}  // namespace

// The first alarm that yields a moment sets the start, ahead of the start components: 10:00 with
// an alarm at -3600 starts at 09:00. A missing due takes that start, and a due earlier than it is
// raised to it. When there are alarms but none yields a moment, both dates stay empty even though
// start components exist. An alarm counted from a missing due is passed over, so the next one
// decides: 10:00 less 60 seconds is 09:59.
TEST_F(VMReminderTest, startAndDueStandInForEachOther) {
  struct Case {
    const char* name;
    std::shared_ptr<Reminder> r;
    std::optional<double> start, due;
    bool oneDay;
  } cases[] = {
      {"due only", reminder({}, components(2026, 3, 5, 17)), at("2026-03-05T17:00"), at("2026-03-05T17:00"),
       true},
      {"alarm an hour before the start", reminder(components(2026, 3, 5, 10), {}, {relative(-3600)}),
       at("2026-03-05T09:00"), at("2026-03-05T09:00"), true},
      {"at time of event", reminder(components(2026, 3, 5, 10), {}, {relative(0)}), at("2026-03-05T10:00"),
       at("2026-03-05T10:00"), true},
      {"alarm after the due raises it",
       reminder({}, components(2026, 3, 5, 17), {absolute("2026-03-05T18:00")}), at("2026-03-05T18:00"),
       at("2026-03-05T18:00"), true},
      {"location alarm gives no moment",
       reminder(components(2026, 3, 5, 10), {}, {locationAlarm()}),
       {},
       {},
       false},
      {"first alarm that yields decides",
       reminder(components(2026, 3, 5, 10), {}, {locationAlarm(), relative(-600), relative(-60)}),
       at("2026-03-05T09:50"), at("2026-03-05T09:50"), true},
      {"due at the next midnight is one day",
       reminder({}, components(2026, 3, 6, 0), {absolute("2026-03-05T10:00")}), at("2026-03-05T10:00"),
       at("2026-03-06T00:00"), true},
      {"due just after the next midnight",
       reminder({}, components(2026, 3, 6, 0, 30), {absolute("2026-03-05T10:00")}), at("2026-03-05T10:00"),
       at("2026-03-06T00:30"), false},
      {"alarm before the due of a task with only a due",
       reminder({}, components(2026, 3, 5, 17), {beforeDue(-900)}), at("2026-03-05T16:45"),
       at("2026-03-05T17:00"), true},
      {"alarm before the due, not the start",
       reminder(components(2026, 3, 4, 9), components(2026, 3, 5, 17), {beforeDue(-900)}),
       at("2026-03-05T16:45"), at("2026-03-05T17:00"), true},
      {"alarm at the due", reminder(components(2026, 3, 4, 9), components(2026, 3, 5, 17), {beforeDue(0)}),
       at("2026-03-05T17:00"), at("2026-03-05T17:00"), true},
      {"alarm before a due that is not there",
       reminder(components(2026, 3, 5, 10), {}, {beforeDue(-900), relative(-60)}), at("2026-03-05T09:59"),
       at("2026-03-05T09:59"), true},
      {"nothing", reminder({}, {}), {}, {}, false},
  };
  for (const Case& c : cases) {
    const VMReminder record(c.r);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(record.startDate, c.start);
    EXPECT_EQ(record.dueDate, c.due);
    // The interval fields, which events have too, must carry the same moments as the reminder's
    // own dates.
    EXPECT_EQ(record.startDateInterval, c.start);
    EXPECT_EQ(record.endDateInterval, c.due);
    EXPECT_EQ(record.sortStartDateInterval, c.start);
    EXPECT_EQ(record.isOneDay, c.oneDay);
    // A reminder without a start has no start text at all, rather than an empty one.
    EXPECT_EQ(record.startNoneShort.has_value(), c.start.has_value());
    EXPECT_TRUE(record.isReminder);
  }
}

TEST_F(VMReminderTest, allDayDueLastsToTheEndOfItsDay) {
  const VMReminder record(reminder({}, components(2026, 3, 5)));
  EXPECT_TRUE(record.allDay);
  EXPECT_EQ(record.startDate, at("2026-03-05T00:00"));
  // 86399 is 24 * 3600 - 1, which makes the due 23:59:59 and keeps it within its own day; one
  // second more would be the next midnight.
  EXPECT_EQ(record.dueDate, *at("2026-03-05T00:00") + 86399);
  EXPECT_EQ(record.endDateInterval, *at("2026-03-05T00:00") + 86399);
  EXPECT_EQ(record.normalizedEndDateInterval, at("2026-03-05T00:00"));
  // The text shows the start of the day, not the 23:59 that dueDate holds.
  EXPECT_EQ(record.dueNoneShort, "00:00");
  EXPECT_TRUE(record.isOneDay);
}

TEST_F(VMReminderTest, locationComesFromTheLocationAlarm) {
  // The place alarm comes second, so the search must go past the time alarm in front of it.
  const VMReminder record(reminder(components(2026, 3, 5, 10), {}, {relative(-60), locationAlarm()}));
  ASSERT_TRUE(record.geoLocation);
  EXPECT_EQ(record.geoLocation->latitude, 52.5);
  EXPECT_EQ(record.geoLocationTitle, "Office");
  EXPECT_FALSE(VMReminder(reminder({}, {})).geoLocation);
}

// A smaller number is more urgent: 1 and 4 give three marks, 5 gives two, 9 gives one, and 0 means
// no priority and no mark. An empty title keeps the mark and its space.
TEST_F(VMReminderTest, priorityMarksLeadTheTitle) {
  struct Case {
    int priority;
    QString title, expected;
  } cases[] = {{0, "Call", "Call"},    {1, "Call", "!!! Call"}, {4, "Call", "!!! Call"},
               {5, "Call", "!! Call"}, {9, "Call", "! Call"},   {5, "", "!! "}};
  for (const Case& c : cases) {
    auto r = reminder({}, {});
    r->priority = c.priority;
    r->title = c.title;
    EXPECT_EQ(VMReminder(r).fullTitleNoAttachment, c.expected) << c.priority;
  }
}

TEST_F(VMReminderTest, dateWritersStoreComponentsInTheUsersZone) {
  auto r = reminder({}, {}, {absolute("2026-03-01T08:00"), relative(-60)});
  // True asks for an all-day start, so the 10:30 is dropped from the components.
  reminders::setStartDate(*r, *at("2026-03-05T10:30"), true);
  ASSERT_TRUE(r->startDateComponents);
  // The helper leaves the zone unset, so it is added here; the writer has to store it along with
  // the day.
  EXPECT_EQ(*r->startDateComponents, [] {
    DateComponents c = components(2026, 3, 5);
    c.timeZone = QTimeZone("Europe/Berlin");
    return c;
  }());
  EXPECT_TRUE(reminders::isAllDay(*r));
  // The fixed first alarm moves to the full moment passed in, 10:30, although the start itself
  // keeps only the day.
  EXPECT_EQ(r->alarms[0].absoluteDate, at("2026-03-05T10:30"));
  EXPECT_EQ(r->alarms[1].relativeOffset, -60);

  reminders::setStartDate(*r, *at("2026-03-05T10:30"), false);
  EXPECT_EQ(r->startDateComponents->hour, 10);
  EXPECT_EQ(r->startDateComponents->minute, 30);
  EXPECT_FALSE(reminders::isAllDay(*r));

  reminders::setDueDate(*r, *at("2026-03-06T12:00"), false);
  EXPECT_EQ(reminders::dueDate(*r), at("2026-03-06T12:00"));
  // An empty date removes the due components instead of leaving the old ones.
  reminders::setDueDate(*r, std::nullopt, false);
  EXPECT_FALSE(r->dueDateComponents);
  // A reminder with no dates does not count as all-day, although it has no hour either.
  EXPECT_FALSE(reminders::isAllDay(*reminder({}, {})));

  // A relative first alarm is left where it is.
  auto relativeFirst = reminder({}, {}, {relative(-60)});
  reminders::setStartDate(*relativeFirst, *at("2026-03-05T10:30"), false);
  EXPECT_EQ(relativeFirst->alarms[0], relative(-60));
}

TEST_F(VMReminderTest, recordSettersMoveTheDatesAtOnce) {
  // There are no alarms, so the dates come from the components alone: 10:00 and 11:00 on the 5th.
  VMReminder record(reminder(components(2026, 3, 5, 10), components(2026, 3, 5, 11)));
  record.setStartDate(*at("2026-03-07T09:00"), false);
  record.setDueDate(*at("2026-03-07T09:30"), false);
  EXPECT_EQ(record.startDate, at("2026-03-07T09:00"));
  EXPECT_EQ(record.normalizedStartDateInterval, at("2026-03-07T00:00"));
  EXPECT_EQ(record.endDateInterval, at("2026-03-07T09:30"));
  EXPECT_EQ(record.startNoneShort, "10:00");  // texts wait for the refresh
  record.refresh(std::nullopt);
  EXPECT_EQ(record.startNoneShort, "09:00");
  EXPECT_EQ(record.dueNoneShort, "09:30");
}

// A move sets the start and then the due; the time alarm then rings at the new start in its
// own form, and the other alarms stay as they were.
TEST_F(VMReminderTest, aMoveTakesTheTimeAlarmToTheNewStartInItsOwnForm) {
  // Each row starts from 5 March, 10:00 to 18:00. Ringing at the new start means offset 0 when
  // counted from the start and -3600 when counted from the due, as 09:00 is one hour before 10:00.
  // Only the first time alarm is rewritten; a fixed one further down keeps its old date.
  struct Case {
    const char* name;
    QList<Alarm> alarms;
    QList<Alarm> expected;  // after a move to the 7th, 09:00 to 10:00
  } cases[] = {
      {"fixed", {absolute("2026-03-05T09:00")}, {absolute("2026-03-07T09:00")}},
      {"relative to the start", {relative(-3600)}, {relative(0)}},
      {"relative to the due", {beforeDue(-900)}, {beforeDue(-3600)}},
      {"at the due", {beforeDue(0)}, {beforeDue(-3600)}},
      {"after a place alarm",
       {locationAlarm(), relative(-600), absolute("2026-03-01T08:00")},
       {locationAlarm(), relative(0), absolute("2026-03-01T08:00")}},
      {"a place alarm with an offset is no time alarm",
       {[] {
          // The offset does not turn this into a time alarm, because the place decides. It must
          // come out as -600 again, and the alarm behind it is the one that moves.
          Alarm a = locationAlarm();
          a.relativeOffset = -600;
          return a;
        }(),
        beforeDue(-900)},
       {[] {
          Alarm a = locationAlarm();
          a.relativeOffset = -600;
          return a;
        }(),
        beforeDue(-3600)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = reminder(components(2026, 3, 5, 10), components(2026, 3, 5, 18), c.alarms);
    // The start goes first. The due writer keeps the moment at which the time alarm rings, so the
    // second call recounts the offset from the new due without undoing the move.
    reminders::setStartDate(*r, *at("2026-03-07T09:00"), false);
    reminders::setDueDate(*r, *at("2026-03-07T10:00"), false);
    // Whole lists are compared, which also catches a change to an alarm that should have been left
    // alone, or to the order.
    EXPECT_EQ(r->alarms, c.expected);
    // The offsets are checked once more as a moment, so every form has to lead to the same 09:00.
    EXPECT_EQ(reminders::alarmDate(*r), at("2026-03-07T09:00"));
    EXPECT_EQ(reminders::dueDate(*r), at("2026-03-07T10:00"));
  }
}

// A new due alone (a resize) leaves the start where the time alarm rings.
TEST_F(VMReminderTest, aNewDueKeepsTheTimeAlarmRingingWhereItDid) {
  auto r = reminder(components(2026, 3, 5, 10), components(2026, 3, 5, 18), {beforeDue(-900)});
  reminders::setDueDate(*r, *at("2026-03-05T19:00"), false);
  // The alarm rang at 18:00 less 15 minutes, 17:45. From the new due at 19:00 that is 75 minutes,
  // or 4500 seconds.
  EXPECT_EQ(r->alarms, QList<Alarm>{beforeDue(-4500)});
  EXPECT_EQ(reminders::alarmDate(*r), at("2026-03-05T17:45"));
  EXPECT_EQ(reminders::timeAlarmIndex(*r), 0);
  // The index is -1 when the list holds place alarms only, so callers must check it before using
  // it as a position.
  EXPECT_EQ(reminders::timeAlarmIndex(*reminder(components(2026, 3, 5, 10), {}, {locationAlarm()})), -1);
}
