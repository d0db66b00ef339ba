// The agenda loader builds a display record per fetched item, and the grids build the texts
// of every event they draw; a share writes one iCalendar text. A month of a busy calendar
// is some thousands of records, so each must cost microseconds.
#include <benchmark/benchmark.h>

#include "model/icalendarwriter.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"

using namespace calendarstore;

namespace {

constexpr Date kStart = 1772355600.0;  // 2026-03-01T09:00Z

CalendarPtr calendar() {
  auto c = std::make_shared<Calendar>();
  c->color = QColor(0, 122, 255);
  return c;
}

// Every fourth event carries a colour tag, every third an organizer, every fifth ends at midnight.
std::vector<EventPtr> events(int count) {
  const CalendarPtr cal = calendar();
  std::vector<EventPtr> out;
  for (int i = 0; i < count; ++i) {
    auto e = std::make_shared<Event>();
    e->calendarItemIdentifier = QStringLiteral("work-%1").arg(i);
    e->title = QStringLiteral("Meeting %1").arg(i);
    e->location = QStringLiteral("Room %1").arg(i % 12);
    e->startDate = kStart + 5400.0 * i;
    e->endDate = i % 5 == 0 ? e->startDate + 54000 : e->startDate + 3600;
    e->timeZone = QTimeZone("Europe/Berlin");
    e->notes =
        i % 4 == 0 ? QStringLiteral("[!FF8000!] agenda and minutes") : QStringLiteral("agenda and minutes");
    if (i % 3 == 0) {
      Participant ann;
      ann.name = QStringLiteral("Ann");
      ann.emailAddress = QStringLiteral("ann@example.org");
      e->organizer = ann;
      e->attendees = {ann};
    }
    e->alarms = {Alarm{-900, {}, {}, AlarmProximity::None}};
    e->calendar = cal;
    out.push_back(e);
  }
  return out;
}

void eventRecords(benchmark::State& state) {
  const std::vector<EventPtr> items = events(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const EventPtr& e : items) benchmark::DoNotOptimize(VMEvent(e));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(eventRecords)->Arg(2000);

void eventTexts(benchmark::State& state) {
  const std::vector<EventPtr> items = events(static_cast<int>(state.range(0)));
  std::vector<VMEvent> records;
  for (const EventPtr& e : items) records.emplace_back(e);
  for (auto _ : state) {
    for (VMEvent& r : records) r.prepareTexts(true);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(eventTexts)->Arg(2000);

void reminderRecords(benchmark::State& state) {
  const CalendarPtr cal = calendar();
  std::vector<ReminderPtr> items;
  for (int i = 0; i < state.range(0); ++i) {
    auto r = std::make_shared<Reminder>();
    r->title = QStringLiteral("Call %1").arg(i);
    r->priority = i % 10;
    DateComponents due;
    due.year = 2026;
    due.month = 3;
    due.day = 1 + i % 28;
    if (i % 2) due.hour = 9 + i % 8;
    r->dueDateComponents = due;
    r->calendar = cal;
    items.push_back(r);
  }
  for (auto _ : state) {
    for (const ReminderPtr& r : items) benchmark::DoNotOptimize(VMReminder(r));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(reminderRecords)->Arg(2000);

void iCalendar(benchmark::State& state) {
  const std::vector<EventPtr> items = events(1);
  for (auto _ : state) benchmark::DoNotOptimize(iCalendarText(*items.front()));
}
BENCHMARK(iCalendar);

}  // namespace

BENCHMARK_MAIN();
