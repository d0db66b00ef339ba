// The pagers at a realistic size: a month of 300 items (timed events ten a day, all-day
// and multi-day ones, reminders). What one swipe step to the next period costs once the
// popover's refresh answers it (the new outer page's date, items, layout and paint, and the
// middle page drawn again), and what a layout switch costs (one container out, another in
// with its date and items, drawn).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "agenda/appointmentorder.h"
#include "bench/throwawayhome.h"
#include "model/vmevent.h"
#include "paging/mainviewcontroller.h"
#include "platform/foundation/calendar.h"

namespace {

using foundation::Date;

constexpr int kItems = 300;

QList<VMAppointmentPtr> month(Date first) {
  auto source = std::make_shared<calendarstore::Source>();
  source->title = "Home";
  QList<calendarstore::CalendarPtr> calendars;
  for (const QColor& colour :
       {QColor(27, 173, 248), QColor(204, 0, 0), QColor(52, 170, 80), QColor(255, 149, 0)}) {
    auto calendar = std::make_shared<calendarstore::Calendar>();
    calendar->title = colour.name();
    calendar->color = colour;
    calendar->source = source;
    calendars.append(calendar);
  }
  const auto cal = foundation::Calendar::current();
  QList<VMAppointmentPtr> items;
  for (int i = 0; i < kItems; ++i) {
    auto event = std::make_shared<calendarstore::Event>();
    event->calendarItemIdentifier = QString::number(i);
    event->eventIdentifier = QString::number(i);
    event->title = QString("Meeting about item %1").arg(i);
    event->calendar = calendars[i % 4];
    const Date dayStart = cal.addingDays(first, i % 30);
    if (i % 15 == 0) {
      event->isAllDay = true;
      event->startDate = dayStart;
      event->endDate = cal.addingDays(dayStart, 1 + i % 3) - 1;
    } else {
      event->startDate = cal.addingHours(dayStart, 8 + i % 10);
      event->endDate = event->startDate + 3600;
    }
    if (i % 3 == 0) event->location = "Room 4.12";
    items.append(std::make_shared<VMEvent>(event, QString()));
  }
  std::stable_sort(items.begin(), items.end(), [](const VMAppointmentPtr& a, const VMAppointmentPtr& b) {
    return appointmentPrecedes(a, b);
  });
  return items;
}

struct Fixture {
  Fixture() {
    controller.resize(350, 535);
    controller.show();
    const auto calendar = foundation::Calendar::current();
    first = calendar.startOfMonth(foundation::now());
    items = month(first);
    for (int m = 0; m < 12; ++m) {
      firsts.push_back(calendar.addingMonths(first, m));
      months.push_back(month(firsts.back()));
    }
  }
  MainViewController controller;
  Date first = 0;
  QList<VMAppointmentPtr> items;
  std::vector<Date> firsts;                     // twelve months on from this one
  std::vector<QList<VMAppointmentPtr>> months;  // and the 300 items of each
};

Fixture& fixture() {
  static Fixture fixture;
  return fixture;
}

// One step forward and the refresh that follows, as the popover answers a swipe.
template <class Pager, class Show>
void stepAndRefresh(benchmark::State& state, Pager* pager, Show show) {
  Fixture& f = fixture();
  QImage canvas(pager->size(), QImage::Format_ARGB32_Premultiplied);
  Date date = f.first;
  show(date);
  for (auto _ : state) {
    pager->navigateForward();  // the slide takes no time here
    date = foundation::Calendar::current().addingDays(date, 7);
    show(date);
    // The new outer page drawn as it comes on screen, then the middle page.
    pager->pages()[2]->render(&canvas);
    pager->pages()[1]->render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}

// Steps a month pager on through twelve months, each with its own 300 items.
template <class Pager>
void monthSteps(benchmark::State& state, Pager* pager) {
  Fixture& f = fixture();
  QImage canvas(pager->size(), QImage::Format_ARGB32_Premultiplied);
  pager->setDate(f.firsts[0]);
  pager->setAppointments(f.months[0]);
  std::size_t step = 0;
  for (auto _ : state) {
    pager->navigateForward();
    step = (step + 1) % f.months.size();
    pager->setDate(f.firsts[step]);
    pager->setAppointments(f.months[step]);
    pager->pages()[2]->render(&canvas);
    pager->pages()[1]->render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}

// The month list's grid swiped to the next month.
void BM_SwipeStepMonthList(benchmark::State& state) {
  fixture().controller.setLayout(ViewType::portrait_MonthList, true, false, true);
  monthSteps(state, fixture().controller.monthListView->monthView);
}
BENCHMARK(BM_SwipeStepMonthList)->Unit(benchmark::kMillisecond);

// The Month layout's page with its item bars, swiped to the next month.
void BM_SwipeStepMonthPage(benchmark::State& state) {
  fixture().controller.setLayout(ViewType::portrait_Month, true, false, true);
  monthSteps(state, fixture().controller.miniMonthPageControllerView);
}
BENCHMARK(BM_SwipeStepMonthPage)->Unit(benchmark::kMillisecond);

void BM_SwipeStepWeekAgenda(benchmark::State& state) {
  Fixture& f = fixture();
  f.controller.setLayout(ViewType::portrait_WeekAgenda, true, false, true);
  auto* pager = f.controller.agendaPageControllerView;
  stepAndRefresh(state, pager, [&](Date date) {
    pager->setDate(date);
    pager->setAppointments(f.items);
  });
}
BENCHMARK(BM_SwipeStepWeekAgenda)->Unit(benchmark::kMillisecond);

void BM_SwipeStepWeekGrid(benchmark::State& state) {
  Fixture& f = fixture();
  f.controller.setLayout(ViewType::portrait_WeekWeek, true, false, true);
  auto* pager = f.controller.weekView->weekWeekView;
  stepAndRefresh(state, pager, [&](Date date) {
    pager->setDate(date);
    pager->setAppointments(f.items, date, ViewType::portrait_WeekWeek, false);
  });
}
BENCHMARK(BM_SwipeStepWeekGrid)->Unit(benchmark::kMillisecond);

// Week agenda and week grid in turn: hide one, show the other with its date and items, draw.
void BM_LayoutSwitch(benchmark::State& state) {
  Fixture& f = fixture();
  QImage canvas(f.controller.size(), QImage::Format_ARGB32_Premultiplied);
  bool grid = false;
  for (auto _ : state) {
    grid = !grid;
    f.controller.setLayout(grid ? ViewType::portrait_WeekWeek : ViewType::portrait_WeekAgenda, false, true,
                           true);
    if (grid) {
      f.controller.weekView->weekWeekView->setDate(f.first);
      f.controller.weekView->weekWeekView->setAppointments(f.items, f.first, ViewType::portrait_WeekWeek,
                                                           false);
    } else {
      f.controller.agendaPageControllerView->setDate(f.first);
      f.controller.agendaPageControllerView->setAppointments(f.items);
    }
    f.controller.render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_LayoutSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const benchsupport::ThrowawayHome home;
  QApplication app(argc, argv);
  paging::PagingView::setSlideDurationForTesting(0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
