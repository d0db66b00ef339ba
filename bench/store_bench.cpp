// Opens a calendar store and measures it, or lists its occurrences for a window.
//   store_bench --root DIR --from YYYY-MM-DD --to YYYY-MM-DD --tz ZONE --list
//   store_bench [--root DIR] [--items N] [Google Benchmark flags]
// Without --root a store of N (20,000) generated items is measured.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/store_generator.h"
#include "platform/calendarstore/store.h"
#include "platform/foundation/notificationcenter.h"

using namespace calendarstore;

namespace {

struct Options {
  QString root, from, to, tz;
  bool list = false;
  int items = 20000;
};

// Takes out this program's own flags and moves the others down to the front of argv, so that
// benchmark::Initialize in main later sees only those. argv[0] stays where it is, because kept
// starts at 1. With --items 500 --benchmark_filter=x the filter moves from argv[3] to argv[1] and
// argc becomes 2.
Options parse(int& argc, char** argv) {
  Options o;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a = argv[i];
    // Steps i past the value, so the loop does not read it again as a flag. A flag at the very end
    // gives a null string, which toInt turns into 0 for --items.
    auto value = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
    if (a == "--root")
      o.root = value();
    else if (a == "--from")
      o.from = value();
    else if (a == "--to")
      o.to = value();
    else if (a == "--tz")
      o.tz = value();
    else if (a == "--items")
      o.items = value().toInt();
    else if (a == "--list")
      o.list = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return o;
}

int list(const Options& o) {
  const QTimeZone zone(o.tz.toUtf8());
  const QDate from = QDate::fromString(o.from, Qt::ISODate), to = QDate::fromString(o.to, Qt::ISODate);
  if (!zone.isValid() || !from.isValid() || !to.isValid() || o.root.isEmpty()) {
    std::fprintf(stderr,
                 "store_bench: --list needs --root DIR --from YYYY-MM-DD --to YYYY-MM-DD --tz ZONE\n");
    return 2;
  }
  foundation::setTimeZoneForTesting(zone);
  Store store(o.root);
  // The window runs from midnight to midnight in the zone, so --to names the day after the last
  // one covered: 2026-03-01 to 2026-04-01 is the whole of March.
  const auto events = store.events(foundation::fromDateTime(QDateTime(from, QTime(0, 0), zone)),
                                   foundation::fromDateTime(QDateTime(to, QTime(0, 0), zone)));
  for (const EventPtr& e : events) {
    const QString format = e->isAllDay ? "yyyy-MM-dd" : "yyyy-MM-ddTHH:mm";
    const QString line = foundation::toDateTime(e->startDate, zone).toString(format) + ' ' +
                         foundation::toDateTime(e->endDate, zone).toString(format) + ' ' + e->title;
    std::printf("%s\n", line.toUtf8().constData());
  }
  return 0;
}

// Points at the store that main holds on its stack; it is set before the benchmarks run, and that
// store outlives them.
Store* benchStore = nullptr;
// The file BM_TakeInChangedFile rewrites. It stays empty with --root, and that benchmark then
// skips itself; it is also empty when fewer than 51 items are generated, because the generator
// picks item 50.
QString changeTarget;

// The query until its result is in hand; with `release` also the caller's dropping of the result.
void query(benchmark::State& state, QDate first, QDate last, bool release) {
  const Date from = foundation::fromDateTime(QDateTime(first, QTime(0, 0)));
  const Date to = foundation::fromDateTime(QDateTime(last, QTime(0, 0)));
  size_t count = 0;
  for (auto _ : state) {
    QList<EventPtr> result = benchStore->events(from, to);
    count = result.size();
    // The assignment below destroys the list and drops its references to the events. With the
    // timer paused that cost stays out of the measure; with release it is part of it.
    if (!release) state.PauseTiming();
    result = {};
    if (!release) state.ResumeTiming();
  }
  state.counters["occurrences"] = static_cast<double>(count);
}

void BM_QueryMonth(benchmark::State& state) { query(state, QDate(2026, 3, 1), QDate(2026, 4, 1), false); }
void BM_QueryMonthAndRelease(benchmark::State& state) {
  query(state, QDate(2026, 3, 1), QDate(2026, 4, 1), true);
}
void BM_QueryYear(benchmark::State& state) { query(state, QDate(2026, 1, 1), QDate(2027, 1, 1), false); }

// The periodic full rescan when nothing changed: every file is stat'ed, none is parsed.
void BM_RescanUnchanged(benchmark::State& state) {
  for (auto _ : state) benchStore->refreshSourcesIfNecessary();
}

// Rewrites one file and waits for the store's notification (no debounce): the time to take in a change.
void BM_TakeInChangedFile(benchmark::State& state) {
  if (changeTarget.isEmpty()) {
    state.SkipWithError("no file to change");
    return;
  }
  QFile f(changeTarget);
  f.open(QIODevice::ReadOnly);
  // Each round starts from these bytes, so the added words do not pile up, and they are written
  // back at the end.
  const QByteArray original = f.readAll();
  f.close();
  benchStore->setDebounceForTesting(0);
  std::atomic<int> posts{0};
  // The observer holds a reference to the local counter, so it has to be removed before this
  // function returns.
  const auto token = foundation::NotificationCenter::shared().addObserver(
      Store::changedNotification, foundation::NotificationCenter::Queue::Posting,
      [&](const auto&) { ++posts; });
  int round = 0;
  for (auto _ : state) {
    QByteArray changed = original;
    // The round number makes the content differ from the round before, so there is a change to
    // notice: SUMMARY:Item 50 becomes SUMMARY:changed 1 Item 50, then SUMMARY:changed 2 Item 50.
    changed.replace("SUMMARY:", "SUMMARY:changed " + QByteArray::number(++round) + " ");
    // Read before the write, so that a notification arriving at once is counted too and the loop
    // below does not wait for one that has already come.
    const int before = posts;
    QFile out(changeTarget);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(changed);
    out.close();
    while (posts == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  foundation::NotificationCenter::shared().removeObserver(token);
  QFile restore(changeTarget);
  restore.open(QIODevice::WriteOnly | QIODevice::Truncate);
  restore.write(original);
}

EventPtr newTimedEvent(const QString& title, QDateTime start) {
  EventPtr e = benchStore->newEvent();
  e->title = title;
  e->timeZone = QTimeZone("Europe/Berlin");
  e->startDate = foundation::fromDateTime(start);
  e->endDate = e->startDate + 3600;
  return e;
}

// A new event saved with commit, then the next query of its day, which must list it.
void BM_SaveAndSeeEvent(benchmark::State& state) {
  int round = 0;
  const QDateTime day(QDate(2026, 3, 18), QTime(0, 0), QTimeZone("Europe/Berlin"));
  for (auto _ : state) {
    const QString title = QStringLiteral("bench save %1").arg(++round);
    // Starts move in steps of a quarter of an hour through 40 slots, from 08:00 to 17:45, then
    // begin again at 08:00.
    EventPtr e = newTimedEvent(title, day.addSecs(8 * 3600 + (round % 40) * 900));
    if (!benchStore->saveEvent(e, Span::ThisEvent)) {
      state.SkipWithError("save failed");
      return;
    }
    const auto seen =
        benchStore->events(foundation::fromDateTime(day), foundation::fromDateTime(day.addDays(1)));
    if (std::none_of(seen.begin(), seen.end(), [&](const EventPtr& s) { return s->title == title; })) {
      state.SkipWithError("saved event not seen");
      return;
    }
  }
}

// "This and future" from the 20th occurrence of a weekly series with six overrides.
void BM_SplitWeeklySeries(benchmark::State& state) {
  const QDateTime first(QDate(2026, 1, 5), QTime(10, 0), QTimeZone("Europe/Berlin"));
  // Finds the series' occurrence that lies `week` weeks after the first, or gives null. addDays
  // keeps the clock at 10:00 across the change to summer time, and the window is one second long.
  // The start of the title tells the series from generated items and fits its overrides too. Week
  // 20 is 25 May 2026 at 10:00.
  auto occurrence = [&](int week) {
    const QDateTime at = first.addDays(7 * week);
    for (const EventPtr& e :
         benchStore->events(foundation::fromDateTime(at), foundation::fromDateTime(at) + 1)) {
      if (e->title.startsWith(QLatin1String("bench series"))) return e;
    }
    return EventPtr();
  };
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EventPtr series = newTimedEvent(QStringLiteral("bench series %1").arg(++round), first);
    series->recurrenceRules = {
        RecurrenceRule(RecurrenceFrequency::Weekly, 1, {}, {}, {}, {}, {}, {}, std::nullopt)};
    bool ok = static_cast<bool>(benchStore->saveEvent(series, Span::ThisEvent));
    // Three overrides lie before the split at week 20 and three after it, so both sides of the
    // split have some.
    for (int week : {3, 8, 15, 22, 30, 41}) {
      EventPtr o = occurrence(week);
      if (!o) break;
      o->title = QStringLiteral("bench series override %1").arg(week);
      ok = ok && benchStore->saveEvent(o, Span::ThisEvent);
    }
    EventPtr split = occurrence(20);
    if (!ok || !split) {
      state.SkipWithError("series not set up");
      return;
    }
    split->startDate += 1800;
    split->endDate += 1800;
    state.ResumeTiming();
    if (!benchStore->saveEvent(split, Span::FutureEvents)) {
      state.SkipWithError("split failed");
      return;
    }
    state.PauseTiming();
    // Takes away the old series from its first occurrence and the new one from the split. Anything
    // left could be found by occurrence() in the next round, which goes by the start of the title
    // alone.
    benchStore->removeEvent(occurrence(0), Span::FutureEvents);
    benchStore->removeEvent(split, Span::FutureEvents);
    // The timer has to run again before the loop goes on, since the library stops it itself after
    // the last round.
    state.ResumeTiming();
  }
}

// One item of one rule, an event or a reminder, as a synced calendar brings it.
void writeRuleFile(const QString& path, const QByteArray& uid, const QByteArray& rule, bool reminder) {
  const QByteArray kind = reminder ? "VTODO" : "VEVENT";
  const QByteArray start = reminder ? "DUE:20260105T100000Z" : "DTSTART:20260105T100000Z";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:" + kind + "\r\nUID:" + uid +
          "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Rule\r\n" + start + "\r\nRRULE:" + rule +
          "\r\nEND:" + kind + "\r\nEND:VCALENDAR\r\n");
}

// Twenty files of `rules` in turn in a new calendar below `root`.
void writeRuleFiles(const QString& root, const std::vector<QByteArray>& rules) {
  const QString folder = root + "/local/calendar";
  QDir().mkpath(folder);
  // The rules are dealt out by i % rules.size(), so the list must not be empty: two rules get ten
  // files each, one rule gets all twenty. The names r0 to r19 are the UIDs as well, which keeps
  // the items apart.
  for (int i = 0; i < 20; ++i)
    writeRuleFile(folder + QString("/r%1.ics").arg(i), "r" + QByteArray::number(i), rules[i % rules.size()],
                  false);
}

// The month the rule benchmarks query.
Date firstOf(int month) { return foundation::fromDateTime(QDateTime(QDate(2026, month, 1), QTime(0, 0))); }

// Twenty files of rules whose parts never meet on a date (each once cost the library seconds
// per query, in one call of its iterator): opening them, and a month's query over them.
void BM_RulesWithoutDates(benchmark::State& state) {
  QTemporaryDir temp;
  // Neither set is ever large enough for its BYSETPOS. A January has one 31st, so at most one
  // Monday the 31st and no third; a year has at most three Fridays the 13th and no fourth.
  writeRuleFiles(temp.path() + "/calendars",
                 {"FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=1;BYDAY=MO;BYSETPOS=3",
                  "FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=13;BYDAY=FR;BYSETPOS=4"});
  size_t count = 0;
  for (auto _ : state) {
    Store store(temp.path() + "/calendars");
    count = store.events(firstOf(3), firstOf(4)).size();
  }
  state.counters["occurrences"] = static_cast<double>(count);
}

// Rule forms the store's checks do not read, and rules in other calendar scales: twenty files
// of one once cost seconds per query, and completing one such reminder held the main thread
// for seconds while the library looked for its next date.
const char* const kUnreadForms[] = {
    "FREQ=MONTHLY;BYMONTH=2L",
    "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2L,3",
    "RSCALE=ISLAMIC-CIVIL;FREQ=MONTHLY;BYMONTHDAY=31",
    "RSCALE=ISLAMIC-CIVIL;FREQ=MONTHLY;BYMONTH=2L",
    "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=12L",
    "RSCALE=HEBREW;FREQ=DAILY;BYMONTH=5L;BYMONTHDAY=30;BYDAY=1MO",
    "RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=BACKWARD",
    "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L",
    "FREQ=YEARLY;BYWEEKNO=60",
    "FREQ=YEARLY;BYWEEKNO=20;BYMONTH=1",
    "FREQ=YEARLY;BYYEARDAY=1;BYMONTHDAY=2",
    "FREQ=MONTHLY;BYYEARDAY=100",
    "FREQ=WEEKLY;BYMONTHDAY=31",
    "FREQ=WEEKLY;BYDAY=1MO;BYSETPOS=3",
    "FREQ=DAILY;BYYEARDAY=366;BYMONTH=1",
    "FREQ=DAILY;BYDAY=1MO",
    "FREQ=DAILY;BYDAY=-1FR;BYMONTH=2",
};

void BM_UnreadFormQuery(benchmark::State& state, const char* rule) {
  QTemporaryDir temp;
  writeRuleFiles(temp.path() + "/calendars", {rule});
  Store store(temp.path() + "/calendars");
  size_t count = 0;
  for (auto _ : state) count = store.events(firstOf(3), firstOf(4)).size();
  state.counters["occurrences"] = static_cast<double>(count);
}

// The click on a reminder's circle: its save, which looks for the series' next date.
void BM_UnreadFormCompletion(benchmark::State& state, const char* rule) {
  QTemporaryDir temp;
  const QString root = temp.path() + "/calendars", list = root + "/local/reminders";
  writeRuleFiles(root, {rule});
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Completing a reminder changes what is stored, so each round starts with a fresh list of one
    // open reminder under a new UID.
    QDir(list).removeRecursively();
    QDir().mkpath(list);
    writeRuleFile(list + "/t.ics", "t" + QByteArray::number(++round), rule, true);
    // On the heap so that reset() below can close the store while the timer is paused.
    auto store = std::make_unique<Store>(root);
    const ReminderPtr reminder = store->reminders(ReminderPredicate::all()).value(0);
    if (!reminder) {
      state.SkipWithError("reminder not read");
      return;
    }
    reminder->isCompleted = true;
    state.ResumeTiming();
    const bool saved = static_cast<bool>(store->saveReminder(reminder));
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
    if (!saved) {
      state.SkipWithError("completion failed");
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  QCoreApplication app(argc, argv);
  if (options.list) return list(options);

  // Declared before the store, so it is destroyed after it and the folder is removed only once the
  // store is closed.
  QTemporaryDir temp;
  QString root = options.root;
  if (root.isEmpty()) {
    root = temp.path() + "/calendars";
    QElapsedTimer t;
    t.start();
    changeTarget = storebench::generateStore(root, options.items);
    std::printf("generated %d items in %s (%.0f ms)\n", options.items, qPrintable(root), double(t.elapsed()));
  }
  foundation::setTimeZoneForTesting(QTimeZone("Europe/Berlin"));

  QElapsedTimer open;
  open.start();
  Store store(root);
  const double coldMs = open.nsecsElapsed() / 1e6;
  benchStore = &store;
  std::printf("cold open: %.1f ms\n", coldMs);

  benchmark::RegisterBenchmark("store/query_month", BM_QueryMonth)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("store/query_month_and_release", BM_QueryMonthAndRelease)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("store/query_year", BM_QueryYear)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("store/rescan_unchanged", BM_RescanUnchanged)->Unit(benchmark::kMillisecond);
  // The wait sleeps in the event loop, and CPU time would leave that out, so real time is
  // reported.
  benchmark::RegisterBenchmark("store/take_in_changed_file", BM_TakeInChangedFile)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("store/save_event_and_see_it", BM_SaveAndSeeEvent)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("store/split_weekly_series", BM_SplitWeeklySeries)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("store/rules_without_dates", BM_RulesWithoutDates)
      ->Unit(benchmark::kMillisecond);
  // Each form is measured twice, as a month's query and as a completion. The lambdas copy the
  // pointer, which stays good until the run because the strings are static.
  for (const char* rule : kUnreadForms) {
    benchmark::RegisterBenchmark(("store/unread_form_month_query/" + std::string(rule)).c_str(),
                                 [rule](benchmark::State& state) { BM_UnreadFormQuery(state, rule); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("store/unread_form_completion/" + std::string(rule)).c_str(),
                                 [rule](benchmark::State& state) { BM_UnreadFormCompletion(state, rule); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(100);  // each round opens a store, untimed
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Linux gives ru_maxrss in kilobytes, so 204800 prints as 200.0 MB. It is the highest value of
  // the whole process, generation of the items included.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
