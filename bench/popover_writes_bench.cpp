// The save of an edited event over the 20,000-item store of store_bench, from the event page's
// Save until the popover shows the new title: the access answer, the write, the store's change
// notice, the coalesced reload of the shown week and its distribution.
//   popover_writes_bench [--items N] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <chrono>

#include "bench/store_generator.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "popover/popoverviewcontroller.h"
#include "resources/interfaceregistry.h"

namespace {

using foundation::Date;

class WeekLayouts : public PopoverLayouts {
 public:
  QWidget* widget() override { return &body; }
  ViewType currentLayout() const override { return ViewType::portrait_WeekWeek; }
  void setLayout(ViewType, bool, bool, bool) override {}
  void setDelegates(PopoverViewController*) override {}
  void setViewSettings(const ViewSettings&) override {}
  void showDate(Date) override {}
  void setAppointments(const std::optional<QList<VMAppointmentPtr>>& appointments, Date, bool) override {
    shown = appointments.value_or(QList<VMAppointmentPtr>());
  }
  void redisplay() override {}
  void zoom(bool) override {}
  TableView* dayList() override { return nullptr; }
  MonthGridView* monthPage() override { return nullptr; }
  void setGridTimersActive(bool, bool) override {}
  void setSearchReminders(bool) override {}
  QWidget body;
  QList<VMAppointmentPtr> shown;
};

// The event page as far as a save needs it.
class BenchPage : public QWidget, public EventPage {
 public:
  QWidget* pageWidget() override { return this; }
  void setDelegate(EventViewDelegate* d) override { delegate = d; }
  void setDataHelper(DataHelper*) override {}
  // Fills the form from the event, so that a save changes only what the benchmark edits
  // afterwards. An event without a valid zone leaves currentTimeZone as it was.
  void setCurrentEvent(const VMEventPtr& event) override {
    current = event;
    const calendarstore::Event& e = *event->event;
    values.title = e.title;
    values.dateStart = e.startDate;
    values.dateEnd = e.endDate;
    values.currentAlarms = e.alarms;
    if (e.timeZone.isValid()) values.currentTimeZone = e.timeZone;
  }
  void setCurrentCalendar(const calendarstore::CalendarPtr& c) override { values.currentCalendar = c; }
  void setStartDate(std::optional<Date>) override {}
  void setEndDate(std::optional<Date>) override {}
  void setForceDate(bool) override {}
  void setBackButtonHidden(bool) override {}
  VMEventPtr currentEvent() const override { return current; }
  bool currentEventIsCopy() const override { return false; }
  bool forceDate() const override { return false; }
  bool closePopover() const override { return false; }
  EventPageFields fields() const override { return values; }
  EventViewDelegate* delegate = nullptr;
  VMEventPtr current;
  EventPageFields values;
};

// Borrowed pointers, set by main before the benchmark runs. The controller owns the layouts, and
// main's stack holds the controller.
PopoverViewController* thePopover = nullptr;
WeekLayouts* layouts = nullptr;

bool shows(const QString& title) {
  for (const VMAppointmentPtr& record : layouts->shown)
    if (auto event = std::dynamic_pointer_cast<VMEvent>(record); event && event->event->title == title)
      return true;
  return false;
}

// Runs the main thread's events until the condition holds. There is no time limit, so the
// condition must be one that events will bring about.
void waitFor(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
}

// The first event in the shown week that is neither recurring, all-day nor a multi-day copy, or
// null if there is none.
VMEventPtr plainEvent() {
  for (const VMAppointmentPtr& record : layouts->shown)
    if (auto event = std::dynamic_pointer_cast<VMEvent>(record);
        event && !event->event->hasRecurrenceRules() && !event->isMultidayCopy && !event->event->isAllDay)
      return event;
  return nullptr;
}

void BM_SaveEditedEvent(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    // Picked anew each round, because every distribution replaces the shown list.
    const VMEventPtr event = plainEvent();
    if (!event) {
      state.SkipWithError("no plain event in the week");
      break;
    }
    thePopover->showAppointment(event, nullptr);
    auto* page = dynamic_cast<BenchPage*>(thePopover->presentations().presented().last());
    // The number makes each round's title new. With a repeated title, shows() would be true at
    // once from the round before.
    const QString title = QStringLiteral("Edited %1").arg(++round);
    page->values.title = title;
    // Started after the page is open, so that opening it is not counted.
    QElapsedTimer timer;
    timer.start();
    page->delegate->saveEditedEvent(page, false);
    waitFor([&] { return shows(title) && !thePopover->storeManager().refreshing; });
    // Manual time is given in seconds: 25,000,000 ns become 0.025.
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    // Not timed. The page must be gone before the next round takes the last presented one as its
    // own.
    waitFor([&] { return thePopover->presentations().presented().isEmpty(); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  int items = 20000;
  // The next free place in argv; 0 keeps the program name. "--items 500 --benchmark_filter=x"
  // leaves the filter at 1 and argc at 2, so Google Benchmark does not meet --items.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--items" && i + 1 < argc)
      items = QByteArray(argv[++i]).toInt();
    else
      argv[kept++] = argv[i];
  }
  argc = kept;

  // Declared first and so destroyed last, after the manager that works on the store inside it.
  QTemporaryDir home;
  for (const char* name :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    qputenv(name, home.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  foundation::setTimeZoneForTesting(QTimeZone("Europe/Berlin"));
  foundation::setLocaleForTesting(QLocale("en_US"));
  const QString root = home.path() + "/calendars";
  storebench::generateStore(root, items);
  foundation::setNowForTesting(
      foundation::fromDateTime(QDateTime(QDate(2026, 3, 10), QTime(10, 0), QTimeZone("Europe/Berlin"))));
  resources::InterfaceRegistry::shared().registerWidget("Main", "EventViewController",
                                                        [](QWidget*) { return new BenchPage; });

  EventStoreManager manager(root);
  manager.observeStoreChanges(true);
  auto owned = std::make_unique<WeekLayouts>();
  // Taken before the move below, which leaves owned empty.
  layouts = owned.get();
  PopoverViewController controller(std::move(owned), manager);
  controller.resize(360, 640);
  thePopover = &controller;
  controller.selectedDate = dates::today();
  controller.refresh({.scrollToTop = true});
  // plainEvent needs a filled week, and a refresh still under way would run into the first timing.
  waitFor([&] { return !layouts->shown.isEmpty() && !manager.refreshing && !manager.refreshingWait; });

  benchmark::RegisterBenchmark("popover/save_edited_event_until_shown", BM_SaveEditedEvent)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(30);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  manager.observeStoreChanges(false);
  return 0;
}
