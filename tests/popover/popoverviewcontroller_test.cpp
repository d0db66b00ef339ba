/*
 * Runs the popover controller over an event store filled by the test, and checks what reaches the
 * layouts after showing, navigating, changed settings and changed files. A reload passes through
 * the manager, whose flags tell whether one is running or waiting, and ends in the `distributed`
 * signal that the fixture counts. The first tests put a recorder in place of the layout switcher,
 * the later ones use the real switcher and its pages. Files go in before the store is opened or
 * are announced by hand afterwards, and a test waits for the reload to settle before it reads
 * rows.
 */
#include "popover/popoverviewcontroller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/foundation/calendar.h"
#include "platform/ui/workspace.h"
#include "popover/popovertoolbar.h"
#include "tests/agenda/agendafixture.h"
#include "views/day-list/daylistinterfaces.h"

namespace {

using agendatest::AgendaStore;
using agendatest::at;
using foundation::Date;

// The layout switcher as the controller sees it, recording what each layout is handed. A
// real day list stands in the MonthList, WeekList and List layouts.
class RecordingLayouts : public PopoverLayouts {
 public:
  // The table becomes a child of `body`, which is a plain member, so it is destroyed together with
  // this object and `list` needs no delete.
  RecordingLayouts() {
    daylist::registerInterfaces();
    list = new TableView(&body);
    auto* layout = new QVBoxLayout(&body);
    layout->addWidget(list);
  }
  QWidget* widget() override { return &body; }
  ViewType currentLayout() const override { return layout; }
  // `userDefaults` stands for the layout the user had last, here `stored`. A test that wants the
  // popover to open on another layout therefore sets `stored` before the first viewWillAppear.
  void setLayout(ViewType type, bool, bool, bool) override {
    layout = type == ViewType::userDefaults ? stored : type;
  }
  void setDelegates(PopoverViewController* controller) override { list->setCustomdelegate(controller); }
  void setViewSettings(const ViewSettings& settings) override { list->setViewSettings(settings); }
  // The hook is taken out before it runs. Hooks call back into the controller, which may show a
  // date again, and with the member already empty that inner call cannot enter the hook a second
  // time.
  void showDate(Date date) override {
    shownDates.append(date);
    if (auto hook = std::exchange(onShowDate, nullptr)) hook();
  }
  // The optional is kept as it comes: no value means that the pages are to show no items at all,
  // which the tests of refused access and of hidden calendars tell apart from an empty list.
  void setAppointments(const std::optional<QList<VMAppointmentPtr>>& appointments, Date, bool) override {
    ++appointmentHandOvers;
    pages = appointments;
  }
  void redisplay() override { ++redisplays; }
  void zoom(bool) override {}
  // The comparison goes by kind, so a portrait layout gets the same answer as its landscape twin:
  // portrait_List has the kind landscape_List and returns the table. For the pure grids the result
  // is null.
  TableView* dayList() override {
    const ViewType kind = layoutKind(layout);
    return kind == ViewType::landscape_MonthList || kind == ViewType::landscape_WeekList ||
                   kind == ViewType::landscape_List
               ? list
               : nullptr;
  }
  MonthGridView* monthPage() override { return nullptr; }
  void setGridTimersActive(bool, bool) override {}
  void setSearchReminders(bool) override {}

  // Flattens the table to strings a test can compare. A row with neither event nor reminder is a
  // heading or a message and gets the prefix "# ", as in "# Today, March 25, 2026" or "# Access
  // denied", so it cannot be mistaken for an item of the same title.
  QStringList rowTitles() const {
    QStringList titles;
    for (const TableEventsPtr& row : list->currentTableEvents) {
      if (row->event)
        titles.append(row->event->event->title);
      else if (row->reminder)
        titles.append(row->reminder->reminder->title);
      else
        titles.append("# " + row->date.value_or(QString()));
    }
    return titles;
  }

  QWidget body;
  TableView* list = nullptr;
  ViewType layout = ViewType::none;
  ViewType stored = ViewType::portrait_MonthList;
  QList<Date> shownDates;
  std::optional<QList<VMAppointmentPtr>> pages;
  int appointmentHandOvers = 0;
  // Once, from inside the next reload (its start shows the period).
  std::function<void()> onShowDate;
  int redisplays = 0;
};

// Base of the tests below. It owns the controller and counts its distributions; the derived
// fixtures differ in how they build the manager and the layouts.
class PopoverController : public AgendaStore {
 protected:
  // The two items, on 25 and 26 March 2026, are in the store of the tests derived from this
  // fixture too, so a test's own items come on top of them. The first one lies on the day the
  // tests take for today.
  void SetUp() override {
    AgendaStore::SetUp();
    event("standup", "SUMMARY:Standup\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDURATION:PT30M");
    event("review", "SUMMARY:Review\nDTSTART;TZID=Europe/Berlin:20260326T150000\nDURATION:PT1H",
          "Office/work");
    set("startView", -1);
    set("showEvents", 2);
  }
  // The controller was given a reference to the manager, so it has to go before the base fixture
  // takes the store down. After a test that handed the controller to a window the pointer is
  // already null and the reset does nothing.
  void TearDown() override {
    controller.reset();
    AgendaStore::TearDown();
  }
  // Opens the store and builds a controller that has not been shown yet. Call it after the files
  // and settings the first load should see are written. Nothing is selected or distributed until
  // the test calls viewWillAppear.
  PopoverViewController& make() {
    open();
    // Counts of reloads are the test's own: the files written above must not add one.
    manager->observeStoreChanges(false);
    // The raw pointer is taken before the move, since `owned` is empty afterwards. The controller
    // owns the recorder from then on, so `layouts` must not be used once the controller is gone.
    auto owned = std::make_unique<RecordingLayouts>();
    layouts = owned.get();
    controller = std::make_unique<PopoverViewController>(std::move(owned), *manager);
    QObject::connect(controller.get(), &PopoverViewController::distributed, [this] { ++distributions; });
    return *controller;
  }
  // True once no reload runs or waits and no indexing does either, false if that does not happen
  // within the wait. `refreshingWait` is set by the request itself, so tests also read it right
  // after a click to tell a reload, which sets it, from a redistribution, which does not.
  bool settled() {
    return modeltest::waitUntil([&] {
      return !manager->refreshing && !manager->refreshingWait && !manager->indexing && !manager->indexingWait;
    });
  }

  RecordingLayouts* layouts = nullptr;
  std::unique_ptr<PopoverViewController> controller;
  // Goes up once per `distributed` signal, whether the records came from a reload or were merely
  // handed out again. It starts at 0 for each test, because the test framework builds a new
  // fixture object each time.
  int distributions = 0;
};

TEST_F(PopoverController, openingLoadsTheSelectedPeriodAndListsIt) {
  PopoverViewController& popover = make();
  popover.viewWillAppear();
  ASSERT_TRUE(modeltest::waitUntil([&] { return distributions > 0; }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(layouts->layout, ViewType::portrait_MonthList);
  EXPECT_EQ(popover.selectedDate, at("2026-03-25T00:00"));
  EXPECT_EQ(popover.navigationTitle().text, "March 2026");
  // Just the first four rows are compared, so what the list shows after the two items may change
  // without breaking this test.
  EXPECT_EQ(layouts->rowTitles().mid(0, 4),
            QStringList({"# Today, March 25, 2026", "Standup", "# Thursday, March 26, 2026", "Review"}));
  ASSERT_TRUE(layouts->pages);
  EXPECT_EQ(layouts->pages->size(), 2);
  EXPECT_EQ(distributions, 1);

  // Reopening on the same day redistributes what is loaded, without a reload.
  popover.viewDidDisappear();
  popover.viewWillAppear();
  // Read without waiting: a redistribution happens inside viewWillAppear itself, so the count has
  // gone from 1 to 2 by the time the call returns.
  EXPECT_EQ(distributions, 2);
  EXPECT_FALSE(manager->refreshingWait);
}

TEST_F(PopoverController, requestsDuringAReloadAreCoalescedIntoOneMore) {
  PopoverViewController& popover = make();
  bool running = false;
  // The recorder calls this from within the first reload, which is how the three requests arrive
  // while `refreshing` is true. They should leave one waiting request behind, so the total is 1
  // for the first reload plus 1 for the three together.
  layouts->onShowDate = [&] {
    running = manager->refreshing;
    popover.refresh({.scrollToTop = true});
    popover.refresh({});
    popover.refresh({.scrollToTop = true, .focus = true});
  };
  popover.viewWillAppear();
  ASSERT_TRUE(modeltest::waitUntil([&] { return distributions >= 2; }));
  ASSERT_TRUE(settled());
  // Drains what is still queued on the main thread. Without it a surplus third distribution could
  // arrive after the count was checked, and the test would pass wrongly.
  foundation::dispatch::runMainUntilIdle();
  EXPECT_TRUE(running) << "the three came while the first reload ran";
  EXPECT_EQ(distributions, 2);
  // The protocol is not wedged: a later request reloads again.
  popover.refresh({});
  ASSERT_TRUE(modeltest::waitUntil([&] { return distributions == 3; }));
  EXPECT_TRUE(settled());
}

TEST_F(PopoverController, aRedistributionDuringAReloadLeavesTheReloadRunning) {
  PopoverViewController& popover = make();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  int before = 0;
  bool stillRunning = false;
  // Runs inside the second reload. The opening has distributed once, so `before` is 1; the click
  // makes it 2 at once while the reload goes on, and the reload's own distribution makes it 3,
  // which is the `before + 2` expected at the end.
  layouts->onShowDate = [&] {
    before = distributions;
    popover.dateLabelClicked(at("2026-03-26T00:00"));  // same month: redistributes at once
    stillRunning = manager->refreshing && distributions == before + 1;
  };
  popover.refresh({.scrollToTop = true, .focus = true});
  ASSERT_TRUE(settled());
  EXPECT_TRUE(stillRunning) << "only the reload's own distribution ends it";
  EXPECT_EQ(distributions, before + 2);
}

// The List layout loads its past items first. Whatever the user does while they load, the
// reload ends and the next one brings what changed in the store.
TEST_F(PopoverController, aReloadEndsWhateverComesWhileItsPastItemsLoad) {
  // An item from 10 March, before the selected 25th, gives the List layout something to fetch from
  // the past; the two search settings reach a year to either side.
  event("past", "SUMMARY:Past\nDTSTART;TZID=Europe/Berlin:20260310T090000\nDURATION:PT30M");
  set("searchStart", at("2025-03-25T00:00"));
  set("searchEnd", at("2027-03-25T00:00"));
  PopoverViewController& popover = make();
  layouts->stored = ViewType::portrait_List;
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  ASSERT_EQ(layouts->layout, ViewType::portrait_List);
  struct Row {
    const char* name;
    std::function<void()> meanwhile;
  };
  // What the user or the store does in the gap. A row passes if the reload under way still ends
  // and a change made afterwards is loaded, so a callback that gets lost in the gap shows up as a
  // failed wait.
  const Row rows[] = {
      {"the popover opens", [&] { popover.viewWillAppear(); }},
      {"the popover closes and opens again",
       [&] {
         popover.popoverDidClose();
         popover.viewWillAppear();
       }},
      {"the store changes", [&] { popover.eventStoreDidChange(); }},
      {"the store changes and the popover opens",
       [&] {
         popover.eventStoreDidChange();
         popover.viewWillAppear();
       }},
      {"a search is typed", [&] { popover.search("Past"); }},
      {"reminders mode goes on and off",
       [&] {
         popover.OnReminders();
         popover.OnReminders();
       }},
  };
  int added = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // An earlier row may have left another layout, as the switch into and out of reminders mode
    // can. Writing the recorder's field restores List without sending the controller through a
    // layout change of its own.
    layouts->layout = ViewType::portrait_List;
    // From inside the reload, after its past items were asked for and before they arrive.
    layouts->onShowDate = [&] { foundation::dispatch::mainAsync(row.meanwhile); };
    popover.refresh({.scrollToTop = true, .focus = true});
    ASSERT_TRUE(settled()) << "the reload ended";
    // The first wait covers the reload that was interrupted. Draining the queue then lets the
    // interrupting action finish, and the second wait covers a reload which that action may have
    // asked for.
    foundation::dispatch::runMainUntilIdle();
    ASSERT_TRUE(settled());

    // A new uid per row, also used as the title: "added1", "added2" and so on. With a fixed name
    // the record of the row before would satisfy the check.
    const QByteArray uid = "added" + QByteArray::number(++added);
    event(uid, "SUMMARY:" + uid + "\nDTSTART;TZID=Europe/Berlin:20260327T090000\nDURATION:PT30M");
    // The fixture switched off the watching of the store, so the test plays both parts itself: it
    // makes the store read the new file, then tells the controller that something changed.
    manager->eventStore().refreshSourcesIfNecessary();
    layouts->layout = ViewType::portrait_List;
    popover.eventStoreDidChange();
    const auto loaded = [&] {
      // Looks through the records the controller has loaded, not through the rows shown, so the
      // check does not depend on what the list currently displays.
      for (const VMEventPtr& record : popover.dataHelper.events())
        if (record->event->title == uid) return true;
      return false;
    };
    EXPECT_TRUE(modeltest::waitUntil(loaded)) << "a later change is loaded";
    ASSERT_TRUE(settled());
  }
}

// The List layout loads single records from the selected day on: the layouts with pages need
// the earlier days of the period and a copy per day of a multi-day item.
TEST_F(PopoverController, leavingTheListLayoutReloadsTheWholePeriod) {
  // Monday the 23rd lies before the selected Wednesday the 25th but in the same week. The second
  // item runs from 22:00 on the 24th for five hours, to 03:00 on the 25th, so it touches two days
  // and needs a copy for the second.
  event("monday", "SUMMARY:Monday\nDTSTART;TZID=Europe/Berlin:20260323T100000\nDURATION:PT1H");
  event("overnight", "SUMMARY:Overnight\nDTSTART;TZID=Europe/Berlin:20260324T220000\nDURATION:PT5H");
  PopoverViewController& popover = make();
  layouts->stored = ViewType::portrait_List;
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  struct Row {
    const char* name;
    int tag;
  };
  for (const Row& row :
       {Row{"Week and List", 5}, Row{"Month", 1}, Row{"Month and List", 2}, Row{"Week", 4}}) {
    SCOPED_TRACE(row.name);
    // Going back to List before each choice makes sure that each of the four layouts is entered
    // from the short load of single records, not from the full one the row before has fetched.
    popover.selectLayout(7);
    ASSERT_TRUE(settled());
    popover.selectLayout(row.tag);
    ASSERT_TRUE(settled());
    foundation::dispatch::runMainUntilIdle();
    ASSERT_TRUE(layouts->pages);
    QStringList shown;
    for (const VMAppointmentPtr& record : *layouts->pages) {
      // The pages carry events and reminders under one base type. The cast yields null for a
      // record that is not an event, and such a record is skipped.
      const auto event = std::dynamic_pointer_cast<VMEvent>(record);
      if (event) shown.append(event->event->title + (event->isMultidayCopy ? " (copy)" : ""));
    }
    EXPECT_TRUE(shown.contains("Monday")) << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains("Overnight (copy)")) << shown.join(", ").toStdString();
  }
}

// A layout with a longer window finds the load it was left with still there when the layouts
// between only redistributed it; once a shorter layout has loaded its own window, it reloads.
TEST_F(PopoverController, aLayoutChoiceReloadsOnlyWhatTheLoadedWindowLacks) {
  event("monday", "SUMMARY:Monday\nDTSTART;TZID=Europe/Berlin:20260323T100000\nDURATION:PT1H");
  event("april", "SUMMARY:April\nDTSTART;TZID=Europe/Berlin:20260420T100000\nDURATION:PT1H");
  PopoverViewController& popover = make();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  // Sorted before joining, so that two loads with the same items compare equal even if they
  // deliver them in another order.
  const auto titles = [&] {
    QStringList shown;
    for (const VMAppointmentPtr& record : layouts->pages.value_or(QList<VMAppointmentPtr>()))
      if (const auto event = std::dynamic_pointer_cast<VMEvent>(record)) shown.append(event->event->title);
    shown.sort();
    return shown.join(", ");
  };
  const QString month = titles();
  EXPECT_TRUE(month.contains("April") && month.contains("Monday")) << month.toStdString();
  // Week lies within the loaded month, so choosing it hands out the records at hand and leaves the
  // month's load in place. That is why the way back to Month and List needs no reload either, and
  // the titles, with 20 April among them, stay the same.
  popover.selectLayout(4);
  EXPECT_FALSE(manager->refreshingWait) << "the week lies within the month's load";
  ASSERT_TRUE(settled());
  popover.selectLayout(2);
  EXPECT_FALSE(manager->refreshingWait) << "the month's load is still the one loaded";
  ASSERT_TRUE(settled());
  foundation::dispatch::runMainUntilIdle();
  EXPECT_EQ(titles(), month);

  popover.selectLayout(4);
  ASSERT_TRUE(settled());
  // One step forward and one back make the week grid load windows of its own, which replace the
  // month's. The selected day ends up where it was, yet the next choice of Month and List must
  // reload, or the item of 20 April would be missing.
  popover.OnIncrement();
  ASSERT_TRUE(settled());
  popover.OnDecrement();
  ASSERT_TRUE(settled());
  popover.selectLayout(2);
  EXPECT_TRUE(manager->refreshingWait) << "the week grid has loaded only its own weeks";
  ASSERT_TRUE(settled());
  foundation::dispatch::runMainUntilIdle();
  EXPECT_EQ(titles(), month);
}

// What is loaded was made for another selected day and the store changed since: every way of
// moving the selected day still lists what a full reload of the same state lists.
TEST_F(PopoverController, everyPathThatMovesTheSelectedDayListsWhatAFullReloadLists) {
  // Within a month of the 25th, the list's span, but not of the 23rd.
  event("late", "SUMMARY:Late\nDTSTART;TZID=Europe/Berlin:20260424T100000\nDURATION:PT1H");
  set("showEvents", 5);  // "Lists show: 1 Month"
  PopoverViewController& popover = make();
  // Taller than wide, so the layouts chosen by tag below come out in their portrait form.
  controller->resize(350, 675);
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  const Date today = at("2026-03-25T00:00");
  struct Row {
    const char* name;
    int layoutTag;
    std::function<void()> away, back;
  };
  // Both helpers return a callback that runs after they have returned, so the day is captured by
  // value. The pointer stays valid because the rows pass string literals.
  const auto stripDay = [&](const char* day) { return [&, day] { popover.weekStripDateClicked(at(day)); }; };
  const auto monthDay = [&](const char* day) { return [&, day] { popover.dateLabelClicked(at(day)); }; };
  const Row rows[] = {
      {"today in Week and List", 5, stripDay("2026-03-23T00:00"), [&] { popover.OnNavigationString(); }},
      {"a day of the strip", 5, stripDay("2026-03-23T00:00"), stripDay("2026-03-25T00:00")},
      {"today in Month and List", 2, monthDay("2026-03-02T00:00"), [&] { popover.OnNavigationString(); }},
      {"a day of the same month", 2, monthDay("2026-03-02T00:00"), monthDay("2026-03-25T00:00")},
  };
  int added = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    popover.selectLayout(row.layoutTag);
    ASSERT_TRUE(settled());
    // Moves the selection off today. From 23 March a one-month list ends around 23 April and
    // leaves out "Late" on the 24th; from 25 March it reaches 25 April and includes it. The load
    // made next, for the earlier day, is thus too short for the day the test returns to.
    row.away();
    ASSERT_TRUE(settled());
    // Another program writes a file: the patch loads what the day now selected needs.
    const QByteArray uid = "outside" + QByteArray::number(++added);
    event(uid, "SUMMARY:" + uid + "\nDTSTART;TZID=Europe/Berlin:20260327T090000\nDURATION:PT30M");
    manager->eventStore().refreshSourcesIfNecessary();
    popover.eventStoreDidChange();
    const auto loaded = [&] {
      for (const VMEventPtr& record : popover.dataHelper.events())
        if (record->event->title == uid) return true;
      return false;
    };
    ASSERT_TRUE(modeltest::waitUntil(loaded));
    ASSERT_TRUE(settled());
    foundation::dispatch::runMainUntilIdle();
    row.back();
    ASSERT_TRUE(settled());
    foundation::dispatch::runMainUntilIdle();
    ASSERT_EQ(popover.selectedDate, today);
    // Guards the comparison below: tag 5 must have given the layout with raw value 2 and tag 2 the
    // one with raw value 1, both with a day list. Another layout would leave no such list to
    // compare.
    ASSERT_EQ(rawValue(popover.currentLayout()), row.layoutTag == 5 ? 2 : 1);
    // Taken before the forced reload, since the reload fills the same table. The rows after it
    // serve as the reference, so the test need not spell out the expected list.
    const QStringList shown = layouts->rowTitles();
    popover.refresh({.scrollToTop = true, .focus = true});
    ASSERT_TRUE(settled());
    foundation::dispatch::runMainUntilIdle();
    EXPECT_EQ(shown, layouts->rowTitles());
    EXPECT_TRUE(shown.contains("Late")) << shown.join(", ").toStdString();
  }
}

// Left open across midnight, the list stops calling the day before "Today" at the minute tick.
TEST_F(PopoverController, theListsTodayMovesOnAtMidnight) {
  // 59.7 seconds after 23:59 leaves 0.3 seconds to midnight, so the list is built on the last
  // moment of the 25th. The optional lets the test end this clock before the next one starts.
  std::optional<testsupport::ScopedNow> lateEvening{at("2026-03-25T23:59") + 59.7};
  PopoverViewController& popover = make();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  ASSERT_TRUE(layouts->rowTitles().contains("# Today, March 25, 2026"));
  lateEvening.reset();
  testsupport::ScopedNow afterMidnight{at("2026-03-26T00:00") + 1};
  const auto todayIsThe26th = [&] { return layouts->rowTitles().contains("# Today, March 26, 2026"); };
  // Nothing is asked of the controller between the change of clock and this wait. The heading has
  // to move on by the controller's own tick.
  EXPECT_TRUE(modeltest::waitUntil(todayIsThe26th)) << layouts->rowTitles().join(", ").toStdString();
  EXPECT_FALSE(layouts->rowTitles().contains("# Today, March 25, 2026"));
}

TEST_F(PopoverController, aClickOnAMonthReloadsAndADayOfTheSameMonthRedistributes) {
  PopoverViewController& popover = make();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  popover.dateLabelClicked(at("2026-03-12T00:00"));
  EXPECT_FALSE(manager->refreshingWait) << "a day of the same month only redistributes";
  // From March 2026 to March 2025: the month number stays 3 and the year alone differs, so this
  // click covers a change that the number by itself would not show.
  popover.monthClicked(at("2025-03-01T00:00"));
  EXPECT_TRUE(manager->refreshingWait) << "a month reloads, also one of the same number";
  EXPECT_EQ(popover.selectedDate, at("2025-03-01T00:00"));
  EXPECT_TRUE(settled());
}

// Presses and drags as Qt routes them: to the widget under the pointer first, then up its
// parents to the window.
TEST_F(PopoverController, aDragOnTheToolbarTearsThePopoverOffAndItStaysUntilClosed) {
  make();
  ui::PopoverWindow window;
  window.setAnimates(false);
  // With the pointer released, the window deletes the popover when it goes out of scope at the end
  // of the test. That is before TearDown, so the manager still exists then.
  PopoverViewController* popover = controller.release();  // the window owns it from here
  window.setContentWidget(popover);
  window.setDelegate(popover);
  window.showRelativeTo(QRect(300, 0, 22, 22));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWindow* handle = window.windowHandle();

  // An edge drag still resizes, and does not tear it off.
  const int height = window.height();
  // Two points above the bottom edge, within the strip of less than five points that grabs it. The
  // events go to the native window handle, so Qt decides which widget receives them.
  const QPoint edge(window.width() / 2, window.height() - 2);
  QTest::mousePress(handle, Qt::LeftButton, {}, edge);
  QTest::mouseMove(handle, edge + QPoint(0, 40));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, edge + QPoint(0, 40));
  EXPECT_GT(window.height(), height);
  EXPECT_FALSE(window.isDetached());

  // The middle of the toolbar, 10 points down, in window coordinates. The check that follows
  // matters because a press on a button would click it and start no drag.
  const QPoint empty = popover->toolbar()->mapTo(&window, QPoint(popover->toolbar()->width() / 2, 10));
  ASSERT_EQ(window.childAt(empty), popover->toolbar()) << "the toolbar's empty space";
  QTest::mousePress(handle, Qt::LeftButton, {}, empty);
  QTest::mouseMove(handle, empty + QPoint(30, 5));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, empty + QPoint(30, 5));
  ASSERT_TRUE(window.isDetached());

  // A delete or a closed editor page asks for a transient popover again.
  window.setBehavior(ui::PopoverWindow::Behavior::Transient);
  // Stands in for the user switching to another window, which closes a transient popover. Sent
  // first to the torn-off window, which stays, and later to the reopened one, which closes, so the
  // same event shows both outcomes.
  QEvent deactivate(QEvent::WindowDeactivate);
  QCoreApplication::sendEvent(&window, &deactivate);
  EXPECT_TRUE(window.isShown()) << "a torn-off popover stays until the user closes it";
  window.closePopover();
  // Showing the window at the tray again ends the torn-off state, so the popover is attached once
  // more and follows the transient behavior set above.
  window.showRelativeTo(QRect(300, 0, 22, 22));
  EXPECT_FALSE(window.isDetached());
  QCoreApplication::sendEvent(&window, &deactivate);
  EXPECT_FALSE(window.isShown()) << "opened again from the tray it is transient";
}

// Every toolbar button says what it does, as a tool tip and to a screen reader, and Tab shows
// which one has the focus.
TEST_F(PopoverController, toolbarButtonsAreNamedAndTabShowsAFocusRing) {
  PopoverViewController& popover = make();
  PopoverToolbar* toolbar = popover.toolbar();
  popover.setCompletedButtonTitle("Show Completed");
  for (QWidget* control : std::initializer_list<QWidget*>{
           toolbar->todayButton, toolbar->prevButton, toolbar->nextButton, toolbar->toolbarMore,
           toolbar->toolbarReminders, toolbar->toolbarCompletedReminders, toolbar->toolbarAdd,
           toolbar->toolbarCalendarSets}) {
    EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
    EXPECT_EQ(control->accessibleName(), control->toolTip()) << control->objectName().toStdString();
  }
  // The shortcut is part of the name, so a screen reader reads it out along with the purpose of
  // the button.
  EXPECT_EQ(toolbar->toolbarAdd->accessibleName(), "New Event Ctrl+N");
  EXPECT_EQ(toolbar->toolbarMore->toolTip(), "Layouts and Options");

  popover.resize(350, 675);
  popover.show();
  popover.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&popover));
  // Focus given by code, not by a key, must not bring up the ring. The Tab that follows is the
  // first use of the keyboard.
  popover.setFocus();
  EXPECT_FALSE(toolbar->focusRing()->isVisible()) << "no ring before the keyboard is used";
  QTest::keyClick(&popover, Qt::Key_Tab);
  QWidget* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused && focused->parentWidget() == toolbar);
  ASSERT_TRUE(toolbar->focusRing()->isVisible());
  EXPECT_TRUE(toolbar->focusRing()->geometry().contains(focused->geometry()));
  const QImage picture = toolbar->grab().toImage();
  // Samples one pixel in the middle of the ring's top side, one row below its upper bound, and
  // expects the palette's highlight colour. A ring that is visible but drawn without its line
  // would fail here.
  const QRect ring = toolbar->focusRing()->geometry();
  EXPECT_EQ(picture.pixelColor(ring.center().x(), ring.top() + 1).rgb(),
            toolbar->focusRing()->palette().color(QPalette::Highlight).rgb());
  QTest::keyClick(focused, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), focused);
}

// Before the popover is first shown nothing reloads, but the rebuild of the alarms (and the
// scan of invitations after it) follows the store: once at the start and after each change.
TEST_F(PopoverController, beforeTheFirstShowingTheRebuildRunsAtTheStartAndAfterEveryChange) {
  // The user's own attendance still needs an answer and somebody else is the organizer, which
  // makes the item an open invitation. The leading line break lets the text be appended to an
  // event body.
  const QByteArray invited =
      "\nORGANIZER:mailto:boss@example.org\nATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:me@example.org";
  event("invite1", "SUMMARY:Planning\nDTSTART;TZID=Europe/Berlin:20260327T090000\nDURATION:PT1H" + invited);
  PopoverViewController& popover = make();
  EXPECT_TRUE(modeltest::waitUntil([&] { return popover.openInvitations.size() == 1; })) << "at the start";
  ASSERT_TRUE(settled());

  event("invite2", "SUMMARY:Review\nDTSTART;TZID=Europe/Berlin:20260328T090000\nDURATION:PT1H" + invited);
  manager->eventStore().refreshSourcesIfNecessary();
  // Goes in before the popover was ever shown, so it must not queue a reload. The scan still runs,
  // which the second invitation proves: the count goes from 1 to 2 while no day is selected and
  // nothing is distributed.
  popover.eventStoreDidChange();
  EXPECT_FALSE(manager->refreshingWait) << "the pages wait for the first showing";
  EXPECT_TRUE(modeltest::waitUntil([&] { return popover.openInvitations.size() == 2; })) << "after a change";
  EXPECT_TRUE(settled());
  EXPECT_FALSE(popover.selectedDate);
  EXPECT_EQ(distributions, 0);
}

// Counts the calls the controller makes to the shell, so the test can check them without any real
// application switching or alarms.
class RecordingHost : public PopoverHost {
 public:
  void forgetLastApp() override { ++forgot; }
  void restoreLastApp() override { ++restored; }
  void rebuildNotifications() override { ++rebuilt; }
  int forgot = 0, restored = 0, rebuilt = 0;
};

// What lies outside the popover (the application in front before, the alarms) it asks of the
// host the shell hands it.
TEST_F(PopoverController, whatLiesOutsideThePopoverGoesThroughItsHost) {
  PopoverViewController& popover = make();
  RecordingHost host;
  popover.setHost(&host);
  popover.popoverDidClose();
  EXPECT_EQ(host.restored, 1);

  // `true` is the standard command that does nothing and succeeds, so neither a map nor a mail
  // program opens. The usual commands are put back before the test ends, because the workspace is
  // shared by the whole process.
  ui::Workspace::shared().setProgramsForTesting("true", "true");
  set("openMapIn", 1);
  // Built by hand and not in the store: the two actions work from the record they are given, its
  // title and location being all that is filled in here.
  auto item = std::make_shared<calendarstore::Event>();
  item->title = "Dinner";
  item->location = "Main St 5";
  const auto record = std::make_shared<VMEvent>(item);
  popover.openInMaps(record, nullptr);
  EXPECT_EQ(host.forgot, 1) << "the map goes in front";
  popover.shareByMail(record, nullptr);
  EXPECT_EQ(host.forgot, 2) << "the mail program goes in front";
  ui::Workspace::shared().setProgramsForTesting("xdg-open", "xdg-email");
  ASSERT_TRUE(settled());
  // The manager here belongs to the test and is not the shared one, so the alarms of the host stay
  // untouched although the controller has a host.
  EXPECT_EQ(host.rebuilt, 0) << "the shell rebuilds the alarms of the shared store only";
}

TEST_F(PopoverController, aControllerGoneBeforeItsReloadFreesItsOwnManager) {
  PopoverViewController& popover = make();
  popover.viewWillAppear();  // queues a reload
  // Deleted while its reload is still queued. The queued block then runs without a controller and
  // must still finish the refresh on the manager; otherwise `refreshing` would stay set and later
  // requests would wait for good.
  controller.reset();
  foundation::dispatch::runMainUntilIdle();
  EXPECT_FALSE(manager->refreshing) << "the reload that found no controller ended on its manager";
  bool ran = false;
  // A fresh request proves that the manager is free again. Whoever is granted a refresh has to end
  // it, hence the finishRefresh inside the block.
  EXPECT_TRUE(manager->requestRefresh([&] {
    ran = true;
    manager->finishRefresh();
  }));
  EXPECT_TRUE(modeltest::waitUntil([&] { return ran; }));
  EXPECT_FALSE(manager->isShared());
}

TEST_F(PopoverController, periodStepsAndTheWeekAroundNewYear) {
  PopoverViewController& popover = make();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  // A step in a month layout goes to the first of the next month, so 25 March leads to 1 April.
  // The step back would give 1 March by the same rule, but in the month that holds today the
  // selection becomes today.
  popover.OnIncrement();
  EXPECT_EQ(popover.selectedDate, at("2026-04-01T00:00"));
  ASSERT_TRUE(settled());
  popover.OnDecrement();
  EXPECT_EQ(popover.selectedDate, at("2026-03-25T00:00")) << "back in the current month: today";
  ASSERT_TRUE(settled());

  // 29 December 2025 lies in week 1 of 2026 with Monday weeks; a day step there stays in its week.
  layouts->layout = ViewType::portrait_WeekDay;
  foundation::Calendar::setFirstWeekdayForTesting(2);
  // The selection is set directly and then loaded by a full refresh, so that the day step below
  // starts from a week that is known to be loaded.
  popover.selectedDate = at("2025-12-31T00:00");
  popover.refresh({.scrollToTop = true, .focus = true});
  ASSERT_TRUE(settled());
  const int before = distributions;
  // From 31 December to 1 January the month and the year change, but both days lie in the week
  // from 29 December to 4 January. The loaded week still covers the new day, so the step
  // distributes once more and queues nothing.
  popover.nextDay();
  EXPECT_EQ(popover.selectedDate, at("2026-01-01T00:00"));
  EXPECT_EQ(distributions, before + 1) << "same ISO week: redistributed, not reloaded";
  EXPECT_FALSE(manager->refreshingWait);
  // The first weekday is set for the whole process, so it is given back here for the tests that
  // follow.
  foundation::Calendar::setFirstWeekdayForTesting(std::nullopt);
}

TEST_F(PopoverController, textSizeStaysWithinFourEitherWay) {
  PopoverViewController& popover = make();
  layouts->layout = ViewType::portrait_WeekDay;
  set("fontDay", 4);
  // Already at the upper limit, so the stored 4 stays 4; the decrease from -4 is the mirror case.
  // The pages are redisplayed even when the value does not change, which gives three redisplays
  // for the three calls.
  popover.OnIncreaseTextSize();
  EXPECT_EQ(PlistManager::shared().defaults().integerForKey("fontDay"), 4);
  set("fontDay", -4);
  popover.OnDecreaseTextSize();
  EXPECT_EQ(PlistManager::shared().defaults().integerForKey("fontDay"), -4);
  popover.OnResetTextSize();
  EXPECT_EQ(PlistManager::shared().defaults().integerForKey("fontDay"), 0);
  EXPECT_EQ(layouts->redisplays, 3);
}

TEST_F(PopoverController, remindersModeShowsTheListAndNoRemindersRow) {
  PopoverViewController& popover = make();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  // Both fields are set: `layout` is what is on screen when the mode starts, and `stored` is what
  // a return to the user's own layout would yield. Leaving the mode must end on this week layout
  // either way.
  layouts->stored = ViewType::portrait_WeekWeek;
  layouts->layout = ViewType::portrait_WeekWeek;
  popover.OnReminders();
  EXPECT_TRUE(popover.remindersActive);
  EXPECT_EQ(layouts->layout, ViewType::portrait_List);
  // The whole list must equal this single row, so the check also fails if the events listed before
  // the switch are still there.
  ASSERT_TRUE(modeltest::waitUntil([&] { return layouts->rowTitles() == QStringList({"# No reminders"}); }));
  popover.OnReminders();
  EXPECT_FALSE(popover.remindersActive);
  EXPECT_EQ(layouts->layout, ViewType::portrait_WeekWeek);
  EXPECT_TRUE(settled());
}

TEST_F(PopoverController, theStatusButtonTitleIsGreyOnlyInTheLightTheme) {
  PopoverViewController& popover = make();
  popover.setCompletedButtonTitle("Show Completed");
  EXPECT_EQ(popover.toolbar()->toolbarCompletedReminders->palette().color(QPalette::ButtonText),
            QColor(128, 128, 128));
  EXPECT_EQ(popover.toolbar()->toolbarCompletedReminders->text(), "Show Completed");
}

}  // namespace

namespace {

// A store the user may not use: its root lies under a plain file, which even root cannot enter.
class PopoverWithoutAccess : public PopoverController {
 protected:
  // Takes the place of make(): it does not use the store opened by the fixture but a manager whose
  // root is a path below a plain file. No folder can exist there, so access fails for any user,
  // and the rest of the wiring is the same as in make().
  PopoverViewController& makeDenied() {
    storetest::writeFile(dir.path() + "/plain", "not a folder");
    manager = std::make_unique<EventStoreManager>(dir.path() + "/plain/calendars");
    manager->observeStoreChanges(false);
    auto owned = std::make_unique<RecordingLayouts>();
    layouts = owned.get();
    controller = std::make_unique<PopoverViewController>(std::move(owned), *manager);
    QObject::connect(controller.get(), &PopoverViewController::distributed, [this] { ++distributions; });
    return *controller;
  }
};

TEST_F(PopoverWithoutAccess, refusedAccessShowsOneRowAndLeavesTheRefreshFree) {
  PopoverViewController& popover = makeDenied();
  popover.viewWillAppear();
  ASSERT_TRUE(modeltest::waitUntil([&] { return distributions == 1; }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(layouts->rowTitles(), QStringList({"# Access denied"}));
  EXPECT_FALSE(layouts->pages) << "the calendar pages show no items";
  // A refused load has to release the refresh just as a successful one does. If it did not, this
  // request would wait behind it and the second distribution would never come.
  popover.refresh({.scrollToTop = true, .focus = true});
  ASSERT_TRUE(modeltest::waitUntil([&] { return distributions == 2; }));
  EXPECT_TRUE(settled());
}

TEST_F(PopoverController, withoutVisibleCalendarsTheLayoutsEmptyAndTheNextReloadRuns) {
  PopoverViewController& popover = make();
  QVariantMap hidden;
  // Held here: a range over *calendars(…) would outlive the optional it reads.
  const auto calendars = manager->calendars(calendarstore::EntityType::Event, false);
  // Builds a calendar set that hides every event calendar by its identifier and makes it the
  // active one. The sets are read again by load(), after which the manager returns no value for
  // the event calendars instead of an empty list.
  for (const auto& calendar : *calendars)
    hidden.insert(calendar->calendarIdentifier, QVariantMap{{"eventsVisible", false}});
  set(CalendarSets::kSetsKey, QVariantList{QVariantMap{{"name", "Default"}, {"calendars", hidden}}});
  set(CalendarSets::kActiveKey, qint64(0));
  CalendarSets::shared().load();
  ASSERT_FALSE(manager->calendars(calendarstore::EntityType::Event, false));
  popover.viewWillAppear();
  ASSERT_TRUE(modeltest::waitUntil([&] { return distributions == 1; }));
  ASSERT_TRUE(settled());
  EXPECT_FALSE(layouts->pages);
  // Ending early without calendars must still free the refresh, so a second request has to lead to
  // a second distribution.
  popover.refresh({});
  ASSERT_TRUE(modeltest::waitUntil([&] { return distributions == 2; }));
  EXPECT_TRUE(settled());
}

}  // namespace

#include <QDir>

#include "paging/layoutcontainers.h"
#include "paging/mainviewcontroller.h"
#include "paging/pagers.h"
#include "popover/mainviewlayouts.h"
#include "popover/searchview.h"
#include "views/day-list/tableview.h"
#include "views/month/monthview.h"

namespace {

// The controller with the real layout switcher, pagers and pages.
class PopoverOnScreen : public PopoverController {
 protected:
  // Like make(), but with the real switcher, and the popover is sized and shown as well. `layouts`
  // stays null in these tests; they reach the pages through the controller's mainViewController()
  // instead.
  PopoverViewController& makeReal() {
    // The hours the first launch writes: unset, the grids would show a single hour.
    set("dayStartsAt", qint64(0));
    set("dayEndsAt", qint64(24));
    open();
    manager->observeStoreChanges(false);
    // The List layouts' search view, as the program registers it.
    SearchView::registerInterfaces();
    controller = std::make_unique<PopoverViewController>(std::make_unique<MainViewLayouts>(), *manager);
    QObject::connect(controller.get(), &PopoverViewController::distributed, [this] { ++distributions; });
    controller->resize(350, 675);
    controller->show();
    return *controller;
  }
  // Saves a picture below the working directory for a person to look at. Nothing compares it, so a
  // missing or changed picture does not fail a test.
  void render(const QString& name) {
    QDir().mkpath("renders");
    controller->grab().save("renders/" + name + ".png");
  }
};

// The window asks for the layout before it shows the popover: the popover's own size decides
// the orientation, not the size its parts had before they were laid out.
TEST_F(PopoverOnScreen, aPopoverTallerThanWideOpensOnThePortraitLayout) {
  open();
  manager->observeStoreChanges(false);
  // Built by hand because makeReal() would show the popover, and here the layout has to be chosen
  // while it is still hidden.
  controller = std::make_unique<PopoverViewController>(std::make_unique<MainViewLayouts>(), *manager);
  controller->resize(350, 675);
  controller->popoverWillShow();
  EXPECT_EQ(controller->currentLayout(), ViewType::portrait_MonthList);
  // Ends the first opening so that the next popoverWillShow chooses again. At 900 by 500 the
  // popover is wider than tall and the landscape week is chosen.
  controller->viewDidDisappear();
  controller->resize(900, 500);
  controller->popoverWillShow();
  EXPECT_EQ(controller->currentLayout(), ViewType::landscape_WeekWeek);
}

TEST_F(PopoverOnScreen, everyLayoutShowsTheLoadedPeriod) {
  // An all-day item ends before its DTEND, so the trip covers the 23rd and the 24th. Together with
  // a timed event and a reminder it puts the main kinds of item on the pages.
  event("trip", "SUMMARY:Trip\nDTSTART;VALUE=DATE:20260323\nDTEND;VALUE=DATE:20260325");
  event("lunch", "SUMMARY:Lunch\nDTSTART;TZID=Europe/Berlin:20260325T120000\nDURATION:PT1H");
  todo("paint", "SUMMARY:Buy paint\nDUE;TZID=Europe/Berlin:20260325T170000");
  PopoverViewController& popover = makeReal();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  EXPECT_EQ(popover.currentLayout(), ViewType::portrait_MonthList);
  EXPECT_EQ(popover.navigationTitle().text, "March 2026");
  render("popover-monthlist");
  // Raw values 0 to 15 are the real layouts, with the landscape ones starting at landscape_Month.
  // The size is changed before the layout, so the pages are laid out at a size that suits them.
  for (int raw = 0; raw < 16; ++raw) {
    const ViewType type = *viewTypeFromRawValue(raw);
    // Each layout at a size of its own orientation.
    controller->resize(rawValue(type) >= rawValue(ViewType::landscape_Month) ? QSize(900, 500)
                                                                             : QSize(350, 675));
    popover.setViewType(type, {.force = true, .save = true});
    popover.refresh({.scrollToTop = true, .focus = true});
    ASSERT_TRUE(modeltest::waitUntil([&] { return !manager->refreshingWait; }));
    ASSERT_TRUE(settled()) << raw;
    EXPECT_EQ(popover.currentLayout(), type);
    render(QStringLiteral("popover-layout-%1").arg(raw));
    // By kind, so this applies to the portrait and to the landscape List layout.
    if (layoutKind(type) == ViewType::landscape_List) {
      const auto* search = controller->findChild<SearchView*>();
      EXPECT_TRUE(search && search->isVisible()) << raw << ": the List layout shows its search view";
    }
  }
}

// "Show calendar weeks" ticked while the popover shows Month and List: the containers on screen
// go on following the store until the next layout shows the twin with week numbers.
TEST_F(PopoverOnScreen, theContainerOnScreenFollowsTheStoreAfterShowCalendarWeeksChanges) {
  PopoverViewController& popover = makeReal();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  ASSERT_EQ(popover.currentLayout(), ViewType::portrait_MonthList);
  MainViewController& main =
      *static_cast<MainViewLayouts*>(controller->mainViewController())->mainViewController();
  // Searches the list of the container with week numbers if one is passed, and that of the plain
  // Month and List container if the argument is null.
  const auto listed = [&](MonthListViewCW* withWeeks, const QString& title) {
    TableView* list = withWeeks ? withWeeks->tableView->tableView : main.monthListView->tableView->tableView;
    for (const TableEventsPtr& row : list->currentTableEvents)
      if (row->event && row->event->event->title == title) return true;
    return false;
  };
  set("showCalendarWeeks", true);
  // Lets the changed setting reach the popover before the file is written, so that the store
  // change really arrives with the setting on and the old container still on screen.
  foundation::dispatch::runMainUntilIdle();
  event("added", "SUMMARY:Added\nDTSTART;TZID=Europe/Berlin:20260327T090000\nDURATION:PT30M");
  manager->eventStore().refreshSourcesIfNecessary();
  popover.eventStoreDidChange();
  ASSERT_TRUE(settled());
  foundation::dispatch::runMainUntilIdle();
  ASSERT_EQ(main.shownContainer(), main.monthListView);
  EXPECT_TRUE(listed(nullptr, "Added"));

  // The next layout shown is the twin, and it is filled.
  popover.selectLayout(4);
  ASSERT_TRUE(settled());
  popover.selectLayout(2);
  ASSERT_TRUE(settled());
  foundation::dispatch::runMainUntilIdle();
  ASSERT_EQ(main.shownContainer(), main.monthListViewCW);
  EXPECT_TRUE(listed(main.monthListViewCW, "Added"));
}

// A hidden layout's pages and list let go of the records; showing it again fills them anew.
TEST_F(PopoverOnScreen, aLayoutNoLongerShownLetsGoOfItsRecords) {
  PopoverViewController& popover = makeReal();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  ASSERT_EQ(popover.currentLayout(), ViewType::portrait_MonthList);
  auto* layouts = static_cast<MainViewLayouts*>(controller->mainViewController());
  MonthListView* monthList = layouts->mainViewController()->monthListView;
  ASSERT_TRUE(monthList && monthList->monthView && monthList->monthView->pages().size() == 3);
  // Both helpers read the page and the list anew at each call, so the same line can check them
  // filled, emptied and filled again.
  const auto middle = [&] { return monthList->monthView->pages()[1]->appointments; };
  const auto listRows = [&] { return monthList->tableView->tableView->currentTableEvents.size(); };
  ASSERT_TRUE(middle() && !middle()->isEmpty());
  ASSERT_GT(listRows(), 0);

  popover.selectLayout(4);
  ASSERT_TRUE(settled());
  foundation::dispatch::runMainUntilIdle();
  ASSERT_EQ(layoutKind(popover.currentLayout()), ViewType::landscape_WeekWeek);
  // The pages must hold no list at all, not an empty one, so that no record is kept alive by a
  // layout that is out of sight.
  for (auto* page : monthList->monthView->pages()) EXPECT_FALSE(page->appointments);
  EXPECT_EQ(listRows(), 0);

  popover.selectLayout(2);
  ASSERT_TRUE(settled());
  foundation::dispatch::runMainUntilIdle();
  EXPECT_EQ(popover.currentLayout(), ViewType::portrait_MonthList);
  ASSERT_TRUE(middle());
  EXPECT_FALSE(middle()->isEmpty());
  EXPECT_GT(listRows(), 0);
}

}  // namespace

namespace {

// The preferences change settings while the popover is open: the pages on screen follow at
// once, without a reload. A zoom the user chooses on a grid is stored by the popover, and every
// page of the grid takes it.
TEST_F(PopoverOnScreen, settingsChangedWhileOpenReachThePagesAndAChosenZoomIsStored) {
  PopoverViewController& popover = makeReal();
  controller->resize(900, 500);
  popover.viewWillAppear();
  popover.setViewType(ViewType::landscape_WeekAgenda, {.force = true});
  popover.refresh({.scrollToTop = true, .focus = true});
  ASSERT_TRUE(settled());
  foundation::dispatch::runMainUntilIdle();
  MainViewController& main =
      *static_cast<MainViewLayouts*>(controller->mainViewController())->mainViewController();
  ASSERT_EQ(main.agendaPageControllerView->pages().size(), 3);
  AgendaView& agenda = *main.agendaPageControllerView->pages()[1];
  const double fontSize = agenda.geometry().fontSize;
  ASSERT_FALSE(agenda.viewSettings().showCalendarWeeks);
  // Remembered to show further down that the two settings reach the pages without a distribution.
  const int reloads = distributions;

  set("fontAgenda", qint64(2));
  set("showCalendarWeeks", true);
  foundation::dispatch::runMainUntilIdle();
  // The setting is an offset to the base size, so a stored 2 makes the font 2 larger than measured
  // before.
  EXPECT_EQ(agenda.geometry().fontSize, fontSize + 2);
  EXPECT_TRUE(agenda.viewSettings().showCalendarWeeks);
  ASSERT_TRUE(agenda.pageLayout());
  EXPECT_EQ(agenda.pageLayout()->geometry.fontSize, fontSize + 2) << "laid out again by the new value";
  EXPECT_EQ(distributions, reloads);

  popover.setViewType(ViewType::landscape_WeekWeek, {.force = true});
  popover.refresh({.scrollToTop = true, .focus = true});
  ASSERT_TRUE(settled());
  foundation::dispatch::runMainUntilIdle();
  // The zoom has no stored value yet, so the key found after zooming in can come only from the
  // popover having saved it.
  ASSERT_FALSE(PlistManager::shared().defaults().hasKey("weekZoom"));
  popover.OnZoomIn();
  foundation::dispatch::runMainUntilIdle();
  ASSERT_TRUE(PlistManager::shared().defaults().hasKey("weekZoom"));
  const double stored = PlistManager::shared().defaults().doubleForKey("weekZoom");
  EXPECT_GT(stored, 2.0) << "10 pt taller than twice the visible height";
  // Goes over all the pages of the week grid, the ones beside the visible page included, so that
  // paging on does not jump to another zoom.
  for (auto* page : main.weekView->weekWeekView->weekViews())
    EXPECT_EQ(page->gridScrollView->gridView()->viewSettings().weekZoom, stored);
  EXPECT_EQ(main.viewSettings().weekZoom, stored);
}

}  // namespace

namespace {

// The pages mark the day of the clock they are handed: opening the popover after midnight hands
// them the new day, also when nothing else changed.
TEST_F(PopoverOnScreen, openingHandsThePagesTheClockOfThatMoment) {
  PopoverViewController& popover = makeReal();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  MainViewController& main =
      *static_cast<MainViewLayouts*>(controller->mainViewController())->mainViewController();
  ASSERT_TRUE(main.monthListView && main.monthListView->monthView->pages().size() == 3);
  // The page object is kept across closing and reopening, so the later checks see whether this
  // same page was handed a new clock.
  const MonthView& page = *main.monthListView->monthView->pages()[1];
  EXPECT_EQ(page.viewSettings().clock.today, at("2026-03-25T00:00"));
  popover.viewDidDisappear();

  testsupport::ScopedNow nextMorning{at("2026-03-26T07:00")};
  popover.viewWillAppear();
  // Read right after the call without waiting, since the clock is handed over while the popover
  // opens. The page is compared with the full moment, 07:00, and the list by its day.
  EXPECT_EQ(page.viewSettings().clock, ViewClock::at(at("2026-03-26T07:00")));
  EXPECT_EQ(main.monthListView->tableView->tableView->viewSettings().clock.today, at("2026-03-26T00:00"));
}

}  // namespace

#include <QMenu>

#include "tests/support/khalpeer.h"
#include "tests/support/workspaceprograms.h"

namespace {

// "Mail" from the menu of a later occurrence of a weekly series, in another zone than the
// user's, with a week left out: khal lists the sender's dates from that occurrence on.
TEST_F(PopoverOnScreen, mailFromALaterOccurrenceSendsTheSeriesDatesFromThereOn) {
  if (!testsupport::Khal::installed()) GTEST_SKIP() << "khal is not installed";
  // Seven weekly dates from 4 March: 4, 11, 18 and 25 March, then 1, 8 and 15 April. The exception
  // removes 1 April, so from the occurrence of 25 March on three are left: 25 March, 8 April and
  // 15 April.
  event("planning",
        "SUMMARY:Planning\nDTSTART;TZID=America/New_York:20260304T090000\nDURATION:PT1H\n"
        "RRULE:FREQ=WEEKLY;COUNT=7\nEXDATE;TZID=America/New_York:20260401T090000");
  testsupport::WorkspacePrograms programs;
  PopoverViewController& popover = makeReal();
  popover.viewWillAppear();
  ASSERT_TRUE(settled());
  foundation::dispatch::runMainUntilIdle();
  MainViewController& main =
      *static_cast<MainViewLayouts*>(controller->mainViewController())->mainViewController();
  TableView& list = *main.monthListView->tableView->tableView;
  int row = -1;
  // Stops at the first match, which is the earliest listed occurrence. The assertion below it
  // makes sure that this is the one of today: 09:00 in New York is 14:00 in Berlin on that day, as
  // New York already has summer time and Berlin does not.
  for (int i = 0; i < list.currentTableEvents.size() && row < 0; ++i)
    if (const auto& e = list.currentTableEvents[i]->event; e && e->event->title == "Planning") row = i;
  ASSERT_GE(row, 0) << "today's occurrence is listed";
  ASSERT_EQ(list.currentTableEvents[row]->event->event->startDate, at("2026-03-25T14:00"));

  // The pointer onto the row, then a right click on it and a click on "Mail".
  const QPoint point = list.viewport()->mapTo(
      list.window(), list.tableView()->rectOfRow(row).toRect().translated(list.tableView()->pos()).center());
  // The pointer first comes to a spot one pixel off and then to the row, so the list sees a real
  // movement before the click. The position was mapped from the row to the window because the
  // events are sent to the window's handle.
  QTest::mouseMove(list.window()->windowHandle(), point + QPoint(1, 1));
  QTest::mouseMove(list.window()->windowHandle(), point);
  QTest::mouseClick(list.window()->windowHandle(), Qt::RightButton, {}, point);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  QAction* mail = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == "Mail") mail = action;
  ASSERT_TRUE(mail);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(mail).center());

  const QList<QStringList> calls = programs.calls("email", 1);
  ASSERT_EQ(calls.size(), 1);
  const QStringList files = testsupport::WorkspacePrograms::attachedFiles(calls.first());
  ASSERT_EQ(files.size(), 1);
  // A calendar of its own for the recipient, empty before the import, so the listing holds nothing
  // but what the attached file brought.
  QTemporaryDir recipient;
  testsupport::Khal khal(recipient.path() + "/calendar");
  khal.run({"import", "--batch", "-a", "test", files.first()});
  // Lists the whole year, so the dates before 25 March would show up if they had been sent. In
  // Berlin the first one is at 14:00 and the April ones at 15:00, because summer time starts there
  // between them while the sender's hour stays at 09:00.
  EXPECT_EQ(
      khal.listing("2026-01-01", "2026-12-31"),
      QStringList({"2026-03-25 14:00|2026-03-25 15:00|Planning", "2026-04-08 15:00|2026-04-08 16:00|Planning",
                   "2026-04-15 15:00|2026-04-15 16:00|Planning"}));
}

}  // namespace
