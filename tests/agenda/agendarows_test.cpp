// The rows of the agenda day list, from records loaded out of a real store.
#include "model/vmcalendar.h"
#include "tests/agenda/agendafixture.h"

using namespace agendatest;

namespace {

// "# header" ("#* " for today's), "title | time text" ("| middle" on middle-day rows),
// "r title | time text" for reminders.
QStringList described(const QList<TableEventsPtr>& rows) {
  // Rows that are neither a header nor carry an event or a reminder add nothing, so a new kind of
  // row has to be handled here before a test can notice it.
  QStringList out;
  for (const TableEventsPtr& row : rows) {
    if (row->tableType == TableType::Date || row->tableType == TableType::Calendar) {
      out << QString(row->today ? "#* " : "# ") + row->date.value_or("?");
    } else if (row->event) {
      out << row->event->event->title + " | " + row->startEndDate.value_or("-") +
                 (row->middleAllDay ? " | middle" : "");
    } else if (row->reminder) {
      out << "r " + row->reminder->reminder->title + " | " + row->startEndDate.value_or("-");
    }
  }
  return out;
}

// Times are Berlin wall-clock times in iCalendar's basic form, such as 20260325T090000. The
// trailing newline lets a caller append a further property directly, as the travel-time tests do.
QByteArray timed(const char* from, const char* to) {
  return QByteArray("DTSTART;TZID=Europe/Berlin:") + from + "\nDTEND;TZID=Europe/Berlin:" + to + "\n";
}

class AgendaRows : public AgendaStore {
 protected:
  // Loads [from's day, to) with per-day copies and the incomplete reminders, sorts
  // them as the popover does and builds the rows.
  QStringList rows(const char* from, const char* to, bool toDistantFuture = true, bool showOverdue = true,
                   const char* loadFrom = nullptr) {
    // The store is opened on the first call and then reused, so items must be written before it. A
    // test that adds one later resets the helper first; a changed setting needs no reopening.
    if (!helper) open();
    // Loading starts at midnight even if the list starts at 15:00, so the whole first day is
    // available. loadFrom moves the load further back, to bring in records that begin before the
    // first listed day.
    const Date start = dates::startOfDay(at(loadFrom ? loadFrom : from));
    const QList<VMEventPtr> events = loadEvents(start, at(to));
    // Without a lower bound, reminders due long before the first day are loaded too; the overdue
    // section is built from them.
    const QList<VMReminderPtr> reminders = loadReminders(std::nullopt, at(to), false);
    // The builder gets the unrounded start, not the midnight used for loading, because its time of
    // day decides where the window set by showEvents ends.
    const QList<TableEventsPtr> built =
        helper->tableEvents(sorted(events, reminders), at(from), toDistantFuture, showOverdue);
    for (const TableEventsPtr& row : built) {
      // Two kinds of header are messages rather than days, so a normalized date is not demanded of
      // them.
      if (row->tableType == TableType::Date && row->date != "Overdue reminders" &&
          row->date != "No upcoming events") {
        // An EXPECT, because GoogleTest's fatal assertions need a function returning void and this
        // one returns a list.
        EXPECT_TRUE(row->normalizedDate) << row->date->toStdString();
      }
    }
    return described(built);
  }
};

}  // namespace

TEST_F(AgendaRows, withoutItemsShowsOneMessageRow) {
  open();
  // The builder is called directly with an empty list here; the next check reaches the same row
  // through a real, empty load, with overdue reminders switched off.
  EXPECT_EQ(described(helper->tableEvents({}, at("2026-03-25T00:00"), true, true)),
            QStringList{"#* No upcoming events"});
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00", true, false), QStringList{"#* No upcoming events"});
}

TEST_F(AgendaRows, overdueRemindersComeFirstWhenAsked) {
  todo("yesterday", "SUMMARY:Yesterday\nDUE;TZID=Europe/Berlin:20260324T170000");
  todo("earlier", "SUMMARY:Earlier today\nDUE;TZID=Europe/Berlin:20260325T080000");
  todo("tonight", "SUMMARY:Tonight\nDUE;TZID=Europe/Berlin:20260325T200000");
  // Being overdue goes by day, not by hour: the reminder of 8:00 today stays under today, while
  // yesterday's moves up. Its row shows the full date, since the header above it names no day.
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00"),
            (QStringList{"#* Overdue reminders", "r Yesterday | Mar 24, 2026, 5:00 PM",
                         "#* Today, March 25, 2026", "r Earlier today | 8:00 AM", "r Tonight | 8:00 PM"}));
  // Without the overdue section yesterday's reminder disappears altogether; it gets no day header
  // of its own.
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00", true, false),
            (QStringList{"#* Today, March 25, 2026", "r Earlier today | 8:00 AM", "r Tonight | 8:00 PM"}));
  // Listed from tomorrow, today's reminders are neither overdue nor listed.
  EXPECT_EQ(
      rows("2026-03-26T00:00", "2026-04-01T00:00", true, true, "2026-03-20T00:00"),
      (QStringList{"#* Overdue reminders", "r Yesterday | Mar 24, 2026, 5:00 PM", "#* No upcoming events"}));
}

TEST_F(AgendaRows, hidesTodaysFinishedEventsInAListFromToday) {
  event("past", "SUMMARY:Past\n" + timed("20260325T090000", "20260325T100000"));
  event("running", "SUMMARY:Running\n" + timed("20260325T130000", "20260325T150000"));
  event("allday", "SUMMARY:All day\nDTSTART;VALUE=DATE:20260325\nDTEND;VALUE=DATE:20260326");
  set("hidePastTodayEvents", true);
  // This holds with the current time at or after 10:00 and before 15:00 on 25 March 2026: Past has
  // ended, Running has not. The all-day event ends with the day, so it stays.
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00"),
            (QStringList{"#* Today, March 25, 2026", "All day | [all day]", "Running | 1:00 PM - 3:00 PM"}));
  set("hidePastTodayEvents", false);
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00"),
            (QStringList{"#* Today, March 25, 2026", "All day | [all day]", "Past | 9:00 AM - 10:00 AM",
                         "Running | 1:00 PM - 3:00 PM"}));
}

TEST_F(AgendaRows, aDayWhoseItemsAreAllHiddenLosesItsHeaderUnlessNothingFollows) {
  event("past", "SUMMARY:Past\n" + timed("20260325T090000", "20260325T100000"));
  set("hidePastTodayEvents", true);
  // The only item is hidden and no other day follows, so today's header stays, without rows and
  // without the message about no upcoming events.
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00"), QStringList{"#* Today, March 25, 2026"});
  event("tomorrow", "SUMMARY:Tomorrow\n" + timed("20260326T090000", "20260326T100000"));
  // Drops the open store so that the next rows call opens it again and finds the event just
  // written.
  helper.reset();
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00"),
            (QStringList{"# Thursday, March 26, 2026", "Tomorrow | 9:00 AM - 10:00 AM"}));
}

TEST_F(AgendaRows, aMultiDayEventIsListedUnderEachOfItsDays) {
  event("span", "SUMMARY:Span\n" + timed("20260323T100000", "20260325T100000"));
  // The time text depends on the day's place in the span: the first day dates the end, the last
  // day dates the start, and a day between dates both, in the short form.
  const QStringList fromMonday{
      "# Monday, March 23, 2026",  "Span | 10:00 AM - Mar 25, 2026, 10:00 AM",
      "# Tuesday, March 24, 2026", "Span | 3/23/26, 10:00 AM - 3/25/26, 10:00 AM | middle",
      "#* Today, March 25, 2026",  "Span | Mar 23, 2026, 10:00 AM - 10:00 AM"};
  EXPECT_EQ(rows("2026-03-23T00:00", "2026-04-01T00:00"), fromMonday);
  // From Tuesday the event's own record lies before the first day; its copies are listed.
  EXPECT_EQ(rows("2026-03-24T00:00", "2026-04-01T00:00", true, true, "2026-03-23T00:00"), fromMonday.mid(2));
}

TEST_F(AgendaRows, allDaySpansJoinTheirDatesOrToday) {
  event("around", "SUMMARY:Around\nDTSTART;VALUE=DATE:20260324\nDTEND;VALUE=DATE:20260327");
  event("fromtoday", "SUMMARY:From today\nDTSTART;VALUE=DATE:20260325\nDTEND;VALUE=DATE:20260327");
  // DTEND of an all-day event is exclusive, so 27 March means a last day of 26 March. Loading from
  // the 24th brings in Around's own record as well as its copy for today. From today counts as a
  // middle row although today is its first day.
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-03-26T00:00", false, true, "2026-03-24T00:00"),
            (QStringList{"#* Today, March 25, 2026", "Around | Mar 24, 2026 - Mar 26, 2026 | middle",
                         "From today | Today - Mar 26, 2026 | middle"}));
}

TEST_F(AgendaRows, travelTimeFollowsTheEventsOwnRowOnly) {
  event("trip", "SUMMARY:Trip\n" + timed("20260326T100000", "20260326T110000") +
                    "X-APPLE-TRAVEL-DURATION;VALUE=DURATION:PT30M");
  event("long", "SUMMARY:Long trip\n" + timed("20260327T100000", "20260328T110000") +
                    "X-APPLE-TRAVEL-DURATION;VALUE=DURATION:PT1H30M");
  // PT1H30M reads as "1 hour, 30 minutes". Long trip's copy on Saturday has no travel text, as the
  // travel belongs before the start on Friday.
  EXPECT_EQ(rows("2026-03-26T00:00", "2026-04-01T00:00"),
            (QStringList{"# Thursday, March 26, 2026", "Trip | 10:00 AM - 11:00 AM (30 minutes travel time)",
                         "# Friday, March 27, 2026",
                         "Long trip | 10:00 AM - Mar 28, 2026, 11:00 AM (1 hour, 30 minutes travel time)",
                         "# Saturday, March 28, 2026", "Long trip | Mar 27, 2026, 10:00 AM - 11:00 AM"}));
}

TEST_F(AgendaRows, theWindowEndFollowsShowEventsFromTheTimeOfDay) {
  event("today", "SUMMARY:Today\n" + timed("20260325T180000", "20260325T190000"));
  event("tomorrow", "SUMMARY:Tomorrow\n" + timed("20260326T090000", "20260326T100000"));
  event("later", "SUMMARY:Later\n" + timed("20260327T090000", "20260327T100000"));
  set("showEvents", qint64(0));
  // With 0 the window is one day long. From midnight it ends at 00:00 on the 26th, so that day is
  // out.
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00", false),
            (QStringList{"#* Today, March 25, 2026", "Today | 6:00 PM - 7:00 PM"}));
  // From 15:00 the same setting ends the window at 15:00 on the 26th. That day begins before the
  // end, so its header and its 9:00 event are listed.
  EXPECT_EQ(rows("2026-03-25T15:00", "2026-04-01T00:00", false),
            (QStringList{"#* Today, March 25, 2026", "Today | 6:00 PM - 7:00 PM",
                         "# Thursday, March 26, 2026", "Tomorrow | 9:00 AM - 10:00 AM"}));
  set("showEvents", qint64(2));
  // Three days from midnight cover the 25th to the 27th: three headers and one event under each
  // make six rows.
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00", false).size(), 6);
  // Outside 0 to 8 the window ends where it starts: the first listed day is already past it.
  set("showEvents", qint64(9));
  EXPECT_EQ(rows("2026-03-25T00:00", "2026-04-01T00:00", false), QStringList{"#* No upcoming events"});
}

TEST_F(AgendaRows, listsTheDaysAroundTheSpringChange) {
  event("sat", "SUMMARY:Saturday\n" + timed("20260328T230000", "20260329T003000"));
  // Clocks jump from 2:00 to 3:00 that night, so this event lasts one and a half hours, though its
  // wall-clock times are two and a half apart.
  event("gap", "SUMMARY:In the gap\n" + timed("20260329T013000", "20260329T040000"));
  event("sun", "SUMMARY:Sunday\nDTSTART;VALUE=DATE:20260329\nDTEND;VALUE=DATE:20260330");
  // Starts exactly at Monday's midnight, which is 23 hours after Sunday's. Stepping by 24 hours
  // would land at 1:00 and miss the day's start.
  event("mon", "SUMMARY:Monday\n" + timed("20260330T000000", "20260330T010000"));
  set("showEvents", qint64(2));
  EXPECT_EQ(rows("2026-03-28T00:00", "2026-04-05T00:00", false),
            (QStringList{"# Saturday, March 28, 2026", "Saturday | 11:00 PM - Mar 29, 2026, 12:30 AM",
                         "# Sunday, March 29, 2026", "Sunday | [all day]",
                         "Saturday | Mar 28, 2026, 11:00 PM - 12:30 AM", "In the gap | 1:30 AM - 4:00 AM",
                         "# Monday, March 30, 2026", "Monday | 12:00 AM - 1:00 AM"}));
}

// A month of many items is made on several threads: its rows are the rows each day gives on
// its own, the spring change, multi-day and all-day items included.
TEST_F(AgendaRows, aBusyMonthListsWhatEachOfItsDaysListsAlone) {
  for (int i = 0; i < 30; ++i) {
    // Hours run from 08 to 19 and minutes over 00, 15, 30 and 45. Items 0, 12 and 24 share the
    // same times, so their titles must decide the order.
    const QByteArray hour = QByteArray::number(8 + i % 12).rightJustified(2, '0');
    const QByteArray minute = QByteArray::number(15 * (i % 4)).rightJustified(2, '0');
    // All end at minute 50 of their starting hour, so even a start at minute 45 leaves a positive
    // length. Forty daily repeats from 10 March reach 18 April, past the end of the loaded period.
    event("daily" + QByteArray::number(i),
          "SUMMARY:Daily " + QByteArray::number(i) + "\nRRULE:FREQ=DAILY;COUNT=40\n" +
              timed("20260310T" + hour + minute + "00", "20260310T" + hour + "5000"));
  }
  event("span", "SUMMARY:Span\n" + timed("20260323T100000", "20260327T100000"));
  event("allday", "SUMMARY:Holiday\nDTSTART;VALUE=DATE:20260330\nDTEND;VALUE=DATE:20260402");
  event("travel", "SUMMARY:Trip\n" + timed("20260326T100000", "20260326T110000") +
                      "X-APPLE-TRAVEL-DURATION;VALUE=DURATION:PT30M");
  open();
  const QList<VMEventPtr> events = loadEvents(at("2026-03-20T00:00"), at("2026-04-10T00:00"));
  const QList<VMReminderPtr> reminders = loadReminders(std::nullopt, at("2026-04-10T00:00"), false);
  const QList<VMAppointmentPtr> all = sorted(events, reminders);
  // Thirty items on 21 days give 630 records before the three other events are counted. A smaller
  // load would not be the busy month this test is about.
  ASSERT_GT(all.size(), 600);
  const QStringList month = described(helper->tableEvents(all, at("2026-03-20T00:00"), true, false));

  QStringList byDay;
  // nextDay moves by calendar day, so the 23-hour 29 March still leads to the next midnight, which
  // the exact comparison below relies on.
  for (Date day = at("2026-03-20T00:00"); day < at("2026-04-10T00:00"); day = dates::nextDay(day)) {
    QList<VMAppointmentPtr> ofDay;
    for (const VMAppointmentPtr& x : all) {
      // A copy belongs to the day it was made for, while an event's own record belongs to the day
      // it starts. Using the start for both would put all of a span's rows under its first day.
      const auto listed = x->isMultidayCopy ? x->sortStartDateInterval : x->normalizedStartDateInterval;
      if (listed && *listed == day) ofDay.append(x);
    }
    // An empty list would yield the "No upcoming events" row, which the month's list does not
    // contain, so a day without items is skipped.
    if (!ofDay.isEmpty()) byDay << described(helper->tableEvents(ofDay, day, true, false));
  }
  EXPECT_EQ(month, byDay);
  // Fixed rows guard against both lists being equal but wrong, for example both empty.
  EXPECT_TRUE(month.contains("Daily 0 | 8:00 AM - 8:50 AM"));
  EXPECT_TRUE(month.contains("Span | 3/23/26, 10:00 AM - 3/27/26, 10:00 AM | middle"));
}
