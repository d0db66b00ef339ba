// The time grids at a busy size: a week of 200 timed items and 20 all-day items, a day of 60
// timed items. What a layout of the items costs, a paint at 1x, and one drag step (the
// pointer event, the new drag value, the layout and the repaint of the visible part).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "bench/throwawayhome.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "views/day-grid/weekdayscrollview.h"
#include "views/week-grid/alldaylayout.h"
#include "views/week-grid/weekalldayview.h"
#include "views/week-grid/weekweekscrollview.h"

namespace {

// The spread is arithmetic on i, so every run measures the same items without a random seed. Timed
// items come first in the list, then the all-day ones. dir is declared before items, so the items
// are destroyed before the folder whose path they were given.
struct Items {
  Items(foundation::Date weekStart, int timed, int allDay, int days) {
    auto source = std::make_shared<calendarstore::Source>();
    const QColor colours[] = {QColor(27, 173, 248), QColor(204, 0, 0), QColor(52, 170, 80),
                              QColor(255, 149, 0)};
    QList<calendarstore::CalendarPtr> calendars;
    for (const QColor& colour : colours) {
      auto calendar = std::make_shared<calendarstore::Calendar>();
      calendar->color = colour;
      calendar->source = source;
      calendars.append(calendar);
    }
    const foundation::Calendar calendar = VMCalendar::shared().calendar();
    for (int i = 0; i < timed + allDay; ++i) {
      auto event = std::make_shared<calendarstore::Event>();
      event->calendarItemIdentifier = QString::number(i);
      event->title = QString("Meeting about item %1").arg(i);
      event->calendar = calendars[i % 4];
      const foundation::Date day = calendar.addingDays(weekStart, i % days);
      if (i < timed) {
        // Starts fall on quarters from 8:00 to 18:45. Item 10 starts at hour 8 + 70 % 11 = 12 plus
        // two quarters, 12:30, and lasts 900 * 6 seconds, until 14:00. As 7, 11 and 4 share no
        // factor, a pair of weekday and start repeats only after 308 items, so no two of the
        // week's 200 share both.
        event->startDate = day + 3600 * (8 + (i * 7) % 11) + 900 * (i % 4);
        event->endDate = event->startDate + 900 * (2 + i % 6);
        if (i % 5 == 0) event->location = "Room 4.12";
        if (i % 11 == 0) event->travelTime = 1800;
      } else {
        event->isAllDay = true;
        event->startDate = day;
        // Spans one to three days, ending a second before midnight. Item 209 starts on the week's
        // last day and, with 209 % 3 = 2, runs two days past it.
        event->endDate = calendar.addingDays(day, 1 + i % 3) - 1;
      }
      items.append(std::make_shared<VMEvent>(event, dir.path()));
    }
  }
  QTemporaryDir dir;
  QList<VMAppointmentPtr> items;
};

// Members are initialised in declaration order, and data needs week. The body sets the week before
// the appointments and asks for the redraw last, when both are in place.
struct WeekFixture {
  WeekFixture()
      : week(VMCalendar::shared().calendar().startOfWeek(foundation::now())), data(week, 200, 20, 7) {
    PlistManager::shared().defaults().set(8, "dayStartsAt");
    PlistManager::shared().defaults().set(20, "dayEndsAt");
    PlistManager::shared().defaults().set(true, "dayWeekTime");
    page.resize(739, 600);
    page.show();
    grid().setWeek(week + 2 * 86400);
    page.setAppointments(data.items, false);
    grid().redrawAnimated();
  }
  WeekWeekView& grid() { return *page.gridView(); }
  foundation::Date week;
  Items data;
  WeekWeekScrollView page;
};

// Kept to the end of the process: widgets must not outlive the application object.
WeekFixture& week() {
  // Built on the first call, which comes from a benchmark and so after main has made the
  // QApplication that widgets need. Later benchmarks and repeated runs share it.
  static WeekFixture* fixture = new WeekFixture;
  return *fixture;
}

// Only the loop is timed, not the fetching of the fixture. The width 739 is the one the fixture
// gave the page, and the pieces counter covers the timed items alone.
void BM_WeekLayout(benchmark::State& state) {
  WeekFixture& f = week();
  const GridColumns& columns = f.grid().columns();
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  size_t pieces = 0;
  for (auto _ : state) {
    pieces = layoutTimedItems(f.data.items, columns, GridMetrics{}, true, true).size();
    benchmark::DoNotOptimize(layoutAllDayWeek(f.data.items, f.week, 739, calendar).bars.size());
  }
  state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_WeekLayout)->Unit(benchmark::kMicrosecond);

// A week as crowded as the densest store's: some 340 timed items a day, lying over each other.
void BM_WeekLayoutCrowded(benchmark::State& state) {
  WeekFixture& f = week();
  // With 308 pairs of day and start, 2400 items put seven or eight on each. The list is made once,
  // as the library may call this function repeatedly to settle the iteration count.
  static Items* crowded = new Items(f.week, 2400, 0, 7);
  const GridColumns& columns = f.grid().columns();
  size_t pieces = 0;
  for (auto _ : state) pieces = layoutTimedItems(crowded->items, columns, GridMetrics{}, true, true).size();
  state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_WeekLayoutCrowded)->Unit(benchmark::kMicrosecond);

// The whole grid (twice the visible height) or the screenful a repaint exposes.
void paintGrid(benchmark::State& state, QWidget& grid, const QRect& exposed) {
  // The canvas is as large as the grid, and the target offset puts the exposed part at its own
  // place on it. Clearing the canvas counts towards the time.
  QImage canvas(grid.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    canvas.fill(Qt::white);
    grid.render(&canvas, exposed.topLeft(), QRegion(exposed));
    benchmark::DoNotOptimize(canvas.constBits());
  }
  state.counters["height"] = exposed.height();
}

void BM_WeekPaintWholeGrid(benchmark::State& state) { paintGrid(state, week().grid(), week().grid().rect()); }
BENCHMARK(BM_WeekPaintWholeGrid)->Unit(benchmark::kMillisecond);

void BM_WeekPaintScreenful(benchmark::State& state) {
  WeekFixture& f = week();
  // Starts a quarter of the way down, which is the middle half of a grid twice the visible height.
  paintGrid(state, f.grid(), QRect(0, f.grid().height() / 4, f.grid().width(), f.page.viewport()->height()));
}
BENCHMARK(BM_WeekPaintScreenful)->Unit(benchmark::kMillisecond);

// A single day has 11 * 4 = 44 different starts, so 16 of them are used by two of the 60 items.
struct DayFixture {
  DayFixture() : day(VMCalendar::shared().calendar().startOfDay(foundation::now())), data(day, 60, 0, 1) {
    page.resize(360, 600);
    page.show();
    page.setDate(day);
    page.setAppointments(data.items, false);
    page.gridView()->redrawAnimated();
  }
  foundation::Date day;
  Items data;
  WeekDayScrollView page;
};

DayFixture& dayPage() {
  static DayFixture* fixture = new DayFixture;
  return *fixture;
}

// A layout of the day's items and a paint of the screenful that shows them.
void BM_DayLayoutAndPaint(benchmark::State& state) {
  DayFixture& f = dayPage();
  WeekDayView& grid = *f.page.gridView();
  const GridMetrics metrics = GridMetrics::day();
  QImage canvas(grid.size(), QImage::Format_ARGB32_Premultiplied);
  const QRect visible(0, grid.height() / 4, grid.width(), f.page.viewport()->height());
  size_t pieces = 0;
  for (auto _ : state) {
    pieces = layoutTimedItems(f.data.items, grid.columns(), metrics, true, true).size();
    grid.render(&canvas, visible.topLeft(), QRegion(visible));
  }
  state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_DayLayoutAndPaint)->Unit(benchmark::kMillisecond);

void send(QWidget& w, QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
  // A move has no button that caused it, while buttons tells which are held. sendEvent returns
  // only after the handler has run, so a timed loop counts the handler's work.
  QMouseEvent event(type, p, w.mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &event);
}

void BM_WeekDragStep(benchmark::State& state) {
  WeekFixture& f = week();
  WeekWeekView& grid = f.grid();
  // A copy, so the press point and the steps derived from it stay put if the drag lays the pieces
  // out anew.
  const QRectF box = grid.pieces().front().rect;
  send(grid, QEvent::MouseButtonPress, box.center(), Qt::LeftButton);
  QImage canvas(grid.size(), QImage::Format_ARGB32_Premultiplied);
  // What the step's repaint exposes: the visible part of the grid.
  const QRect visible(0, 0, grid.width(), f.page.viewport()->height());
  int step = 0;
  double area = 0;
  for (auto _ : state) {
    // Back and forth over two columns and a few quarters, so every step moves the item.
    const QPointF p(40 + (2.5 + step % 2) * grid.dayWidth(), box.center().y() + (step % 5) * 13.0);
    send(grid, QEvent::MouseMove, p, Qt::LeftButton);
    const QRect repaint = grid.lastDragRepaint() & visible;
    grid.render(&canvas, repaint.topLeft(), QRegion(repaint));
    area += double(repaint.width()) * repaint.height();
    ++step;
  }
  // Mean repainted area per step as a share of the visible area: 0.25 means a step repaints a
  // quarter of the screenful.
  state.counters["repaintedShare"] = area / step / (double(visible.width()) * visible.height());
  // The fixture is shared, so the drag is ended before another run presses on the same grid.
  send(grid, QEvent::MouseButtonRelease, box.center(), Qt::NoButton);
}
BENCHMARK(BM_WeekDragStep)->Unit(benchmark::kMillisecond);

void BM_DayDragStep(benchmark::State& state) {
  DayFixture& f = dayPage();
  WeekDayView& grid = *f.page.gridView();
  const QRectF box = grid.pieces().front().rect;
  send(grid, QEvent::MouseButtonPress, box.center(), Qt::LeftButton);
  QImage canvas(grid.size(), QImage::Format_ARGB32_Premultiplied);
  const QRect visible(0, 0, grid.width(), f.page.viewport()->height());
  int step = 0;
  for (auto _ : state) {
    // With one column the item moves only vertically, by 0, 13, 26, 39 and 52 pixels and then 0
    // again. Each step renders the whole visible part.
    send(grid, QEvent::MouseMove, box.center() + QPointF(0, (step % 5) * 13.0), Qt::LeftButton);
    grid.render(&canvas, QPoint(), QRegion(visible));
    ++step;
  }
  send(grid, QEvent::MouseButtonRelease, box.center(), Qt::NoButton);
}
BENCHMARK(BM_DayDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Comes before QApplication, which picks its platform plugin from the environment. The object
  // needs a name: a temporary would remove its folder at the end of this statement.
  const benchsupport::ThrowawayHome home;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
