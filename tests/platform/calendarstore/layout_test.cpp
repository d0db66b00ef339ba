// Sources, calendars, metadata, defaults and access.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>

#include "platform/calendarstore/store.h"
#include "platform/foundation/dispatch.h"
#include "tests/platform/calendarstore/fixtures.h"

using namespace calendarstore;
using namespace storetest;

TEST(StoreLayout, firstRunMakesALocalCalendarAndReminderList) {
  TempStore temp;
  Store store(temp.root());
  ASSERT_EQ(store.sources().size(), 1);
  EXPECT_EQ(store.sources()[0]->sourceType, SourceType::Local);
  EXPECT_EQ(store.sources()[0]->title, "On My Computer");
  ASSERT_EQ(store.calendars(EntityType::Event).size(), 1);
  ASSERT_EQ(store.calendars(EntityType::Reminder).size(), 1);
  EXPECT_EQ(store.defaultCalendarForNewEvents()->title, "Calendar");
  EXPECT_EQ(store.defaultCalendarForNewReminders()->title, "Reminders");
  EXPECT_TRUE(store.delegateSources().isEmpty());

  // A second open of the same root finds the same calendars, under the same identifiers.
  Store again(temp.root());
  EXPECT_EQ(again.calendars(EntityType::Event)[0]->calendarIdentifier,
            store.calendars(EntityType::Event)[0]->calendarIdentifier);
  EXPECT_EQ(again.sources().size(), 1);
}

TEST(StoreLayout, readsFoldersMetadataAndColours) {
  TempStore temp;
  temp.put("a.ics", ics(event("a", "DTSTART:20260105T100000Z")), "Work", "team");
  writeFile(temp.calendarFolder("Work", "team") + "/displayname", "Team\n");
  writeFile(temp.calendarFolder("Work", "team") + "/color", "#FF000080");
  writeFile(temp.calendarFolder("Work", "ops") + "/color", "#00ff00");
  writeFile(temp.calendarFolder("Work", "junk") + "/color", "not a colour");
  writeFile(temp.root() + "/Work/.quenby-source",
            "type=exchange\ntitle=Office\naddresses=Me@Example.org, me2@example.org\ndefault-events=ops\n");
  writeFile(temp.calendarFolder("Work", ".hidden") + "/x.ics", ics(event("h", "DTSTART:20260105T100000Z")));
  writeFile(temp.root() + "/.cache/c/x.ics", ics(event("h2", "DTSTART:20260105T100000Z")));
  temp.put("b.ics.tmp", ics(event("tmp", "DTSTART:20260105T100000Z")), "Work", "team");
  temp.put(".c.ics", ics(event("dot", "DTSTART:20260105T100000Z")), "Work", "team");
  temp.put("t.ics", ics("BEGIN:VTODO\nUID:t\nSUMMARY:task\nEND:VTODO"), "Mine", "todo");
  writeFile(temp.root() + "/Subs/.quenby-source", "type=subscribed\n");
  writeFile(temp.calendarFolder("Subs", "holidays") + "/displayname", "Holidays");

  Store store(temp.root());
  QStringList titles;
  for (const auto& s : store.sources()) titles << s->title + ":" + QString::number(int(s->sourceType));
  EXPECT_EQ(titles, QStringList({"Mine:0", "Subs:4", "Office:1"}));

  const auto events = store.calendars(EntityType::Event);
  QStringList names;
  for (const auto& c : events) names << c->title;
  // Empty calendars hold both kinds; "todo" holds only reminders, so it is not listed for events.
  EXPECT_EQ(names, QStringList({"holidays", "junk", "ops", "Team"}).replaceInStrings("holidays", "Holidays"));
  const CalendarPtr team = events[3];
  EXPECT_EQ(team->color, QColor(255, 0, 0, 128));
  EXPECT_EQ(events[2]->color, QColor(0, 255, 0));
  EXPECT_TRUE(events[1]->color.isValid());
  EXPECT_EQ(team->type, CalendarType::Exchange);
  EXPECT_EQ(team->supportedEventAvailabilities, 15);
  EXPECT_TRUE(team->source->isOwnAddress("mailto:ME2@example.org"));
  EXPECT_FALSE(events[0]->allowsContentModifications);
  EXPECT_TRUE(events[0]->isSubscribed);
  EXPECT_FALSE(events[0]->acceptsAttendees());
  EXPECT_TRUE(team->acceptsAttendees());
  EXPECT_EQ(store.calendar(team->calendarIdentifier)->title, "Team");
  EXPECT_EQ(store.calendars(team->source, EntityType::Event).size(), 3);
  EXPECT_EQ(store.calendars(store.sources()[0], EntityType::Reminder).size(), 1);
  EXPECT_FALSE(team->calendarIdentifier.contains('.') || team->calendarIdentifier.contains('/'));

  const auto all = store.events(at("2026-01-01T00:00"), at("2026-02-01T00:00"));
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0]->calendarItemExternalIdentifier, "a");
  EXPECT_EQ(store.calendars(EntityType::Reminder).size(), 4);
  // A default named in a source's metadata wins; otherwise the local source's calendar.
  EXPECT_EQ(store.defaultCalendarForNewEvents()->title, "ops");
  EXPECT_EQ(store.defaultCalendarForNewReminders()->title, "todo");
}

TEST(StoreLayout, readOnlyFolderAndMetadataForbidChanges) {
  TempStore temp;
  temp.put("a.ics", ics(event("a", "DTSTART:20260105T100000Z")), "acct", "locked");
  writeFile(temp.calendarFolder("acct", "flagged") + "/.quenby-calendar", "readonly=true\nentities=events\n");
  QFile::setPermissions(temp.calendarFolder("acct", "locked"), QFile::ReadOwner | QFile::ExeOwner);
  Store store(temp.root());
  const auto cals = store.calendars(EntityType::Event);
  ASSERT_EQ(cals.size(), 2);
  EXPECT_FALSE(cals[0]->allowsContentModifications);  // flagged
  if (::geteuid() != 0) {
    EXPECT_FALSE(cals[1]->allowsContentModifications);
  }
  EXPECT_EQ(store.calendars(EntityType::Reminder).size(), 0);
  QFile::setPermissions(temp.calendarFolder("acct", "locked"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(StoreLayout, accessIsAnsweredOnABackgroundThread) {
  TempStore temp;
  Store store(temp.root());
  std::atomic<int> answer{-1};
  std::atomic<bool> onMain{true};
  store.requestAccess(EntityType::Event, [&](bool granted) {
    onMain = foundation::dispatch::isMainThread();
    answer = granted;
  });
  ASSERT_TRUE(foundation::dispatch::runMainUntilIdle());
  EXPECT_EQ(answer, 1);
  EXPECT_FALSE(onMain);
  EXPECT_EQ(store.authorizationStatus(EntityType::Reminder), AuthorizationStatus::Authorized);

  Store missing("/proc/no-such-store");
  EXPECT_EQ(missing.authorizationStatus(EntityType::Event), AuthorizationStatus::Denied);
  EXPECT_TRUE(missing.sources().isEmpty());
  answer = -1;
  missing.requestAccess(EntityType::Event, [&](bool granted) { answer = granted; });
  ASSERT_TRUE(foundation::dispatch::runMainUntilIdle());
  EXPECT_EQ(answer, 0);
}
