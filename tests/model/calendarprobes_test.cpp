/*
 * Checks two queries, whether a calendar takes invitees and which writable calendars share its
 * account, against a store opened on real folders. The fixture first writes three accounts below a
 * temporary root and only then constructs the store on it. The tests pick calendars by title and
 * pass them to the queries together with the store, so the same calendar can also be tried against
 * a store that denies access.
 */
#include "model/calendarprobes.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include "platform/calendarstore/store.h"
#include "tests/platform/calendarstore/fixtures.h"

namespace {

using calendarstore::CalendarPtr;
using calendarstore::EntityType;
using storetest::writeFile;

QStringList titles(const QList<CalendarPtr>& calendars) {
  QStringList out;
  for (const CalendarPtr& c : calendars) out.append(c->title);
  return out;
}

QStringList filesBelow(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(it.next());
  // The iterator promises no order, so the paths are sorted to make two listings comparable.
  files.sort();
  return files;
}

class CalendarProbesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(temp_.root() + "/acct/.quenby-source", "type=caldav\n");
    for (const char* name : {"home", "shared", "work", "tasks"}) {
      writeFile(temp_.calendarFolder("acct", name) + "/displayname", name);
    }
    writeFile(temp_.calendarFolder("acct", "home") + "/.quenby-calendar", "entities=events\n");
    writeFile(temp_.calendarFolder("acct", "work") + "/.quenby-calendar", "entities=events\n");
    writeFile(temp_.calendarFolder("acct", "shared") + "/.quenby-calendar",
              "readonly=true\nentities=events\n");
    writeFile(temp_.calendarFolder("acct", "tasks") + "/.quenby-calendar", "entities=reminders\n");
    writeFile(temp_.root() + "/subs/.quenby-source", "type=subscribed\n");
    writeFile(temp_.calendarFolder("subs", "holidays") + "/displayname", "holidays");
    // The read-only mark is set on the account here; the two calendars below it have no metadata
    // file of their own.
    writeFile(temp_.root() + "/archive/.quenby-source", "readonly=true\n");
    for (const char* name : {"old", "older"})
      writeFile(temp_.calendarFolder("archive", name) + "/displayname", name);
    store_ = std::make_unique<calendarstore::Store>(temp_.root());
  }

  // Event calendars are searched before reminder lists, so a title present in both gives the event
  // calendar. An unknown title records a failure and returns an empty calendar, which lets the
  // test run on instead of crashing.
  const calendarstore::Calendar& calendar(const QString& title) const {
    for (const CalendarPtr& c : store_->calendars(EntityType::Event)) {
      if (c->title == title) return *c;
    }
    for (const CalendarPtr& c : store_->calendars(EntityType::Reminder)) {
      if (c->title == title) return *c;
    }
    ADD_FAILURE() << "no calendar " << title.toStdString();
    static const calendarstore::Calendar none;
    return none;
  }

  storetest::TempStore temp_;
  std::unique_ptr<calendarstore::Store> store_;
};

TEST_F(CalendarProbesTest, inviteesAreOfferedWhereTheStoreAcceptsAttendeesAndNothingIsWritten) {
  const QStringList before = filesBelow(temp_.root());
  const struct {
    const char* calendar;
    bool invitees;
  } cases[] = {{"home", true}, {"work", true}, {"shared", false}, {"holidays", false}, {"old", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(supportsInvitees(calendar(c.calendar), *store_), c.invitees) << c.calendar;
  }
  // Comparing paths shows files that were created or removed, not files whose content changed.
  EXPECT_EQ(filesBelow(temp_.root()), before);
}

TEST_F(CalendarProbesTest, withoutCalendarAccessThereAreNoInvitees) {
  QTemporaryDir dir;
  writeFile(dir.path() + "/not-a-folder", "x");
  // The parent of this path is a regular file, so the folder can neither exist nor be created. The
  // status is asserted first, to tie the false answer for "home", which is true with the normal
  // store, to the denied access.
  const calendarstore::Store denied(dir.path() + "/not-a-folder/calendars");
  ASSERT_EQ(denied.authorizationStatus(EntityType::Event), calendarstore::AuthorizationStatus::Denied);
  EXPECT_FALSE(supportsInvitees(calendar("home"), denied));
}

TEST_F(CalendarProbesTest, anEventMayMoveToTheWritableCalendarsOfItsAccount) {
  const struct {
    const char* calendar;
    QStringList writable;
  } cases[] = {
      {"shared", {"home", "work"}},  // a read-only calendar gets the others, not itself
      {"home", {"home", "work"}},
      {"holidays", {}},
      {"old", {}},  // an account whose calendars are all read-only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(titles(writableCalendarsOfSource(calendar(c.calendar), EntityType::Event, *store_)), c.writable)
        << c.calendar;
  }
  // The same account gives a different list when asked for reminders.
  EXPECT_EQ(titles(writableCalendarsOfSource(calendar("home"), EntityType::Reminder, *store_)),
            QStringList{"tasks"});
  // A default-constructed calendar belongs to no account.
  EXPECT_TRUE(writableCalendarsOfSource(calendarstore::Calendar{}, EntityType::Event, *store_).isEmpty());
}

}  // namespace
