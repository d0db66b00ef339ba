// The day list at a realistic size: two thousand rows of day headers, events
// with and without places, icons and reminders. What a frame costs when the list
// is painted, how much of it a scroll step rebuilds, and a full reload.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include "bench/throwawayhome.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "views/day-list/tableview.h"

namespace {

constexpr int kRows = 2000;

// Builds the rows once and shares the loaded list among the benchmarks, which leave it scrolled
// wherever they stopped.
struct Fixture {
  Fixture() {
    auto source = std::make_shared<calendarstore::Source>();
    source->title = "Home";
    const QColor colours[] = {QColor(27, 173, 248), QColor(204, 0, 0), QColor(52, 170, 80),
                              QColor(255, 149, 0)};
    QList<calendarstore::CalendarPtr> calendars;
    for (const QColor& colour : colours) {
      auto calendar = std::make_shared<calendarstore::Calendar>();
      calendar->title = colour.name();
      calendar->color = colour;
      calendar->source = source;
      calendars.append(calendar);
    }
    const foundation::Date start = foundation::now();
    for (int i = 0; i < kRows; ++i) {
      // Half-hour steps spread the 2000 rows over about 41 days from the moment of the run.
      const foundation::Date at = start + i * 1800.0;
      // Headers win over reminders where both rules match, as at i = 45. That makes 223 headers,
      // 355 reminders and 1422 events.
      if (i % 9 == 0) {
        // Sample text that does not follow the row's time: the weekday is fixed and the day number
        // runs from 1 to 28, then starts again at i = 252. The flag is true for the first header
        // alone.
        rows.append(std::make_shared<TableEvents>(QString("Wednesday, March %1, 2026").arg(i / 9 % 28 + 1),
                                                  i == 0, nullptr));
      } else if (i % 5 == 0) {
        auto reminder = std::make_shared<calendarstore::Reminder>();
        reminder->calendarItemIdentifier = QString::number(i);
        reminder->title = QString("Reminder number %1").arg(i);
        reminder->calendar = calendars[i % 4];
        const QDateTime due = foundation::toDateTime(at);
        reminder->dueDateComponents = calendarstore::DateComponents{due.date().year(),
                                                                    due.date().month(),
                                                                    due.date().day(),
                                                                    due.time().hour(),
                                                                    due.time().minute(),
                                                                    {},
                                                                    {}};
        reminder->startDateComponents = reminder->dueDateComponents;
        rows.append(
            std::make_shared<TableEvents>(std::make_shared<VMReminder>(reminder, dir.path()), false, false));
      } else {
        auto event = std::make_shared<calendarstore::Event>();
        event->calendarItemIdentifier = QString::number(i);
        event->title = QString("Event with a fairly long title %1").arg(i);
        event->calendar = calendars[i % 4];
        event->startDate = at;
        event->endDate = at + 3600;
        if (i % 3 == 0) event->location = "Room 4.12, Main building";
        if (i % 7 == 0) {
          event->travelStartLocation = calendarstore::StructuredLocation{"Home", std::nullopt};
          event->travelRouting = "TRANSIT";
        }
        auto record = std::make_shared<VMEvent>(event, dir.path());
        // Set directly on the finished record, so no attachment files have to exist in the
        // directory.
        record->hasAttachment = i % 4 == 0;
        rows.append(std::make_shared<TableEvents>(record, QString("10:00 AM - 11:00 AM")));
      }
    }
    list.resize(360, 640);
    list.show();
    // The rows are assigned first and then taken up by reloadData(). The list shares the row
    // objects with the fixture through their pointers.
    list.currentTableEvents = rows;
    list.reloadData();
  }

  // Declared first and so destroyed last, after the rows and the list whose records were given its
  // path.
  QTemporaryDir dir;
  QList<TableEventsPtr> rows;
  TableView list;
};

// Made on first use, because the list is a widget and needs the QApplication from main() to exist.
Fixture& fixture() {
  static Fixture fixture;
  return fixture;
}

void BM_PaintScreenful(benchmark::State& state) {
  TableView& list = fixture().list;
  // Goes to the middle, with rows above and below, whatever position an earlier benchmark left
  // behind.
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
  QImage canvas(list.size() * int(state.range(0)), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(qreal(state.range(0)));
  for (auto _ : state) {
    list.render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
  // Last visible row minus first, plus one: rows 40 to 52 give 13. The lower probe sits a point
  // above the bottom edge, since that edge may already belong to the next row.
  state.counters["rowsOnScreen"] =
      double(list.tableView()->rowAtPoint(QPointF(1, list.tableView()->visibleRect().bottom() - 1)) -
             list.tableView()->rowAtPoint(QPointF(1, list.tableView()->visibleRect().top())) + 1);
}
BENCHMARK(BM_PaintScreenful)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One scroll step of 20 points and the repaint that follows it.
void BM_ScrollStepAndPaint(benchmark::State& state) {
  TableView& list = fixture().list;
  QScrollBar* bar = list.verticalScrollBar();
  bar->setValue(0);
  QImage canvas(list.size(), QImage::Format_ARGB32_Premultiplied);
  // Reset after the jump to the top, so that rows built by the jump itself are not counted.
  list.tableView()->resetRowsConfigured();
  qint64 steps = 0;
  for (auto _ : state) {
    // Wraps to the top when the next step would reach the end: with a maximum of 1000, a value of
    // 980 goes to 0 and not to 1000. The jump back counts as a step too, so it is part of both the
    // time and the average.
    bar->setValue(bar->value() + 20 >= bar->maximum() ? 0 : bar->value() + 20);
    list.render(&canvas);
    ++steps;
  }
  // An average over the whole run, so it can be a fraction when a step of 20 points brings in no
  // new row.
  state.counters["rowsBuiltPerStep"] = double(list.tableView()->rowsConfigured()) / double(steps);
}
BENCHMARK(BM_ScrollStepAndPaint)->Unit(benchmark::kMicrosecond);

// The rows stay the same between reloads, so this is the cost of reloading unchanged data, without
// a repaint requested through render().
void BM_Reload(benchmark::State& state) {
  TableView& list = fixture().list;
  for (auto _ : state) list.reloadData();
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Set up ahead of the application and the fixture, and removed after the application has gone.
  const benchsupport::ThrowawayHome home;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
