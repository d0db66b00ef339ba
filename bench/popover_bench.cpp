// The popover over a store of 20,000 items, as the user meets it: opening it on the
// default layout, stepping a period, switching layouts and seeing a file that another
// program changed. Each figure runs from the request to the painted popover.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <ctime>

#include "bench/store_generator.h"
#include "bench/throwawayhome.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "platform/foundation/dispatch.h"
#include "popover/mainviewlayouts.h"
#include "popover/popoverviewcontroller.h"

namespace {

constexpr int kItems = 20000;

// "dense": 20,000 items over four years, a tenth of them endless weekly series, so that a day
// holds some 300 occurrences, the hardest case. "decade": 20,000 items of a busy person's ten
// years, a dozen a day.
enum class Shape { Dense, Decade };

struct Fixture {
  explicit Fixture(Shape shape) {
    // The shown hours the program's first launch writes (unset, the grids would show one hour).
    PlistManager::shared().defaults().set(0, "dayStartsAt");
    PlistManager::shared().defaults().set(24, "dayEndsAt");
    root = QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + "/quenby/calendars";
    QDir(root).removeRecursively();
    changedFile = shape == Shape::Dense ? storebench::generateStore(root, kItems)
                                        : storebench::generateDecade(root, kItems);
    manager = std::make_unique<EventStoreManager>(root);
    popover = std::make_unique<PopoverViewController>(std::make_unique<MainViewLayouts>(), *manager);
    popover->resize(350, 675);
    popover->show();
    QObject::connect(popover.get(), &PopoverViewController::distributed, [this] { ++distributions; });
    popover->popoverWillShow();
    waitAndPaint(0);
    settle();
  }

  // Runs the event loop until the next distribution, then paints the popover.
  void waitAndPaint(int before) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto connection = QObject::connect(popover.get(), &PopoverViewController::distributed, &loop, [&] {
      if (distributions > before) loop.quit();
    });
    guard.start(5000);
    if (distributions == before) loop.exec();
    QObject::disconnect(connection);
    benchmark::DoNotOptimize(popover->grab());
  }
  void settle() {
    while (manager->refreshing || manager->refreshingWait || manager->indexing || manager->indexingWait)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    foundation::dispatch::runMainUntilIdle();
  }

  QString root;
  QString changedFile;
  std::unique_ptr<EventStoreManager> manager;
  std::unique_ptr<PopoverViewController> popover;
  int distributions = 0;
};

// Made after the application and gone before it, so that nothing outlives the event loop. The
// benchmarks of one shape run together; the next shape's store replaces the last one's.
Fixture* shared = nullptr;
Shape sharedShape = Shape::Dense;
Fixture& fixture(Shape shape) {
  if (!shared || sharedShape != shape) {
    delete shared;
    shared = nullptr;
    shared = new Fixture(shape);
    sharedShape = shape;
  }
  return *shared;
}
Shape shapeOf(const benchmark::State& state) { return Shape(state.range(0)); }

// A figure of /proc/self/status in megabytes: "VmRSS" (resident now), "VmHWM" (the peak).
double statusMegabytes(const QByteArray& field) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field + ':'))
      return double(line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong()) / 1024.0;
  return 0;
}

double mainThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Resident memory with the popover open, once it is idle (the last load's leftovers released
// and handed back, which waits for a quiet second), and the highest it reached on the way.
void countMemory(benchmark::State& state) {
  fixture(shapeOf(state)).settle();
  QEventLoop quiet;
  QTimer::singleShot(1500, &quiet, &QEventLoop::quit);
  quiet.exec();
  fixture(shapeOf(state)).settle();
  state.counters["resident_MB"] = statusMegabytes("VmRSS");
  state.counters["peak_MB"] = statusMegabytes("VmHWM");
}

// A click on the status item: the popover opens on its layout and loads around today.
void BM_OpenPopover(benchmark::State& state) {
  Fixture& f = fixture(shapeOf(state));
  for (auto _ : state) {
    state.PauseTiming();
    f.popover->viewDidDisappear();
    PlistManager::shared().defaults().set(true, "forceReload");
    f.settle();
    state.ResumeTiming();
    const int before = f.distributions;
    f.popover->popoverWillShow();
    f.waitAndPaint(before);
  }
  countMemory(state);
}

// Next period: the load of the new window, its distribution and the paint.
void BM_NextPeriod(benchmark::State& state) {
  Fixture& f = fixture(shapeOf(state));
  f.settle();
  bool forward = true;
  for (auto _ : state) {
    const int before = f.distributions;
    forward ? f.popover->OnIncrement() : f.popover->OnDecrement();
    forward = !forward;
    f.waitAndPaint(before);
    state.PauseTiming();
    f.settle();
    state.ResumeTiming();
  }
  countMemory(state);
}

// Month and list (the first-launch layout of many) to the week grid and back.
// Each direction is counted apart: its time until painted, and the main thread's share (CPU
// time, load on the pool left out).
void BM_LayoutSwitch(benchmark::State& state) {
  Fixture& f = fixture(shapeOf(state));
  f.settle();
  bool toWeek = true;
  double mainMs[2] = {0, 0};
  double wallMs[2] = {0, 0};
  for (auto _ : state) {
    const int before = f.distributions;
    const double start = mainThreadMs();
    QElapsedTimer wall;
    wall.start();
    f.popover->selectLayout(toWeek ? 4 : 2);
    f.waitAndPaint(before);
    mainMs[toWeek] += mainThreadMs() - start;
    wallMs[toWeek] += double(wall.nsecsElapsed()) / 1e6;
    toWeek = !toWeek;
    state.PauseTiming();
    f.settle();
    state.ResumeTiming();
  }
  const double each = double(state.iterations()) / 2;
  state.counters["week_main_ms"] = mainMs[1] / each;
  state.counters["month_main_ms"] = mainMs[0] / each;
  state.counters["week_ms"] = wallMs[1] / each;
  state.counters["month_ms"] = wallMs[0] / each;
  countMemory(state);
}

// Another program rewrites one item's file: from the write to the popover painted anew.
void BM_StoreChangeOnScreen(benchmark::State& state) {
  Fixture& f = fixture(shapeOf(state));
  f.settle();
  QFile file(f.changedFile);
  file.open(QIODevice::ReadOnly);
  const QByteArray original = file.readAll();
  file.close();
  int round = 0;
  for (auto _ : state) {
    const int before = f.distributions;
    QByteArray text = original;
    text.replace("SUMMARY:", "SUMMARY:" + QByteArray::number(++round) + " ");
    QFile out(f.changedFile);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(text);
    out.close();
    f.waitAndPaint(before);
    state.PauseTiming();
    f.settle();
    state.ResumeTiming();
  }
  countMemory(state);
}

// Another program adds an item at noon today, then removes it again: a change on the page shown.
void BM_StoreChangeInView(benchmark::State& state) {
  Fixture& f = fixture(shapeOf(state));
  f.settle();
  const QString path = f.root + "/account/calendar0/inview.ics";
  const QByteArray day = QDate::currentDate().toString("yyyyMMdd").toLatin1();
  const QByteArray text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//quenby//bench//EN\r\nBEGIN:VEVENT\r\n"
      "UID:inview@quenby\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" +
      day + "T120000\r\nDTEND:" + day + "T130000\r\nSUMMARY:In view\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  bool add = true;
  for (auto _ : state) {
    const int before = f.distributions;
    if (add) {
      QFile out(path);
      out.open(QIODevice::WriteOnly | QIODevice::Truncate);
      out.write(text);
      out.close();
    } else {
      QFile::remove(path);
    }
    add = !add;
    f.waitAndPaint(before);
    state.PauseTiming();
    f.settle();
    state.ResumeTiming();
  }
  QFile::remove(path);
  f.settle();
  countMemory(state);
}

}  // namespace

int main(int argc, char** argv) {
  const benchsupport::ThrowawayHome home;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const std::pair<const char*, void (*)(benchmark::State&)> figures[] = {
      {"BM_OpenPopover", BM_OpenPopover},
      {"BM_NextPeriod", BM_NextPeriod},
      {"BM_LayoutSwitch", BM_LayoutSwitch},
      {"BM_StoreChangeOnScreen", BM_StoreChangeOnScreen},
      {"BM_StoreChangeInView", BM_StoreChangeInView}};
  const int iterations[] = {10, 20, 20, 10, 10};
  for (const auto& [shape, name] : {std::pair(Shape::Dense, "dense"), std::pair(Shape::Decade, "decade")})
    for (size_t i = 0; i < std::size(figures); ++i)
      benchmark::RegisterBenchmark((QByteArray(figures[i].first) + "/" + name).constData(), figures[i].second)
          ->Arg(int(shape))
          ->Unit(benchmark::kMillisecond)
          ->Iterations(iterations[i]);
  fixture(Shape::Dense);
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
  delete shared;
  return 0;
}
