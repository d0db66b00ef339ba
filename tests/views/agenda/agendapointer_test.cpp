// Clicks and drags on the page, through real pointer input.
#include "tests/views/agenda/agendafixture.h"

namespace agendatest {
namespace {

// Gives a date as local clock time, so that tests compare what a user reads rather than seconds,
// which differ by an hour across the clock change.
QString wall(Date d) { return Recorder::stamp(d); }

TEST_F(AgendaPage, aClickOpensTheItemOnTopOnceEvenWhenDoubled) {
  const VMEventPtr below = event("Below", "2026-03-25T10:00", "2026-03-25T11:00");
  const VMEventPtr multi = event("Multi", "2026-03-24T10:00", "2026-03-26T11:00");
  show({below, multi});
  // As a double click arrives: press, release, press, double click, release, close together.
  const QPointF p = rowsOf(below)[0].center();
  // The five events carry their own times, 60 ms apart from 1060 to 1360, so they look like a
  // double click however slowly the test runs.
  quint64 time = 1000;
  for (const QEvent::Type type :
       {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // Qt reports the buttons still down after the event, so a release has none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, page.mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
    e.setTimestamp(time += 60);
    QApplication::sendEvent(&page, &e);
  }
  // Two presses and two releases arrived, but the item may open only once.
  EXPECT_EQ(recorder.calls, QStringList({"open:Below"}));
  EXPECT_FALSE(page.moveEvent()) << "the hold ends with the release";
  EXPECT_EQ(recorder.titles.last(), "<period>");
}

TEST_F(AgendaPage, jitterWithinTheDragDistanceStaysAClick) {
  const VMEventPtr meeting = event("Meeting", "2026-03-26T10:00", "2026-03-26T11:00");
  show({meeting});
  const QPoint p = inside(rowsOf(meeting)[0]);
  press(p);
  // One pixel is too little to start a drag, so the release still opens the item and saves
  // nothing.
  dragTo(p + QPoint(1, 0));
  release(p + QPoint(1, 0));
  EXPECT_EQ(recorder.calls, QStringList({"open:Meeting"}));
}

TEST_F(AgendaPage, clicksOnMarksAndTitlesListAndSelectDays) {
  QList<VMAppointmentPtr> records;
  // Seven events on one day are more than its cell can list, so it gets a mark for the rest. The
  // other days are empty, hence exactly one mark.
  for (int i = 0; i < 7; ++i)
    records.append(event(QString("Busy %1").arg(i), "2026-03-29T08:00", "2026-03-29T09:00"));
  show(records);
  ASSERT_EQ(page.moreRects().size(), 1);
  click(inside(page.moreRects()[0]));
  click(inside(page.dateRects()[3]));
  // A click on the mark asks for the list of that day, while a click on a title selects the day:
  // title 3 is March 28th, three days after the 25th.
  EXPECT_EQ(recorder.calls, QStringList({"day:2026-03-29T00:00", "select:2026-03-28T00:00"}));
}

TEST_F(AgendaPage, draggingAnEventMovesItByWholeDaysAndSavesOnce) {
  const VMEventPtr review = event("Review", "2026-03-26T10:00", "2026-03-26T11:30");  // offset 1
  show({review});
  const QPoint start = inside(rowsOf(review)[0]);
  press(start);
  EXPECT_EQ(recorder.titles.last(), "3/26/26, 10:00 AM - 11:30 AM");
  dragTo({300, 320});  // offset 4: Sunday, after the clocks went forward
  // From the 26th to the 29th is three calendar days but only 71 hours at the same clock time.
  // Adding 72 hours would give 11:00.
  EXPECT_EQ(wall(review->event->startDate), "2026-03-29T10:00") << "time of day kept across the change";
  EXPECT_EQ(wall(review->event->endDate), "2026-03-29T11:30");
  EXPECT_EQ(page.moveDay(), at("2026-03-29T00:00"));
  EXPECT_EQ(page.moveRects(), rowsOf(review)) << "the held rows follow the item";
  // Offset 4 has its cell at (240, 300); the title band adds 20 and the row sits 1 further in on
  // both axes.
  EXPECT_EQ(rowsOf(review)[0].topLeft(), QPointF(241, 321));
  EXPECT_EQ(recorder.titles.last(), "3/29/26, 10:00 AM - 11:30 AM");
  dragTo({300, 330});
  EXPECT_EQ(wall(review->event->startDate), "2026-03-29T10:00") << "moves within one day do not add up";
  // y = 650 is row 4 on this page, which gives offset 7 and so April 1st, a day the page does not
  // show.
  dragTo({100, 650});  // below the page, left column: offset 7
  EXPECT_EQ(wall(review->event->startDate), "2026-04-01T10:00");
  dragTo({300, 320});
  release({300, 320});
  // The item changed with the moves, but the store hears of it once, at the release.
  EXPECT_EQ(recorder.calls, QStringList({"save:Review"}));
  EXPECT_FALSE(page.moveEvent());
  EXPECT_FALSE(page.moveDay());
  EXPECT_EQ(recorder.titles.last(), "<period>");
}

TEST_F(AgendaPage, allDayEventsAndRemindersMoveByDaysKeepingTheirKind) {
  const VMEventPtr holiday = event("Holiday", "2026-03-26T00:00", "2026-03-27T00:00", {.allDay = true});
  const VMReminderPtr call = reminder("Call", "2026-03-27T16:00");
  const VMReminderPtr bins = reminder("Bins", "2026-03-28T00:00", true);
  show({holiday, call, bins});

  press(inside(rowsOf(holiday)[0]));
  EXPECT_EQ(recorder.titles.last(), "March 26, 2026");
  // The drop is five days after the 26th, so both ends of the event shift by five days.
  dragTo({300, 470});  // offset 6: Tuesday 31st
  release({300, 470});
  EXPECT_EQ(wall(holiday->event->startDate), "2026-03-31T00:00");
  // The end stays just short of the following midnight, so the event does not spill into April
  // 1st.
  EXPECT_EQ(holiday->event->endDate, at("2026-04-01T00:00") - 1);
  EXPECT_TRUE(holiday->event->isAllDay);

  press(inside(rowsOf(call)[0]));
  // A drag can also go back: from the 27th to the 26th, with 16:00 kept for both start and due
  // date.
  dragTo({100, 170});  // offset 1
  release({100, 170});
  EXPECT_EQ(wall(*call->startDate), "2026-03-26T16:00");
  EXPECT_EQ(wall(*call->dueDate), "2026-03-26T16:00");
  // The date components of the stored reminder have to move too, not only the dates of the record
  // used for display.
  EXPECT_EQ(call->reminder->dueDateComponents->day, 26);
  EXPECT_FALSE(call->allDay);

  press(inside(rowsOf(bins)[0]));
  dragTo({100, 470});  // offset 5: Monday 30th
  release({100, 470});
  EXPECT_EQ(bins->reminder->startDateComponents->day, 30);
  // The move must not turn midnight into a time of day, or the reminder would stop being all-day.
  EXPECT_FALSE(bins->reminder->startDateComponents->hasTime()) << "still all-day";
  EXPECT_EQ(recorder.calls, QStringList({"save:Holiday", "save:Call", "save:Bins"}));
}

TEST_F(AgendaPage, readOnlyItemsAndDropsWhereTheyBeganSaveNothing) {
  // The last argument of calendar makes it read-only.
  const VMEventPtr shared = event("Shared", "2026-03-26T10:00", "2026-03-26T11:00",
                                  {.calendar = calendar("Holidays", Qt::green, false)});
  const VMEventPtr mine = event("Mine", "2026-03-27T10:00", "2026-03-27T11:00");
  show({shared, mine});

  press(inside(rowsOf(shared)[0]));
  dragTo({300, 320});
  EXPECT_FALSE(page.moveDay()) << "no drop target for an item that cannot move";
  // The pointer went too far for a click and the item cannot move, so this release neither opens
  // nor saves.
  release({300, 320});
  EXPECT_EQ(wall(shared->event->startDate), "2026-03-26T10:00");

  const QPoint home = inside(rowsOf(mine)[0]);
  press(home);
  // Passes over the 30th and returns. Since the item ends on the day it began, there is nothing to
  // save, and the drag must not count as a click either.
  dragTo({100, 470});
  dragTo(home);
  release(home);
  EXPECT_EQ(wall(mine->event->startDate), "2026-03-27T10:00");
  EXPECT_TRUE(recorder.calls.isEmpty()) << recorder.calls.join(", ").toStdString();
}

TEST_F(AgendaPage, aHoldFollowsItsOwnOccurrenceAcrossAReload) {
  // The pager hands each page the popover's records, which hold the neighbouring weeks too.
  const VMEventPtr thisWeek = occurrence("Yoga", "2026-03-26T18:00", "2026-03-26T19:00");
  show({occurrence("Yoga", "2026-03-19T18:00", "2026-03-19T19:00"), thisWeek,
        occurrence("Yoga", "2026-04-02T18:00", "2026-04-02T19:00")});
  const QPoint row = inside(rowsOf(thisWeek)[0]);
  press(row);
  ASSERT_EQ(page.moveEvent(), thisWeek);

  // The store changed meanwhile: fresh records, last week's occurrence first.
  const VMEventPtr fresh = occurrence("Yoga", "2026-03-26T18:00", "2026-03-26T19:00");
  // Last week's record comes first on purpose: a search that took the first match would move the
  // hold to the wrong week.
  show({occurrence("Yoga", "2026-03-19T18:00", "2026-03-19T19:00"), fresh,
        occurrence("Yoga", "2026-04-02T18:00", "2026-04-02T19:00")});
  EXPECT_EQ(page.moveEvent(), fresh);
  EXPECT_EQ(page.moveRects(), rowsOf(fresh)) << "still highlighted";

  // This reload has no occurrence on the 26th. The hold keeps the record it had, so the pointer
  // still has an item to act on when it is released.
  show({occurrence("Yoga", "2026-03-19T18:00", "2026-03-19T19:00")});
  EXPECT_EQ(page.moveEvent(), fresh) << "without its occurrence the hold keeps its record";
  release(row);
  EXPECT_EQ(recorder.calls, QStringList({"open:Yoga"}));
}

TEST_F(AgendaPage, aPressOnASecondItemLetsGoOfTheFirst) {
  const VMEventPtr first = event("First", "2026-03-26T10:00", "2026-03-26T11:00");
  const VMReminderPtr second = reminder("Second", "2026-03-27T10:00");
  show({first, second});
  QMenu* menu = rightClick(inside(rowsOf(first)[0]));
  ASSERT_TRUE(menu);
  // Closing the menu starts the delayed release of the first item, which is still pending when the
  // second one is pressed.
  menu->close();
  ASSERT_EQ(page.moveEvent(), first) << "held for half a second after the menu";

  press(inside(rowsOf(second)[0]));
  EXPECT_FALSE(page.moveEvent());
  EXPECT_EQ(page.moveReminder(), second);
  // The first menu's late release (half a second after it closed) leaves the new hold alone.
  QTest::qWait(700);
  EXPECT_EQ(page.moveReminder(), second);
  release(inside(rowsOf(second)[0]));
  EXPECT_EQ(recorder.calls, QStringList({"open:Second"}));

  // A press on empty space after a menu opens nothing.
  menu = rightClick(inside(rowsOf(first)[0]));
  ASSERT_TRUE(menu);
  menu->close();
  // The point is in the top row, which is empty because both items are on later days. The first
  // item is still held from its menu, and the click must not open it.
  click({400, 120});
  EXPECT_EQ(recorder.calls, QStringList({"open:Second"}));
}

}  // namespace
}  // namespace agendatest
