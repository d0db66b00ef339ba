// What the status item costs per tick (the clock text, every 1 or 3 seconds)
// and per day change (the day icon).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/statusdrawing.h"
#include "platform/foundation/date.h"

namespace {

// Times the two drawing jobs of the status item by calling statusdrawing directly, without a
// status item on screen. The clock benchmark moves its time on by one second per round, as a
// ticking clock would, and the icon benchmark moves on by one day.
void clockTextPerTick(benchmark::State& state, const char* format) {
  foundation::Date now = foundation::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(statusdrawing::clockText(format, now));
    now += 1;
  }
}
BENCHMARK_CAPTURE(clockTextPerTick, weekday_and_time, "EEE d MMM  HH:mm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(clockTextPerTick, seconds_and_am_pm, "h:mm:ss a")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(clockTextPerTick, quoted_word_and_zone, "EEEE 'week' w HH:mm zzzz")
    ->Unit(benchmark::kMicrosecond);

void dayIconPerDayChange(benchmark::State& state) {
  int day = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(statusdrawing::dayIcon(day, {false, state.range(0) != 0, true}));
    // Stays within 1 to 31: 30 gives 31, and 31 gives 1.
    day = day % 31 + 1;
  }
}
BENCHMARK(dayIconPerDayChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // A platform chosen by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
