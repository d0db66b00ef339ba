// A change of the store patched into what the popover shows must show what a full reload
// shows: the records, the pages' shares of them, the list's rows and the picture.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTest>

#include "paging/layoutcontainers.h"
#include "paging/mainviewcontroller.h"
#include "paging/pagers.h"
#include "popover/mainviewlayouts.h"
#include "popover/popoverviewcontroller.h"
#include "tests/agenda/agendafixture.h"
#include "views/day-list/tableview.h"
#include "views/month/datelabelview.h"
#include "views/month/monthview.h"

namespace {

using agendatest::AgendaStore;
using foundation::Date;

// Turns a record into one line of text, so that records can be compared by value and a failure can
// be read. A field left out here is a field in which a patch and a reload may differ unseen, apart
// from what the picture shows.
QString describe(const VMAppointment& r) {
  QString out = r.fullTitle.value_or("-") + " " + r.color.name();
  for (const auto& d : {r.sortStartDate, r.startDateInterval, r.endDateInterval,
                        r.normalizedStartDateInterval, r.normalizedEndDateInterval})
    out += " " + (d ? QString::number(qint64(*d)) : "-");
  // The two flags stand side by side: an all-day event that is no multi-day copy gives "10".
  out += QString(" %1%2").arg(r.allDay).arg(r.isMultidayCopy);
  // Reminders are records too but carry no event, so they end before this part.
  if (const auto* e = dynamic_cast<const VMEvent*>(&r))
    out += " " + e->event->calendarItemIdentifier + " " + QString::number(qint64(e->event->occurrenceDate)) +
           " " + e->event->location;
  return out;
}

// Keeps the order of the records, so a patch that puts the right record in the wrong place counts
// as a difference.
QStringList describe(const QList<VMAppointmentPtr>& records) {
  QStringList out;
  for (const VMAppointmentPtr& r : records) out.append(describe(*r));
  return out;
}

// What the popover holds and shows.
struct Shown {
  // The data helper's events, the controller's current records, the month pages with their day
  // cells, and the list's rows. The last two stay empty when no month list is visible, as in a
  // landscape layout, and there the picture has to show the difference.
  QStringList loaded, current, pages, rows;
  QImage picture;
};

// Puts a popover on a store of files and takes a snapshot of it with shown(). A test notes the
// number of patched loads, changes a file, waits with patched(), takes a snapshot and compares it
// with the one that reloaded() takes after a full reload. The snapshot of the patched state has to
// come first, since the reload replaces that state.
class StorePatch : public AgendaStore {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    set("startView", -1);
    set("showEvents", 2);
    set("dayStartsAt", qint64(0));
    set("dayEndsAt", qint64(24));
    event("standup",
          "SUMMARY:Standup\nDTSTART;TZID=Europe/Berlin:20260302T090000\nDURATION:PT30M\n"
          "RRULE:FREQ=WEEKLY;BYDAY=MO,WE");
    event("review", "SUMMARY:Review\nDTSTART;TZID=Europe/Berlin:20260326T150000\nDURATION:PT1H",
          "Office/work");
    // The DTEND of an all-day event is not part of it, so the trip covers the four days from 16 to
    // 19 March.
    event("trip", "SUMMARY:Trip\nDTSTART;VALUE=DATE:20260316\nDTEND;VALUE=DATE:20260320");
    event("lunch", "SUMMARY:Lunch\nDTSTART;TZID=Europe/Berlin:20260325T120000\nDURATION:PT1H");
    // Lies on 10 April so that one of the changes below can move it to 24 March.
    event("dentist", "SUMMARY:Dentist\nDTSTART;TZID=Europe/Berlin:20260410T080000\nDURATION:PT1H");
  }
  void TearDown() override {
    // The controller was built on the manager, so it has to go before the base class takes the
    // store down.
    controller.reset();
    AgendaStore::TearDown();
  }

  // Opens the store, shows a popover on it and brings it to the given layout. The first load is
  // waited for before the layout changes, so the two loads don't mix, and the method returns when
  // the second has settled as well.
  PopoverViewController& make(ViewType layout) {
    open();
    controller = std::make_unique<PopoverViewController>(std::make_unique<MainViewLayouts>(), *manager);
    // Connected before the popover is shown, so the distributions of the first loads are counted
    // too. Tests therefore compare with a count taken later, not with zero.
    QObject::connect(controller.get(), &PopoverViewController::distributed, [this] { ++distributions; });
    // Relies on the landscape layouts having raw values from landscape_Month upwards.
    const bool landscape = rawValue(layout) >= rawValue(ViewType::landscape_Month);
    controller->resize(landscape ? QSize(900, 500) : QSize(350, 675));
    controller->show();
    controller->viewWillAppear();
    EXPECT_TRUE(settled());
    controller->setViewType(layout, {.force = true, .save = true});
    controller->refresh({.scrollToTop = true, .focus = true});
    EXPECT_TRUE(settled());
    // A time grid scrolls to its first item with an animation and shows its scroller a while.
    if (landscape) QTest::qWait(1200);
    return *controller;
  }
  // Waits until no reload or rebuild runs or is queued, then runs what is left on the main queue,
  // because work posted there can outlast the flags. Returns false when the flags did not clear in
  // time.
  bool settled() {
    const bool idle = modeltest::waitUntil([&] {
      return !manager->refreshing && !manager->refreshingWait && !manager->indexing && !manager->indexingWait;
    });
    foundation::dispatch::runMainUntilIdle();
    return idle;
  }
  // Waits for the change to be patched in and shown.
  bool patched(int before) {
    // The count has to be taken before the change is made. Waiting for settled() alone could
    // succeed at once, while the store has not yet noticed the file.
    return modeltest::waitUntil([&] { return helper().patchedLoads() > before; }) && settled();
  }
  DataHelper& helper() { return controller->dataHelper; }

  Shown shown() {
    Shown s;
    // Held in a local, so that begin() and end() below belong to the same list.
    const QList<VMEventPtr> events = helper().events();
    s.loaded = describe(QList<VMAppointmentPtr>(events.begin(), events.end()));
    s.current = describe(controller->currentAppointments);
    // The casts are unchecked and hold because make() hands the controller a MainViewLayouts.
    auto* main = static_cast<MainViewLayouts*>(controller->mainViewController())->mainViewController();
    if (MonthListView* monthList = main->monthListView; monthList && monthList->isVisible()) {
      for (const auto* page : monthList->monthView->pages()) {
        // A page without a list gives "none", while a page with an empty list adds nothing, so the
        // two can be told apart.
        s.pages += page->appointments ? describe(*page->appointments) : QStringList{"none"};
        // What each day of the page shows, also of the pages out of sight.
        for (const DateLabelView* cell : page->cells())
          s.pages += QString::number(qint64(cell->date)) + ": " + describe(cell->appointments()).join(", ");
      }
      // A row holds an event, a reminder or a date heading; "#" stands for a row with none of the
      // three.
      for (const TableEventsPtr& row : monthList->tableView->tableView->currentTableEvents)
        s.rows.append(row->event      ? describe(*row->event)
                      : row->reminder ? describe(*row->reminder)
                                      : row->date.value_or("#"));
    }
    s.picture = controller->grab().toImage();
    return s;
  }
  // What a full reload shows now.
  Shown reloaded() {
    // Taken so that the check below can prove that the refresh really loaded anew. If it were
    // patched as well, the tests would compare a patch with a patch.
    const int patches = helper().patchedLoads();
    controller->refresh({});
    EXPECT_TRUE(modeltest::waitUntil([&] { return !manager->refreshingWait; }));
    EXPECT_TRUE(settled());
    EXPECT_EQ(helper().patchedLoads(), patches) << "asked for a reload, the popover loads anew";
    return shown();
  }
  // Goes from the data to what is drawn, so the first failing line tells how far a difference
  // reaches back. The pictures must match pixel for pixel.
  static void expectSame(const Shown& patched, const Shown& reloaded) {
    EXPECT_EQ(patched.loaded, reloaded.loaded);
    EXPECT_EQ(patched.current, reloaded.current);
    EXPECT_EQ(patched.pages, reloaded.pages);
    EXPECT_EQ(patched.rows, reloaded.rows);
    EXPECT_TRUE(patched.picture == reloaded.picture) << "the patched popover looks as a reloaded one";
  }

  std::unique_ptr<PopoverViewController> controller;
  int distributions = 0;
};

// An item's file as another program writes it.
void write(const QString& root, const QString& folder, const QByteArray& uid, const QByteArray& lines) {
  // The file is named after the uid, so writing a known uid replaces that item and a new uid adds
  // one.
  storetest::writeFile(root + "/" + folder + "/" + uid + ".ics", agendatest::vevent(uid, lines));
}

// One change and its expected effect. When shows is false the store does change, but the popover
// must look as it did before.
struct Change {
  const char* name;
  std::function<void(const QString& root)> apply;
  bool shows = true;  // whether the popover's records change
};

// Another program's writes, as files appear, change and go.
const Change kChanges[] = {
    {"added",
     [](const QString& root) {
       // Starts at 12:00 like the lunch, so the patch has to order two records of equal start as a
       // reload does.
       write(root, "Home/personal", "call",
             "SUMMARY:Call\nDTSTART;TZID=Europe/Berlin:20260325T120000\nDURATION:PT15M");
     }},
    {"changed",
     [](const QString& root) {
       write(root, "Home/personal", "lunch",
             "SUMMARY:Long lunch\nLOCATION:Park\nDTSTART;TZID=Europe/Berlin:"
             "20260325T113000\nDURATION:PT2H");
     }},
    {"removed", [](const QString& root) { QFile::remove(root + "/Office/work/review.ics"); }},
    {"a series changed",
     [](const QString& root) {
       // Moves the series to 10:00, trades its Wednesdays for Fridays and leaves out Monday 16
       // March. The EXDATE names 10:00, because it has to match the new start of the occurrence.
       write(root, "Home/personal", "standup",
             "SUMMARY:Standup\nDTSTART;TZID=Europe/Berlin:20260302T100000\n"
             "DURATION:PT15M\nRRULE:FREQ=WEEKLY;BYDAY=MO,FR\n"
             "EXDATE;TZID=Europe/Berlin:20260316T100000");
     }},
    {"moved to another day",
     [](const QString& root) {
       write(root, "Home/personal", "lunch",
             "SUMMARY:Lunch\nDTSTART;TZID=Europe/Berlin:20260327T120000\nDURATION:PT1H");
     }},
    {"a multi-day event stretched",
     [](const QString& root) {
       // Grows at both ends, from 16 to 19 March to 14 to 23 March, so days before and after the
       // old span gain the event.
       write(root, "Home/personal", "trip",
             "SUMMARY:Trip\nDTSTART;VALUE=DATE:20260314\nDTEND;VALUE=DATE:20260324");
     }},
    {"moved out of the window",
     [](const QString& root) {
       write(root, "Home/personal", "lunch",
             "SUMMARY:Lunch\nDTSTART;TZID=Europe/Berlin:20270325T120000\nDURATION:PT1H");
     }},
    {"moved into the window",
     [](const QString& root) {
       write(root, "Home/personal", "dentist",
             "SUMMARY:Dentist\nDTSTART;TZID=Europe/Berlin:20260324T080000\n"
             "DURATION:PT1H");
     }},
    {"moved to another calendar",
     [](const QString& root) {
       // The file's content is untouched; what changes is the calendar folder it lies in. The
       // difference must show in a field such as the colour or the identifier.
       QFile::rename(root + "/Home/personal/lunch.ics", root + "/Office/work/lunch.ics");
     }},
    {"added far from the window",
     [](const QString& root) {
       write(root, "Home/personal", "later",
             "SUMMARY:Later\nDTSTART;TZID=Europe/Berlin:20270610T120000\nDURATION:PT1H");
     },
     false},
};

// The parameters are an index into kChanges and the layout to show.
class StorePatchCases : public StorePatch, public ::testing::WithParamInterface<std::tuple<int, ViewType>> {};

TEST_P(StorePatchCases, aPatchedChangeShowsWhatAReloadShows) {
  const auto [index, layout] = GetParam();
  const Change& change = kChanges[index];
  make(layout);
  const Shown before = shown();
  const int patches = helper().patchedLoads();
  change.apply(root());
  // Also holds for the change far from the window: it must count as a patched load although no
  // shown record differs.
  ASSERT_TRUE(patched(patches)) << change.name;
  const Shown after = shown();
  // Without this check a change that never reached the popover could pass, as the patched and the
  // reloaded state would then agree on the old records.
  if (change.shows)
    EXPECT_NE(after.loaded, before.loaded) << change.name << ": the change shows";
  else
    expectSame(after, before);
  expectSame(after, reloaded());
}

// The range follows the size of kChanges, so a new entry is run without a change here. The ten
// changes and two layouts make 20 tests; the month list checks pages and rows, the week a time
// grid.
INSTANTIATE_TEST_SUITE_P(Changes, StorePatchCases,
                         ::testing::Combine(::testing::Range(0, int(std::size(kChanges))),
                                            ::testing::Values(ViewType::portrait_MonthList,
                                                              ViewType::landscape_WeekWeek)));

// Our own write comes back as the store's change like any other, and is patched in the same way.
TEST_F(StorePatch, anOwnWriteIsPatchedInAsAReloadWouldShowIt) {
  make(ViewType::portrait_MonthList);
  const int patches = helper().patchedLoads();
  calendarstore::EventPtr lunch = manager->eventStore().event(
      manager->eventStore().calendarItems("lunch").value(0)->calendarItemIdentifier);
  ASSERT_TRUE(lunch);
  lunch->title = "Lunch with Ann";
  // Start and end move by the same 86400 seconds, which keeps the hour's length. No clock change
  // lies between 25 and 26 March, so the lunch stays at 12:00.
  lunch->startDate += 86400;
  lunch->endDate += 86400;
  ASSERT_TRUE(manager->eventStore().saveEvent(lunch, calendarstore::Span::ThisEvent));
  ASSERT_TRUE(patched(patches));
  const Shown after = shown();
  EXPECT_TRUE(after.current.join('\n').contains("Lunch with Ann"));
  expectSame(after, reloaded());
}

// What cannot be patched loads anew: a calendar's colour is on every record of it.
TEST_F(StorePatch, aCalendarsNewColourLoadsEverythingAnew) {
  make(ViewType::portrait_MonthList);
  const int patches = helper().patchedLoads();
  // The number of patched loads must stay as it is here, so it cannot tell when the change has
  // arrived; a further distribution does.
  const int before = distributions;
  storetest::writeFile(root() + "/Home/personal/color", "#336699");
  ASSERT_TRUE(modeltest::waitUntil([&] { return distributions > before; }) && settled());
  EXPECT_EQ(helper().patchedLoads(), patches);
  EXPECT_TRUE(shown().current.join('\n').contains("#336699"));
}

}  // namespace

// With the day's reminders among the events, a patch of the events still loads the reminders
// anew, and a changed reminder shows as a reload shows it.
TEST_F(StorePatch, withRemindersAmongTheEventsBothShowAsAReloadShowsThem) {
  set("showOnADayRemindersWithEvents", true);
  // Written before make() opens the store, so the reminder is part of the first load and the later
  // write is a change to it.
  todo("paint", "SUMMARY:Buy paint\nDUE;TZID=Europe/Berlin:20260325T170000");
  make(ViewType::portrait_MonthList);
  const int patches = helper().patchedLoads();
  // An event and a reminder change together. The event is the part to be patched, while the
  // reminder has to come from a new load.
  write(root(), "Home/personal", "call",
        "SUMMARY:Call\nDTSTART;TZID=Europe/Berlin:20260325T120000\nDURATION:PT15M");
  storetest::writeFile(
      root() + "/Home/tasks/paint.ics",
      agendatest::vtodo("paint", "SUMMARY:Buy blue paint\nDUE;TZID=Europe/Berlin:20260326T170000"));
  ASSERT_TRUE(patched(patches));
  // The patched load says nothing about the reminders, which may arrive later, so the rows are
  // read again until the new title is there.
  ASSERT_TRUE(modeltest::waitUntil([&] { return shown().rows.join('\n').contains("Buy blue paint"); }) &&
              settled());
  const Shown after = shown();
  EXPECT_TRUE(after.current.join('\n').contains("Call"));
  expectSame(after, reloaded());
}
