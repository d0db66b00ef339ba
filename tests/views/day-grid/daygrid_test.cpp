/*
 * Runs a real day page and its hour grid offscreen and checks where items land and what the
 * pointer, menus and scrolling do to them. Appointments go into the page, the grid turns them into
 * pieces with rectangles, and the tests compare those with positions worked out from the hours
 * shown. Drags and menu choices come back through the fixture's recorder. Items that cover whole
 * days belong to a separate strip above the grid, which has its own test and joins the grid in the
 * first of the pictures at the end.
 */
#include <QScrollBar>
#include <QVBoxLayout>

#include "tests/support/privatebus.h"
#include "tests/views/week-grid/gridfixture.h"
#include "views/day-grid/weekdayscrollview.h"
#include "views/week-grid/weekalldayview.h"

namespace gridtest {
namespace {

using Kind = GridPiece::Kind;

// A day page 345 pt wide (one column of 300 pt from x = 40) whose grid is 608 pt high: 50 pt
// an hour for 8-20. Thursday 26 March 2026 is not today.
class DayGridTest : public GridTest {
 protected:
  // Passes changed settings on to the page. Views a test creates itself do not get them this way
  // and have to be given them by hand.
  void settingsChanged(const ViewSettings& settings) override { page.setViewSettings(settings); }
  void SetUp() override {
    GridTest::SetUp();
    page.resize(345, 304);
    page.show();
    grid().setDelegate(&recorder);
    grid().setDelegate2(&recorder);
    // The time of day is deliberate: the page has to reduce it to the start of the day.
    page.setDate(at("2026-03-26T15:42"));
  }
  WeekDayView& grid() { return *page.gridView(); }
  // Lays the items out at once and returns the grid's own pieces. The result is a reference, so
  // read it before the next call, which replaces the items.
  const std::vector<GridPiece>& layout(const QList<VMAppointmentPtr>& items) {
    page.setAppointments(items, false);
    grid().redrawAnimated();
    return grid().pieces();
  }
  static QRectF r(double x, double y, double w, double h) { return QRectF(x, y, w, h); }

  WeekDayScrollView page;
};

TEST_F(DayGridTest, theDayIsItsStartAndNothingMore) {
  EXPECT_EQ(local(*grid().currentDate()), "2026-03-26T00:00");
  // Twelve hours of 50 pt, plus 8 pt above the first hour line.
  EXPECT_EQ(grid().height(), 608);
  EXPECT_DOUBLE_EQ(grid().dayWidth(), 300);
}

TEST_F(DayGridTest, boxesTravelBandsAndLanes) {
  VMEventPtr travel = event("Travel", "2026-03-26T10:00", "2026-03-26T11:00");
  travel->event->travelTime = 1800;
  // 10:00 is two hours below the top: 8 + 2 * 50 = 108. The box is half a point in from the
  // column's left edge and 1 pt smaller than its slot both ways.
  EXPECT_EQ(layout({event("Call", "2026-03-26T10:00", "2026-03-26T11:00")})[0].rect, r(40.5, 108, 299, 49));
  const auto& band = layout({travel});
  // Half an hour of travel is 25 pt, added above the event: the box starts at 83 instead of 108
  // and grows from 49 to 74, with the band as its top part.
  EXPECT_EQ(band[0].rect, r(40.5, 83, 299, 74));
  EXPECT_DOUBLE_EQ(band[0].band, 25);
  const auto& lanes = layout({event("A", "2026-03-26T10:00", "2026-03-26T11:00"),
                              event("B", "2026-03-26T10:00", "2026-03-26T11:00"),
                              event("C", "2026-03-26T10:00", "2026-03-26T11:00"),
                              event("D", "2026-03-26T11:00", "2026-03-26T12:00")});
  // Overlapping boxes step right by 49.8 pt and give up the same width, so they all end at the
  // same right edge and lie partly over one another.
  EXPECT_DOUBLE_EQ(lanes[1].rect.x(), 40.5 + 49.8);
  EXPECT_DOUBLE_EQ(lanes[1].rect.width(), 299 - 49.8);
  EXPECT_NEAR(lanes[2].rect.x(), 40.5 + 99.6, 1e-9);
  EXPECT_FALSE(lanes[3].moved);  // meets the others only at 11:00
}

TEST_F(DayGridTest, minimumHeightsAndTheWindowsEdges) {
  // Five minutes would be about 4 pt, so Short is raised to the minimum of 25. Early and Due end
  // exactly when the window opens and are dropped, while Zero, which has no length but lies on
  // that edge, stays.
  const auto& pieces = layout({event("Short", "2026-03-26T09:00", "2026-03-26T09:05"),
                               event("Early", "2026-03-26T07:00", "2026-03-26T08:00"),
                               event("Zero", "2026-03-26T08:00", "2026-03-26T08:00"),
                               reminder("Due", "2026-03-26T07:00", "2026-03-26T08:00")});
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_DOUBLE_EQ(pieces[0].rect.height(), 25);
  EXPECT_EQ(pieces[1].item->fullTitle, "Zero");
  EXPECT_EQ(pieces[1].rect.y(), 8);
  EXPECT_DOUBLE_EQ(pieces[1].rect.height(), 25);
  // Only the hour from 8 to 9 is visible, so the box is cut at the top of the window.
  EXPECT_EQ(layout({event("Morning", "2026-03-26T07:00", "2026-03-26T09:00")})[0].rect, r(40.5, 8, 299, 49));
  set("showOnADayRemindersWithEvents", false);
  EXPECT_TRUE(layout({reminder("Pay", "2026-03-26T09:00", "2026-03-26T09:30")}).empty());
}

TEST_F(DayGridTest, itemsCrossingMidnightOnEitherSide) {
  const auto& end = layout({event("Night", "2026-03-25T22:00", "2026-03-26T10:00")});
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].kind, Kind::end);
  // The part from 8:00 to 10:00 is 100 pt less 1. An end piece starts at x = 40, without the half
  // point that other boxes leave on the left.
  EXPECT_EQ(end[0].rect, r(40, 8, 299, 99));
  const auto& start = layout({event("Overnight", "2026-03-26T18:00", "2026-03-27T10:00")});
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].kind, Kind::start);
  // 18:00 is ten hours down, 8 + 500, and the box is cut at 20:00, where the window ends.
  EXPECT_EQ(start[0].rect, r(40.5, 508, 299, 99));
  // Thursday is neither the first nor the last day of this event, so the grid draws nothing for
  // it.
  EXPECT_TRUE(layout({event("Through", "2026-03-25T10:00", "2026-03-27T10:00")}).empty());
  // Wednesday 10:00 to Friday 00:00: Thursday is its last day, all of it.
  const auto& last = layout({event("Two days", "2026-03-25T10:00", "2026-03-27T00:00")});
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].kind, Kind::whole);
  page.setDate(at("2026-03-27T00:00"));
  // An end at 00:00 on Friday leaves no part of the event on Friday.
  EXPECT_TRUE(layout({event("Two days", "2026-03-25T10:00", "2026-03-27T00:00")}).empty());
  page.setDate(at("2026-03-26T15:42"));

  set("dayStartsAt", 0);
  set("dayEndsAt", 24);
  grid().resize(345, 608);  // 25 pt an hour
  const auto& late = layout({event("Late", "2026-03-25T23:00", "2026-03-26T00:30")});
  ASSERT_EQ(late.size(), 1u);
  // Half an hour is 12.5 pt at this scale, so the minimum height applies here as well.
  EXPECT_EQ(late[0].rect, r(40, 8, 299, 25));
}

TEST_F(DayGridTest, midnightsAtAllHoursAndAtTheUsualOnes) {
  for (const auto& [first, end] : {std::pair{0, 24}, std::pair{8, 20}}) {
    set("dayStartsAt", first);
    set("dayEndsAt", end);
    const std::string hours = std::to_string(first) + "-" + std::to_string(end);
    // A reminder due at 00:00 is the day's, at the top.
    const auto& due = layout({reminder("Midnight", "2026-03-26T00:00", "2026-03-26T00:00")});
    ASSERT_EQ(due.size(), 1u) << hours;
    EXPECT_EQ(due[0].rect.y(), 8) << hours;
    // Midnight belongs to the day it opens, so a reminder due at the next one is not shown here.
    EXPECT_TRUE(layout({reminder("Midnight", "2026-03-27T00:00", "2026-03-27T00:00")}).empty()) << hours;
    // Ending at the midnight after its last day: all of that day.
    const auto& last = layout({event("Two days", "2026-03-25T10:00", "2026-03-27T00:00")});
    ASSERT_EQ(last.size(), 1u) << hours;
    EXPECT_EQ(last[0].kind, Kind::whole) << hours;
    EXPECT_EQ(last[0].rect.y(), 8) << hours;
    // Its last day's page opens at that day's first item; one from an earlier day that ends
    // within the day still opens at its end.
    layout({event("Two days", "2026-03-25T10:00", "2026-03-27T00:00"),
            event("Lunch", "2026-03-26T12:00", "2026-03-26T13:00")});
    const double h = 600.0 / (end - first);
    // The two-day event is passed over and Lunch sets the target, 20 pt above its hour line: 12 *
    // 25 - 20 = 280 with all hours shown, 4 * 50 - 20 = 180 from 8 to 20.
    EXPECT_DOUBLE_EQ(*page.firstItemTarget(), (12 - first) * h - 20) << hours;
    layout({event("Lunch", "2026-03-26T12:00", "2026-03-26T13:00"),
            event("Night", "2026-03-25T22:00", "2026-03-26T10:30")});
    // The end at 10:30 counts as its full hour, 10: 230 with all hours shown and 80 from 8 to 20.
    EXPECT_DOUBLE_EQ(*page.firstItemTarget(), (10 - first) * h - 20) << hours;
  }
}

TEST_F(DayGridTest, anItemOverAllShownHoursOfItsFirstDayIsDrawnOverThem) {
  const auto& pieces = layout({event("Shift", "2026-03-26T06:00", "2026-03-27T02:00")});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].kind, Kind::whole);
  // The item starts before the window and ends after it, so it fills all twelve hours, 600 pt less
  // 1, and counts as whole although it has times.
  EXPECT_EQ(pieces[0].rect, r(40.5, 8, 299, 599));
  page.setDate(at("2026-03-27T00:00"));
  EXPECT_TRUE(layout({event("Shift", "2026-03-26T06:00", "2026-03-27T02:00")}).empty());  // ends before 8:00
}

TEST_F(DayGridTest, theSpringDayHasTwentyThreeRows) {
  set("dayStartsAt", 0);
  set("dayEndsAt", 24);
  page.setDate(at("2026-03-29T00:00"));
  // 23 rows of 20 pt plus the 8 pt at the top; the day has no hour from 2 to 3.
  grid().resize(345, 468);
  const auto& pieces = layout({event("Brunch", "2026-03-29T10:00", "2026-03-29T11:00")});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_DOUBLE_EQ(grid().columns().days[0].rowCount(), 23);
  // Only nine rows lie above 10:00, because one hour is missing.
  EXPECT_EQ(pieces[0].rect, r(40.5, 8 + 9 * 20, 299, 25));  // 19 pt, raised to the minimum
  // A drag to the 10:00 row gives 10:00 by the clock.
  QTest::mouseClick(&grid(), Qt::LeftButton, {}, QPoint(100, 200));
  // One row is 20 pt, so the event moves by one hour, to 11:00.
  drag(grid(), {100, 195}, {100, 195 + 20});
  EXPECT_EQ(recorder.saved.last(), "2026-03-29T11:00 2026-03-29T12:00");
}

TEST_F(DayGridTest, draggingMovesWithinTheDayAndKeepsMultiDayItemsInPlace) {
  layout({event("Call", "2026-03-26T10:00", "2026-03-26T11:00"),
          event("Trip", "2026-03-26T16:00", "2026-03-28T10:00")});
  // 100 pt down is two hours.
  drag(grid(), {200, 120}, {200, 220});
  EXPECT_EQ(recorder.saved, QStringList{"2026-03-26T12:00 2026-03-26T13:00"});
  // The trip's body does not move; its start does.
  drag(grid(), {200, 500}, {200, 300});
  EXPECT_EQ(recorder.saved.size(), 1);
  // The trip starts at 16:00, y = 408, so this press catches its top edge. The 52 pt upwards come
  // out as exactly one hour, so the start snaps to 15:00.
  drag(grid(), {45, 410}, {45, 358});
  EXPECT_EQ(recorder.saved.last(), "2026-03-26T15:00 2026-03-28T10:00");
  // Past midnight the item ends there.
  drag(grid(), {200, 220}, {200, 2000});
  // The call keeps its length of one hour and stops with its end at midnight, although the grid
  // shows hours only up to 20:00.
  EXPECT_EQ(recorder.saved.last(), "2026-03-26T23:00 2026-03-27T00:00");
}

TEST_F(DayGridTest, theTimerMovesTheHeldItemWhileItScrolls) {
  grid().setTimersActive(true);
  layout({event("Call", "2026-03-26T14:00", "2026-03-26T15:00")});
  // The grid is 304 pt higher than the view, so 300 is nearly the bottom. The call starts at y =
  // 308 and is in view.
  page.verticalScrollBar()->setValue(300);
  press(grid(), {200, 320});
  moveTo(grid(), {200, 310});  // 10 pt below the visible top
  const foundation::Date before = grid().moveEvent()->event->startDate;
  // Runs one tick by hand instead of waiting for the timer.
  grid().scrollTimer();
  // One tick scrolls by 8 pt. The pointer itself did not move, so the earlier start comes from the
  // grid sliding under it.
  EXPECT_EQ(page.verticalScrollBar()->value(), 292);
  EXPECT_LT(grid().moveEvent()->event->startDate, before);
  release(grid(), {200, 310});
  EXPECT_EQ(recorder.saved.size(), 1);
}

TEST_F(DayGridTest, emptySlotsCountALineToTheQuarterBelow) {
  struct Row {
    double y;
    const char* start;
  };
  // A quarter of an hour is 12.5 pt, so the 8:15 line is at 20.5, and a point right on it already
  // counts as 8:15. y = 3 is above the first line and still gives 8:00.
  for (const Row& row : {Row{3, "2026-03-26T08:00"}, Row{9, "2026-03-26T08:00"},
                         Row{20.5, "2026-03-26T08:15"}, Row{21.5, "2026-03-26T08:15"}}) {
    grid().showEmptyMenu({10, row.y});
    // Calls the entry's handler directly; it uses the time that showEmptyMenu took from the point.
    grid().menuNewReminder();
    EXPECT_EQ(recorder.starts.last(), row.start) << row.y;
  }
  grid().currentMenu()->close();
}

TEST_F(DayGridTest, theItemMenuIsTheWeekGrids) {
  VMReminderPtr done = reminder("Done", "2026-03-26T10:00", "2026-03-26T10:30");
  done->reminder->isCompleted = true;
  layout({done});
  // The box starts at y = 108, so this point is just inside it.
  grid().showItemMenu({200, 112});
  ASSERT_TRUE(grid().currentMenu());
  EXPECT_EQ(grid().currentMenu()->actions().first()->text(), "Not Completed");
  grid().currentMenu()->actions().first()->trigger();
  EXPECT_EQ(recorder.calls, QStringList{"uncomplete:Done"});
  grid().currentMenu()->close();
}

TEST_F(DayGridTest, scrollingToTheFirstItem) {
  const double h = 50;
  layout({event("Late start", "2026-03-26T09:15", "2026-03-26T10:00"),
          reminder("Early", "2026-03-26T07:40", "2026-03-26T08:00")});
  // The earliest item counts whatever its place in the list, and 7:40 goes down to 7:00. That hour
  // is above the window, so the target is -70: it is not limited to what the scroll bar can reach.
  EXPECT_DOUBLE_EQ(*page.firstItemTarget(), (7 - 8) * h - 20);
  layout({event("Seven", "2026-03-26T07:00", "2026-03-26T08:00"),
          event("Night", "2026-03-25T22:00", "2026-03-26T10:30")});
  // Night began the day before, so the hour of its end sets the target, even though Seven starts
  // earlier on the day itself.
  EXPECT_DOUBLE_EQ(*page.firstItemTarget(), (10 - 8) * h - 20);
  layout({event("Holiday", "2026-03-26T00:00", "2026-03-27T00:00", {.allDay = true})});
  // An all-day item has no place among the hours, so the page stays at the top.
  EXPECT_DOUBLE_EQ(*page.firstItemTarget(), 0);
  page.setDate(at("2026-03-25T00:00"));  // today: the current hour, 14:00
  // Today the current hour decides rather than the items: 6 * 50 - 20 = 280.
  EXPECT_DOUBLE_EQ(*page.firstItemTarget(), (14 - 8) * h - 20);
}

TEST_F(DayGridTest, theFirstScrollComesBeforeTheFirstPaintAndTheScrollerShowsWhileScrolling) {
  // A page not painted yet takes its place at once: nothing jumps half a second later.
  WeekDayScrollView fresh;
  fresh.setViewSettings(viewSettings());
  fresh.resize(345, 304);
  fresh.show();  // its paint waits for the event loop
  fresh.setDate(at("2026-03-26T00:00"));
  fresh.setAppointments({event("Late start", "2026-03-26T12:15", "2026-03-26T13:00")}, true);
  // Read without running the event loop, so the position has to be set within setAppointments and
  // not by a later timer.
  EXPECT_EQ(fresh.verticalScrollBar()->value(), int(*fresh.firstItemTarget()));
  fresh.resize(345, 404);  // laid out again before it shows: the place follows
  EXPECT_EQ(fresh.verticalScrollBar()->value(), int(std::lround(*fresh.firstItemTarget())));

  QScrollBar* scroller = nullptr;
  // The page has more than one scroll bar; the one that is not its own vertical bar is the
  // scroller that appears over the grid.
  for (QScrollBar* bar : page.findChildren<QScrollBar*>())
    if (bar != page.verticalScrollBar()) scroller = bar;
  ASSERT_TRUE(scroller);
  EXPECT_FALSE(scroller->isVisible());
  page.verticalScrollBar()->setValue(100);
  EXPECT_TRUE(scroller->isVisible()) << "shown while the grid scrolls";
  // QRect::right is the last column inside the rectangle, hence width - 1 for a scroller flush
  // with the edge.
  EXPECT_EQ(scroller->geometry().right(), page.width() - 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !scroller->isVisible(); }, 3000)) << "and hidden after";
}

TEST_F(DayGridTest, markersFormARowPerHiddenItem) {
  layout({event("A", "2026-03-26T17:00", "2026-03-26T17:30"),
          event("B", "2026-03-26T18:00", "2026-03-26T18:30"),
          event("C", "2026-03-26T19:00", "2026-03-26T19:30")});
  // From the top, 304 pt are visible, which ends before 14:00. The three events start at y = 458
  // and below, so all of them are hidden at the bottom and none at the top.
  page.verticalScrollBar()->setValue(0);
  page.updateInvisibleItems();
  EXPECT_EQ(page.invisibleItemsViewBottom()->items.size(), 3);
  EXPECT_TRUE(page.invisibleItemsViewTop()->items.isEmpty());
}

TEST_F(DayGridTest, theDayStripCountsCalendarDays) {
  WeekAllDayScrollView strip;
  strip.allDayView()->setViewSettings(viewSettings());
  strip.resize(345, 200);
  // Saturday to Monday over the 23-hour Sunday: Sunday lies between.
  strip.update(QList<VMAppointmentPtr>{event("Weekend", "2026-03-28T10:00", "2026-03-30T10:00")},
               at("2026-03-29T00:00"), ViewType::portrait_WeekDay);
  // The event lasts only 47 hours, so dividing by 24 would miscount its days. Sunday is a full day
  // within it and gets one bar, which also sets the height of the strip.
  EXPECT_EQ(strip.allDayView()->bars().size(), 1u);
  EXPECT_EQ(strip.height(), 23);
}

class DayRenderTest : public DayGridTest {};

TEST_F(DayRenderTest, aDayInLightAndDark) {
  using S = calendarstore::ParticipantStatus;
  QWidget shown;
  auto* layoutBox = new QVBoxLayout(&shown);
  layoutBox->setContentsMargins(0, 0, 0, 0);
  layoutBox->setSpacing(0);
  auto* strip = new WeekAllDayScrollView;
  auto* scroll = new WeekDayScrollView;
  // The layout makes both views children of shown, which then deletes them.
  layoutBox->addWidget(strip);
  layoutBox->addWidget(scroll, 1);
  strip->allDayView()->setViewSettings(viewSettings());
  scroll->setViewSettings(viewSettings());
  shown.resize(360, 560);
  shown.show();
  scroll->setDate(at("2026-03-25T00:00"));
  VMEventPtr travel = event("Client visit", "2026-03-25T13:00", "2026-03-25T14:30", {.calendar = work});
  // 45 minutes of travel, drawn as a band above the visit.
  travel->event->travelTime = 2700;
  travel->event->travelStartLocation = calendarstore::StructuredLocation{"Home", std::nullopt};
  travel->event->travelRouting = "CAR";
  travel->event->location = "Harbour 4";
  travel->hasAttachment = true;
  travel->prepareTexts(true);
  const QList<VMAppointmentPtr> items{
      event("Night shift", "2026-03-24T22:00", "2026-03-25T09:30", {.calendar = work}),
      event("Design review", "2026-03-25T10:00", "2026-03-25T11:30", {.calendar = work}),
      event("Lunch with Ana", "2026-03-25T11:00", "2026-03-25T12:00"),
      invitation("Board call", "2026-03-25T11:15", "2026-03-25T12:15", S::Tentative),
      travel,
      reminder("Pay rent", "2026-03-25T15:00", "2026-03-25T15:30"),
      invitation("All hands", "2026-03-25T16:00", "2026-03-25T17:00", S::Declined),
      event("Flight", "2026-03-25T18:30", "2026-03-26T09:00"),
      event("Conference", "2026-03-24T00:00", "2026-03-27T00:00", {.calendar = work, .allDay = true}),
      reminder("Taxes", "2026-03-25T00:00", "2026-03-25T00:00", nullptr, true),
  };
  strip->update(items, at("2026-03-25T00:00"), ViewType::portrait_WeekDay);
  scroll->setAppointments(items, false);
  scroll->gridView()->redrawAnimated();
  // Applies the layout now, so that the position of 9:00 in the next line is taken from the final
  // size of the grid.
  shown.layout()->activate();
  scroll->verticalScrollBar()->setValue(int(scroll->gridView()->columns().days[0].y(at("2026-03-25T09:00"))));
  render(shown, "day-light");
  setTheme(3);
  // A new theme does not reach these two views by itself; both need the settings again before the
  // second picture.
  strip->allDayView()->setViewSettings(viewSettings());
  scroll->setViewSettings(viewSettings());
  render(shown, "day-dark");
  // Conference and Taxes are all-day and go to the strip; the other eight of the ten items are
  // pieces in the grid.
  EXPECT_EQ(strip->allDayView()->bars().size(), 2u);
  EXPECT_EQ(scroll->gridView()->pieces().size(), 8u);
}

TEST_F(DayRenderTest, aCrowdedHourAndACancelledItemInLightAndDark) {
  QWidget shown;
  auto* layoutBox = new QVBoxLayout(&shown);
  layoutBox->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new WeekDayScrollView;
  layoutBox->addWidget(scroll, 1);
  scroll->setViewSettings(viewSettings());
  shown.resize(360, 560);
  shown.show();
  scroll->setDate(at("2026-03-25T00:00"));
  // Eight events share the hour from 10 to 11, and the cancelled one follows as the ninth piece,
  // away from the crowd so that its title is not covered.
  QList<VMAppointmentPtr> items = crowdedHour("2026-03-25T10:00", "2026-03-25T11:00", personal, work);
  items.append(cancelled("Christmas party", "2026-03-25T13:00", "2026-03-25T14:00", work));
  scroll->setAppointments(items, false);
  WeekDayView& grid = *scroll->gridView();
  shown.layout()->activate();
  for (const auto& [theme, name] : {std::pair{0, "day-crowded-light"}, std::pair{3, "day-crowded-dark"}}) {
    setTheme(theme);
    scroll->setViewSettings(viewSettings());
    scroll->verticalScrollBar()->setValue(int(grid.columns().days[0].y(at("2026-03-25T09:30"))));
    // Turns a y in the grid into a y in the picture, which shows the grid scrolled.
    const double dy = -scroll->verticalScrollBar()->value();
    const QImage image = render(shown, name);
    const std::vector<GridPiece>& pieces = grid.pieces();
    ASSERT_EQ(pieces.size(), 9u);
    for (size_t i = 0; i < 8; ++i) {
      // Even with eight boxes side by side, each keeps a usable width and stays within the column,
      // which begins at x = 40.
      EXPECT_GE(pieces[i].rect.width(), 48) << "box " << i;
      EXPECT_LE(pieces[i].rect.right(), 40 + grid.columns().dayWidth) << "box " << i;
    }
    // The last of the eight shows its own colour just inside its left edge, so no other box is
    // drawn over it there.
    EXPECT_EQ(pixel(image, pieces[7].rect.x() + 1, pieces[7].rect.y() + dy + 20).rgb(),
              pieces[7].item->color.rgb());
    // The cancelled title is struck through: its text colour runs along the line.
    const GridPiece& struck = pieces[8];
    EXPECT_GE(
        struckPixels(image, struck.rect.translated(6, dy + 4), 12, itemTextColor(*struck.item, theme == 0)),
        50)
        << name << ": a line through the title";
  }
}

}  // namespace
}  // namespace gridtest
