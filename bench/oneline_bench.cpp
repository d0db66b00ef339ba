// The one-line parsers run while the user types (after the reminder page's debounce), so a
// parse must stay far below a frame. Besides timing, the program reads one line given on its
// command line and prints the result as one JSON object:
//   oneline_bench --now 2026-03-25T14:20 --tz Europe/Berlin --locale en_US --reminder "LINE"
//   oneline_bench ... --event "LINE" [--start 2026-03-25T14:00]
// with "defaultDuration" at 60 minutes and no map search.
#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <optional>

#include "editors/reminder/oneline.h"
#include "model/vmcalendar.h"
#include "platform/foundation/textdetectors.h"

using foundation::Date;

namespace {

// Times the one-line parsers and the text detectors below them, or reads one line and prints what
// was understood as JSON. main asks argumentsOf first: a command line with --reminder or --event
// goes to printParse, and any other is left to Google Benchmark. Both ways build their Context
// with offlineContext and set zone, locale and clock through the foundation overrides before
// parsing, because words such as "tomorrow" depend on them.
const char* kTypicalLine = "Buy paint tomorrow 5pm Hardware store -15 /Home !! example.org/paint";

// The one calendar is both the whole list and the default. The benchmarks pass the title that
// their line names after the slash, "Home" or "Work".
oneline::Context offlineContext(const QString& title) {
  auto calendar = std::make_shared<calendarstore::Calendar>();
  calendar->title = title;
  oneline::Context context;
  context.calendars = {calendar};
  context.defaultCalendar = calendar;
  context.defaultDuration = 60;
  return context;
}

// Fixes now at Wednesday 25 March 2026, 14:20 in Berlin, so "tomorrow 5pm" means the 26th at 17:00
// in each run, whatever the machine's clock says.
void pinClock() {
  foundation::setTimeZoneForTesting(QTimeZone("Europe/Berlin"));
  foundation::setLocaleForTesting(QLocale("en_US"));
  foundation::setNowForTesting(
      foundation::fromDateTime(QDateTime(QDate(2026, 3, 25), QTime(14, 20), QTimeZone("Europe/Berlin"))));
}

void parseReminder(benchmark::State& state) {
  pinClock();
  const oneline::Context context = offlineContext("Home");
  // Converted to a QString before the loop, so that the conversion is not timed.
  const QString line = kTypicalLine;
  for (auto _ : state)
    oneline::parseReminder(line, context, [](calendarstore::ReminderPtr r) { benchmark::DoNotOptimize(r); });
}
BENCHMARK(parseReminder)->Unit(benchmark::kMicrosecond);

// The telephone matcher runs twice here (the minutes token must not sit inside a number).
void parseReminderWithPhoneNumber(benchmark::State& state) {
  pinClock();
  const oneline::Context context = offlineContext("Home");
  const QString line = "Call Bob (212) 555-0199 tomorrow 5pm -15 /Home example.org/notes";
  for (auto _ : state)
    oneline::parseReminder(line, context, [](calendarstore::ReminderPtr r) { benchmark::DoNotOptimize(r); });
}
BENCHMARK(parseReminderWithPhoneNumber)->Unit(benchmark::kMicrosecond);

void parseEvent(benchmark::State& state) {
  pinClock();
  const oneline::Context context = offlineContext("Work");
  const QString line = "Team review tomorrow 15:00 Room 4 -30 /Work https://example.org/agenda";
  for (auto _ : state)
    oneline::parseEvent(line, foundation::now(), context,
                        [](calendarstore::EventPtr e) { benchmark::DoNotOptimize(e); });
}
BENCHMARK(parseEvent)->Unit(benchmark::kMicrosecond);

void detectDate(benchmark::State& state) {
  pinClock();
  const QString line = kTypicalLine;
  for (auto _ : state)
    benchmark::DoNotOptimize(foundation::firstDate(line, foundation::now(), foundation::currentTimeZone(),
                                                   foundation::currentLocale()));
}
BENCHMARK(detectDate)->Unit(benchmark::kMicrosecond);

void detectPhoneNumber(benchmark::State& state) {
  const QString line = "Call Bob at (212) 555-0199 tomorrow 5pm";
  // The locale is passed in directly and no date is read, so this benchmark needs no pinClock.
  const QLocale locale("en_US");
  for (auto _ : state) benchmark::DoNotOptimize(foundation::firstPhoneNumber(line, locale));
}
BENCHMARK(detectPhoneNumber)->Unit(benchmark::kMicrosecond);

void detectLink(benchmark::State& state) {
  const QString line = kTypicalLine;
  for (auto _ : state) benchmark::DoNotOptimize(foundation::firstLink(line));
}
BENCHMARK(detectLink)->Unit(benchmark::kMicrosecond);

// --- the JSON mode

struct Arguments {
  // An empty now leaves the clock alone.
  QString now, zone = "UTC", locale = "en_US";
  // Optional, so that an option given with an empty text still differs from one not given.
  std::optional<QString> reminder, event, start;
};

// Returns nothing unless a line to parse was given, which is how main tells the JSON mode from a
// benchmark run. If an option is repeated, its last value counts.
std::optional<Arguments> argumentsOf(int argc, char** argv) {
  Arguments a;
  bool any = false;
  // Reads key and value in pairs. A last key without a value is ignored: with "--now X
  // --reminder", argc is 4 and the loop ends at i = 3.
  for (int i = 1; i + 1 < argc; i += 2) {
    const QByteArray key = argv[i];
    const QString value = QString::fromLocal8Bit(argv[i + 1]);
    if (key == "--now")
      a.now = value;
    else if (key == "--tz")
      a.zone = value;
    else if (key == "--locale")
      a.locale = value;
    else if (key == "--reminder")
      a.reminder = value;
    else if (key == "--event")
      a.event = value;
    else if (key == "--start")
      a.start = value;
    else
      continue;
    // Reached for known keys only. --now, --tz, --locale and --start alone do not turn the JSON
    // mode on.
    any = any || key == "--reminder" || key == "--event";
  }
  if (!any) return std::nullopt;
  return a;
}

// Takes only the date and wall-clock time from the text and places them in the given zone. An
// offset in the text has no effect: "2026-03-25T14:20Z" with Europe/Berlin is 14:20 in Berlin.
std::optional<Date> localDate(const QString& text, const QTimeZone& zone) {
  const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
  if (!parsed.isValid()) return std::nullopt;
  return foundation::fromDateTime(QDateTime(parsed.date(), parsed.time(), zone));
}

// Shows the date in the current time zone, so printParse must have set that before. All-day values
// lose their time: "2026-03-26".
QJsonValue dateValue(const std::optional<Date>& date, bool allDay) {
  if (!date) return QJsonValue::Null;
  const QDateTime local = foundation::toDateTime(*date, foundation::currentTimeZone());
  return allDay ? local.date().toString(Qt::ISODate) : local.toString(Qt::ISODate);
}

// Missing and empty text both become null, so readers of the JSON have one case to handle.
QJsonValue textValue(const std::optional<QString>& text) {
  return text && !text->isEmpty() ? QJsonValue(*text) : QJsonValue::Null;
}

// Returns the exit code: 2 with a message on stderr for a bad zone or date, else 0. A line that
// yields no result also gives 0, with "null" printed. If both lines are given, the reminder is
// read and the event ignored.
int printParse(const Arguments& a) {
  const QTimeZone zone(a.zone.toUtf8());
  if (!zone.isValid()) {
    std::fprintf(stderr, "unknown time zone %s\n", qPrintable(a.zone));
    return 2;
  }
  foundation::setTimeZoneForTesting(zone);
  foundation::setLocaleForTesting(QLocale(a.locale));
  if (!a.now.isEmpty()) {
    const std::optional<Date> now = localDate(a.now, zone);
    if (!now) {
      std::fprintf(stderr, "--now is no date: %s\n", qPrintable(a.now));
      return 2;
    }
    foundation::setNowForTesting(*now);
  }
  QJsonObject out;
  if (a.reminder) {
    // The output is put together from two passes over the same line: the Reading supplies list
    // name, dates and phone, the finished item the title, priority, location, link and notes.
    const std::optional<oneline::Reading> r = oneline::readReminderLine(*a.reminder);
    calendarstore::ReminderPtr item;
    // The item is checked straight after the call, so the callback has to run before parseReminder
    // returns; otherwise "null" is printed.
    oneline::parseReminder(*a.reminder, offlineContext("Reminders"), [&](auto made) { item = made; });
    if (!r || !item) {
      std::puts("null");
      return 0;
    }
    out = {{"title", item->title},
           {"listName", textValue(r->listName)},
           {"priority", item->priority},
           {"start", dateValue(r->start, r->allDay)},
           {"due", dateValue(r->end, r->allDay)},
           {"allDay", r->allDay},
           {"location", textValue(item->location)}};
    out["link"] = item->url.isEmpty() ? QJsonValue::Null : QJsonValue(item->url.toString());
    out["phone"] = textValue(r->phone);
    out["notes"] = textValue(item->notes);
  } else {
    // Without --start the event's start is derived from now, so --now moves it too.
    Date start = dates::nextFullHour(foundation::now());
    if (a.start) {
      const std::optional<Date> given = localDate(*a.start, zone);
      if (!given) {
        std::fprintf(stderr, "--start is no date: %s\n", qPrintable(*a.start));
        return 2;
      }
      start = *given;
    }
    // The 60 minutes must equal defaultDuration in offlineContext, or the Reading and the item
    // could end at different times.
    const std::optional<oneline::Reading> r = oneline::readEventLine(*a.event, start, 60);
    calendarstore::EventPtr item;
    oneline::parseEvent(*a.event, start, offlineContext("Calendar"), [&](auto made) { item = made; });
    if (!r || !item) {
      std::puts("null");
      return 0;
    }
    // Unlike for reminders, the dates come from the finished item, not from the Reading.
    out = {{"title", item->title},
           {"listName", textValue(r->listName)},
           {"start", dateValue(item->startDate, item->isAllDay)},
           {"end", dateValue(item->endDate, item->isAllDay)},
           {"allDay", item->isAllDay},
           {"location", textValue(item->location)}};
    out["link"] = item->url.isEmpty() ? QJsonValue::Null : QJsonValue(item->url.toString());
    out["phone"] = textValue(r->phone);
    out["notes"] = textValue(item->notes);
  }
  std::puts(QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // In the JSON mode Google Benchmark never sees the command line.
  if (std::optional<Arguments> arguments = argumentsOf(argc, argv)) return printParse(*arguments);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
