/*
 * Checks the week pager with its real grids, and the day pager over a fake grid, from setting a
 * date to the state after a swipe. A page joins an all-day strip and a scrolled time grid, and
 * both must show the same period. Steps records what the pager reports and never answers, so a
 * test that needs the popover's refresh calls setDate and then setAppointments itself. The
 * interfaces must be registered before awakeFromNib, which loads the pages from them.
 */
#include "paging/timegridpagers.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "model/plistmanager.h"
#include "paging/layoutcontainers.h"
#include "platform/foundation/dispatch.h"
#include "tests/paging/input.h"
#include "tests/support/environment.h"

namespace {

using foundation::Date;
using testsupport::dateIn;

constexpr const char* kZone = "America/New_York";
Date day(const char* iso) { return dateIn(iso, kZone); }
// A missing date becomes "none", which can match no ISO day, so a page that was never given a date
// fails the comparison with a readable text.
QString dayOf(std::optional<Date> date) {
  return date ? foundation::toDateTime(*date).date().toString(Qt::ISODate) : QStringLiteral("none");
}

class Steps : public WeekWeekPageControllerDelegate, public WeekDayPageControllerDelegate {
 public:
  // The flag is written as a number, so a step from the start of the week reads "+week 1".
  void nextWeek(bool fromWeekStart) override { steps << QStringLiteral("+week %1").arg(fromWeekStart); }
  void previousWeek(bool fromWeekStart) override { steps << QStringLiteral("-week %1").arg(fromWeekStart); }
  void nextDay() override { steps << "+day"; }
  void previousDay() override { steps << "-day"; }
  QStringList steps;
};

class TimeGridPagers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored settings are reset before and after each test, so neither earlier values nor those a
    // test leaves behind have an effect.
    foundation::UserDefaults::resetForTesting();
    paging::registerInterfaces();
    paging::PagingView::setSlideDurationForTesting(30);
  }
  void TearDown() override {
    paging::PagingView::setSlideDurationForTesting(std::nullopt);
    foundation::UserDefaults::resetForTesting();
  }
  // A week pager on screen, reporting to the recorder, on the week of 11 March.
  void showWeekPager(WeekWeekPageController& pager) {
    pager.awakeFromNib();
    pager.setDelegate(&popover);
    pager.resize(350, 460);
    pager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pager));
    pager.setDate(day("2026-03-11T00:00"));
  }
  template <class Pager>
  void settle(Pager& pager) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pager.isSliding(); }, 5000));
  }

  // Members are built before SetUp and destroyed after TearDown, so both resets of the defaults
  // happen inside this scoped environment.
  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{kZone};
  testsupport::ScopedLocale locale{"en_US"};  // weeks start on Sunday
  testsupport::ScopedNow now{day("2026-03-04T10:00")};
  Steps popover;
};

TEST_F(TimeGridPagers, theWeekGridsShowTheWeekOfTheDateAndItsNeighbours) {
  WeekWeekPageController pager;
  pager.awakeFromNib();
  ASSERT_EQ(pager.weekViews().size(), 3);
  pager.setDate(day("2026-03-11T00:00"));  // a Wednesday
  // Reads the date from the grid itself, at the end of the chain of page, scroll view and grid,
  // and not from what the pager was told.
  auto week = [&](int i) {
    return dayOf(pager.weekViews()[i]->weekViewScrollView()->gridView()->startDate());
  };
  EXPECT_EQ(week(0), "2026-03-01");
  EXPECT_EQ(week(1), "2026-03-08");  // the week of the daylight-saving change
  EXPECT_EQ(week(2), "2026-03-15");
}

// After a swipe the middle page is where the user swiped to at once: the same week, the same
// strip and the same scroll position, before its own scroll to the first item starts.
TEST_F(TimeGridPagers, aSwipeCarriesTheNeighboursWeekStripAndScrollPositionIntoTheMiddle) {
  WeekWeekPageController pager;
  showWeekPager(pager);
  const Date selected = day("2026-03-11T00:00");
  pager.setDate(selected);
  pager.setAppointments({}, selected, ViewType::portrait_WeekWeek, false);
  auto* next = pager.weekViews()[2];
  // A scroll bar clamps its value to its range, so the pager has to be shown and laid out first
  // for 137 to hold.
  next->weekViewScrollView()->verticalScrollBar()->setValue(137);

  // No scroll position here is negative, so -1 left over would mean that the handler never ran.
  int carried = -1;
  QString middleWeek;
  // The values are read inside the signal because the middle page starts its own scroll
  // afterwards. Without a receiver object the lambda runs directly, while the signal is being
  // sent.
  QObject::connect(&pager, &paging::PagingView::transitionEnded, [&] {
    carried = pager.weekViews()[1]->weekViewScrollView()->verticalScrollBar()->value();
    middleWeek = dayOf(pager.weekViews()[1]->weekViewScrollView()->gridView()->startDate());
  });
  pager.navigateForward();
  settle(pager);
  EXPECT_EQ(popover.steps, QStringList{"+week 1"});
  EXPECT_EQ(carried, 137);
  EXPECT_EQ(middleWeek, "2026-03-15");
  EXPECT_TRUE(pager.swiped());
  // The all-day strip has to move along with the grid, or the middle page would show two different
  // weeks.
  EXPECT_EQ(dayOf(pager.weekViews()[1]->allDayScrollView->allDayView()->startDate()), "2026-03-15");

  // The refresh that follows leaves the middle week alone and moves the outer pages on.
  pager.setDate(day("2026-03-15T00:00"));
  // These items end the wait after the swipe and clear the flag. The outer pages now lie around
  // the week of 15 March: the 22nd after it, the 8th before it.
  pager.setAppointments({}, day("2026-03-15T00:00"), ViewType::portrait_WeekWeek, true);
  EXPECT_FALSE(pager.swiped());
  EXPECT_EQ(dayOf(pager.weekViews()[2]->weekViewScrollView()->gridView()->startDate()), "2026-03-22");
  EXPECT_EQ(dayOf(pager.weekViews()[0]->allDayScrollView->allDayView()->startDate()), "2026-03-08");
}

TEST_F(TimeGridPagers, aSwipeBackToTheMiddleReportsNothing) {
  WeekWeekPageController pager;
  showWeekPager(pager);
  QWindow* window = pager.windowHandle();
  // Moves 50 of 350 pixels to the left with long pauses, too short and too slow for a step.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 5));
  QTest::mouseMove(window, QPoint(260, 5), 150);
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(250, 5), 150);
  settle(pager);
  EXPECT_TRUE(popover.steps.isEmpty());
  EXPECT_FALSE(pager.swiped());
  EXPECT_EQ(pager.selectedIndex(), 1);
}

// A two-finger swipe over the grid pages the week; the grid itself only scrolls up and down.
TEST_F(TimeGridPagers, aSidewaysScrollOverTheGridSwipesTheWeek) {
  WeekWeekPageController pager;
  showWeekPager(pager);
  // The events go to the grid's viewport, where the pointer would be, and not to the pager, so the
  // test covers their way up to it.
  QWidget* grid = pager.weekViews()[1]->weekViewScrollView()->viewport();
  pagingtest::sendWheel(*grid, {}, {}, Qt::ScrollBegin, 1000);
  // Eight updates of 30 pixels make 240 of the 350 pixel width. Moving right brings the week
  // before, and the small vertical share must not turn the swipe into a scroll.
  for (int i = 1; i <= 8; ++i)
    pagingtest::sendWheel(*grid, QPoint(30, 2), QPoint(120, 8), Qt::ScrollUpdate, 1000 + 30 * i);
  pagingtest::sendWheel(*grid, {}, {}, Qt::ScrollEnd, 1300);
  settle(pager);
  EXPECT_EQ(popover.steps, QStringList{"-week 1"});
}

TEST_F(TimeGridPagers, theThemeColoursStripsAndGrids) {
  WeekWeekPageController pager;
  pager.awakeFromNib();
  ViewSettings settings;
  settings.theme = Theme::Dark;
  pager.setViewSettings(settings);
  pager.updateColors();
  EXPECT_EQ(paging::layerBackground(pager.weekViews()[0]->allDayScrollView), QColor(30, 30, 30));
  EXPECT_EQ(paging::layerBackground(pager.weekViews()[2]->weekViewScrollView()->gridView()),
            darkBackgroundColor());
  // The change back shows that colours already set are replaced. Strip and grid are checked apart
  // because they take different colours.
  settings.theme = Theme::Light;
  pager.setViewSettings(settings);
  pager.updateColors();
  EXPECT_EQ(paging::layerBackground(pager.weekViews()[1]->allDayScrollView), QColor(249, 250, 250));
  EXPECT_EQ(paging::layerBackground(pager.weekViews()[1]->weekViewScrollView()->gridView()),
            QColor(Qt::white));
}

// The day pager, over a stand-in day grid: it moves by calendar days and sets the middle day
// again after a swipe.
class FakeDayGrid : public QWidget {
 public:
  std::optional<Date> currentDate() const { return date; }
  const QList<VMAppointmentPtr>& appointments() const { return items; }
  void setDelegate2(DayGridViewDelegate2*) {}
  std::optional<Date> date;
  QList<VMAppointmentPtr> items;
};
// Offers what the page template calls on a scroll view. The grid is a plain member that is not set
// as the scrolled widget, so it holds data and is never drawn.
class FakeDayScroll : public QScrollArea {
 public:
  explicit FakeDayScroll(QWidget* parent) : QScrollArea(parent) {}
  FakeDayGrid* gridView() { return &grid; }
  const FakeDayGrid* gridView() const { return &grid; }
  // Keeps the start of the day, as shown dates are compared by day, and counts the calls so that
  // setting the same day twice can be noticed.
  void setDate(Date date) {
    grid.date = dates::startOfDay(date);
    ++dateCalls;
  }
  void setAppointments(const QList<VMAppointmentPtr>& items, bool) { grid.items = items; }
  void scrollToFirstItem() {}
  FakeDayGrid grid;
  int dateCalls = 0;
};
using DayPage = paging::TimeGridPage<WeekAllDayScrollView, FakeDayScroll>;
using DayPager = paging::TimeGridPagerOf<DayPage, WeekDayPageControllerDelegate, DayGridViewDelegate2,
                                         paging::GridPeriod::Day>;

TEST_F(TimeGridPagers, theDayPagerMovesByCalendarDaysAndSetsTheMiddleDayAgain) {
  // The page type must be registered under this name before awakeFromNib asks for it. The pages
  // are created with the parent they are given, which then owns them.
  resources::InterfaceRegistry::shared().registerWidget("", "FakeDayContainer",
                                                        [](QWidget* p) { return new DayPage(p); });
  DayPager pager;
  pager.awakeFromNib("FakeDayContainer");
  pager.setDelegate(&popover);
  ASSERT_EQ(pager.weekViews().size(), 3);
  auto shown = [&](int i) { return dayOf(pager.weekViews()[i]->gridScrollView->gridView()->currentDate()); };
  // The last day of the month, on the night the clocks go forward in March.
  pager.setDate(day("2026-03-08T00:00"));
  EXPECT_EQ(shown(0), "2026-03-07");
  EXPECT_EQ(shown(2), "2026-03-09");
  // The all-day strips follow the date that comes with the items and not the one from setDate: 31
  // March puts 1 April on the next page, across the end of the month.
  pager.setAppointments({}, day("2026-03-31T00:00"), ViewType::portrait_WeekDay, false);
  EXPECT_EQ(dayOf(pager.weekViews()[2]->allDayScrollView->allDayView()->startDate()), "2026-04-01");
  EXPECT_TRUE(pager.weekViews()[2]->allDayScrollView->allDayView()->isDayView());

  pager.resize(300, 400);
  pager.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pager));
  pager.setDate(day("2026-03-08T00:00"));
  pager.navigateBack();
  settle(pager);
  EXPECT_EQ(popover.steps, QStringList{"-day"});
  EXPECT_EQ(shown(1), "2026-03-07");
  // Read after the swipe, since the swipe itself may set dates on the middle page.
  const int calls = pager.weekViews()[1]->gridScrollView->dateCalls;
  pager.setDate(day("2026-03-07T00:00"));
  // Here the date that follows a swipe does reach the middle page. The day is the same as before,
  // so the counter is what shows it.
  EXPECT_EQ(pager.weekViews()[1]->gridScrollView->dateCalls, calls + 1);
}

}  // namespace
