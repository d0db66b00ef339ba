/*
 * Runs the month, agenda, week, year and mini-month pagers over fake pages and checks which date
 * each page holds and which step the delegate hears. A test loads the pages with awakeFromNib,
 * sets a date, shows the pager in a 300 pixel wide window and then swipes, scrolls or steps it.
 * When the strip comes to rest the pager reports a step to StepRecorder, which moves its own
 * selected date and posts a refresh to the main queue. settle waits for both in that order, so the
 * checks after it see the final state.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "model/vmcalendar.h"
#include "paging/periodpagers.h"
#include "platform/foundation/dispatch.h"
#include "tests/paging/fakepages.h"
#include "tests/paging/input.h"
#include "tests/paging/render.h"
#include "tests/support/environment.h"

namespace {

using foundation::Date;
using pagingtest::FakePage;
using testsupport::dateIn;

constexpr const char* kZone = "Europe/Berlin";
Date day(const char* iso) { return dateIn(iso, kZone); }

// Fills the second delegate parameter of the agenda and mini-month pagers where a test has no use
// for its methods.
struct NoDelegate2 {};

// The popover's side of the steps: it moves its selected date as the period steps do and
// then, later (its refresh is coalesced), tells the pager the date and then the items.
class StepRecorder : public MonthPageControllerDelegate,
                     public MonthPageControllerCWDelegate,
                     public MiniMonthPageControllerDelegate,
                     public AgendaPageControllerDelegate,
                     public WeekViewPageControllerDelegate,
                     public YearPageControllerDelegate {
 public:
  // One override serves every base that declares the same method, so a recorded step names the
  // kind of period and not the pager that sent it.
  void nextMonth() override { step(+1, "month"); }
  void previousMonth() override { step(-1, "month"); }
  // The week strip and the agenda share this method. The flag tells them apart: true steps from
  // the start of the week, false from the selected day itself.
  void nextWeek(bool fromWeekStart) override { step(+1, fromWeekStart ? "week" : "agenda"); }
  void previousWeek(bool fromWeekStart) override { step(-1, fromWeekStart ? "week" : "agenda"); }
  void nextYear() override { step(+1, "year"); }
  void previousYear() override { step(-1, "year"); }
  void yearDayClicked(Date date) override { clicked.append(date); }

  QStringList steps;
  QList<Date> clicked;
  Date selected = 0;
  // Left empty, a step is still recorded but nobody answers it; tests use that to look at the
  // pager between the swipe and the refresh. It is read when the posted block runs, not when the
  // step is made.
  std::function<void(Date)> refresh;  // setDate, then setAppointments

 private:
  // Month, week and year steps first go back to the start of a month or week, the agenda keeps its
  // weekday. From 10 September 2026, "+month" gives 1 October, "+year" gives 1 September 2027 and
  // "-agenda" gives 3 September.
  void step(int by, const QString& kind) {
    steps.append(QStringLiteral("%1%2").arg(by > 0 ? "+" : "-", kind));
    using Unit = foundation::Calendar::Unit;
    if (kind == "month") selected = dates::adding(dates::startOfMonth(selected), by, Unit::Month);
    if (kind == "week") selected = dates::adding(dates::startOfWeek(selected), by, Unit::Week);
    if (kind == "agenda") selected = dates::adding(selected, by, Unit::Week);
    if (kind == "year") selected = dates::adding(dates::startOfMonth(selected), by, Unit::Year);
    // A month step that lands in the current month selects today instead of the first: from August
    // 2026 back gives 15 July. The year is compared too, so July 2027 stays at its first day.
    if (dates::month(selected) == dates::month(foundation::now()) && kind == "month" &&
        foundation::toDateTime(selected).date().year() ==
            foundation::toDateTime(foundation::now()).date().year())
      selected = dates::today();
    // The block gets its own copy of the date, so a further step made before it runs does not
    // change what this refresh hands over.
    const Date date = selected;
    foundation::dispatch::mainAsync([this, date] {
      if (refresh) refresh(date);
    });
  }
};

using MonthPager = paging::MonthPagerOf<FakePage, MonthPageControllerDelegate, true>;
using MonthPagerCW = paging::MonthPagerOf<FakePage, MonthPageControllerCWDelegate, false>;

class Pagers : public ::testing::Test {
 protected:
  void SetUp() override {
    pagingtest::registerFakePages();
    // The duration is set on the class and not on one pager, which is why TearDown has to clear it
    // again for the tests that follow.
    paging::PagingView::setSlideDurationForTesting(40);
  }
  void TearDown() override { paging::PagingView::setSlideDurationForTesting(std::nullopt); }

  // Shows the pager in a window of its own, so pointer input takes the real road.
  template <class Pager>
  void show(Pager& pager) {
    // The pixel distances in the gestures below are measured against this width: 300 pixels of
    // drag are one whole page.
    pager.resize(300, 240);
    pager.show();
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pager));
  }
  // Waits until the strip rests and the popover's refresh has run.
  template <class Pager>
  void settle(Pager& pager) {
    // The strip comes first and the queue second: the refresh is posted when the step is reported,
    // at the end of the slide, so a queue emptied earlier would miss it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pager.isSliding(); }, 5000));
    foundation::dispatch::runMainUntilIdle(5);
  }

  testsupport::ScopedTimeZone zone{kZone};
  testsupport::ScopedLocale locale{"de_DE"};
  // Makes July 2026 the current month and the 15th today, which the expectations about
  // neighbouring months rest on.
  testsupport::ScopedNow now{day("2026-07-15T10:00")};
  StepRecorder popover;
};

// Pointer and scroll input, as the strip receives it.
void drag(QWidget& widget, QList<int> xs, int msPerMove) {
  // Events go to the native window, so the x values are window coordinates. They match the
  // widget's own because the pager is itself the top-level window. The first value is the press
  // and the last the release, so the list must not be empty.
  QWindow* window = widget.window()->windowHandle();
  const int y = widget.height() / 2;
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(xs.first(), y));
  for (int i = 1; i < xs.size(); ++i) QTest::mouseMove(window, QPoint(xs[i], y), msPerMove);
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(xs.last(), y), msPerMove);
}

using pagingtest::sendWheel;

void touchpadSwipe(QWidget& widget, int totalPixels) {
  // A swipe is one begin, ten equal updates 30 ms apart and one end. The division is in whole
  // pixels: -200 gives ten updates of -20, and a total that is no multiple of ten would lose its
  // remainder.
  sendWheel(widget, {}, {}, Qt::ScrollBegin, 1000);
  for (int i = 1; i <= 10; ++i)
    sendWheel(widget, QPoint(totalPixels / 10, 0), QPoint(totalPixels / 10 * 4, 0), Qt::ScrollUpdate,
              1000 + i * 30);
  sendWheel(widget, {}, {}, Qt::ScrollEnd, 1400);
}

struct Gesture {
  const char* name;
  // Takes the base class, so a gesture knows nothing about months and acts on the strip alone.
  std::function<void(paging::PagingView&)> perform;
  int step;  // +1 next period, -1 previous, 0 none
};

// Every way of sliding the strip: where it settles decides the step, and a swipe that
// settles back on the middle page changes nothing at all.
TEST_F(Pagers, everyGestureEndsInExactlyOneStepOrNone) {
  const QList<Gesture> gestures = {
      {"drag past the threshold",
       [](auto& p) {
         // Travels 170 of 300 pixels to the left, more than half a page, at an unhurried pace.
         drag(p, {250, 220, 180, 120, 80}, 60);
       },
       +1},
      {"drag back past the threshold",
       [](auto& p) {
         drag(p, {40, 80, 140, 200, 230}, 60);
       },
       -1},
      {"slow drag short of the threshold",
       [](auto& p) {
         // 80 pixels at a slow pace are not enough for a step.
         drag(p, {250, 230, 210, 190, 170}, 120);
       },
       0},
      {"fast flick",
       [](auto& p) {
         // Covers just 50 pixels, less than the slow drag above, and still steps: here the speed
         // decides.
         drag(p, {250, 235, 215, 200}, 5);
       },
       +1},
      {"flick that turns back",
       [](auto& p) {
         // Goes 150 pixels left and then 100 back. It ends 50 pixels from its start, as the flick
         // does, but moving the other way, so there is no step.
         drag(p, {250, 150, 100, 120, 160, 200}, 20);
       },
       0},
      {"touchpad swipe", [](auto& p) { touchpadSwipe(p, -200); }, +1},
      {"short touchpad swipe", [](auto& p) { touchpadSwipe(p, -60); }, 0},
      {"shift and wheel",
       [](auto& p) { sendWheel(p, {}, QPoint(0, 120), Qt::NoScrollPhase, 1, Qt::ShiftModifier); }, -1},
      {"horizontal wheel", [](auto& p) { sendWheel(p, {}, QPoint(-120, 0), Qt::NoScrollPhase, 1); }, +1},
      {"vertical wheel", [](auto& p) { sendWheel(p, {}, QPoint(0, -120), Qt::NoScrollPhase, 1); }, 0},
      {"programmatic step", [](auto& p) { p.navigateForward(); }, +1},
      {"programmatic step back", [](auto& p) { p.navigateBack(); }, -1},
  };
  for (const Gesture& gesture : gestures) {
    SCOPED_TRACE(gesture.name);
    // Each gesture gets a new pager, so no flag or shifted page carries over. The recorder is
    // shared by the whole loop, so its steps, date and refresh are set anew by hand.
    MonthPager pager;
    pager.awakeFromNib();
    pager.setDelegate(&popover);
    popover.steps.clear();
    // September lies two months after the current one, so a step back makes August the middle page
    // and puts the current month on the outer page.
    popover.selected = day("2026-09-10T00:00");
    // Holds this round's pager by reference; settle must run the posted refresh before the pager
    // goes out of scope.
    popover.refresh = [&](Date date) {
      pager.setDate(date);
      pager.setAppointments(QList<VMAppointmentPtr>{});
    };
    pager.setDate(popover.selected);
    pager.setAppointments(QList<VMAppointmentPtr>{});
    show(pager);
    const QString before = pager.monthViews()[1]->day();

    gesture.perform(pager);
    settle(pager);

    // The strip is back on the middle page even after a step, because the new period has been
    // moved into that page.
    EXPECT_EQ(pager.selectedIndex(), 1);
    EXPECT_EQ(pager.position(), 1.0);
    // After a step this also shows that the refresh has run, since the items that follow a swipe
    // are what clears the flag.
    EXPECT_FALSE(pager.swiped());
    const auto& pages = pager.monthViews();
    if (gesture.step == 0) {
      EXPECT_TRUE(popover.steps.isEmpty());
      EXPECT_EQ(pages[1]->day(), before);
      EXPECT_EQ(pages[0]->day(), "2026-08-01");
      EXPECT_EQ(pages[2]->day(), "2026-10-01");
    } else if (gesture.step > 0) {
      EXPECT_EQ(popover.steps, QStringList{"+month"});
      EXPECT_EQ(pages[0]->day(), "2026-09-01");
      EXPECT_EQ(pages[1]->day(), "2026-10-01");
      EXPECT_EQ(pages[2]->day(), "2026-11-01");
    } else {
      EXPECT_EQ(popover.steps, QStringList{"-month"});
      // The month before is the current one: that page is given today, as the step selects.
      EXPECT_EQ(pages[0]->day(), "2026-07-15");
      EXPECT_EQ(pages[1]->day(), "2026-08-01");
      EXPECT_EQ(pages[2]->day(), "2026-09-01");
    }
  }
}

TEST_F(Pagers, renderOfASwipeHalfWay) {
  MonthPager pager;
  pager.awakeFromNib();
  pager.setDate(day("2026-09-10T00:00"));
  show(pager);
  // A widget has no window handle until its native window exists, so this comes after show.
  QWindow* window = pager.windowHandle();
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(280, 120));
  QTest::mouseMove(window, QPoint(200, 120), 20);
  QTest::mouseMove(window, QPoint(130, 120), 20);
  // From 280 to 130 is 150 pixels, half of the 300 pixel page, so the position goes from 1 to 1.5.
  EXPECT_DOUBLE_EQ(pager.position(), 1.5);
  EXPECT_EQ(pager.monthViews()[1]->x(), -150);
  EXPECT_EQ(pager.monthViews()[2]->x(), 150);
  // The page before starts at -450. A rectangle's right edge counts its last pixel: -450 + 300 - 1
  // = -151.
  EXPECT_EQ(pager.monthViews()[0]->geometry().right(), -151);
  pagingtest::renderAndSave(pager, "swipe-half-way");
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(130, 120), 20);
  settle(pager);
}

// Both pagers get 20 June, so July, the current month, is the page after. The first gives it the
// 15th, the twin the first of the month.
TEST_F(Pagers, aMonthNextToTheCurrentOneIsGivenTodayExceptOnTheCalendarWeekTwin) {
  MonthPager pager;
  MonthPagerCW calendarWeeks;
  pager.awakeFromNib();
  calendarWeeks.awakeFromNib();
  pager.setDate(day("2026-06-20T00:00"));
  calendarWeeks.setDate(day("2026-06-20T00:00"));
  EXPECT_EQ(pager.monthViews()[2]->day(), "2026-07-15");
  EXPECT_EQ(pager.monthViews()[0]->day(), "2026-05-01");
  EXPECT_EQ(calendarWeeks.monthViews()[2]->day(), "2026-07-01");
  // The middle page alone is marked visible, not the neighbour waiting beside it.
  EXPECT_TRUE(pager.monthViews()[1]->visibleFlag);
  EXPECT_FALSE(pager.monthViews()[0]->visibleFlag);

  // August of next year: July of next year is not the current month.
  pager.setDate(day("2027-08-03T00:00"));
  EXPECT_EQ(pager.monthViews()[0]->day(), "2027-07-01");
}

// Between a swipe and the popover's refresh the middle page already shows the new period:
// the date that follows moves only the outer pages, the items that follow skip it once.
TEST_F(Pagers, theMiddlePageIsLeftAloneUntilTheItemsAfterASwipe) {
  MonthPager pager;
  pager.awakeFromNib();
  pager.setDelegate(&popover);
  pager.setDate(day("2026-09-10T00:00"));
  // One item is enough to tell a list that was kept from the empty one given later.
  const QList<VMAppointmentPtr> outerItems{std::make_shared<VMAppointment>()};
  pager.setAppointments(outerItems);
  show(pager);

  pager.navigateForward();
  settle(pager);  // no refresh is wired: the popover has not answered yet
  ASSERT_EQ(popover.steps, QStringList{"+month"});
  FakePage* middle = pager.monthViews()[1];
  EXPECT_TRUE(pager.swiped());
  EXPECT_EQ(middle->day(), "2026-10-01");
  EXPECT_EQ(middle->appointments(), outerItems);

  // The new date equals the one the middle page already shows, so its day could not reveal a
  // second call. The counter can.
  const int dates = middle->dateCalls;
  pager.setDate(day("2026-10-01T00:00"));
  EXPECT_EQ(middle->dateCalls, dates);
  EXPECT_EQ(pager.monthViews()[2]->day(), "2026-11-01");

  // The first items after the swipe pass over the middle page and clear the flag; the same call
  // made again then reaches it.
  pager.setAppointments(QList<VMAppointmentPtr>{});
  EXPECT_EQ(middle->appointments(), outerItems);
  EXPECT_FALSE(pager.swiped());
  pager.setAppointments(QList<VMAppointmentPtr>{});
  EXPECT_EQ(middle->appointments(), QList<VMAppointmentPtr>{});
}

TEST_F(Pagers, theAgendaMovesByOneWeekFromTheSelectedDay) {
  paging::AgendaPagerOf<FakePage, NoDelegate2> pager;
  pager.awakeFromNib();
  pager.setDelegate(&popover);
  popover.selected = day("2026-09-10T00:00");  // a Thursday
  popover.refresh = [&](Date date) {
    pager.setDate(date);
    pager.setAppointments(std::nullopt);
  };
  pager.setDate(popover.selected);
  show(pager);
  EXPECT_EQ(pager.agendaViews()[0]->day(), "2026-09-03");
  EXPECT_EQ(pager.agendaViews()[2]->day(), "2026-09-17");
  // The page keeps a bare pointer, and a base class may lie at another address than the whole
  // pager. The cast therefore goes through NoDelegate2 first.
  EXPECT_EQ(pager.agendaViews()[1]->delegate2, static_cast<void*>(static_cast<NoDelegate2*>(&pager)));

  pager.navigateBack();
  settle(pager);
  EXPECT_EQ(popover.steps, QStringList{"-agenda"});
  EXPECT_EQ(pager.agendaViews()[1]->day(), "2026-09-03");
  EXPECT_EQ(pager.agendaViews()[0]->day(), "2026-08-27");
}

TEST_F(Pagers, theWeekStripTakesTheNeighboursWeekAndLayoutAtOnce) {
  paging::WeekStripPagerOf<FakePage, ViewType> pager;
  pager.awakeFromNib();
  pager.setDelegate(&popover);
  pager.setDate(day("2026-09-10T00:00"), ViewType::portrait_WeekWeek);  // Thursday; weeks start Monday
  show(pager);
  EXPECT_EQ(pager.weekViews()[1]->day(), "2026-09-10");
  // The outer pages get the Monday of their week, 31 August and 14 September around the week of
  // the 7th, while the middle page keeps the Thursday it was given.
  EXPECT_EQ(pager.weekViews()[0]->day(), "2026-08-31");
  EXPECT_EQ(pager.weekViews()[2]->day(), "2026-09-14");
  EXPECT_TRUE(pager.weekViews()[1]->visibleFlag);

  pager.navigateForward();
  settle(pager);
  EXPECT_EQ(popover.steps, QStringList{"+week"});
  // No refresh is wired here, so the new week and its layout can only have come from the
  // neighbouring page.
  EXPECT_EQ(pager.weekViews()[1]->day(), "2026-09-14");
  EXPECT_EQ(pager.weekViews()[1]->type(), ViewType::portrait_WeekWeek);
  EXPECT_EQ(pager.selectedIndex(), 1);
}

struct MonthClicks {
  virtual ~MonthClicks() = default;
};

TEST_F(Pagers, theYearPagerRestsOnTheOuterPageUntilTheNextDate) {
  paging::YearPagerOf<FakePage, MonthClicks> pager;
  pager.isPortrait = false;
  pager.awakeFromNib();
  pager.setDelegate(&popover);
  pager.setDate(day("2026-09-10T00:00"));
  show(pager);
  EXPECT_EQ(pager.yearViews()[0]->day(), "2025-09-01");
  EXPECT_EQ(pager.yearViews()[2]->day(), "2027-09-01");
  EXPECT_NE(pager.yearViews()[0]->monthDelegate, nullptr);

  pager.navigateForward();
  settle(pager);
  EXPECT_EQ(popover.steps, QStringList{"+year"});
  // Unlike the other pagers, this one does not move the new period into the middle: page 1 still
  // holds 2026 until setDate recentres the strip.
  EXPECT_EQ(pager.selectedIndex(), 2);
  EXPECT_EQ(pager.yearViews()[1]->day(), "2026-09-10");

  pager.setDate(day("2027-09-01T00:00"));
  EXPECT_EQ(pager.selectedIndex(), 1);
  EXPECT_EQ(pager.yearViews()[1]->day(), "2027-09-01");

  // A click on the current month's title selects today; another month its first day.
  pager.yearMonthClicked(day("2026-07-01T00:00"));
  pager.yearMonthClicked(day("2025-07-01T00:00"));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(popover.clicked, (QList<Date>{day("2026-07-15T00:00"), day("2025-07-01T00:00")}));
}

// Until the popover's date comes, the strip waits on the outer page: a drag there that
// settles where it began is no second step; one back to the middle page is the step back.
TEST_F(Pagers, theYearPagerStepsOnceForOneSwipe) {
  paging::YearPagerOf<FakePage, MonthClicks> pager;
  pager.awakeFromNib();
  pager.setDelegate(&popover);
  pager.setDate(day("2026-09-10T00:00"));
  show(pager);
  pager.navigateForward();
  settle(pager);
  // The strip already rests on its last page, so both the long and the short drag to the left
  // settle where they began.
  for (const QList<int>& xs : {QList<int>{250, 220, 180, 120, 80}, QList<int>{250, 230, 210, 190, 170}}) {
    drag(pager, xs, 60);
    settle(pager);
  }
  EXPECT_EQ(popover.steps, QStringList{"+year"});
  EXPECT_EQ(pager.selectedIndex(), 2);
  drag(pager, {40, 80, 140, 200, 230}, 60);
  settle(pager);
  EXPECT_EQ(popover.steps, (QStringList{"+year", "-year"}));
  // Answers the step back as the popover would. The step that follows then starts from the middle
  // page and is reported as a new one.
  pager.setDate(day("2026-09-10T00:00"));
  pager.navigateBack();
  settle(pager);
  EXPECT_EQ(popover.steps, (QStringList{"+year", "-year", "-year"}));
}

TEST_F(Pagers, withoutADelegateASwipeStillMovesTheMiddlePage) {
  paging::MiniMonthPagerOf<FakePage, NoDelegate2> pager;
  pager.awakeFromNib();
  pager.setDate(day("2026-09-10T00:00"));
  show(pager);
  pager.navigateForward();
  settle(pager);
  // The pager moves the next month into the middle by itself; the delegate is needed only to hear
  // of the step.
  EXPECT_EQ(pager.miniMonthViews()[1]->day(), "2026-10-01");
  EXPECT_TRUE(pager.swiped());
}

TEST_F(Pagers, aPagerWhosePagesCannotBeLoadedStaysEmptyAndStill) {
  // The registry is shared by all tests and the entry is not put back here; SetUp registers the
  // fake pages before the next one.
  resources::InterfaceRegistry::shared().unregister("", "MonthViewCW");
  MonthPagerCW pager;
  pager.awakeFromNib();
  pager.setDate(day("2026-09-10T00:00"));
  pager.setAppointments(std::nullopt);
  // With no pages there is nothing to slide to, so the call must neither start a slide nor touch
  // the empty list.
  pager.navigateForward();
  EXPECT_TRUE(pager.monthViews().isEmpty());
  EXPECT_FALSE(pager.isSliding());
}

}  // namespace
