// The week agenda page with a busy week of 150 items (timed, all-day, multi-day, invitations,
// reminders; most cells overflow): what laying out and painting the page costs at 1× and 2×,
// and one drag step (dates moved, records re-sorted, page laid out again) with and without
// the repaint that follows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "bench/throwawayhome.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "views/agenda/agendaview.h"

namespace {

// Items are dealt out by i % 7 over seven days starting today, so 150 gives the first three days
// 22 items each and the other four 21.
constexpr int kItems = 150;

// The data and the page shared by all the benchmarks here. The constructor builds the records
// once, outside the timed loops, and send() stands in for the mouse.
struct Fixture {
  Fixture() {
    PlistManager::shared().defaults().set(true, "showOnADayRemindersWithEvents");
    auto source = std::make_shared<calendarstore::Source>();
    source->title = "Home";
    const QColor colours[] = {QColor(27, 173, 248), QColor(204, 0, 0), QColor(52, 170, 80),
                              QColor(255, 149, 0)};
    QList<calendarstore::CalendarPtr> calendars;
    for (const QColor& colour : colours) {
      auto calendar = std::make_shared<calendarstore::Calendar>();
      // The colour's name serves as both identifier and title, for instance "#cc0000" for
      // QColor(204, 0, 0), so the four calendars stay distinct.
      calendar->calendarIdentifier = calendar->title = colour.name();
      calendar->color = colour;
      calendar->source = source;
      calendars.append(calendar);
    }
    const foundation::Calendar calendar = VMCalendar::shared().calendar();
    const foundation::Date first = calendar.startOfDay(foundation::now());
    QList<VMAppointmentPtr> records;
    for (int i = 0; i < kItems; ++i) {
      const foundation::Date day = calendar.addingDays(first, i % 7);
      // Start times step by half an hour each time the seven days have been gone through. For i =
      // 20 the day is first + 6 and the time 8:00 + 2 × 30 minutes = 9:00; the last item, i = 149,
      // starts at 18:30. Timed events last an hour, so neighbouring ones on a day overlap. The
      // hours are added as plain seconds, so on a day when the clocks change the wall-clock time
      // shifts.
      const foundation::Date at = day + 8 * 3600 + (i / 7) * 1800.0;
      // Every sixth item, 25 in all, becomes a reminder. This test comes first and ends in
      // continue, so the event rules below skip these items: 11, 77 and 143 are multiples of 11
      // but do not become invitations.
      if (i % 6 == 5) {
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
        records.append(std::make_shared<VMReminder>(reminder, dir.path()));
        continue;
      }
      auto event = std::make_shared<calendarstore::Event>();
      event->calendarItemIdentifier = event->eventIdentifier = QString::number(i);
      event->title = QString("Event with a fairly long title %1").arg(i);
      event->calendar = calendars[i % 4];
      event->startDate = at;
      event->endDate = at + 3600;
      if (i % 10 == 0) {  // all-day, some over two or three days
        event->isAllDay = true;
        event->startDate = day;
        // One to three whole days, ending a second before midnight. For i = 10 it is 1 + 1 = 2
        // days, so the event ends at 23:59:59 on the following day. Calendar days are added rather
        // than multiples of 86400 seconds, so the end stays at midnight less one second across a
        // clock change.
        event->endDate = calendar.addingDays(day, 1 + i % 3) - 1;
      }
      if (i % 3 == 0) event->location = "Room 4.12, Main building";
      if (i % 11 == 0) {
        event->organizer = calendarstore::Participant{"Ada", "ada@example.org"};
        calendarstore::Participant me{"Me", "me@example.org"};
        me.isCurrentUser = true;
        me.participantStatus = calendarstore::ParticipantStatus::Tentative;
        event->attendees = {me};
      }
      records.append(std::make_shared<VMEvent>(event, dir.path()));
    }
    // The drag points in dragSteps() are fixed page coordinates and must lie inside this size.
    page.resize(480, 600);
    page.setDate(first);
    page.setAppointments(records);
    page.show();
  }

  // Delivers one left-button event straight to the page, with p in the page's own coordinates.
  // sendEvent() returns after the page has handled it, so the handling falls inside the caller's
  // timing. The buttons argument is the state after the event, hence NoButton for a release.
  void send(QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent event(type, p, page.mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(time += 1000);  // far apart, so no two presses make a double click
    QApplication::sendEvent(&page, &event);
  }

  // Members are destroyed in reverse order, so the page goes before the directory whose path its
  // records were given.
  QTemporaryDir dir;
  AgendaView page;
  // The timestamp of the latest event, in milliseconds. It lives in the fixture so that it keeps
  // rising from one benchmark run to the next.
  quint64 time = 0;
};

// Built on the first call, which must come after main() has made the QApplication: a widget cannot
// be constructed without one.
Fixture& fixture() {
  static Fixture fixture;
  return fixture;
}

// The argument is the device pixel ratio. At 2 the canvas has 960 × 1200 pixels while the page
// still paints in its 480 × 600 logical points.
void BM_LayoutAndPaint(benchmark::State& state) {
  AgendaView& page = fixture().page;
  QImage canvas(page.size() * int(state.range(0)), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(qreal(state.range(0)));
  for (auto _ : state) {
    page.redrawAnimated();  // lays the page out again
    page.render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
  state.counters["items"] = double(page.appointments()->size());
  state.counters["rowsDrawn"] = double(page.appointmentRects().size());
}
BENCHMARK(BM_LayoutAndPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LayoutOnly(benchmark::State& state) {
  AgendaView& page = fixture().page;
  for (auto _ : state) page.redrawAnimated();
}
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMillisecond);

// Leaves out redrawAnimated(), so this and BM_LayoutOnly split the 1× figure of BM_LayoutAndPaint
// into its two parts.
void BM_PaintOnly(benchmark::State& state) {
  AgendaView& page = fixture().page;
  QImage canvas(page.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) page.render(&canvas);
}
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond);

// Holds the first row of the selected day and drags it between two days.
void dragSteps(benchmark::State& state, bool paint) {
  Fixture& f = fixture();
  QImage canvas(f.page.size(), QImage::Format_ARGB32_Premultiplied);
  // Taken by value before the press, because the moves lay the page out again and the rectangles
  // change; the return to the start below relies on this point. The page must have at least one
  // row, as first() needs a non-empty list.
  const QPointF start = f.page.appointmentRects().first().center();
  f.send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  // The first row may be an event or a reminder, so either counts as held. After SkipWithError()
  // the loop runs no iterations, and the release below is still sent.
  if (!f.page.moveEvent() && !f.page.moveReminder()) state.SkipWithError("nothing held");
  const QPointF days[] = {{360, 200}, {120, 350}};
  int step = 0;
  for (auto _ : state) {
    // Alternating the two points makes each step a real change of position: step 0 goes to (360,
    // 200), step 1 to (120, 350), step 2 back to the first.
    f.send(QEvent::MouseMove, days[step++ % 2], Qt::LeftButton);
    if (paint) f.page.render(&canvas);
  }
  // Back to where it was, so nothing is handed on to be saved.
  f.send(QEvent::MouseMove, start, Qt::LeftButton);
  // Ends the drag on the shared page. The library may call the function several times with growing
  // iteration counts, and each call has to begin with a fresh press.
  f.send(QEvent::MouseButtonRelease, start, Qt::NoButton);
}
void BM_DragStep(benchmark::State& state) { dragSteps(state, false); }
void BM_DragStepAndPaint(benchmark::State& state) { dragSteps(state, true); }
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Declared first, so it is in place before the fixture writes a setting, and it is destroyed
  // after the application.
  const benchsupport::ThrowawayHome home;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
