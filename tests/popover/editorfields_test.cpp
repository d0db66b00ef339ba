/*
 * Checks how the editor pages' fields are turned into stored events and reminders. The first tests
 * cover small conversions for links, colour tags, priorities and proximities. The others fill a
 * page's fields, call writeNewEvent, writeEditedEvent or writeReminder, and look at what was
 * changed and what was left alone. They often write the same object several times, so later steps
 * build on the result of earlier ones.
 */
#include "popover/editorfields.h"

#include <gtest/gtest.h>

#include "model/colortag.h"
#include "model/vmreminder.h"
#include "tests/agenda/agendafixture.h"

namespace {

using calendarstore::Alarm;
using calendarstore::AlarmProximity;
using calendarstore::Coordinate;
using calendarstore::StructuredLocation;
using storetest::at;

TEST(EditorFields, aLinkIsStoredAsTypedAndStaysTheSameOnEverySave) {
  struct Row {
    const char* typed;
    const char* stored;
  };
  // What is already encoded stays as it is and only the rest is encoded: %20 is not turned into
  // %2520, while the lone percent sign after 50 becomes %25. Spaces around the text are cut off.
  const Row rows[] = {
      {"https://example.org/a b", "https://example.org/a%20b"},
      {"https://example.org/a%20b?q=1&r=2", "https://example.org/a%20b?q=1&r=2"},
      {"https://example.org/search?q=50%", "https://example.org/search?q=50%25"},
      {"  mailto:me@example.org ", "mailto:me@example.org"},
  };
  for (const Row& row : rows) {
    const auto first = popover::linkFromText(row.typed);
    ASSERT_TRUE(first) << row.typed;
    EXPECT_EQ(first->toString(QUrl::FullyEncoded), row.stored) << row.typed;
    // What the page shows after a save is saved again unchanged.
    const auto second = popover::linkFromText(first->toString(QUrl::FullyEncoded));
    EXPECT_EQ(second->toString(QUrl::FullyEncoded), row.stored) << row.typed;
  }
  EXPECT_FALSE(popover::linkFromText(""));
  EXPECT_FALSE(popover::linkFromText("   "));
}

TEST(EditorFields, notesCarryTheColourTagAtTheirEnd) {
  // The tag is the colour in upper-case hexadecimal: 255, 41, 104 gives FF, 29, 68.
  EXPECT_EQ(popover::notesWithColorTag("Lunch", QColor(255, 41, 104)), "Lunch[!FF2968!]");
  EXPECT_EQ(popover::notesWithColorTag("", QColor(255, 0, 0)), "[!FF0000!]");
  EXPECT_EQ(popover::notesWithColorTag("Lunch", std::nullopt), "Lunch");
}

TEST(EditorFields, prioritiesAndProximitiesBySegment) {
  // Segments 1 to 3 run from low to high, while iCalendar counts the other way, with 9 as the
  // lowest priority and 1 as the highest. Segment 0 and a number outside the range give 0, no
  // priority.
  EXPECT_EQ(QList<int>({popover::priorityForSegment(0), popover::priorityForSegment(1),
                        popover::priorityForSegment(2), popover::priorityForSegment(3),
                        popover::priorityForSegment(7)}),
            QList<int>({0, 9, 5, 1, 0}));
  EXPECT_EQ(popover::proximityForSegment(1), AlarmProximity::Enter);
  EXPECT_EQ(popover::proximityForSegment(2), AlarmProximity::Leave);
  EXPECT_EQ(popover::proximityForSegment(0), AlarmProximity::None);
}

// Time zone, locale and XDG folders are fixed for each test, so the results do not depend on the
// machine's own settings.
class EditorFieldsInZone : public ::testing::Test {
 protected:
  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
};

TEST_F(EditorFieldsInZone, anInviteeChangesOnlyTravelAvailabilityPrivacyAndAlarms) {
  calendarstore::Event event;
  event.title = "Board";
  // The current user is an attendee and someone else the organizer, which makes this event an
  // invitation.
  event.organizer = calendarstore::Participant{"Boss", "boss@example.org"};
  calendarstore::Participant me{"Me", "me@example.org"};
  me.isCurrentUser = true;
  event.attendees = {me};
  EventPageFields fields;
  fields.title = "Changed";
  fields.location = "Elsewhere";
  fields.currentTravelTime = 900;
  fields.currentAvailability = calendarstore::Availability::Free;
  fields.currentPrivacyLevel = 2;
  // Offsets are in seconds, so this alarm rings ten minutes before.
  fields.currentAlarms = QList<Alarm>{Alarm{-600, std::nullopt, std::nullopt, {}}};
  popover::writeEditedEvent(event, fields, false);
  EXPECT_EQ(event.title, "Board");
  EXPECT_EQ(event.location, "");
  EXPECT_EQ(event.travelTime, 900);
  EXPECT_EQ(event.availability, calendarstore::Availability::Free);
  EXPECT_EQ(event.privacyLevel, 2);
  EXPECT_EQ(event.alarms.size(), 1);

  // A reply writes nothing at all.
  fields.currentTravelTime = 0;
  // The last argument marks a reply: even the travel time, which an invitee may otherwise change,
  // keeps its 900 although the page now says 0.
  popover::writeEditedEvent(event, fields, true);
  EXPECT_EQ(event.travelTime, 900);
}

TEST_F(EditorFieldsInZone, aPlaceWithACoordinateIsAStructuredLocationAndAZonedTimeKeepsItsMoment) {
  calendarstore::Event event;
  EventPageFields fields;
  fields.title = "  Trip \n";
  fields.location = " Harbour ";
  fields.currentLocation = Coordinate{53.54, 9.98};
  fields.currentTimeZone = QTimeZone("America/New_York");
  fields.dateStart = at("2026-03-25T10:00");
  fields.dateEnd = at("2026-03-25T11:00");
  popover::writeNewEvent(event, fields, false);
  EXPECT_EQ(event.title, "Trip");
  ASSERT_TRUE(event.structuredLocation);
  EXPECT_EQ(event.structuredLocation->title, "Harbour");
  // The page hands moments; the zone says how the file writes them.
  EXPECT_EQ(event.startDate, at("2026-03-25T10:00"));
  EXPECT_EQ(event.timeZone, QTimeZone("America/New_York"));
  EXPECT_EQ(event.travelTime, 0) << "a new event with no travel time gets none";

  // Without a coordinate the edit takes the structured location away and leaves the place as plain
  // text, so no old position stays attached to it.
  fields.currentLocation.reset();
  fields.currentTimeZone = QTimeZone("Europe/Berlin");
  popover::writeEditedEvent(event, fields, false);
  EXPECT_FALSE(event.structuredLocation);
  EXPECT_EQ(event.location, "Harbour");
  EXPECT_EQ(event.startDate, at("2026-03-25T10:00"));
}

TEST_F(EditorFieldsInZone, aRepeatingEventTakesThePagesEndUnlessItIsADuplicate) {
  // The rule brings its own end after 3 times and the page says 10, so the count in the result
  // tells which of the two was used.
  calendarstore::RecurrenceRule rule;
  rule.frequency = calendarstore::RecurrenceFrequency::Monthly;
  rule.recurrenceEnd = calendarstore::RecurrenceEnd{std::nullopt, 3};
  EventPageFields fields;
  fields.currentRepeat = rule;
  fields.currentEnd = calendarstore::RecurrenceEnd{std::nullopt, 10};
  // The event runs from the 30th into the 31st, so start day and end day would give different
  // rules. Listing 28, 29 and 30 leaves a day that February has too.
  fields.dateStart = at("2026-01-30T10:00");
  fields.dateEnd = at("2026-01-31T10:00");
  calendarstore::Event created, copied, edited;
  popover::writeNewEvent(created, fields, false);
  popover::writeNewEvent(copied, fields, true);
  popover::writeEditedEvent(edited, fields, false);
  EXPECT_EQ(created.recurrenceRules.first().recurrenceEnd->occurrenceCount, 10);
  EXPECT_EQ(copied.recurrenceRules.first().recurrenceEnd->occurrenceCount, 3);
  // Both count from the start day (30th), not from the last day of the first occurrence.
  EXPECT_EQ(created.recurrenceRules.first().daysOfTheMonth, QList<int>({28, 29, 30}));
  EXPECT_EQ(edited.recurrenceRules.first().daysOfTheMonth, QList<int>({28, 29, 30}));
}

TEST_F(EditorFieldsInZone, aTimedReminderReplacesOnlyItsTimeAlarmAndKeepsTheOthers) {
  calendarstore::Reminder reminder;
  // Three kinds of alarm side by side: a fixed moment, an offset in seconds and a place. Only the
  // first is the time alarm the page edits.
  const Alarm before{0, at("2026-03-20T08:00"), std::nullopt, {}};
  const Alarm relative{-3600, std::nullopt, std::nullopt, {}};
  Alarm place;
  place.structuredLocation = StructuredLocation{"Office", Coordinate{52.5, 13.4}, 100};
  place.proximity = AlarmProximity::Enter;
  reminder.alarms = {before, relative, place};
  ReminderPageFields fields;
  fields.title = "Call";
  fields.location = "Office";
  fields.onADay = true;
  fields.dateStart = at("2026-03-26T09:00");
  fields.dateEnd = at("2026-03-26T17:00");
  // The page holds the segment's number, not the stored priority: segment 3 is written as 1.
  fields.priority = 3;
  popover::writeReminder(reminder, fields);
  ASSERT_EQ(reminder.alarms.size(), 3);
  // The page's start becomes the moment of the alarm, in the old one's position in the list, while
  // the page's end becomes the due date.
  EXPECT_EQ(reminder.alarms[0].absoluteDate, at("2026-03-26T09:00"));
  EXPECT_EQ(reminder.alarms[1], relative);
  EXPECT_EQ(reminder.alarms[2], place) << "the page's place without a coordinate keeps the location alarm";
  EXPECT_EQ(reminder.priority, 1);
  EXPECT_EQ(reminders::dueDate(reminder), at("2026-03-26T17:00"));

  // All day: no time alarm; a new coordinate replaces the location alarm.
  fields.allDay = true;
  fields.currentLocation = Coordinate{48.1, 11.6};
  // A segment number again: 2 stands for leaving the place.
  fields.proximity = 2;
  popover::writeReminder(reminder, fields);
  // The alarm at the fixed moment is gone, so the relative one moves up to the first position and
  // the place alarm follows it.
  ASSERT_EQ(reminder.alarms.size(), 2);
  EXPECT_EQ(reminder.alarms[0], relative);
  EXPECT_EQ(reminder.alarms[1].structuredLocation->geoLocation, (Coordinate{48.1, 11.6}));
  EXPECT_EQ(reminder.alarms[1].proximity, AlarmProximity::Leave);

  // No date and no place: the place alarm goes, and so does the one counted from the start.
  fields.onADay = false;
  fields.location.clear();
  fields.currentLocation.reset();
  popover::writeReminder(reminder, fields);
  EXPECT_EQ(reminder.alarms, QList<Alarm>());
  EXPECT_FALSE(reminder.dueDateComponents);
  EXPECT_EQ(reminder.location, "");
}

TEST_F(EditorFieldsInZone, newDatesMoveTheTimeAlarmInItsOwnFormAndMakeNoSecond) {
  struct Row {
    const char* name;
    Alarm alarm;
  };
  const QList<Row> rows = {
      {"a quarter of an hour before it is due", Alarm{-900, std::nullopt, std::nullopt, {}, true}},
      {"an hour before the start", Alarm{-3600, std::nullopt, std::nullopt, {}, false}},
      {"at a fixed moment", Alarm{0, at("2026-03-26T17:45"), std::nullopt, {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    calendarstore::Reminder reminder;
    // All three rows ring at 17:45 before the write: 18:00 less 15 minutes, 18:45 less an hour,
    // and the fixed moment itself. That is also the start the page shows. The page moves the due
    // time to 19:00, so an alarm that counts from it needs a new offset, 75 minutes, to go on
    // ringing at 17:45.
    reminders::setStartDate(reminder, at("2026-03-26T18:45"), false);
    reminders::setDueDate(reminder, at("2026-03-26T18:00"), false);
    // A second alarm with a time of its own, which must come through each write unchanged.
    Alarm later{0, at("2026-03-27T08:00"), std::nullopt, {}};
    reminder.alarms = {row.alarm, later};
    ReminderPageFields fields;
    fields.title = "Rent";
    fields.onADay = true;
    fields.dateStart = at("2026-03-26T17:45");
    fields.dateEnd = at("2026-03-26T19:00");
    popover::writeReminder(reminder, fields);
    ASSERT_EQ(reminder.alarms.size(), 2) << "the time alarm moved; no second one was made";
    // The alarm keeps its form: one that counts from the due date still does so, and only a fixed
    // one has an absolute date.
    EXPECT_EQ(reminder.alarms[0].relativeToDue, row.alarm.relativeToDue);
    EXPECT_EQ(reminder.alarms[0].absoluteDate.has_value(), row.alarm.absoluteDate.has_value());
    EXPECT_EQ(reminders::alarmDate(reminder), at("2026-03-26T17:45")) << "rings at the start the page showed";
    EXPECT_EQ(reminder.alarms[1], later);

    // Without dates, nothing counts from them; an alarm at a fixed moment stays.
    fields.onADay = false;
    popover::writeReminder(reminder, fields);
    // In the third row the alarm at 17:45 is fixed as well, yet it goes: it is the one the page's
    // start stood for, and the page no longer has a day.
    EXPECT_EQ(reminder.alarms, QList<Alarm>({later}));
  }
}

}  // namespace
