// The agenda's default load over the 20,000-item store of store_bench: DataHelper
// fetching the "showEvents" 5 window (one month from today), building the records,
// adding per-day copies, then the display sort and the day list's rows. Between loads the
// program is left idle, as between a user's refreshes, so each load starts with the worker
// threads asleep and the previous load's records already released.
//   agenda_bench [--items N] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "agenda/appointmentorder.h"
#include "agenda/datahelper.h"
#include "bench/store_generator.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "platform/foundation/dispatch.h"

namespace {

class Waiter : public DataHelperDelegate {
 public:
  void pastEventsLoaded() override {}
  void eventsLoaded(bool) override { ++events; }
  void remindersLoaded() override {}
  std::atomic<int> events{0};
};

DataHelper* helper = nullptr;
Waiter* waiter = nullptr;
foundation::Date from = 0;

QList<std::shared_ptr<VMEvent>> load(foundation::Date start, foundation::Date end) {
  const int before = waiter->events;
  helper->loadEvents(start, end, false);
  while (waiter->events == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
  return helper->events();
}
QList<std::shared_ptr<VMEvent>> load() { return load(from, helper->endDate(from)); }

QList<TableEventsPtr> rows(const QList<std::shared_ptr<VMEvent>>& events) {
  QList<std::shared_ptr<VMAppointment>> sorted(events.begin(), events.end());
  sortByDisplayOrder(sorted);
  return helper->tableEvents(sorted, from, false, false);
}

void BM_DefaultWindow(benchmark::State& state) {
  qsizetype records = 0, listed = 0;
  for (auto _ : state) {
    auto events = load();
    auto built = rows(events);
    records = events.size();
    listed = built.size();
    // Loads come seconds apart, when the user opens the popover or the store changes: the
    // previous load's records are released in the pause, as the program does after a report.
    state.PauseTiming();
    built = {};
    events = {};
    foundation::dispatch::runMainUntilIdle();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["rows"] = static_cast<double>(listed);
}

void BM_LoadOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(load());
}

// The month layout's window: the grid's weeks around three months, about 40,000 occurrences.
void BM_MonthViewWindow(benchmark::State& state) {
  using Unit = foundation::Calendar::Unit;
  const foundation::Date month = dates::startOfMonth(from);
  const foundation::Date start = dates::startOfWeek(dates::adding(month, -1, Unit::Month));
  const foundation::Date end = dates::adding(dates::adding(month, 2, Unit::Month), 2, Unit::Week);
  qsizetype records = 0;
  for (auto _ : state) {
    records = load(start, end).size();
    // As between the user's steps: the previous records are released once reported.
    state.PauseTiming();
    foundation::dispatch::runMainUntilIdle();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(records);
}

void BM_SortAndRows(benchmark::State& state) {
  const auto events = load();
  for (auto _ : state) {
    auto built = rows(events);
    state.PauseTiming();
    built = {};
    state.ResumeTiming();
  }
}

void BM_Sort(benchmark::State& state) {
  const auto events = load();
  for (auto _ : state) {
    QList<std::shared_ptr<VMAppointment>> sorted(events.begin(), events.end());
    sortByDisplayOrder(sorted);
    benchmark::DoNotOptimize(sorted);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int items = 20000;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--items" && i + 1 < argc)
      items = QByteArray(argv[++i]).toInt();
    else
      argv[kept++] = argv[i];
  }
  argc = kept;

  // Settings and attachments of a throwaway home, never the user's.
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    qputenv(name, home.path().toUtf8());
  QCoreApplication app(argc, argv);
  foundation::setTimeZoneForTesting(QTimeZone("Europe/Berlin"));
  foundation::setLocaleForTesting(QLocale("en_US"));
  const QString root = home.path() + "/calendars";
  storebench::generateStore(root, items);
  PlistManager::shared().defaults().set(qint64(5), "showEvents");
  foundation::setNowForTesting(
      foundation::fromDateTime(QDateTime(QDate(2026, 3, 10), QTime(10, 0), QTimeZone("Europe/Berlin"))));
  from = dates::today();

  EventStoreManager manager(root);
  DataHelper data(manager);
  Waiter w;
  data.setDelegate(&w);
  helper = &data;
  waiter = &w;

  benchmark::RegisterBenchmark("agenda/default_window", BM_DefaultWindow)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("agenda/load_only", BM_LoadOnly)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("agenda/month_view_window", BM_MonthViewWindow)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("agenda/sort_and_rows", BM_SortAndRows)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("agenda/sort", BM_Sort)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  // With perf record -D -1 --control=fifo:CTL,ACK, profiling starts once the store is loaded.
  if (const QByteArray ctl = qgetenv("PERF_CTL"); !ctl.isEmpty()) {
    QFile f(QString::fromUtf8(ctl));
    if (f.open(QIODevice::WriteOnly)) {
      f.write("enable\n");
      f.close();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
