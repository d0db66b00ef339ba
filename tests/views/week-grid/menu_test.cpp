/*
 * Opens the grid's context menu at chosen points, picks entries by their title and checks what
 * reaches the delegate. The recorder serves as both delegates: it logs calls, start times and
 * titles, and holds the copied event between Copy and Paste. The order of calls matters: show lays
 * the items out, menuAt opens a menu, and choose triggers an entry of the menu that is then
 * current. An hour is 50 pt from y = 8 and a day 100 pt from x = 40.
 */
#include "tests/support/privatebus.h"
#include "tests/views/week-grid/gridfixture.h"
#include "views/week-grid/weekweekview.h"

namespace gridtest {
namespace {

class WeekMenuTest : public GridTest {
 protected:
  void settingsChanged(const ViewSettings& settings) override { grid.setViewSettings(settings); }
  void SetUp() override {
    GridTest::SetUp();
    grid.resize(739, 608);
    grid.show();
    grid.setDelegate(&recorder);
    grid.setDelegate2(&recorder);
    grid.setWeek(at("2026-03-25T12:00"));
  }
  void TearDown() override {
    // A test may end with its menu still open; it is closed while the grid and its delegate still
    // exist.
    if (QMenu* menu = grid.currentMenu()) menu->close();
    GridTest::TearDown();
  }
  void show(const QList<VMAppointmentPtr>& items) {
    grid.setAppointments(items);
    grid.redrawAnimated();
  }
  // Gives the titles in order with | for a separator, or an empty list when no menu came up.
  QStringList menuAt(QPointF p) {
    grid.showItemMenu(p);
    QStringList titles;
    if (QMenu* menu = grid.currentMenu())
      for (QAction* action : menu->actions()) titles.append(action->isSeparator() ? "|" : action->text());
    return titles;
  }
  void choose(const QString& title) {
    QMenu* menu = grid.currentMenu();
    // A failed ASSERT leaves only this function; the test that called it goes on.
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
      if (action->text() == title) {
        menu->hide();  // Qt hides the menu first, then sends the action
        action->trigger();
        return;
      }
    FAIL() << title.toStdString();
  }

  WeekWeekView grid;
};

// There is one item a day, so the x of a click picks the item: 50 is Monday's, 150 Tuesday's and
// so on. The read-only items and the invitation get no Delete, the event with coordinates gets
// Maps, and the completion entry heads the menu of a reminder unless its list is read-only.
TEST_F(WeekMenuTest, theItemMenuOffersWhatTheItemAllows) {
  VMEventPtr own = event("Own", "2026-03-23T10:00", "2026-03-23T11:00");
  VMEventPtr fair = event("Fair", "2026-03-24T10:00", "2026-03-24T11:00", {.calendar = readOnly});
  VMEventPtr invite = invitation("Invite", "2026-03-25T10:00", "2026-03-25T11:00",
                                 calendarstore::ParticipantStatus::Accepted);
  VMEventPtr placed = event("Placed", "2026-03-26T10:00", "2026-03-26T11:00");
  placed->event->structuredLocation =
      calendarstore::StructuredLocation{"Office", calendarstore::Coordinate{52.5, 13.4}};
  VMReminderPtr open = reminder("Open", "2026-03-27T10:00", "2026-03-27T10:30");
  VMReminderPtr done = reminder("Done", "2026-03-28T10:00", "2026-03-28T10:30");
  done->reminder->isCompleted = true;
  VMReminderPtr listed = reminder("Listed", "2026-03-29T10:00", "2026-03-29T10:30", readOnly);
  show({own, fair, invite, placed, open, done, listed});
  const QStringList common{"Mail", "Copy Link", "|", "Copy", "Duplicate"};
  EXPECT_EQ(menuAt({50, 120}), (common + QStringList{"|", "Delete"}));
  EXPECT_EQ(menuAt({150, 120}), common);
  EXPECT_EQ(menuAt({250, 120}), common);
  EXPECT_EQ(menuAt({350, 120}),
            (QStringList{"Mail", "Copy Link", "Maps", "|", "Copy", "Duplicate", "|", "Delete"}));
  EXPECT_EQ(menuAt({450, 112}), (QStringList{"Complete", "|"} + common + QStringList{"|", "Delete"}));
  EXPECT_EQ(menuAt({550, 112}), (QStringList{"Not Completed", "|"} + common + QStringList{"|", "Delete"}));
  EXPECT_EQ(menuAt({650, 112}), common);
}

TEST_F(WeekMenuTest, completeSetsTheCompletionItNames) {
  VMReminderPtr open = reminder("Open", "2026-03-27T10:00", "2026-03-27T10:30");
  VMReminderPtr done = reminder("Done", "2026-03-28T10:00", "2026-03-28T10:30");
  done->reminder->isCompleted = true;
  show({open, done});
  menuAt({450, 112});
  choose("Complete");
  menuAt({550, 112});
  choose("Not Completed");
  EXPECT_EQ(recorder.calls, (QStringList{"complete:Open", "uncomplete:Done"}));
  EXPECT_FALSE(grid.holdsItem());
}

TEST_F(WeekMenuTest, theActionsReachTheDelegateWithTheHeldItem) {
  VMEventPtr call = event("Call", "2026-03-25T10:00", "2026-03-25T11:00");
  show({call});
  for (const char* title : {"Mail", "Copy Link", "Delete", "Duplicate"}) {
    // Each action needs a menu of its own, since the item is held only from the opening of the
    // menu until the action has run.
    menuAt({250, 120});
    EXPECT_TRUE(grid.holdsItem());
    choose(title);
    EXPECT_FALSE(grid.holdsItem()) << title;
  }
  EXPECT_EQ(recorder.calls, (QStringList{"mail:Call", "link:Call", "delete:Call", "newEvent:Call"}));
  // Four actions leave one start: only Duplicate goes through newEvent, and it keeps the
  // original's time.
  EXPECT_EQ(recorder.starts, QStringList{"2026-03-25T10:00"});
}

TEST_F(WeekMenuTest, copyThenPasteInAnEmptySlotOnce) {
  VMEventPtr call = event("Call", "2026-03-25T10:00", "2026-03-25T11:00");
  show({call});
  menuAt({250, 120});
  choose("Copy");
  EXPECT_EQ(recorder.copyEvent, call);
  // x = 450 is Friday, and y = 320 is (320 - 8) / 50 = 6.24 hours after 08:00, about 14:14, which
  // goes down to the quarter at 14:00.
  EXPECT_EQ(menuAt({450, 320}).first(), "Paste");
  choose("Paste");
  EXPECT_EQ(recorder.calls, QStringList{"newEvent:Call"});
  EXPECT_EQ(recorder.starts, QStringList{"2026-03-27T14:00"});
  EXPECT_FALSE(recorder.copyEvent);
  // The clipboard is empty now: the slot's time heads the menu instead.
  EXPECT_EQ(menuAt({450, 320}), (QStringList{"Mar 27, 2026, 2:00 PM", "|", "New Event", "New Reminder"}));
}

TEST_F(WeekMenuTest, emptySlotsAboveTheFirstLineAreTheFirstShownQuarter) {
  struct Row {
    QPointF p;
    const char* start;
  };
  // A quarter is 12.5 pt high. y = 20.5 lies exactly on 08:15 and still gives 08:00, while 21
  // gives 08:15. The last point lies left of the first column and counts as Monday.
  for (const Row& row : {Row{{250, 3}, "2026-03-25T08:00"}, Row{{250, 8}, "2026-03-25T08:00"},
                         Row{{250, 20.5}, "2026-03-25T08:00"}, Row{{250, 21}, "2026-03-25T08:15"},
                         Row{{10, 120}, "2026-03-23T10:00"}}) {
    menuAt(row.p);
    choose("New Event");
    EXPECT_EQ(recorder.starts.last(), row.start) << row.p.x() << "," << row.p.y();
  }
  EXPECT_FALSE(grid.newDate());
}

TEST_F(WeekMenuTest, aClosedMenuLetsGoOfItsItemAfterAMoment) {
  show({event("Call", "2026-03-25T10:00", "2026-03-25T11:00")});
  menuAt({250, 120});
  EXPECT_TRUE(grid.holdsItem());
  EXPECT_TRUE(recorder.titles.last().startsWith("3/25/26, 10:00"));
  grid.currentMenu()->close();
  EXPECT_TRUE(grid.holdsItem());  // a chosen action still finds it
  // The release comes later, from the event loop, so the test has to wait for it; the title then
  // goes back to a dash.
  EXPECT_TRUE(testsupport::waitUntil([&] { return !grid.holdsItem(); }));
  EXPECT_EQ(recorder.titles.last(), "-");
}

TEST_F(WeekMenuTest, aDragRightAfterTheMenuClosedSaves) {
  show({event("Call", "2026-03-25T10:00", "2026-03-25T11:00")});
  menuAt({250, 120});
  grid.currentMenu()->close();
  // The press comes while the closed menu's release is still due. That release must not take the
  // item away from the new drag.
  press(grid, {290, 120});
  moveTo(grid, {340, 170});
  QTest::qWait(700);  // past the closed menu's late release
  EXPECT_TRUE(grid.holdsItem());
  moveTo(grid, {390, 220});
  release(grid, {390, 220});
  EXPECT_EQ(recorder.calls, QStringList{"save:Call"});
  // 100 pt right is a day and 100 pt down two hours, so Wednesday 10:00 becomes Thursday 12:00
  // with the length kept.
  EXPECT_EQ(recorder.saved, QStringList{"2026-03-26T12:00 2026-03-26T13:00"});
}

}  // namespace
}  // namespace gridtest
