// Settings are read on every popover open and every layout pass; the file is
// written after each change. Measures both on a suite of realistic size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/foundation/colorarchive.h"
#include "platform/foundation/userdefaults.h"

namespace {

// Each benchmark calls this before its loop, so filling is not timed. The folder is made once, but
// the values are set again on every call. The variable is set before the suite is asked for.
foundation::UserDefaults& filledSuite() {
  static QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  auto& d = foundation::UserDefaults::suite("bench");
  for (int i = 0; i < 100; ++i) d.set(i, QString("key%1").arg(i));
  QVariantList colors;
  for (int i = 0; i < 15; ++i) colors.append(foundation::encodeColor(QColor(i * 10, 200, 30)));
  d.set(colors, "customColors");
  QVariantList sets;
  // Ten sets of twenty calendars, so the nested read below deals with 200 inner maps.
  for (int i = 0; i < 10; ++i) {
    QVariantMap calendars;
    for (int c = 0; c < 20; ++c)
      calendars.insert(QString("calendar-%1").arg(c), QVariantMap{{"on", c % 2 == 0}});
    sets.append(QVariantMap{{"name", QString("Set %1").arg(i)}, {"calendars", calendars}});
  }
  d.set(sets, "calendarSets");
  return d;
}

void integerRead(benchmark::State& state) {
  auto& d = filledSuite();
  for (auto _ : state) benchmark::DoNotOptimize(d.integerForKey("key42"));
}
BENCHMARK(integerRead);

void calendarSetsRead(benchmark::State& state) {
  auto& d = filledSuite();
  for (auto _ : state) benchmark::DoNotOptimize(d.arrayForKey("calendarSets"));
}
BENCHMARK(calendarSetsRead);

void changeAndSynchronize(benchmark::State& state) {
  auto& d = filledSuite();
  qint64 i = 0;
  for (auto _ : state) {
    // The counter grows with each pass, so within a run no pass stores the number already there.
    d.set(++i, "counter");
    d.synchronize();
  }
}
BENCHMARK(changeAndSynchronize)->Unit(benchmark::kMicrosecond);

void reloadFromFile(benchmark::State& state) {
  // Writes the values out first, so that the passes have a file to read. Each pass then asks for
  // the suite anew after the reset, not through a reference taken before it.
  filledSuite().synchronize();
  for (auto _ : state) {
    foundation::UserDefaults::resetForTesting();
    benchmark::DoNotOptimize(foundation::UserDefaults::suite("bench").hasKey("key1"));
  }
}
BENCHMARK(reloadFromFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
