#include "model/eventstoremanager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <expected>
#include <functional>
#include <random>
#include <thread>

#include "model/calendarsets.h"
#include "model/plistmanager.h"
#include "platform/foundation/dispatch.h"
#include "tests/model/waituntil.h"
#include "tests/platform/calendarstore/fixtures.h"

using calendarstore::Calendar;
using calendarstore::CalendarPtr;
using calendarstore::EntityType;
using calendarstore::Source;
using foundation::UserDefaults;

namespace {

using modeltest::waitUntil;

// Lets queued deliveries arrive, then a little longer to catch extra ones.
void settle(int milliseconds = 300) {
  waitUntil([] { return false; }, milliseconds);
}

CalendarPtr calendarIn(const char* source, const char* title) {
  auto owner = source ? std::make_shared<Source>() : nullptr;
  if (owner) owner->title = source;
  auto calendar = std::make_shared<Calendar>();
  calendar->title = title;
  calendar->source = owner;
  return calendar;
}

QStringList titles(const std::optional<QList<CalendarPtr>>& calendars) {
  QStringList out;
  if (calendars)
    for (const CalendarPtr& c : *calendars) out << c->title;
  return out;
}

// What the popover controller is to the manager: the delegate that answers a
// change with its coalesced refresh, which ends by clearing `refreshing`.
class PopoverStandIn : public QObject, public EventStoreManagerDelegate {
 public:
  explicit PopoverStandIn(EventStoreManager& manager) : manager_(manager) {}
  // Queued refreshes still hold this object: let them run first.
  ~PopoverStandIn() override { foundation::dispatch::runMainUntilIdle(); }
  void eventStoreDidChange() override {
    ++changes;
    onMainThread = onMainThread && foundation::dispatch::isMainThread();
    manager_.requestRefresh([this] {
      ++refreshes;
      manager_.finishRefresh();
    });
  }
  int changes = 0;
  int refreshes = 0;
  bool onMainThread = true;

 private:
  EventStoreManager& manager_;
};

}  // namespace

TEST(CalendarSortOrder, isAStrictOrderBySourceThenTitleIgnoringCase) {
  struct Case {
    const char* sourceA;
    const char* titleA;
    const char* sourceB;
    const char* titleB;
    bool before;
  };
  const Case cases[] = {
      {"iCloud", "x", "Work", "a", true},        {"Work", "a", "iCloud", "x", false},
      {"Work", "alpha", "Work", "Beta", true},   {"Work", "Beta", "Work", "gamma", true},
      {"Work", "gamma", "Work", "alpha", false}, {"work", "b", "Work", "a", false},
      {"Work", "Same", "Work", "same", false},   {"Work", "same", "Work", "Same", false},
      {"Work", "a", "Work", "a", false},         {"Work", "z", nullptr, "a", true},
      {nullptr, "a", "Work", "z", false},        {nullptr, "a", nullptr, "b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calendarSortOrder(calendarIn(c.sourceA, c.titleA), calendarIn(c.sourceB, c.titleB)), c.before)
        << (c.sourceA ? c.sourceA : "-") << "/" << c.titleA << " vs " << (c.sourceB ? c.sourceB : "-") << "/"
        << c.titleB;
  }

  // Sorting any shuffle gives one sequence: by account, then title.
  QList<CalendarPtr> list{calendarIn(nullptr, "none"),   calendarIn("Work", "gamma"),
                          calendarIn("iCloud", "Beta"),  calendarIn("Work", "alpha"),
                          calendarIn("iCloud", "alpha"), calendarIn("Work", "Beta")};
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(list.begin(), list.end(), random);
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return calendarSortOrder(a, b); });
    QStringList seen;
    for (const auto& c : list) seen << (c->source ? c->source->title : "-") + "/" + c->title;
    EXPECT_EQ(seen, (QStringList{"iCloud/alpha", "iCloud/Beta", "Work/alpha", "Work/Beta", "Work/gamma",
                                 "-/none"}));
  }
}

namespace {

// A store of two accounts: iCloud (alpha, Beta, a read-only "Shared" and a reminder
// list "Tasks") and Work (gamma, and "Errands" that holds both kinds).
class EventStoreManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserDefaults::resetForTesting();
    calendar("iCloud", "alpha", "entities=events\n");
    calendar("iCloud", "beta", "entities=events\n", "Beta");
    calendar("iCloud", "shared", "entities=events\nreadonly=true\n", "Shared");
    calendar("iCloud", "tasks", "entities=reminders\n", "Tasks");
    calendar("Work", "gamma", "entities=events\n");
    calendar("Work", "errands", "entities=events,reminders\n", "Errands");
    storetest::writeFile(root() + "/Work/.quenby-source",
                         "default-events=gamma\ndefault-reminders=errands\n");
    CalendarSets::shared().load();  // no stored sets: no active set
  }
  void TearDown() override {
    foundation::dispatch::runMainUntilIdle();
    CalendarSets::shared().load();
    UserDefaults::resetForTesting();
  }

  QString root() const { return dir.path() + "/calendars"; }
  void calendar(const QString& source, const QString& folder, const QByteArray& meta,
                const QString& title = {}) {
    const QString path = root() + "/" + source + "/" + folder;
    storetest::writeFile(path + "/.quenby-calendar", meta);
    if (!title.isEmpty()) storetest::writeFile(path + "/displayname", title.toUtf8());
  }
  QString idOf(EventStoreManager& manager, const QString& title) {
    for (EntityType type : {EntityType::Event, EntityType::Reminder})
      for (const CalendarPtr& c : manager.eventStore().calendars(type))
        if (c->title == title) return c->calendarIdentifier;
    ADD_FAILURE() << "no calendar " << title.toStdString();
    return {};
  }

  testsupport::ScopedXdg xdg;
  QTemporaryDir dir;
};

TEST_F(EventStoreManagerTest, listsTheCalendarsOfASetInOrder) {
  EventStoreManager manager(root());
  EXPECT_EQ(titles(manager.eventCalendars(false)),
            (QStringList{"alpha", "Beta", "Shared", "Errands", "gamma"}));
  EXPECT_EQ(titles(manager.reminderCalendars(false)), (QStringList{"Tasks", "Errands"}));
  EXPECT_EQ(titles(manager.eventCalendars(true)), (QStringList{"alpha", "Beta", "Errands", "gamma"}));

  CalendarSet set;
  set.setShows(idOf(manager, "Errands"), CalendarSet::kEventsVisible, false);
  set.setShows(idOf(manager, "alpha"), CalendarSet::kRemindersVisible, false);  // no reminders there anyway
  set.setShows(idOf(manager, "Shared"), CalendarSet::kEventsVisible, true);
  EXPECT_EQ(titles(manager.eventCalendars(false, &set)), (QStringList{"alpha", "Beta", "Shared", "gamma"}));
  EXPECT_EQ(titles(manager.reminderCalendars(false, &set)), (QStringList{"Tasks", "Errands"}));
  // Shown by the set, but read-only.
  EXPECT_EQ(titles(manager.eventCalendars(true, &set)), (QStringList{"alpha", "Beta", "gamma"}));

  // Nothing left is nothing, not an empty list.
  set.setShows(idOf(manager, "Tasks"), CalendarSet::kRemindersVisible, false);
  set.setShows(idOf(manager, "Errands"), CalendarSet::kRemindersVisible, false);
  EXPECT_EQ(manager.reminderCalendars(false, &set), std::nullopt);
}

TEST_F(EventStoreManagerTest, withoutAGivenSetTheActiveSetDecides) {
  EventStoreManager manager(root());
  auto& settings = PlistManager::shared().defaults();
  QVariantMap hidden{{idOf(manager, "gamma"), QVariantMap{{"eventsVisible", false}}}};
  settings.set(
      QVariantList{QVariantMap{{"name", "Default"}}, QVariantMap{{"name", "Work"}, {"calendars", hidden}}},
      CalendarSets::kSetsKey);
  settings.set(qint64(0), CalendarSets::kActiveKey);
  CalendarSets::shared().load();
  EXPECT_EQ(titles(manager.eventCalendars(true)), (QStringList{"alpha", "Beta", "Errands", "gamma"}));
  CalendarSets::shared().setActive(1);
  EXPECT_EQ(titles(manager.eventCalendars(true)), (QStringList{"alpha", "Beta", "Errands"}));
}

TEST_F(EventStoreManagerTest, choosesTheDefaultCalendarFromTheSetAndTheStore) {
  EventStoreManager manager(root());
  ASSERT_EQ(manager.eventStore().defaultCalendarForNewEvents()->title, "gamma");
  ASSERT_EQ(manager.eventStore().defaultCalendarForNewReminders()->title, "Errands");
  const auto title = [](const CalendarPtr& c) { return c ? c->title : QString("none"); };

  CalendarSet set;
  EXPECT_EQ(title(manager.defaultEventCalendar(&set)), "gamma");  // no default of its own
  set.setDefaultCalendar(idOf(manager, "Beta"));
  EXPECT_EQ(title(manager.defaultEventCalendar(&set)), "Beta");

  // The set's default is hidden: the store's default while that one is visible and writable…
  set.setShows(idOf(manager, "Beta"), CalendarSet::kEventsVisible, false);
  EXPECT_EQ(title(manager.defaultEventCalendar(&set)), "gamma");
  // …else the first visible writable calendar.
  set.setShows(idOf(manager, "gamma"), CalendarSet::kEventsVisible, false);
  EXPECT_EQ(title(manager.defaultEventCalendar(&set)), "alpha");
  // A read-only default counts as hidden.
  set.setDefaultCalendar(idOf(manager, "Shared"));
  EXPECT_EQ(title(manager.defaultEventCalendar(&set)), "alpha");

  // Without a default list, the store's is used even where the set hides it.
  set.setShows(idOf(manager, "Errands"), CalendarSet::kRemindersVisible, false);
  EXPECT_EQ(title(manager.defaultReminderCalendar(&set)), "Errands");
  set.setDefaultList(idOf(manager, "Tasks"));
  EXPECT_EQ(title(manager.defaultReminderCalendar(&set)), "Tasks");
  // No visible writable list at all: the set's own default, chosen among the hidden ones…
  set.setShows(idOf(manager, "Tasks"), CalendarSet::kRemindersVisible, false);
  EXPECT_EQ(title(manager.defaultReminderCalendar(&set)), "Tasks");
  // …else the store's default.
  set.setDefaultList(idOf(manager, "Shared"));
  EXPECT_EQ(title(manager.defaultReminderCalendar(&set)), "Errands");
}

TEST_F(EventStoreManagerTest, ownWritesPassWithoutReachingTheDelegate) {
  EventStoreManager manager(root());
  PopoverStandIn popover(manager);

  // No delegate yet: a change is dropped, an expected own write still consumed.
  manager.ignoreChange = 1;
  manager.storeChanged();
  manager.storeChanged();
  EXPECT_EQ(manager.ignoreChange, 0);
  EXPECT_EQ(popover.changes, 0);

  manager.setDelegate(&popover);
  manager.ignoreChange = 2;
  for (int i = 0; i < 3; ++i) manager.storeChanged();
  EXPECT_EQ(manager.ignoreChange, 0);
  EXPECT_EQ(popover.changes, 1);

  // A guarded write that fails leaves no count behind; one that succeeds leaves one for its notification.
  const auto failing = [] { return std::expected<int, QString>(std::unexpected(QString("disk full"))); };
  const auto succeeding = [] { return std::expected<int, QString>(42); };
  EXPECT_FALSE(manager.withoutReload(failing));
  EXPECT_EQ(manager.ignoreChange, 0);
  EXPECT_EQ(manager.withoutReload(succeeding), 42);
  EXPECT_EQ(manager.ignoreChange, 1);
  manager.storeChanged();
  manager.storeChanged();
  EXPECT_EQ(popover.changes, 2);
}

TEST_F(EventStoreManagerTest, outsideChangesReachTheDelegateOnTheMainQueue) {
  EventStoreManager manager(root());
  manager.eventStore().setDebounceForTesting(30);
  EXPECT_TRUE(manager.observerStarted());
  {
    PopoverStandIn popover(manager);
    manager.setDelegate(&popover);
    storetest::writeFile(root() + "/Work/gamma/a.ics",
                         storetest::ics(storetest::event("a", "SUMMARY:A\nDTSTART:20260105T100000Z")));
    ASSERT_TRUE(waitUntil([&] { return popover.refreshes == 1; }));
    EXPECT_EQ(popover.changes, 1);
    EXPECT_TRUE(popover.onMainThread);
    EXPECT_FALSE(manager.refreshing);
  }
  // The delegate is gone: the next change finds none.
  EXPECT_EQ(manager.delegate(), nullptr);
  storetest::writeFile(root() + "/Work/gamma/b.ics",
                       storetest::ics(storetest::event("b", "SUMMARY:B\nDTSTART:20260105T110000Z")));
  settle();

  // Once stopped, changes are no longer observed.
  PopoverStandIn later(manager);
  manager.setDelegate(&later);
  manager.observeStoreChanges(false);
  EXPECT_FALSE(manager.observerStarted());
  storetest::writeFile(root() + "/Work/gamma/c.ics",
                       storetest::ics(storetest::event("c", "SUMMARY:C\nDTSTART:20260105T120000Z")));
  settle();
  EXPECT_EQ(later.changes, 0);
}

TEST_F(EventStoreManagerTest, refreshesTheSourcesPeriodically) {
  EventStoreManager manager(root(), std::chrono::milliseconds(100));
  manager.eventStore().setDebounceForTesting(60'000);  // only the periodic refresh can see the change
  PopoverStandIn popover(manager);
  manager.setDelegate(&popover);
  calendar("Work", "new", "entities=events\n", "Added");
  ASSERT_TRUE(waitUntil([&] { return titles(manager.eventCalendars(false)).contains("Added"); }));
  ASSERT_TRUE(waitUntil([&] { return popover.changes >= 1; }));
}

TEST_F(EventStoreManagerTest, queuedRefreshesAndRebuildsAbsorbLaterRequests) {
  EventStoreManager manager(root());
  QStringList order;
  const auto refresh = [&] {
    order << "refresh";
    // The rebuild waits for this refresh, so it is queued behind it.
    foundation::dispatch::after(0.2, [&] {
      order << "refresh done";
      manager.finishRefresh();
    });
  };
  const auto rebuild = [&] {
    order << "rebuild";
    EXPECT_TRUE(manager.indexing);
    manager.finishRebuild();
  };

  // With a refresh running, exactly one of many concurrent requests is queued.
  manager.refreshing = true;
  std::atomic<int> claimed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      if (manager.requestRefresh(refresh)) ++claimed;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(claimed, 1);
  EXPECT_TRUE(manager.requestRebuild(rebuild));
  EXPECT_FALSE(manager.requestRebuild(rebuild));
  settle(250);
  EXPECT_TRUE(order.isEmpty());
  manager.finishRefresh();
  ASSERT_TRUE(waitUntil([&] { return order.contains("refresh"); }));
  manager.afterRefresh([&] { order << "after"; });

  ASSERT_TRUE(waitUntil([&] { return order.contains("rebuild") && order.contains("after"); }));
  EXPECT_EQ(order.indexOf("refresh"), 0);
  EXPECT_LT(order.indexOf("refresh done"), order.indexOf("rebuild"));
  EXPECT_LT(order.indexOf("refresh done"), order.indexOf("after"));
  EXPECT_FALSE(manager.refreshingWait);
  EXPECT_FALSE(manager.indexingWait);
  EXPECT_FALSE(manager.indexing);

  // All clear: the next request is queued again.
  EXPECT_TRUE(manager.requestRefresh([&] { manager.finishRefresh(); }));
  foundation::dispatch::runMainUntilIdle();
}

}  // namespace
