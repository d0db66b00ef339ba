#pragma once
// A real calendar store in a temporary folder, a pinned zone, clock and locale,
// and a DataHelper whose loads a test can wait for.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "agenda/appointmentorder.h"
#include "agenda/datahelper.h"
#include "model/calendarsets.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/dispatch.h"
#include "tests/model/waituntil.h"
#include "tests/platform/calendarstore/fixtures.h"

namespace agendatest {

using foundation::Date;
using storetest::at;
using storetest::local;

// Counts the callbacks and where they arrived.
class Recorder : public DataHelperDelegate {
 public:
  // The hook runs before the count goes up, so a test waiting on `past` continues only after the
  // hook has finished.
  void pastEventsLoaded() override {
    pastOnMain = foundation::dispatch::isMainThread();
    if (onPastEvents) onPastEvents();
    ++past;
  }
  void eventsLoaded(bool fetched) override {
    // The flags are stored before the count, so whoever sees the new count also sees the flags of
    // that callback.
    eventsOnMain = foundation::dispatch::isMainThread();
    eventsFetched = fetched;
    ++events;
  }
  void remindersLoaded() override {
    remindersOnMain = foundation::dispatch::isMainThread();
    ++reminders;
  }

  // Atomic because the fixture does not assume that callbacks arrive on the main thread; the flags
  // exist to let a test check it.
  std::atomic<int> past{0}, events{0}, reminders{0};
  std::atomic<bool> pastOnMain{false}, eventsOnMain{false}, remindersOnMain{false}, eventsFetched{false};
  std::function<void()> onPastEvents;
};

inline QByteArray vevent(const QByteArray& uid, const QByteArray& lines) {
  return storetest::ics(storetest::event(uid, lines));
}

inline QByteArray vtodo(const QByteArray& uid, const QByteArray& lines) {
  // Trimming drops a trailing newline from `lines`, which would otherwise leave a blank line
  // before END:VTODO.
  return storetest::ics("BEGIN:VTODO\nUID:" + uid + "\nDTSTAMP:20260101T000000Z\n" + lines.trimmed() +
                        "\nEND:VTODO\n");
}

// Two accounts: Home (calendar "Personal", reminder list "Tasks"; the user is
// me@example.org there) and Office (calendar "Work", reminder list "Tasks").
// Berlin time, Wednesday 25 March 2026 14:00, American English.
class AgendaStore : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::UserDefaults::resetForTesting();
    storetest::writeFile(root() + "/Home/.quenby-source", "title=Home\naddresses=me@example.org\n");
    storetest::writeFile(root() + "/Office/.quenby-source", "title=Office\n");
    calendar("Home", "personal", "events", "Personal", "#1BADF8");
    calendar("Home", "tasks", "reminders", "Tasks", "#FF9500");
    calendar("Office", "work", "events", "Work", "#CC0000");
    calendar("Office", "tasks", "reminders", "Tasks", "#00AA00");
    CalendarSets::shared().load();
  }
  void TearDown() override {
    // Work already queued for the main thread runs while the helper and manager still exist. The
    // helper goes first because it was built on the manager.
    foundation::dispatch::runMainUntilIdle();
    helper.reset();
    manager.reset();
    CalendarSets::shared().load();
    foundation::UserDefaults::resetForTesting();
  }

  QString root() const { return dir.path() + "/calendars"; }
  // Writes a calendar as a folder with three files: the kind of entries it takes, its display name
  // and its colour. `source` is the account's folder, so "Home" and "personal" give Home/personal
  // under root().
  void calendar(const QString& source, const QString& folder, const QByteArray& entities,
                const QString& title, const QByteArray& color) {
    const QString path = root() + "/" + source + "/" + folder;
    storetest::writeFile(path + "/.quenby-calendar", "entities=" + entities + "\n");
    storetest::writeFile(path + "/displayname", title.toUtf8());
    storetest::writeFile(path + "/color", color);
  }
  // An item file in a calendar folder ("Home/personal").
  void put(const QString& folder, const QString& file, const QByteArray& data) {
    storetest::writeFile(root() + "/" + folder + "/" + file, data);
  }
  // The uid also names the file, so uid "a" goes to Home/personal/a.ics by default and each item
  // of a folder needs its own uid.
  void event(const QByteArray& uid, const QByteArray& lines, const QString& folder = "Home/personal") {
    put(folder, uid + ".ics", vevent(uid, lines));
  }
  void todo(const QByteArray& uid, const QByteArray& lines, const QString& folder = "Home/tasks") {
    put(folder, uid + ".ics", vtodo(uid, lines));
  }
  static void set(const char* key, const QVariant& value) {
    PlistManager::shared().defaults().set(value, key);
  }

  // Opens the store as it is now; call after the items are written.
  DataHelper& open() {
    manager = std::make_unique<EventStoreManager>(root());
    helper = std::make_unique<DataHelper>(*manager);
    // The load functions wait on this recorder and use the helper directly, so open() must come
    // before any of them.
    helper->setDelegate(&recorder);
    return *helper;
  }

  QList<VMEventPtr> loadEvents(Date from, Date to, bool singleCopies = false) {
    // Counting from the value before the load keeps an earlier callback from ending the wait: with
    // 2 so far, it lasts until 3. A timeout fails the test without stopping it, and the helper's
    // current list is returned.
    const int before = recorder.events;
    helper->loadEvents(from, to, singleCopies);
    EXPECT_TRUE(modeltest::waitUntil([&] { return recorder.events > before; }));
    return helper->events();
  }
  QList<VMEventPtr> loadPastEvents(Date from, Date to) {
    const int before = recorder.past;
    helper->loadPastEvents(from, to);
    EXPECT_TRUE(modeltest::waitUntil([&] { return recorder.past > before; }));
    return helper->pastEvents();
  }
  // Both bounds are optional and go to the helper as given. The wait is on the reminders count, so
  // an events callback does not end it.
  QList<VMReminderPtr> loadReminders(std::optional<Date> from, std::optional<Date> to, bool completed) {
    const int before = recorder.reminders;
    helper->loadReminders(from, to, completed);
    EXPECT_TRUE(modeltest::waitUntil([&] { return recorder.reminders > before; }));
    return helper->reminders();
  }
  // Events and reminders of a period in display order, as the popover hands them on.
  QList<VMAppointmentPtr> sorted(const QList<VMEventPtr>& events,
                                 const QList<VMReminderPtr>& reminders = {}) {
    // Events and reminders become pointers to their common base here, since the sort works in
    // place on a single list.
    QList<VMAppointmentPtr> all(events.begin(), events.end());
    all.append(QList<VMAppointmentPtr>(reminders.begin(), reminders.end()));
    sortByDisplayOrder(all);
    return all;
  }

  // Declaration order matters: the environment, zone and locale are pinned before the members
  // below are built, and the zone is in force when at() runs for `now`. Destruction goes the other
  // way, so the helper ends before the manager and the recorder.
  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
  testsupport::ScopedNow now{at("2026-03-25T14:00")};
  QTemporaryDir dir;
  Recorder recorder;
  std::unique_ptr<EventStoreManager> manager;
  std::unique_ptr<DataHelper> helper;
};

}  // namespace agendatest
