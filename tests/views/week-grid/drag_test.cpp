/*
 * Drives a week page's grid with synthetic pointer input and checks what drags, handle drags,
 * clicks and double clicks tell the delegate. WeekDragTest owns the page and sets the recorder as
 * both of the grid's delegates. The tests pass items in through show(), send presses, moves and
 * releases in grid coordinates, then read the texts the recorder collected and whether the grid
 * still holds an item. Those coordinates depend on the page size set in SetUp, so a different size
 * means recomputing the points.
 */
#include <QScrollBar>

#include "tests/views/week-grid/gridfixture.h"
#include "views/week-grid/weekweekscrollview.h"

namespace gridtest {
namespace {

// The week page's scroll view, 304 pt high, so the grid is 608 pt (50 pt an hour for 8-20)
// and columns 100 pt wide from x = 40 (Wednesday at 240).
class WeekDragTest : public GridTest {
 protected:
  void settingsChanged(const ViewSettings& settings) override { page.setViewSettings(settings); }
  void SetUp() override {
    GridTest::SetUp();
    page.resize(739, 304);
    page.show();
    grid().setDelegate(&recorder);
    grid().setDelegate2(&recorder);
    grid().setWeek(at("2026-03-25T12:00"));
  }
  WeekWeekView& grid() { return *page.gridView(); }
  void show(const QList<VMAppointmentPtr>& items) {
    page.setAppointments(items, false);
    grid().redrawAnimated();
  }

  // Being a member of the derived class, the page is destroyed before the recorder in GridTest, so
  // the delegate the grid was given outlives the grid.
  WeekWeekScrollView page;
};

TEST_F(WeekDragTest, movingAnEventToAnotherDayAndTimeSavesOnceWithClockTimes) {
  VMEventPtr call = event("Call", "2026-03-25T10:00", "2026-03-25T11:00");
  show({call});
  // The points below assume 50 pt an hour, so a grid of another height stops the test here instead
  // of failing later with puzzling times.
  ASSERT_EQ(grid().height(), 608);
  // 100 pt right is one column and 100 pt down is two hours: Wednesday 10:00 becomes Thursday
  // 12:00. The drag makes four moves, yet the delegate must hear of one save.
  drag(grid(), {290, 120}, {390, 220});
  EXPECT_EQ(recorder.calls, QStringList{"save:Call"});
  EXPECT_EQ(recorder.saved, QStringList{"2026-03-26T12:00 2026-03-26T13:00"});
  EXPECT_FALSE(grid().holdsItem());
  EXPECT_EQ(recorder.titles.last(), "-");
  // Onto the daylight-saving Sunday: still 12:00 by the clock.
  drag(grid(), {390, 220}, {690, 220});
  EXPECT_EQ(recorder.saved.last(), "2026-03-29T12:00 2026-03-29T13:00");
}

TEST_F(WeekDragTest, jitterWithinTheDragDistanceStaysAClick) {
  VMEventPtr call = event("Call", "2026-03-25T10:00", "2026-03-25T11:00");
  show({call});
  // A double click whose second press slips by a point still opens the item.
  const QPointF p(290, 120);
  QTest::mouseClick(&grid(), Qt::LeftButton, {}, p.toPoint());
  QMouseEvent dbl(QEvent::MouseButtonDblClick, p, grid().mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  // Sent by hand because doubleClick() releases where it pressed, while this test needs a move of
  // one point between the second press and its release.
  QCoreApplication::sendEvent(&grid(), &dbl);
  moveTo(grid(), p + QPointF(1, 0));
  release(grid(), p + QPointF(1, 0));
  EXPECT_EQ(recorder.calls, QStringList{"open:Call"});
  EXPECT_EQ(call->event->startDate, at("2026-03-25T10:00"));
  EXPECT_FALSE(grid().holdsItem());
}

TEST_F(WeekDragTest, theHandlesMoveOnlyTheStartOrTheEnd) {
  VMEventPtr call = event("Call", "2026-03-25T10:00", "2026-03-25T11:00");
  show({call});
  // 49 pt up is 58.8 minutes, which lands on the quarter at 09:00. The sideways part of the drag
  // must not change the day.
  drag(grid(), {241, 109}, {300, 60});
  EXPECT_EQ(recorder.saved.last(), "2026-03-25T09:00 2026-03-25T11:00");
  // 58 pt down is 69.6 minutes; the nearest quarter is 75 minutes, so 11:00 becomes 12:15.
  drag(grid(), {335, 155}, {300, 213});
  EXPECT_EQ(recorder.saved.last(), "2026-03-25T09:00 2026-03-25T12:15");
  // The end never goes above the start.
  drag(grid(), {335, 214}, {300, 20});
  EXPECT_EQ(recorder.saved.last(), "2026-03-25T09:00 2026-03-25T09:15");
}

TEST_F(WeekDragTest, aOneDayItemPushedPastMidnightEndsThere) {
  show({event("Talk", "2026-03-25T10:00", "2026-03-25T12:00")});
  // Grabbed at its start, dropped at the bottom of the grid (quarters below reach 23:45).
  drag(grid(), {290, 110}, {290, 2000});
  // The item keeps its two hours: with the end held at midnight, the start comes to 22:00 rather
  // than the 23:45 under the pointer.
  EXPECT_EQ(recorder.saved.last(), "2026-03-25T22:00 2026-03-26T00:00");
}

TEST_F(WeekDragTest, aClickLetsGoAndADoubleClickOpens) {
  VMEventPtr call = event("Call", "2026-03-25T10:00", "2026-03-25T11:00");
  show({call});
  QTest::mouseClick(&grid(), Qt::LeftButton, {}, QPoint(290, 120));
  EXPECT_FALSE(grid().holdsItem());
  EXPECT_TRUE(recorder.calls.isEmpty());
  // New items are taken at once again.
  VMEventPtr other = event("Other", "2026-03-24T10:00", "2026-03-24T11:00");
  // A grid still holding the clicked item would put this list off until the release, as it does
  // during a drag.
  show({call, other});
  EXPECT_EQ(grid().appointments().size(), 2);
  doubleClick(grid(), {290, 120});
  EXPECT_EQ(recorder.calls, QStringList{"open:Call"});
  EXPECT_FALSE(grid().holdsItem());
}

TEST_F(WeekDragTest, itemsThatArriveDuringADragAreShownWhenItEnds) {
  VMEventPtr call = event("Call", "2026-03-25T10:00", "2026-03-25T11:00");
  show({call});
  press(grid(), {290, 120});
  moveTo(grid(), {290, 170});
  const QList<VMAppointmentPtr> fresh{event("Fresh", "2026-03-24T10:00", "2026-03-24T11:00")};
  page.setAppointments(fresh, false);
  EXPECT_EQ(grid().appointments().first(), call);  // the drag keeps working on its items
  release(grid(), {290, 170});
  EXPECT_EQ(grid().appointments(), fresh);
}

TEST_F(WeekDragTest, aDragBackToWhereItBeganSavesNothing) {
  show({event("Call", "2026-03-25T10:00", "2026-03-25T11:00")});
  press(grid(), {290, 120});
  moveTo(grid(), {290, 220});
  // The item was two hours away in between, so what counts is where it ends, not that it moved.
  moveTo(grid(), {290, 120});
  release(grid(), {290, 120});
  EXPECT_TRUE(recorder.saved.isEmpty());
  EXPECT_FALSE(grid().holdsItem());
}

TEST_F(WeekDragTest, itemsOfReadOnlyCalendarsOpenInsteadOfMoving) {
  VMEventPtr holiday = event("Fair", "2026-03-25T10:00", "2026-03-25T11:00", {.calendar = readOnly});
  show({holiday});
  drag(grid(), {290, 120}, {390, 220});
  EXPECT_TRUE(recorder.saved.isEmpty());
  EXPECT_EQ(local(holiday->event->startDate), "2026-03-25T10:00");
  QTest::mouseClick(&grid(), Qt::LeftButton, {}, QPoint(290, 120));
  // The list covers the drag as well as the click, so the drag must not have opened the item
  // either.
  EXPECT_EQ(recorder.calls, QStringList{"open:Fair"});
  EXPECT_FALSE(grid().holdsItem());
}

TEST_F(WeekDragTest, aReminderMovesWithItsDueAndMayBeDueWhenItStarts) {
  VMReminderPtr pay = reminder("Pay", "2026-03-25T10:00", "2026-03-25T10:30");
  show({pay});
  drag(grid(), {290, 112}, {190, 162});
  EXPECT_EQ(recorder.saved.last(), "2026-03-24T11:00 2026-03-24T11:30");
  // The first of the four moves is already 60 pt, over 72 minutes, past the due at 11:30. Such a
  // start is refused, not clamped to the due, so there is no second save.
  drag(grid(), {141, 159}, {190, 400});  // the start handle cannot pass the due
  EXPECT_EQ(recorder.saved.size(), 1);
  // 31 pt is 37.2 minutes, whose nearest quarter is 30: the start lands exactly on the due, which
  // is allowed.
  drag(grid(), {141, 159}, {190, 190});
  EXPECT_EQ(recorder.saved.last(), "2026-03-24T11:30 2026-03-24T11:30");
}

TEST_F(WeekDragTest, aDragNearTheEdgesAsksTheTimerToScroll) {
  grid().setTimersActive(true);
  show({event("Call", "2026-03-25T10:00", "2026-03-25T11:00")});
  page.verticalScrollBar()->setValue(0);
  press(grid(), {290, 120});
  moveTo(grid(), {290, 294});  // 10 pt above the visible bottom
  // The distance is negative near the bottom edge and positive near the top, and a smaller one
  // scrolls faster: 10 pt gives a step of 8, 25 pt a step of 5.
  EXPECT_DOUBLE_EQ(grid().moveScrollOffset(), -10);
  grid().scrollTimer();
  EXPECT_EQ(page.verticalScrollBar()->value(), 8);
  // Points are in grid coordinates, so the 8 pt already scrolled are added to the 25 pt from the
  // visible top.
  moveTo(grid(), {290, 8 + 25});  // 25 pt below the visible top
  EXPECT_DOUBLE_EQ(grid().moveScrollOffset(), 25);
  grid().scrollTimer();
  EXPECT_EQ(page.verticalScrollBar()->value(), 3);
  grid().scrollTimer();
  EXPECT_EQ(page.verticalScrollBar()->value(), 0);  // stops at the top
  release(grid(), {290, 33});
  EXPECT_DOUBLE_EQ(grid().moveScrollOffset(), 0);
  grid().setTimersActive(false);
  EXPECT_FALSE(grid().timersActive());
}

TEST_F(WeekDragTest, theMoveTaskModesHaveTheirRawValues) {
  EXPECT_EQ(MoveTask::modeFromRawValue(0), MoveTask::Mode::move);
  EXPECT_EQ(MoveTask::modeFromRawValue(2), MoveTask::Mode::end);
  // A number with no mode gives an empty result, not some default mode.
  EXPECT_FALSE(MoveTask::modeFromRawValue(3));
  EXPECT_FALSE(MoveTask::modeFromRawValue(-1));
}

}  // namespace
}  // namespace gridtest
