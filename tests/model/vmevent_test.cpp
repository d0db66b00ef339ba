// The event record: the midnight rule, one-day and all-day tests, organizer titles,
// invitation status and the drawn texts.
#include "model/vmevent.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "model/attachmentstore.h"
#include "model/vmcalendar.h"
#include "model/vmreminder.h"
#include "platform/foundation/formatting.h"
#include "tests/model/recordfixtures.h"

using calendarstore::ParticipantStatus;
using recordtest::eventAt;
using recordtest::person;
using testsupport::dateIn;

namespace {

using VMEventTest = recordtest::PinnedCalendarTest;

// Uses the same kind of formatter as the record would, so the expected text for midnight follows
// the locale instead of being spelled out.
QString shortTime(foundation::Date d) {
  return foundation::DateFormatter().format(d, foundation::FormatStyle::None, foundation::FormatStyle::Short);
}

}  // namespace

// An end exactly at midnight is pulled back to the start of the last occupied day, but never
// before the start of the event. So 1 May to 3 May 00:00 ends on 2 May 00:00, while 22:00 to
// midnight would fall back to 00:00 and is held at 22:00. The normalized end is the start of the
// day on which that end lies.
TEST_F(VMEventTest, daysAndEndsFollowTheMidnightRule) {
  struct Case {
    const char *start, *end;
    bool oneDay, allDay;
    const char* endInterval;  // local time of endDateInterval
    const char* normalizedEnd;
  } cases[] = {
      {"2026-05-04T09:00", "2026-05-04T10:00", true, false, "2026-05-04T10:00", "2026-05-04T00:00"},
      // Ends at midnight: the end day is not occupied, and the end stays at the start.
      {"2026-05-04T22:00", "2026-05-05T00:00", true, false, "2026-05-04T22:00", "2026-05-04T00:00"},
      {"2026-05-04T00:00", "2026-05-05T00:00", true, true, "2026-05-04T00:00", "2026-05-04T00:00"},
      {"2026-05-01T00:00", "2026-05-03T00:00", false, false, "2026-05-02T00:00", "2026-05-02T00:00"},
      {"2026-05-04T20:00", "2026-05-05T09:00", false, false, "2026-05-05T09:00", "2026-05-05T00:00"},
      // The 23-hour day of the change to summer time is still one whole day.
      {"2026-03-29T00:00", "2026-03-30T00:00", true, true, "2026-03-29T00:00", "2026-03-29T00:00"},
      {"2026-10-25T23:00", "2026-10-26T00:00", true, false, "2026-10-25T23:00", "2026-10-25T00:00"},
  };
  for (const Case& c : cases) {
    const VMEvent record(eventAt(c.start, c.end));
    SCOPED_TRACE(std::string(c.start) + " to " + c.end);
    EXPECT_EQ(record.oneDay, c.oneDay);
    // Midnight to midnight over several days, as from 1 to 3 May, is not all-day by its times;
    // only the single whole day is.
    EXPECT_EQ(record.allDay, c.allDay);
    EXPECT_EQ(*record.endDateInterval, dateIn(c.endInterval, "Europe/Berlin"));
    EXPECT_EQ(*record.normalizedEndDateInterval, dateIn(c.normalizedEnd, "Europe/Berlin"));
    // Guards the lower limit of the pull-back: an interval must not end before it starts.
    EXPECT_GE(*record.endDateInterval, *record.startDateInterval);
    EXPECT_EQ(*record.sortStartDateInterval, *record.startDateInterval);
  }
}

// The last covered day is the one holding the last moment before the end, so an end at 00:00
// leaves its day out and an end at 00:01 takes it in. An item of no length at midnight still
// covers its own day; stepping back from its end would put the last day before the first.
TEST_F(VMEventTest, anItemCoversTheDaysUpToItsLastMoment) {
  struct Case {
    const char *start, *end;
    const char *first, *last;
  } cases[] = {
      {"2026-05-04T09:00", "2026-05-04T10:00", "2026-05-04T00:00", "2026-05-04T00:00"},
      // Monday 10:00 to Wednesday 00:00 covers Monday and Tuesday.
      {"2026-05-04T10:00", "2026-05-06T00:00", "2026-05-04T00:00", "2026-05-05T00:00"},
      {"2026-05-04T22:00", "2026-05-05T00:00", "2026-05-04T00:00", "2026-05-04T00:00"},
      {"2026-05-04T22:00", "2026-05-05T00:01", "2026-05-04T00:00", "2026-05-05T00:00"},
      {"2026-05-05T00:00", "2026-05-05T00:00", "2026-05-05T00:00", "2026-05-05T00:00"},
      // As the store gives an all-day item: its last second.
      {"2026-05-04T00:00", "2026-05-06T23:59:59", "2026-05-04T00:00", "2026-05-06T00:00"},
      {"2026-03-28T10:00", "2026-03-30T00:00", "2026-03-28T00:00", "2026-03-29T00:00"},
  };
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.end);
    const VMEvent record(eventAt(c.start, c.end));
    const std::optional<CoveredDays> days = coveredDays(record);
    // Stops this test before the optional is dereferenced below.
    ASSERT_TRUE(days);
    EXPECT_EQ(days->first, dateIn(c.first, "Europe/Berlin"));
    EXPECT_EQ(days->last, dateIn(c.last, "Europe/Berlin"));
    // The overload on plain moments must agree with the one on the record, so both are held to the
    // same table.
    const CoveredDays byMoments = coveredDays(record.event->startDate, record.event->endDate, calendar);
    EXPECT_EQ(byMoments.first, days->first);
    EXPECT_EQ(byMoments.last, days->last);
  }
  // An appointment made from a message alone has no times, and so no days.
  EXPECT_FALSE(coveredDays(VMAppointment(QString("Access denied"))));
}

// The span covers three days, and the midnight table expects false for several days judged by
// times alone, so the flag has to decide here.
TEST_F(VMEventTest, markedAllDayCountsWhateverItsTimes) {
  auto e = eventAt("2026-05-04T00:00", "2026-05-06T23:59:59");
  e->isAllDay = true;
  EXPECT_TRUE(VMEvent(e).allDay);
}

TEST_F(VMEventTest, textsCombineTitleTimesAndLocation) {
  auto e = eventAt("2026-05-04T09:00", "2026-05-04T10:00");
  e->location = "Room 4";
  VMEvent record(e);
  EXPECT_FALSE(record.titleNoneNoneLocation);  // built on the first draw only
  record.prepareTexts(false);
  EXPECT_EQ(record.titleNoneNoneLocation, "Lunch\n09:00 - 10:00\nRoom 4");
  // This text leaves out the times but keeps the same order and line break.
  EXPECT_EQ(record.titleLocation, "Lunch\nRoom 4");
  EXPECT_EQ(record.startNoneShort, "09:00");
  EXPECT_EQ(record.endNoneShort, "10:00");

  // Texts stay until forced, then follow the event.
  e->location.clear();
  e->title = "Dinner";
  // The record shares the event object, so it can see the edits, yet refreshing does not rebuild
  // texts that already exist. A caller that wants new ones has to pass true to prepareTexts.
  record.refresh(std::nullopt);
  record.prepareTexts(false);
  EXPECT_EQ(record.titleNoneNoneLocation, "Lunch\n09:00 - 10:00\nRoom 4");
  record.prepareTexts(true);
  // An empty location still leaves its line break, so the text always has the same lines.
  EXPECT_EQ(record.titleNoneNoneLocation, "Dinner\n09:00 - 10:00\n");
  EXPECT_EQ(record.titleLocation, "Dinner\n");
}

TEST_F(VMEventTest, midnightEndsShowTheirEndTimeAndWholeDaysOnlyTheStart) {
  VMEvent late(eventAt("2026-05-04T22:00", "2026-05-05T00:00"));
  late.prepareTexts(false);
  const QString midnight = shortTime(dateIn("2026-05-05T00:00", "Europe/Berlin"));
  // The end shown is the event's own midnight, not the pulled-back endDateInterval, which for this
  // event is 22:00 and would read as a range of no length.
  EXPECT_EQ(late.titleNoneNoneLocation, "Lunch\n22:00 - " + midnight + "\n");

  VMEvent whole(eventAt("2026-05-04T00:00", "2026-05-05T00:00"));
  whole.prepareTexts(false);
  // A whole day drops the dash and the end and shows its start alone.
  EXPECT_EQ(whole.titleNoneNoneLocation, "Lunch\n" + midnight + "\n");
  const QString startMedium =
      foundation::DateFormatter().format(dateIn("2026-05-04T00:00", "Europe/Berlin"),
                                         foundation::FormatStyle::Medium, foundation::FormatStyle::Short);
  EXPECT_EQ(whole.titleMediumNoneLocation, "Lunch\n" + startMedium + "\n");
}

// The bracket holds the organizer's name, or the address when the name is empty, and is left out
// when both are empty, when there is no organizer or when the organizer is the user. An empty
// title keeps the space before the bracket.
TEST_F(VMEventTest, titleNamesAnOrganizerWhoIsNotTheUser) {
  struct Case {
    std::optional<calendarstore::Participant> organizer;
    QString title, expected;
  } cases[] = {
      {person("Ann", "ann@example.org"), "Lunch", "Lunch [Ann]"},
      {person("", "ann@example.org"), "Lunch", "Lunch [ann@example.org]"},
      {person("Ann", "ann@example.org"), "", " [Ann]"},
      {person("", ""), "Lunch", "Lunch"},
      {person("Me", "me@example.org", ParticipantStatus::Accepted, true), "Lunch", "Lunch"},
      {std::nullopt, "Lunch", "Lunch"},
  };
  for (const Case& c : cases) {
    auto e = eventAt("2026-05-04T09:00", "2026-05-04T10:00", c.title);
    e->organizer = c.organizer;
    const VMEvent record(e);
    EXPECT_EQ(record.fullTitleNoAttachment, c.expected);
    // With no attachment there is no mark, so both titles are the same.
    EXPECT_EQ(record.fullTitle, c.expected);
  }
}

// A status needs two things: an organizer with an address who is not the user, and an attendee
// entry for the user that has an address too. If either is missing the result is empty, not a
// default answer. With two own entries the earlier one counts, so Tentative wins over the Declined
// after it.
TEST_F(VMEventTest, invitationStatusIsTheUsersAnswerToSomeoneElse) {
  const auto ann = person("Ann", "ann@example.org");
  // Tentative differs from the Accepted used for the user as organizer, so the expected value can
  // only come from the attendee entry.
  const auto me = person("Me", "me@example.org", ParticipantStatus::Tentative, true);
  struct Case {
    const char* name;
    calendarstore::Participant organizer;
    QList<calendarstore::Participant> attendees;
    std::optional<ParticipantStatus> expected;
  } cases[] = {
      {"invited", ann, {ann, me}, ParticipantStatus::Tentative},
      {"own event", person("Me", "me@example.org", ParticipantStatus::Accepted, true), {me}, std::nullopt},
      {"own entry without address", ann, {person("Me", "", ParticipantStatus::Declined, true)}, std::nullopt},
      {"organizer without address", person("Ann", ""), {me}, std::nullopt},
      {"first of two own entries decides",
       ann,
       {me, person("Me", "me2@example.org", ParticipantStatus::Declined, true)},
       ParticipantStatus::Tentative},
      {"not among the attendees", ann, {ann}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto e = eventAt("2026-05-04T09:00", "2026-05-04T10:00");
    e->organizer = c.organizer;
    e->attendees = c.attendees;
    EXPECT_EQ(VMEvent(e).invitationStatus, c.expected) << c.name;
  }
}

TEST_F(VMEventTest, travelRoutingNeedsAStartLocation) {
  auto e = eventAt("2026-05-04T09:00", "2026-05-04T10:00");
  e->travelRouting = "CAR";
  // A means of travel without a place to start from is treated as no routing at all.
  EXPECT_FALSE(events::travelRouting(*e));
  // The title is all that is filled in here; routing does not wait for a coordinate.
  e->travelStartLocation = calendarstore::StructuredLocation{"Home", {}, 0};
  EXPECT_EQ(events::travelRouting(*e), "CAR");
  EXPECT_EQ(events::travelStartLocation(*e)->title, "Home");
}

TEST_F(VMEventTest, attachmentMarkFollowsTheItemsFolder) {
  testsupport::ScopedXdg xdg;
  auto e = eventAt("2026-05-04T09:00", "2026-05-04T10:00");
  auto r = std::make_shared<calendarstore::Reminder>();
  r->calendarItemExternalIdentifier = "REM-1";
  r->title = "Call";
  // The folder belongs to either an event or a reminder, so one argument is null in each call.
  for (const QString& folder : {*FileManager::attachmentFolderURL(e.get(), nullptr),
                                *FileManager::attachmentFolderURL(nullptr, r.get())}) {
    // Opening a file for writing does not create missing folders, so the path has to be made
    // first.
    QDir().mkpath(folder);
    QFile file(folder + "/menu.pdf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The records are built after the files exist, as the mark is expected without a refresh.
  VMEvent event(e);
  VMReminder reminder(r);
  // The mark is a degree sign after a space, added to fullTitle only.
  EXPECT_EQ(event.fullTitle, QString::fromUtf8("Lunch \u00B0"));
  EXPECT_EQ(event.fullTitleNoAttachment, "Lunch");
  EXPECT_TRUE(reminder.hasAttachment);
  EXPECT_EQ(reminder.fullTitle, QString::fromUtf8("Call \u00B0"));

  // The last attachment removed and the record refreshed: no mark.
  ASSERT_TRUE(FileManager::removeAttachments(e.get(), nullptr));
  // Refreshing looks for attachments again. Unlike the prepared texts, fullTitle then follows
  // without being forced.
  event.refresh(std::nullopt);
  EXPECT_FALSE(event.hasAttachment);
  EXPECT_EQ(event.fullTitle, "Lunch");
}
