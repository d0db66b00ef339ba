// Calendar arithmetic and formatting run per item and per day cell (the agenda
// loader, every grid), so they must stay cheap once the ICU objects are built.
#include <benchmark/benchmark.h>

#include "platform/foundation/calendar.h"
#include "platform/foundation/formatting.h"

using namespace foundation;

namespace {

Calendar berlin() { return Calendar(QTimeZone("Europe/Berlin"), QLocale("de_DE")); }

// A year of moments, 61 minutes apart, so that daylight-saving days are among them.
constexpr Date kStart = 1767225600.0;  // 2026-01-01T00:00Z
constexpr double kStep = 3660.0;
constexpr int kSteps = 8640;

void startOfDay(benchmark::State& state) {
  Calendar calendar = berlin();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(calendar.startOfDay(kStart + kStep * (i++ % kSteps)));
}
BENCHMARK(startOfDay);

void addingDays(benchmark::State& state) {
  Calendar calendar = berlin();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(calendar.addingDays(kStart + kStep * (i++ % kSteps), 1));
}
BENCHMARK(addingDays);

void weekOfYear(benchmark::State& state) {
  Calendar calendar = berlin();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(calendar.weekOfYear(kStart + kStep * (i++ % kSteps)));
}
BENCHMARK(weekOfYear);

void currentCalendar(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Calendar::current());
}
BENCHMARK(currentCalendar);

void formatShortTime(benchmark::State& state) {
  DateFormatter formatter(berlin());
  int i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        formatter.format(kStart + kStep * (i++ % kSteps), FormatStyle::None, FormatStyle::Short));
}
BENCHMARK(formatShortTime);

void formatTemplate(benchmark::State& state) {
  DateFormatter formatter(berlin());
  int i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(formatter.formatTemplate(kStart + kStep * (i++ % kSteps), "EEEE d MMMM"));
}
BENCHMARK(formatTemplate);

void weekdayNames(benchmark::State& state) {
  DateFormatter formatter(berlin());
  for (auto _ : state) benchmark::DoNotOptimize(formatter.weekdaySymbols(NameWidth::Short));
}
BENCHMARK(weekdayNames);

}  // namespace

BENCHMARK_MAIN();
