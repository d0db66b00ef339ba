// Measures one rebuild of the alarm notifications and search items over a generated store,
// the search index's writes and queries, and desktop searches that ask far too much.
//   notifications_bench [--items N] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTemporaryDir>
#include <QThread>

#include "app/notificationmanager.h"
#include "bench/store_generator.h"
#include "model/eventstoremanager.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/userdefaults.h"
#include "platform/notifications/usernotificationcenter.h"
#include "platform/search/desktopsearch.h"
#include "platform/search/searchableindex.h"
#include "tests/support/privatebus.h"

namespace {

// The objects that main builds once and the benchmarks share. Nothing here is owned except the
// directory path: main fills it when all of them exist and empties it before they are destroyed.
struct Fixture {
  EventStoreManager* storeManager = nullptr;
  notifications::UserNotificationCenter* center = nullptr;
  search::SearchableIndex* index = nullptr;
  NotificationManager* manager = nullptr;
  QString dir;
  testsupport::PrivateBus* bus = nullptr;
};
Fixture fixture;

void rebuildOnce() {
  // Raised by hand before the rebuild starts, so that the loop below cannot find it still down and
  // leave before the work has begun.
  fixture.storeManager->indexing = true;
  fixture.manager->rebuild();
  // The rebuild is over when the flag falls, and the event loop must turn meanwhile for work that
  // reports back to this thread. The short sleep gives up the processor between turns. There is no
  // time limit, so a flag that stays up would hang the bench.
  while (fixture.storeManager->indexing) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::usleep(50);
  }
  // Work still queued for the main thread is run now, so it counts towards this rebuild and not
  // the next.
  foundation::dispatch::runMainUntilIdle();
}

void BM_Rebuild(benchmark::State& state) {
  for (auto _ : state) rebuildOnce();
  // Read once after the last rebuild, as the size of the result that the time belongs to.
  state.counters["requests"] = double(fixture.center->pendingRequests().size());
  state.counters["items"] = double(fixture.index->items().size());
}
// Wall-clock time, because the sleeps in the wait and work on other threads would be missing from
// this thread's processor time.
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds the same n items on each call: half-hour events an hour apart, with the eight words used
// in turn. Item 12 is "Café 12", since 12 % 8 = 4. The start is computed in int within the
// identifier and the dates, which holds up to about 105,000 items.
QList<search::SearchableItem> sampleItems(int n) {
  QList<search::SearchableItem> items;
  const QStringList words{"Standup", "Dentist", "Review", "Lunch", "Café", "Budget", "Call", "Trip"};
  for (int i = 0; i < n; ++i) {
    search::SearchableItem item;
    item.uniqueIdentifier = QString("0.cal-%1.%2.0").arg(i).arg(1768468800 + i * 3600);
    item.attributeSet.contentType = search::kContentTypeCalendarEvent;
    item.attributeSet.title = words[i % words.size()] + " " + QString::number(i);
    item.attributeSet.keywords = {"qnby", "QNBY"};
    item.attributeSet.startDate = 1768468800 + i * 3600;
    item.attributeSet.endDate = *item.attributeSet.startDate + 1800;
    item.expirationDate = item.attributeSet.endDate;
    items.append(item);
  }
  return items;
}

void BM_IndexWrite(benchmark::State& state) {
  // A file of its own, so the index that the rebuild benchmark fills and counts stays untouched.
  search::SearchableIndex index(fixture.dir + "/write-index.json");
  const auto items = sampleItems(int(state.range(0)));
  for (auto _ : state) {
    // Emptying is timed along with writing, so each round writes the full set into an empty index
    // and does not replace items already there.
    index.deleteAllSearchableItems();
    index.indexSearchableItems(items);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexWrite)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_IndexQuery(benchmark::State& state) {
  search::SearchableIndex index(fixture.dir + "/query-index.json");
  index.indexSearchableItems(sampleItems(int(state.range(0))));
  // The query is plain lower case where the titles have "Café", so case and accent both stand
  // between it and a title such as "Café 12".
  for (auto _ : state) benchmark::DoNotOptimize(index.query("cafe 1"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexQuery)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// What one desktop search costs when the caller asks far too much, and the first search after a
// rebuild of the index when an item's title is long and accented.
void BM_HostileSearch(benchmark::State& state) {
  search::SearchableIndex index(fixture.dir + "/hostile-index.json");
  QList<search::SearchableItem> items = sampleItems(1000);
  items[0].attributeSet.title = QString(262000, QChar(0xe9));
  index.indexSearchableItems(items);
  // No connection of this name has been opened, so the object is not on a bus; resultsFor is
  // called directly and only the search itself is timed.
  search::DesktopSearch desktop(QDBusConnection(QStringLiteral("none")), index);
  QStringList terms;
  // The terms are built before the loop, so their own cost stays out of the result. The second
  // case repeats two characters 5 * 1024 * 1024 times, which gives 10,485,760 characters.
  switch (state.range(0)) {
    case 0:
      state.SetLabel("a million terms");
      terms = QStringList(1000000, "lunch");
      break;
    case 1:
      state.SetLabel("one 10 MB term of words");
      terms = {QString("e ").repeated(5 * 1024 * 1024)};
      break;
    case 2:
      state.SetLabel("one 1 MB term of accented letters");
      terms = {QString(1024 * 1024, QChar(0xe9))};
      break;
    default:
      state.SetLabel("first search after a rebuild");
      terms = {"eee"};
      break;
  }
  for (auto _ : state) {
    // Only the last case refills the index, with the clock stopped, so that each timed search is
    // the first one after a change. The other cases search an unchanged index again and again.
    if (state.range(0) == 3) {
      state.PauseTiming();
      index.deleteAllSearchableItems();
      index.indexSearchableItems(items);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(desktop.resultsFor(terms));
  }
}
BENCHMARK(BM_HostileSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// One desktop search (what GetInitialResultSet and a runner's Match ask the index) over items
// whose titles are a megabyte of one letter, for a word that the titles repeat all but once.
void BM_LongTitleSearch(benchmark::State& state) {
  // The count is part of the file name, so the runs with 20 and 60 titles do not open each other's
  // index.
  search::SearchableIndex index(fixture.dir + QString("/long-title-index-%1.json").arg(state.range(0)));
  QList<search::SearchableItem> items = sampleItems(int(state.range(0)));
  for (search::SearchableItem& item : items) item.attributeSet.title = QString(1 << 20, 'a');
  index.replaceAllSearchableItems(items);
  search::DesktopSearch desktop(QDBusConnection(QStringLiteral("none")), index);
  // The titles hold nothing but "a", so the leading "b" rules out a match. The 255 letters after
  // it fit at almost every position, which makes a comparison that starts at the word's end go
  // through all of them before it fails.
  const QStringList terms{"b" + QString(255, 'a')};
  benchmark::DoNotOptimize(desktop.resultsFor(terms));  // the first search folds the titles
  for (auto _ : state) benchmark::DoNotOptimize(desktop.resultsFor(terms));
  state.SetLabel("1 MB titles");
}
BENCHMARK(BM_LongTitleSearch)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// The same as a runner asks it over the bus, the answer included: for a word that no title
// holds, and for one that every title holds (twenty matches, each with its title).
void BM_LongTitleMatch(benchmark::State& state) {
  const int count = int(state.range(0));
  const bool matching = state.range(1) != 0;
  search::SearchableIndex index(fixture.dir + QString("/long-match-index-%1.json").arg(count));
  QList<search::SearchableItem> items = sampleItems(count);
  for (search::SearchableItem& item : items) item.attributeSet.title = QString(1 << 20, 'a');
  index.replaceAllSearchableItems(items);
  // Service and caller each get a connection under a name that differs for every pair of
  // arguments, so the call really crosses the bus and no run picks up another's connection.
  search::DesktopSearch desktop(fixture.bus->connect(QString("long-match-%1-%2").arg(count).arg(matching)),
                                index);
  // Has to succeed before the loop, as the message is addressed to the service name and not to
  // this connection.
  if (!desktop.registerOnBus()) return state.SkipWithError("the search name is taken");
  const QDBusConnection caller = fixture.bus->connect(QString("runner-%1-%2").arg(count).arg(matching));
  QDBusMessage message = QDBusMessage::createMethodCall(
      search::DesktopSearch::serviceName, search::DesktopSearch::runnerPath, "org.kde.krunner1", "Match");
  // Both words have 256 letters, so the two requests are the same size and differ only in whether
  // the titles match.
  message.setArguments({matching ? QString(256, 'a') : "b" + QString(255, 'a')});
  for (auto _ : state) {
    // The service answers on this same thread, so a blocking call would wait for a reply that
    // could not be sent. The call is asynchronous and waited for instead, up to a minute.
    QDBusPendingCall call = caller.asyncCall(message);
    if (!testsupport::waitFor(call, 60000) || call.isError()) return state.SkipWithError("no answer");
  }
  state.SetLabel(matching ? "1 MB titles, every one matched" : "1 MB titles, none matched");
}
BENCHMARK(BM_LongTitleMatch)->ArgsProduct({{20, 60}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  int items = 10000;
  int kept = 1;
  // Takes out --items and its number and moves the other arguments down, so that Google Benchmark
  // sees only its own flags. With "--items 500 --benchmark_list_tests", 500 is read, the flag
  // moves to index 1 and argc becomes 2. An --items without a number after it is passed on.
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--items" && i + 1 < argc) {
      items = QByteArray(argv[++i]).toInt();
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  QTemporaryDir dir;
  // Set before the application, the store and the settings are created, so that none of them looks
  // in the user's own directories.
  qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
  QCoreApplication app(argc, argv);
  testsupport::PrivateBus bus;
  if (bus.address().isEmpty()) {
    std::fprintf(stderr, "notifications_bench: dbus-daemon did not start\n");
    return 1;
  }
  // The files must be complete before the store manager below opens the directory.
  storebench::generateStore(dir.filePath("calendars"), items);
  // Inside the generated years, so a month of events and their alarms lie ahead.
  foundation::setNowForTesting(1768467600);  // 2026-01-15 09:00 UTC
  EventStoreManager storeManager(dir.filePath("calendars"));
  notifications::UserNotificationCenter center(bus.connect("bench"), dir.filePath("notifications.json"));
  search::SearchableIndex index(dir.filePath("index.json"));
  auto& defaults = foundation::UserDefaults::suite("bench");
  defaults.set(qint64(2), "notifications");
  // Declared last because it is given the four others: locals are destroyed in reverse order, so
  // it goes before anything it was built with.
  NotificationManager manager(storeManager, center, index, defaults);
  fixture = {&storeManager, &center, &index, &manager, dir.path(), &bus};
  std::printf("store of %d generated items\n", items);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Drops the pointers while their objects still exist, since the global outlives main's locals.
  fixture = {};
  return 0;
}
