// Sources, calendars, metadata, defaults and access.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>

#include "platform/calendarstore/store.h"
#include "platform/foundation/dispatch.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/messagecapture.h"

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
  EXPECT_EQ(team->color, QColor(255, 0, 0));  // drawn opaque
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

// Only "#RRGGBB" and "#RRGGBBAA" are colours, always drawn opaque; anything else gets the same
// default colour as junk does.
TEST(StoreLayout, readsOnlyHashHexColoursAndDrawsThemOpaque) {
  struct Row {
    const char* name;
    QByteArray text;
    std::optional<QColor> color;  // none: the default
  };
  const Row rows[] = {
      {"six digits", "#1badf8\n", QColor(0x1b, 0xad, 0xf8)},
      {"with alpha", "#FF000080", QColor(255, 0, 0)},
      {"alpha zero", "#FF000000", QColor(255, 0, 0)},
      {"no hash", "FF0000", std::nullopt},
      {"hexadecimal prefix", "0x1234", std::nullopt},
      {"sign", "+12345", std::nullopt},
      {"five digits", "#12345", std::nullopt},
      {"seven digits", "#1234567", std::nullopt},
      {"not hexadecimal", "#GG0000", std::nullopt},
      {"inner space", "#12 456", std::nullopt},
  };
  TempStore temp;
  for (const Row& row : rows) writeFile(temp.calendarFolder("Mine", row.name) + "/color", "junk");
  QHash<QString, QColor> fallback;
  {
    Store junk(temp.root());
    for (const CalendarPtr& c : junk.calendars(EntityType::Event)) fallback.insert(c->title, c->color);
  }
  for (const Row& row : rows) writeFile(temp.calendarFolder("Mine", row.name) + "/color", row.text);
  Store store(temp.root());
  for (const CalendarPtr& c : store.calendars(EntityType::Event)) {
    const auto row =
        std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) { return c->title == r.name; });
    ASSERT_NE(row, std::end(rows));
    SCOPED_TRACE(row->name);
    EXPECT_EQ(c->color, row->color.value_or(fallback.value(c->title)));
    EXPECT_EQ(c->color.alpha(), 255);
  }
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

TEST(StoreLayout, accessIsAnsweredLaterOnTheCallersQueue) {
  TempStore temp;
  Store store(temp.root());
  std::atomic<int> answer{-1};
  std::atomic<bool> onMain{false};
  store.requestAccess(EntityType::Event, [&](bool granted) {
    onMain = foundation::dispatch::isMainThread();
    answer = granted;
  });
  EXPECT_EQ(answer, -1) << "never at once";
  ASSERT_TRUE(foundation::dispatch::runMainUntilIdle());
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(onMain);

  // Asked on a thread with an event loop of its own, the answer comes on that thread.
  QThread asker;
  asker.start();
  QObject onAsker;
  onAsker.moveToThread(&asker);
  std::promise<QThread*> answeredOn;
  std::future<QThread*> answered = answeredOn.get_future();
  QMetaObject::invokeMethod(&onAsker, [&] {
    store.requestAccess(EntityType::Event, [&](bool) { answeredOn.set_value(QThread::currentThread()); });
  });
  const bool ready = answered.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  EXPECT_TRUE(ready) << "the asking thread's loop answers";
  if (ready) {
    EXPECT_EQ(answered.get(), &asker);
  }
  asker.quit();
  asker.wait();
  EXPECT_EQ(store.authorizationStatus(EntityType::Reminder), AuthorizationStatus::Authorized);

  Store missing("/proc/no-such-store");
  EXPECT_EQ(missing.authorizationStatus(EntityType::Event), AuthorizationStatus::Denied);
  EXPECT_TRUE(missing.sources().isEmpty());
  answer = -1;
  missing.requestAccess(EntityType::Event, [&](bool granted) { answer = granted; });
  ASSERT_TRUE(foundation::dispatch::runMainUntilIdle());
  EXPECT_EQ(answer, 0);
}

// What a vdir storage pointed at the root writes: calendar folders right below it. They are
// calendars of the local account; items nothing would read are logged, not dropped silently.
TEST(StoreLayout, aCalendarFolderRightBelowTheRootIsACalendarOfTheLocalAccount) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  { Store first(temp.root()); }  // the first run's local account
  writeFile(temp.root() + "/work/a.ics", ics(event("a", "SUMMARY:Standup\nDTSTART:20260105T100000Z")));
  writeFile(temp.root() + "/work/displayname", "Work");
  writeFile(temp.root() + "/home/color", "#00FF00");  // a collection synced before it has items
  writeFile(temp.root() + "/stray.ics", ics(event("s", "SUMMARY:Stray\nDTSTART:20260105T100000Z")));
  temp.put("b.ics", ics(event("b", "SUMMARY:Team\nDTSTART:20260106T100000Z")), "acct", "team");
  writeFile(temp.root() + "/acct/loose.ics", ics(event("l", "SUMMARY:Loose\nDTSTART:20260105T100000Z")));
  writeFile(temp.calendarFolder("acct", "team") + "/old/c.ics",
            ics(event("c", "SUMMARY:Nested\nDTSTART:20260105T100000Z")));

  testsupport::ScopedMessageCapture log;
  Store store(temp.root());
  QStringList sources;
  for (const SourcePtr& s : store.sources()) sources << s->title;
  EXPECT_EQ(sources, QStringList({"acct", "On My Computer"}));
  const SourcePtr local = store.sources()[1];
  QStringList titles;
  for (const CalendarPtr& c : store.calendars(local, EntityType::Event)) titles << c->title;
  EXPECT_EQ(titles, QStringList({"home", "Calendar", "Work"}));
  QStringList seen;
  for (const EventPtr& e : store.events(at("2026-01-01T00:00"), at("2026-02-01T00:00"))) seen << e->title;
  seen.sort();
  EXPECT_EQ(seen, QStringList({"Standup", "Team"}));
  for (const char* what :
       {"directly in the store's folder (1)", "in the account folder acct (1)", "a folder inside a calendar"})
    EXPECT_EQ(log.warnings().filter(what).size(), 1) << what;

  // Read again, after a rescan, and by a second store: the same calendar, under the same identifier.
  const CalendarPtr work = store.events(at("2026-01-05T00:00"), at("2026-01-05T23:00")).value(0)->calendar;
  EXPECT_EQ(work->folder, temp.root() + "/work");
  EXPECT_EQ(work->source->sourceIdentifier, local->sourceIdentifier);
  store.refreshSourcesIfNecessary();
  EXPECT_EQ(log.warnings().filter("in the account folder acct").size(), 1);  // logged once
  EXPECT_EQ(store.calendar(work->calendarIdentifier)->title, "Work");
  EXPECT_EQ(Store(temp.root()).calendar(work->calendarIdentifier)->title, "Work");

  // Written to and changed like any calendar.
  EventPtr e = store.newEvent();
  e->calendar = work;
  e->title = "Review";
  e->startDate = at("2026-01-07T10:00");
  e->endDate = at("2026-01-07T11:00");
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  EXPECT_EQ(QFileInfo(e->file.path).path(), temp.root() + "/work");
  EXPECT_EQ(store.calendarItem(e->calendarItemIdentifier)->title, "Review");
  writeFile(temp.root() + "/home/h.ics", ics(event("h", "SUMMARY:Garden\nDTSTART:20260108T100000Z")));
  store.refreshSourcesIfNecessary();
  EXPECT_EQ(store.events(at("2026-01-08T00:00"), at("2026-01-09T00:00")).value(0)->calendar->title, "home");
}

// Every calendar of every account is read, whatever else its folder holds: a plain item and one
// reached through a link are read, a pipe with an item's name is passed over without waiting on
// it, and an item changed later is read again.
TEST(StoreLayout, eachCalendarReadsItsItemsAndPassesOverWhatIsNoFile) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  QStringList expected;
  for (const char* account : {"home", "work"})
    for (int c = 0; c < 3; ++c) {
      const QString calendar = QString("c%1").arg(c);
      for (int i = 0; i < 20; ++i) {
        const QByteArray title =
            QByteArray(account) + "-" + calendar.toLatin1() + "-" + QByteArray::number(i);
        temp.put(QString("%1.ics").arg(i),
                 ics(event(title, "SUMMARY:" + title + "\nDTSTART:20260105T100000Z")), account, calendar);
        expected << QString::fromLatin1(title);
      }
    }
  const QString folder = temp.calendarFolder("work", "c0");
  writeFile(folder + "/target.txt", ics(event("linked", "SUMMARY:Linked\nDTSTART:20260105T100000Z")));
  ASSERT_TRUE(QFile::link(folder + "/target.txt", folder + "/linked.ics"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.ics").constData(), 0600), 0);
  expected << "Linked";
  expected.sort();

  Store store(temp.root());
  const auto titles = [&] {
    QStringList seen;
    for (const EventPtr& e : store.events(at("2026-01-05T00:00"), at("2026-01-06T00:00"))) seen << e->title;
    seen.sort();
    return seen;
  };
  EXPECT_EQ(titles(), expected);
  EXPECT_EQ(store.calendars(EntityType::Event).size(), 6);

  writeFile(temp.calendarFolder("home", "c2") + "/5.ics",
            ics(event("home-c2-5", "SUMMARY:Changed\nDTSTART:20260105T100000Z")));
  store.refreshSourcesIfNecessary();
  expected.removeOne("home-c2-5");
  expected << "Changed";
  expected.sort();
  EXPECT_EQ(titles(), expected);
}

// Metadata files another program put in the folders that are no plain files: a FIFO (which
// would block the start for good) or a link to a device that never ends. The store opens in
// bounded time, each is skipped with a log line, and the calendars read as if it were not there.
TEST(StoreLayout, metadataThatIsNoPlainFileIsSkipped) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("a.ics", ics(event("a", "SUMMARY:A\nDTSTART:20260105T100000Z")), "acct", "work");
  temp.put("b.ics", ics(event("b", "SUMMARY:B\nDTSTART:20260105T110000Z")), "acct", "home");
  const QString work = temp.calendarFolder("acct", "work"), home = temp.calendarFolder("acct", "home");
  const QStringList fifos{work + "/displayname", home + "/.quenby-calendar",
                          temp.root() + "/acct/.quenby-source"};
  for (const QString& fifo : fifos) ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", work + "/color"));
  ASSERT_TRUE(QFile::link("/dev/urandom", home + "/displayname"));
  ASSERT_TRUE(QFile::link("/dev/zero", work + "/.quenby-calendar"));
  writeFile(home + "/color", QByteArray(64 * 1024, '#'));  // a plain file, far too long

  testsupport::ScopedMessageCapture log;
  auto opened = std::async(std::launch::async, [&] {
    Store store(temp.root());
    QStringList titles;
    for (const CalendarPtr& c : store.calendars(EntityType::Event)) titles << c->title;
    titles.sort();
    return titles;
  });
  if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // Lets a reader blocked in a FIFO go, so that the failure ends.
    for (const QString& fifo : fifos)
      ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
    FAIL() << "the store did not open";
  }
  EXPECT_EQ(opened.get(), QStringList({"home", "work"}));
  for (const QString& path : fifos + QStringList{work + "/color", home + "/displayname", home + "/color"})
    EXPECT_TRUE(log.contains(path)) << path.toStdString();
}

// A root that holds only a vdir storage's calendars gets no first-run layout: an account for
// the root holds them, and a calendar made there is a folder right below the root.
TEST(StoreLayout, aRootOfCalendarFoldersAloneIsOneLocalAccount) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  writeFile(temp.root() + "/work/a.ics", ics(event("a", "SUMMARY:Standup\nDTSTART:20260105T100000Z")));
  Store store(temp.root());
  ASSERT_EQ(store.sources().size(), 1);
  EXPECT_EQ(store.sources()[0]->title, "On My Computer");
  EXPECT_EQ(store.sources()[0]->sourceType, SourceType::Local);
  ASSERT_EQ(store.calendars(EntityType::Event).size(), 1);
  EXPECT_FALSE(QFileInfo::exists(temp.root() + "/local"));
  EXPECT_EQ(store.defaultCalendarForNewEvents()->title, "work");

  auto made = store.newCalendar(EntityType::Event);
  made->title = "Trips";
  ASSERT_TRUE(store.saveCalendar(made));
  EXPECT_EQ(made->folder, temp.root() + "/Trips");
  const CalendarPtr trips = store.calendar(made->calendarIdentifier);
  ASSERT_TRUE(trips);
  EXPECT_EQ(trips->title, "Trips");
  ASSERT_TRUE(store.removeCalendar(trips));
  EXPECT_FALSE(QFileInfo::exists(temp.root() + "/Trips"));
}

// A calendar made without an account named stays on this computer: in the store's own "local"
// account, else in a local one that is no synced folder linked in, never in a synced one.
TEST(StoreLayout, aNewCalendarWithoutAnAccountIsMadeInTheLocalOne) {
  TempStore temp;
  writeFile(temp.calendarFolder("acme", "team") + "/displayname", "Team");  // listed before "local"
  writeFile(temp.calendarFolder("local", "calendar") + "/displayname", "Calendar");
  {
    Store store(temp.root());
    const auto made = store.newCalendar(EntityType::Event);
    ASSERT_TRUE(made->source);
    EXPECT_EQ(QFileInfo(made->source->folder).fileName(), "local");
  }
  QTemporaryDir synced;
  writeFile(synced.path() + "/work/displayname", "Work");
  QDir(temp.root() + "/local").removeRecursively();
  QDir(temp.root() + "/acme").removeRecursively();
  ASSERT_TRUE(QFile::link(synced.path(), temp.root() + "/a-synced"));
  writeFile(temp.calendarFolder("mine", "calendar") + "/displayname", "Calendar");
  Store store(temp.root());
  const auto made = store.newCalendar(EntityType::Event);
  ASSERT_TRUE(made->source);
  EXPECT_EQ(QFileInfo(made->source->folder).fileName(), "mine");
}
