/*
 * Checks the bars that all-day and long items get in the strip of a week or a single day: their
 * place, rows, style and response to a click. The helpers lay out a list of items through the
 * scroll view and return the bars of the view inside it, so one test can go through several
 * layouts in turn. Rectangles are compared exactly, which ties the expected numbers to the strip's
 * width set in SetUp.
 */
#include "tests/views/week-grid/gridfixture.h"
#include "views/week-grid/timegridlayout.h"
#include "views/week-grid/weekalldayview.h"

namespace gridtest {
namespace {

// A week strip 740 pt wide: seven columns of 100 pt from x = 40.
class AllDayTest : public GridTest {
 protected:
  void settingsChanged(const ViewSettings& settings) override {
    strip.allDayView()->setViewSettings(settings);
  }
  void SetUp() override {
    GridTest::SetUp();
    strip.resize(740, 300);
    strip.show();
    strip.allDayView()->setDelegate(&recorder);
  }
  // The result refers to bars held by the view, and each call lays them out anew, so read it
  // before calling week or day again.
  const std::vector<AllDayBar>& week(const QList<VMAppointmentPtr>& items) {
    strip.update(items, at("2026-03-25T00:00"), ViewType::portrait_WeekWeek);
    return strip.allDayView()->bars();
  }
  const std::vector<AllDayBar>& day(const QList<VMAppointmentPtr>& items,
                                    const char* date = "2026-03-25T00:00") {
    strip.update(items, at(date), ViewType::landscape_WeekDay);
    return strip.allDayView()->bars();
  }
  // The end is exclusive: 23 to 26 March at midnight covers three days, the 23rd to the 25th.
  VMEventPtr allDay(const QString& title, const char* first, const char* after) {
    return event(title, first, after, {.allDay = true});
  }
  static void expectNoOverlap(const std::vector<AllDayBar>& bars) {
    for (size_t i = 0; i < bars.size(); ++i)
      for (size_t j = i + 1; j < bars.size(); ++j)
        EXPECT_FALSE(rectsIntersect(bars[i].rect, bars[j].rect)) << i << " and " << j;
  }

  WeekAllDayScrollView strip;
};

TEST_F(AllDayTest, weekBarsSpanTheirDays) {
  const auto& bars = week({allDay("Fair", "2026-03-23T00:00", "2026-03-26T00:00")});
  ASSERT_EQ(bars.size(), 1u);
  // Monday is the first column here. Three columns of 100 less 1 make the width of 299, with half
  // a point free at either side. One row takes 21 and the strip 2 more, hence 23.
  EXPECT_EQ(bars[0].rect, QRectF(40.5, 2, 299, 19));
  EXPECT_FALSE(bars[0].continuing);
  EXPECT_DOUBLE_EQ(strip.allDayView()->contentHeight(), 23);
  EXPECT_EQ(strip.height(), 23);

  // Two of the four days lie before this week, so the bar is cut to Monday and Tuesday and marked
  // as continuing.
  const auto& earlier = week({allDay("Trip", "2026-03-21T00:00", "2026-03-25T00:00")});
  ASSERT_EQ(earlier.size(), 1u);
  EXPECT_EQ(earlier[0].rect, QRectF(40.5, 2, 199, 19));
  EXPECT_TRUE(earlier[0].continuing);
}

TEST_F(AllDayTest, timedItemsShowOnTheDaysBetweenTheirFirstAndLast) {
  // The conference leaves only Tuesday between its first and last day, so its bar fills the second
  // column, from 140.5. The night touches two days with none between them and gets no bar.
  const auto& bars = week({event("Conference", "2026-03-23T10:00", "2026-03-25T12:00"),
                           event("Night", "2026-03-24T22:00", "2026-03-25T02:00")});
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].rect.x(), 140.5);
  EXPECT_DOUBLE_EQ(bars[0].rect.width(), 99);
  EXPECT_TRUE(bars[0].continuing);
  // Across the 23-hour Sunday: Sunday lies between Saturday and Monday.
  const auto& spring = week({event("Weekend", "2026-03-28T10:00", "2026-03-30T10:00")});
  ASSERT_EQ(spring.size(), 1u);
  EXPECT_EQ(spring[0].rect.x(), 640.5);
}

TEST_F(AllDayTest, overlappingBarsTakeRowsOfTheirOwn) {
  for (int n = 1; n <= 8; ++n) {
    QList<VMAppointmentPtr> items;
    for (int i = 0; i < n; ++i) {
      // Staggered over Tuesday to Friday, each overlapping every other.
      const QByteArray first = QString("2026-03-%1T00:00").arg(24 + i % 3).toLatin1();
      items.append(allDay(QString("Item %1").arg(i), first.constData(), "2026-03-28T00:00"));
    }
    const auto& bars = week(items);
    ASSERT_EQ(bars.size(), size_t(n));
    expectNoOverlap(bars);
    EXPECT_DOUBLE_EQ(strip.allDayView()->contentHeight(), n * 21 + 2) << n;
    // The strip grows with its rows up to 111: five rows need 107 and fit, six need 128 and are
    // cut off there, while the content keeps its full height.
    EXPECT_EQ(strip.height(), std::min(111, n * 21 + 2));
  }
  // Bars of several lengths, the long one listed last.
  const auto& mixed = week({allDay("Mon", "2026-03-23T00:00", "2026-03-24T00:00"),
                            allDay("Wed", "2026-03-25T00:00", "2026-03-26T00:00"),
                            allDay("Tue-Wed", "2026-03-24T00:00", "2026-03-26T00:00"),
                            allDay("Mon-Thu", "2026-03-23T00:00", "2026-03-27T00:00")});
  expectNoOverlap(mixed);
  // Wednesday has three bars at once, so three rows are the fewest possible. "Mon" must share a
  // row with a later bar to get there.
  EXPECT_DOUBLE_EQ(strip.allDayView()->contentHeight(), 3 * 21 + 2);
}

TEST_F(AllDayTest, dayStripsStackEventsAndRemindersSideBySide) {
  VMReminderPtr task = reminder("Task", "2026-03-25T00:00", "2026-03-25T00:00", nullptr, true);
  const auto& bars = day({allDay("A", "2026-03-25T00:00", "2026-03-26T00:00"),
                          allDay("B", "2026-03-24T00:00", "2026-03-27T00:00"),
                          allDay("C", "2026-03-25T00:00", "2026-03-26T00:00"), task});
  ASSERT_EQ(bars.size(), 4u);
  // The 700 points right of x = 40 are halved, events left and reminders right. "B" is the second
  // event, one row of 21 below the first at 2, and it continues because it began the day before.
  EXPECT_EQ(bars[1].rect, QRectF(41, 23, 348, 19));
  EXPECT_TRUE(bars[1].continuing);
  EXPECT_EQ(bars[3].rect, QRectF(41 + 350, 2, 348, 19));
  // Three rows of events give 3 * 21 + 2 = 65; the reminder sits in the first row of its own half
  // and adds no height.
  EXPECT_DOUBLE_EQ(strip.allDayView()->contentHeight(), 65);
  // The timed item of three days shows on its middle day only.
  const QList<VMAppointmentPtr> timed{event("Trip", "2026-03-24T10:00", "2026-03-26T12:00")};
  EXPECT_TRUE(day(timed, "2026-03-24T00:00").empty());
  EXPECT_EQ(day(timed, "2026-03-25T00:00").size(), 1u);
  EXPECT_TRUE(day(timed, "2026-03-26T00:00").empty());
  EXPECT_EQ(strip.height(), 0);
}

TEST_F(AllDayTest, barStylesFollowTheInvitation) {
  using S = calendarstore::ParticipantStatus;
  VMEventPtr canceled = invitation("Canceled", "2026-03-25T00:00", "2026-03-26T00:00", S::Accepted);
  // The flag is set on both the view model and the event it wraps, so that the two agree.
  canceled->allDay = canceled->event->isAllDay = true;
  canceled->event->status = calendarstore::EventStatus::Canceled;
  QList<VMAppointmentPtr> items{canceled};
  for (S s : {S::Accepted, S::Declined, S::Pending, S::Tentative}) {
    VMEventPtr e = invitation("I", "2026-03-25T00:00", "2026-03-26T00:00", s);
    e->allDay = e->event->isAllDay = true;
    items.append(e);
  }
  const auto& bars = week(items);
  ASSERT_EQ(bars.size(), 5u);
  using Style = AllDayBar::Style;
  // Cancellation wins over the answer: this invitation was accepted, yet its bar is grey like a
  // declined one. Bars come in the order of the list, so the indexes below follow the statuses in
  // the loop.
  EXPECT_EQ(bars[0].style, Style::grey);
  EXPECT_TRUE(bars[0].canceled);
  EXPECT_EQ(bars[1].style, Style::plain);
  EXPECT_EQ(bars[2].style, Style::grey);
  EXPECT_EQ(bars[3].style, Style::hatched);
  EXPECT_EQ(bars[4].style, Style::hatched);
}

TEST_F(AllDayTest, aClickOnABarOpensItOnce) {
  week({allDay("Fair", "2026-03-23T00:00", "2026-03-26T00:00")});
  // The point lies inside the bar, which spans 40.5 to 339.5 across and 2 to 21 down. Two presses
  // must still record a single "open".
  doubleClick(*strip.allDayView(), {60, 10});
  EXPECT_EQ(recorder.calls, QStringList{"open:Fair"});
}

}  // namespace
}  // namespace gridtest
