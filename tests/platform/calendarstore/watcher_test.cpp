// Outside changes reach the store through its watcher, once per batch.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/calendarstore/store.h"
#include "platform/foundation/notificationcenter.h"
#include "tests/platform/calendarstore/fixtures.h"

using namespace calendarstore;
using namespace storetest;

namespace {

class PostCounter {
 public:
  PostCounter() {
    token_ = foundation::NotificationCenter::shared().addObserver(
        Store::changedNotification, foundation::NotificationCenter::Queue::Posting,
        [this](const auto&) { ++posts; });
  }
  ~PostCounter() { foundation::NotificationCenter::shared().removeObserver(token_); }
  // Runs the event loop until `count` posts arrived, then a little longer to catch extra ones.
  bool waitFor(int count) {
    QElapsedTimer timer;
    timer.start();
    while (posts < count && timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 until = timer.elapsed() + 400;
    while (timer.elapsed() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return posts == count;
  }
  std::atomic<int> posts{0};

 private:
  foundation::NotificationCenter::Token token_;
};

QStringList titlesInJanuary(const Store& store) {
  QStringList out;
  for (const auto& e : store.events(at("2026-01-01T00:00"), at("2026-02-01T00:00"))) out << e->title;
  return out;
}

}  // namespace

TEST(StoreWatcher, postsOncePerBatchAndRereadsChangedFiles) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("a.ics", ics(event("a", "SUMMARY:A\nDTSTART:20260105T100000Z")));
  Store store(temp.root());
  store.setDebounceForTesting(100);
  PostCounter counter;

  // Three files at once: one notification.
  temp.put("b.ics", ics(event("b", "SUMMARY:B\nDTSTART:20260106T100000Z")));
  temp.put("c.ics", ics(event("c", "SUMMARY:C\nDTSTART:20260107T100000Z")));
  temp.put("d.ics", ics(event("d", "SUMMARY:D\nDTSTART:20260108T100000Z")));
  ASSERT_TRUE(counter.waitFor(1));
  EXPECT_EQ(titlesInJanuary(store), QStringList({"A", "B", "C", "D"}));

  // Written in place (no rename), as some tools do.
  QFile f(temp.calendarFolder() + "/a.ics");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(ics(event("a", "SUMMARY:A2\nDTSTART:20260105T100000Z")));
  f.close();
  ASSERT_TRUE(counter.waitFor(2));
  EXPECT_EQ(titlesInJanuary(store), QStringList({"A2", "B", "C", "D"}));

  // Replaced by rename, removed, and a whole new calendar.
  writeFile(temp.calendarFolder() + "/.b.tmp", ics(event("b", "SUMMARY:B2\nDTSTART:20260106T100000Z")));
  QFile::remove(temp.calendarFolder() + "/b.ics");
  QFile::rename(temp.calendarFolder() + "/.b.tmp", temp.calendarFolder() + "/b.ics");
  QFile::remove(temp.calendarFolder() + "/c.ics");
  temp.put("e.ics", ics(event("e", "SUMMARY:E\nDTSTART:20260109T100000Z")), "acct", "new");
  ASSERT_TRUE(counter.waitFor(3));
  EXPECT_EQ(titlesInJanuary(store), QStringList({"A2", "B2", "D", "E"}));
  EXPECT_EQ(store.calendars(EntityType::Event).size(), 2);

  // A dot-file changing is no change of the store.
  writeFile(temp.calendarFolder() + "/.lock", "x");
  EXPECT_TRUE(counter.waitFor(3));
}

// A tool that keeps writing, never pausing as long as the watcher waits for quiet, is still read
// as it goes, in a few batches rather than one per file or one at its end.
TEST(StoreWatcher, aLongRunOfWritesIsReadInBatchesAsItGoes) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("a.ics", ics(event("a", "SUMMARY:A\nDTSTART:20260105T100000Z")));
  Store store(temp.root());
  store.setDebounceForTesting(200);  // quieter than the writes ever are; read at least every 300 ms
  PostCounter counter;
  int written = 0, postsWhileWriting = 0;
  QTimer writer;
  QEventLoop loop;
  QObject::connect(&writer, &QTimer::timeout, [&] {
    if (written == 80) {
      postsWhileWriting = counter.posts;
      writer.stop();
      loop.quit();
      return;
    }
    ++written;
    temp.put(QString("run%1.ics").arg(written),
             ics(event("run" + QByteArray::number(written), "SUMMARY:R\nDTSTART:20260110T100000Z")));
  });
  writer.start(20);
  loop.exec();
  EXPECT_GE(postsWhileWriting, 2);
  // The last batch comes after the run; every file is in by then.
  QElapsedTimer timer;
  timer.start();
  while (store.events(at("2026-01-10T00:00"), at("2026-01-11T00:00")).size() < written &&
         timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(store.events(at("2026-01-10T00:00"), at("2026-01-11T00:00")).size(), written);
  EXPECT_LT(counter.posts.load(), written / 4);
}

TEST(StoreWatcher, refreshPostsOnlyWhenSomethingChanged) {
  TempStore temp;
  temp.put("a.ics", ics(event("a", "SUMMARY:A\nDTSTART:20260105T100000Z")));
  Store store(temp.root());
  PostCounter counter;
  store.refreshSourcesIfNecessary();
  EXPECT_EQ(counter.posts, 0);
  writeFile(temp.calendarFolder() + "/displayname", "Renamed");
  store.refreshSourcesIfNecessary();
  EXPECT_EQ(counter.posts, 1);
  EXPECT_EQ(store.calendars(EntityType::Event)[0]->title, "Renamed");
}

TEST(StoreWatcher, queriesFromOtherThreadsWhileTheStoreRescans) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  // Enough repeating items that queries take the parallel path too.
  for (int i = 0; i < 600; ++i) {
    temp.put(QString("w%1.ics").arg(i), ics(event("w" + QByteArray::number(i),
                                                  "SUMMARY:W\nDTSTART:20260105T100000Z\nRRULE:FREQ=WEEKLY")));
  }
  Store store(temp.root());
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        const auto events = store.events(at("2026-02-01T00:00"), at("2026-03-01T00:00"));
        if (events.size() < 600 * 4) ++bad;
        for (const auto& e : events) {
          if (!e->calendar || e->title != "W") ++bad;
        }
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    temp.put(QString("extra%1.ics").arg(round),
             ics(event("x" + QByteArray::number(round), "SUMMARY:W\nDTSTART:20260210T100000Z")));
    store.refreshSourcesIfNecessary();
  }
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(store.events(at("2026-02-01T00:00"), at("2026-03-01T00:00")).size(), 600 * 4 + 20);
}

TEST(StoreWatcher, backgroundRefreshKeepsWritesMadeMeanwhile) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("a.ics", ics(event("a", "SUMMARY:A\nDTSTART:20260105T100000Z")));
  Store store(temp.root());
  store.setDebounceForTesting(60000);  // only the refresh may see outside files
  PostCounter counter;
  store.refreshSourcesInBackground();
  EXPECT_TRUE(counter.waitFor(0));

  temp.put("b.ics", ics(event("b", "SUMMARY:B\nDTSTART:20260106T100000Z")));
  store.refreshSourcesInBackground();
  // An own write while the rescan runs: the rescan's older picture must not hide it.
  EventPtr c = store.newEvent();
  c->calendar = store.calendars(EntityType::Event)[0];
  c->title = "C";
  c->startDate = at("2026-01-07T10:00");
  c->endDate = c->startDate + 3600;
  ASSERT_TRUE(store.saveEvent(c, Span::ThisEvent));
  ASSERT_TRUE(counter.waitFor(2));
  EXPECT_EQ(titlesInJanuary(store), QStringList({"A", "B", "C"}));
}

// A sync that makes a calendar folder right below the root, then fills it, while the store runs.
TEST(StoreWatcher, seesACalendarFolderMadeRightBelowTheRoot) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  Store store(temp.root());  // the first run's local account, then the sync's calendar beside it
  PostCounter counter;
  store.setDebounceForTesting(100);

  writeFile(temp.root() + "/synced/displayname", "Synced");
  writeFile(temp.root() + "/synced/b.ics", ics(event("b", "SUMMARY:B\nDTSTART:20260106T100000Z")));
  ASSERT_TRUE(counter.waitFor(1));
  EXPECT_EQ(titlesInJanuary(store), QStringList({"B"}));
  writeFile(temp.root() + "/synced/c.ics", ics(event("c", "SUMMARY:C\nDTSTART:20260107T100000Z")));
  ASSERT_TRUE(counter.waitFor(2));
  EXPECT_EQ(titlesInJanuary(store), QStringList({"B", "C"}));
  EXPECT_EQ(store.events(at("2026-01-07T00:00"), at("2026-01-08T00:00")).value(0)->calendar->title, "Synced");
}

// What each change did to the items is kept for whoever patches what it loaded: which items,
// and the spans of their occurrences before and after. A change of a calendar itself is not.
TEST(StoreWatcher, tellsWhichItemsAChangeAddedChangedAndRemoved) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("a.ics", ics(event("a", "SUMMARY:A\nDTSTART:20260105T100000Z\nDURATION:PT1H")));
  temp.put("b.ics", ics(event("b", "SUMMARY:B\nDTSTART:20260106T100000Z\nDURATION:PT1H")));
  Store store(temp.root());
  store.setDebounceForTesting(20);
  PostCounter counter;
  const quint64 opened = store.generation();
  EXPECT_EQ(store.itemChangesSince(opened), QList<ItemChange>()) << "nothing since the present";

  temp.put("a.ics", ics(event("a", "SUMMARY:A\nDTSTART:20260205T100000Z\nDURATION:PT1H")));
  ASSERT_TRUE(counter.waitFor(1));
  QFile::remove(temp.calendarFolder() + "/b.ics");
  temp.put("c.ics", ics(event("c", "SUMMARY:C\nDTSTART:20260107T100000Z\nRRULE:FREQ=WEEKLY")));
  ASSERT_TRUE(counter.waitFor(2));

  const auto changes = store.itemChangesSince(opened);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 3) << "a moved, b gone, c new";
  for (const ItemChange& change : *changes)
    EXPECT_EQ(change.calendarIdentifier, store.calendars(EntityType::Event).value(0)->calendarIdentifier);
  const auto covers = [](const std::optional<ItemChange::Span>& span, const char* from, const char* to) {
    return span && span->first <= at(from) && span->second >= at(to);
  };
  const auto a = std::find_if(changes->begin(), changes->end(), [&](const ItemChange& c) {
    const CalendarItemPtr item = store.calendarItem(c.calendarItemIdentifier);
    return item && item->title == "A";
  });
  ASSERT_NE(a, changes->end());
  EXPECT_TRUE(covers(a->before, "2026-01-05T11:00", "2026-01-05T12:00"));
  EXPECT_TRUE(covers(a->after, "2026-02-05T11:00", "2026-02-05T12:00"));
  EXPECT_GT(a->after->first, at("2026-01-05T12:00")) << "the new span lies a month later";
  int gone = 0, added = 0;
  for (const ItemChange& change : *changes) {
    gone += change.before && !change.after;
    if (!change.before && change.after) {
      ++added;
      EXPECT_TRUE(std::isinf(change.after->second)) << "an endless series reaches to the end of time";
    }
  }
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(store.itemChangesSince(store.generation()), QList<ItemChange>());

  const quint64 beforeColour = store.generation();
  writeFile(temp.calendarFolder() + "/color", "#336699");
  ASSERT_TRUE(counter.waitFor(3));
  EXPECT_FALSE(store.itemChangesSince(beforeColour)) << "a new colour is no change of items";
  EXPECT_FALSE(store.itemChangesSince(opened));
}
