// The calendar pages at a realistic load: a month page with 300 items, and a year page
// with 3,000. What laying a page out costs (showing a period and handing it its records),
// and what a paint costs at 1× and 2×.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>

#include "bench/throwawayhome.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "views/month/minimonthview.h"
#include "views/month/monthview.h"
#include "views/month/yearview.h"

namespace {

// `count` items spread over the days from `first`: meetings, all-day and multi-day events
// and reminders, in start order as the popover hands them.
QList<VMAppointmentPtr> items(foundation::Date first, int days, int count) {
  // Static, so that every record from every call can share one directory that lasts until the
  // program exits, longer than any page that holds the records.
  static QTemporaryDir attachments;
  auto source = std::make_shared<calendarstore::Source>();
  source->title = "Home";
  QList<calendarstore::CalendarPtr> calendars;
  // The first three calendars take the events in turn; the fourth is kept for the reminders.
  for (const QColor& colour :
       {QColor(27, 173, 248), QColor(204, 0, 0), QColor(52, 170, 80), QColor(255, 149, 0)}) {
    auto calendar = std::make_shared<calendarstore::Calendar>();
    calendar->title = colour.name();
    calendar->color = colour;
    calendar->source = source;
    calendars.append(calendar);
  }
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  QList<VMAppointmentPtr> records;
  for (int i = 0; i < count; ++i) {
    // The multiplication comes before the integer division, which spreads the items evenly and
    // keeps the days in rising order. With 300 items over 42 days, item 100 falls on day 100 * 42
    // / 300 = 14, and the last, item 299, on day 41. Adding calendar days keeps each one at
    // midnight across a clock change.
    const foundation::Date day = calendar.addingDays(first, i * days / count);
    // One item in seven is a reminder: 3, 10, 17 and so on, which makes 43 of 300.
    if (i % 7 == 3) {
      auto reminder = std::make_shared<calendarstore::Reminder>();
      reminder->calendarItemIdentifier = QString::number(i);
      reminder->title = QString("Reminder %1").arg(i);
      reminder->calendar = calendars[3];
      const foundation::DateComponents c = calendar.components(day);
      reminder->dueDateComponents = calendarstore::DateComponents{c.year, c.month, c.day, 17, 0, {}, {}};
      reminder->startDateComponents = reminder->dueDateComponents;
      records.append(std::make_shared<VMReminder>(reminder, attachments.path()));
      continue;
    }
    auto event = std::make_shared<calendarstore::Event>();
    event->calendarItemIdentifier = event->eventIdentifier = QString::number(i);
    event->title = QString("Meeting about item %1").arg(i);
    event->calendar = calendars[i % 3];
    event->isAllDay = i % 11 == 0;
    // Timed events start 8 to 16 hours after midnight. These are elapsed hours, so on 29 March
    // 2026, when Berlin skips an hour, the earliest starts at 9:00 on the clock.
    event->startDate = event->isAllDay ? day : day + 8 * 3600 + (i % 9) * 3600;
    // All-day events cover one to three days and end a second before midnight. Item 11 gets 1 + 11
    // % 3 = 3 days, so it ends in the last second of the third. Timed events last one or two
    // hours.
    event->endDate =
        event->isAllDay ? calendar.addingDays(day, 1 + i % 3) - 1 : event->startDate + 3600 * (1 + i % 2);
    records.append(std::make_shared<VMEvent>(event, attachments.path()));
  }
  // Items made in day order are not yet in start order, since the hour cycles within a day. A
  // stable sort keeps equal starts in the order they were made, so every run lays out the same
  // list. The start is dereferenced unchecked, so each record must have one.
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return *a->startDateInterval < *b->startDateInterval;
  });
  return records;
}

// Midnight in the process's local zone, which is why main sets TZ before any benchmark runs.
foundation::Date march() { return foundation::fromDateTime(QDateTime(QDate(2026, 3, 12), QTime(0, 0))); }

// The image has scale times the page's pixels in each direction, and its device pixel ratio makes
// the page draw the same logical area into them: a 354 by 260 grid at scale 2 fills 708 by 520
// pixels. The white fill is timed as well, and keeps one round's paint from showing under the
// next.
void paintAt(benchmark::State& state, QWidget& page, qreal scale) {
  QImage canvas(page.size() * scale, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(scale);
  for (auto _ : state) {
    canvas.fill(Qt::white);
    page.render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}

void BM_MonthGridLayout(benchmark::State& state) {
  // The setting is shared by the whole process, so it is put back to 0 after the loop; otherwise
  // the benchmarks that follow would run with this one's last value.
  PlistManager::shared().defaults().set(QVariant(qint64(state.range(0))), "showDotsMicroTime");
  // Fourteen days before 12 March is 26 February, so the 42 days reach to 8 April and cover March
  // with some days on both sides.
  const QList<VMAppointmentPtr> records = items(march() - 14 * 86400.0, 42, 300);
  MonthView grid(MonthViewStyle::monthList(true));
  grid.resize(354, 260);
  grid.visibleMonth = true;
  for (auto _ : state) {
    grid.update(march(), true);
    grid.setAppointments(records);
  }
  PlistManager::shared().defaults().set(0, "showDotsMicroTime");
}
BENCHMARK(BM_MonthGridLayout)->Arg(0)->Arg(1)->ArgName("hourBars")->Unit(benchmark::kMicrosecond);

void BM_MonthGridPaint(benchmark::State& state) {
  MonthView grid(MonthViewStyle::monthList(true));
  grid.resize(354, 260);
  grid.visibleMonth = true;
  grid.update(march(), true);
  grid.setAppointments(items(march() - 14 * 86400.0, 42, 300));
  paintAt(state, grid, state.range(0));
}
BENCHMARK(BM_MonthGridPaint)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMicrosecond);

void BM_YearPageLayoutAndPaint(benchmark::State& state) {
  // Eighty days before 12 March 2026 is 22 December 2025; the 3,000 items fill the 365 days from
  // there, about eight to a day.
  const QList<VMAppointmentPtr> records = items(march() - 80 * 86400.0, 365, 3000);
  YearView year;
  year.resize(330, 480);
  QImage canvas(year.size() * state.range(0), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(state.range(0));
  for (auto _ : state) {
    year.update(march());
    year.setAppointments(records);
    canvas.fill(Qt::white);
    year.render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
// The three parts of the above, apart.
void BM_YearPagePart(benchmark::State& state) {
  const QList<VMAppointmentPtr> records = items(march() - 80 * 86400.0, 365, 3000);
  YearView year;
  year.resize(330, 480);
  // The page is laid out once before timing, so that each part is measured on a filled page,
  // whichever argument is chosen.
  year.update(march());
  year.setAppointments(records);
  QImage canvas(year.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // Exactly one of the three runs per round: 0 shows the period, 1 hands over the records, 2
    // paints. The canvas is not cleared here, so the paint figure holds no fill, unlike that of
    // the combined benchmark.
    if (state.range(0) == 0) year.update(march());
    if (state.range(0) == 1) year.setAppointments(records);
    if (state.range(0) == 2) year.render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_YearPagePart)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("update_records_paint")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_YearPageLayoutAndPaint)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMicrosecond);

void BM_MonthPageLayout(benchmark::State& state) {
  const QList<VMAppointmentPtr> records = items(march() - 14 * 86400.0, 42, 300);
  MiniMonthView page;
  page.resize(480, 460);
  for (auto _ : state) {
    page.setDate(march());
    page.setAppointments(records);
  }
}
BENCHMARK(BM_MonthPageLayout)->Unit(benchmark::kMicrosecond);

void BM_MonthPagePaint(benchmark::State& state) {
  MiniMonthView page;
  page.resize(480, 460);
  page.setDate(march());
  page.setAppointments(items(march() - 14 * 86400.0, 42, 300));
  paintAt(state, page, state.range(0));
}
BENCHMARK(BM_MonthPagePaint)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMicrosecond);

// One step of a drag: the pointer moves to another day, the page lays the held item out
// there and paints again.
void BM_MonthPageDragStep(benchmark::State& state) {
  MiniMonthView page;
  page.resize(480, 460);
  page.setDate(march());
  page.setAppointments(items(march() - 14 * 86400.0, 42, 300));
  page.show();
  // A copy, taken before the drag starts, so a later layout cannot change the rectangle the press
  // point comes from. The page must have at least one bar. The point lies 8 right of and 4 below
  // the bar's corner, to land inside it.
  const minimonth::Bar bar = page.bars().bars.first();
  const QPointF from = bar.rect.topLeft() + QPointF(8, 4);
  // sendEvent delivers at once and returns when the page has handled the event, so the render
  // after a move already sees its result.
  const auto send = [&page](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, page.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  QImage canvas(page.size(), QImage::Format_ARGB32_Premultiplied);
  // Both targets are worked out before the loop. Switching between two cells makes every move a
  // change of day; the first goes to index 1, cell 18, and the next back to cell 17.
  const QPointF days[] = {page.grid().cells[17].body.center(), page.grid().cells[18].body.center()};
  int step = 0;
  for (auto _ : state) {
    send(QEvent::MouseMove, days[++step % 2], Qt::LeftButton);
    page.render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
  // Lets go where the press began, so the drag is over before the page is destroyed.
  send(QEvent::MouseButtonRelease, from, Qt::NoButton);
}
BENCHMARK(BM_MonthPageDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const benchsupport::ThrowawayHome home;
  // QDateTime takes its zone from the process and the calendar code from foundation, so both are
  // set to Berlin. If they differed, the midnight from march() would not be a midnight to the
  // pages. The fixed locale keeps the layout from depending on the machine's settings.
  qputenv("TZ", "Europe/Berlin");
  QApplication app(argc, argv);
  foundation::setTimeZoneForTesting(QTimeZone("Europe/Berlin"));
  foundation::setLocaleForTesting(QLocale("en_US"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
