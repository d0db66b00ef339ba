// Opening the event page on an existing event: the set-up, the fill of the form from the
// event and the first paint, over a store of a few calendars.
//   event_page_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include "agenda/datahelper.h"
#include "bench/throwawayhome.h"
#include "editors/event/eventviewcontroller.h"
#include "model/eventstoremanager.h"
#include "platform/calendarstore/store.h"

namespace {

// Benchmark functions receive only their State, so main leaves what they need in these globals.
// The two raw pointers refer to locals of main and are good only while main runs.
EventStoreManager* theManager = nullptr;
DataHelper* theHelper = nullptr;
VMEventPtr theEvent;

// Makes the parent directories first, because QFile creates a file but not its path. A failed open
// is passed over silently here; for the event file it would show as the missing event that main
// checks for.
void write(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(data);
}

void BM_OpenExistingEvent(benchmark::State& state) {
  QImage image(360, 640, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // Each round builds a new page, so no state carries over from the last one. Its deletion is
    // inside the loop too, so the time includes tearing the page down.
    auto* page = new EventViewControllerMac;
    page->setDataHelper(theHelper);
    page->setCurrentEvent(theEvent);
    page->setCurrentCalendar(theEvent->event->calendar);
    page->resize(360, 640);
    page->viewDidLoad();
    page->render(&image);
    benchmark::DoNotOptimize(image.bits());
    delete page;
  }
}
BENCHMARK(BM_OpenExistingEvent)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Comes before the QApplication and before XDG_DATA_HOME is read below, and lives until main
  // returns.
  benchsupport::ThrowawayHome home;
  QApplication app(argc, argv);
  const QString root = qEnvironmentVariable("XDG_DATA_HOME") + "/bench-calendars";
  for (const char* name : {"personal", "family", "sport"}) {
    write(root + "/Home/" + name + "/displayname", name);
    write(root + "/Home/" + name + "/color", "#1BADF8");
  }
  write(
      root + "/Home/personal/standup.ics",
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:standup\r\n"
      "DTSTAMP:20260101T000000Z\r\nDTSTART:20260325T080000Z\r\nDURATION:PT90M\r\nSUMMARY:Standup\r\n"
      "LOCATION:Room 4\r\nDESCRIPTION:Bring the numbers\\nand the plan[!FF8000!]\r\n"
      "URL:https://example.org/standup\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n");
  EventStoreManager manager(root);
  DataHelper helper(manager);
  theManager = &manager;
  theHelper = &helper;
  // The range runs from 20 to 31 March 2026 in UTC and so takes in the event written above, which
  // starts on 25 March at 08:00 UTC, or 1774425600.
  for (const calendarstore::EventPtr& event : manager.eventStore().events(1774000000, 1775000000))
    if (event->title == "Standup") theEvent = std::make_shared<VMEvent>(event);
  // The benchmark dereferences theEvent without a check, so an unread store has to end the program
  // here.
  if (!theEvent) {
    fprintf(stderr, "no event to open\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
