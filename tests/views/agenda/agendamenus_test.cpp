// The item menu and the empty-space menu, opened by real right clicks.
#include "tests/views/agenda/agendafixture.h"

namespace agendatest {
namespace {

TEST_F(AgendaPage, theItemMenuOffersWhatTheItemAllows) {
  const VMEventPtr located = event("Located", "2026-03-26T10:00", "2026-03-26T11:00");
  // Coordinates are what the located event and the placed reminder have in common, and both get a
  // Maps entry.
  located->event->structuredLocation =
      calendarstore::StructuredLocation{"Office", calendarstore::Coordinate{52.5, 13.4}};
  const VMEventPtr invitation = event("Invitation", "2026-03-27T10:00", "2026-03-27T11:00");
  // An organizer plus an attendee marked as the current user makes this someone else's event, so
  // its menu has neither Delete nor the separator before it.
  invitation->event->organizer = calendarstore::Participant{"Boss", "boss@example.org"};
  calendarstore::Participant me{"Me", "me@example.org"};
  me.isCurrentUser = true;
  invitation->event->attendees = {me};
  invitation->refresh(attachmentRoot());
  // The last argument makes the calendar read-only, which removes Complete as well as Delete.
  const VMReminderPtr readOnly =
      reminder("Shared", "2026-03-28T10:00", false, calendar("Family", Qt::red, false));
  const VMReminderPtr placed = reminder("Placed", "2026-03-29T10:00");
  calendarstore::Alarm arrive;
  // For a reminder the place comes from an alarm, not from the item itself.
  arrive.structuredLocation = calendarstore::StructuredLocation{"Shop", calendarstore::Coordinate{52, 13}};
  placed->reminder->alarms = {arrive};
  const VMReminderPtr done = reminder("Done", "2026-03-30T10:00");
  done->reminder->isCompleted = true;
  show({located, invitation, readOnly, placed, done});

  struct Case {
    VMAppointmentPtr record;
    QStringList menu;
  };
  const QList<Case> cases{
      {located, {"Mail", "Copy Link", "Maps", "-", "Copy", "Duplicate", "-", "Delete"}},
      {invitation, {"Mail", "Copy Link", "-", "Copy", "Duplicate"}},
      {readOnly, {"Mail", "Copy Link", "-", "Copy", "Duplicate"}},
      {placed, {"Complete", "-", "Mail", "Copy Link", "Maps", "-", "Copy", "Duplicate", "-", "Delete"}},
      // The grids' menu names what the toggle does to a completed reminder.
      {done, {"Not Completed", "-", "Mail", "Copy Link", "-", "Copy", "Duplicate", "-", "Delete"}},
  };
  for (const Case& c : cases) {
    // The previous row may still be held here, because closing a menu keeps its hold for another
    // half second. The new right click has to replace that hold, or moveRects would return the
    // wrong rows.
    QMenu* menu = rightClick(inside(rowsOf(c.record)[0]));
    EXPECT_EQ(entries(menu).join(","), c.menu.join(","));
    EXPECT_EQ(page.moveRects(), rowsOf(c.record)) << "the row is highlighted while its menu is open";
    if (menu) menu->close();
  }
  // The toggle reaches the delegate as the same complete call whichever way it goes; only the text
  // of the entry differs.
  choose(rightClick(inside(rowsOf(done)[0])), "Not Completed");
  EXPECT_EQ(recorder.calls, QStringList({"complete:Done"}));
}

TEST_F(AgendaPage, itemActionsReachTheDelegatesAndEndTheHold) {
  const VMEventPtr meeting = event("Meeting", "2026-03-26T10:00", "2026-03-26T11:00");
  const VMReminderPtr call = reminder("Call", "2026-03-27T16:00");
  show({meeting, call});
  // Both points are taken once and reused, so the rows have to stay in place through all the
  // actions below, Delete included.
  const QPoint onMeeting = inside(rowsOf(meeting)[0]);
  const QPoint onCall = inside(rowsOf(call)[0]);
  for (const char* action : {"Mail", "Copy Link", "Delete"}) {
    choose(rightClick(onMeeting), action);
    // Choosing an entry leaves no hold behind, unlike dismissing the menu, which lets go only
    // after a delay.
    EXPECT_FALSE(page.moveEvent()) << action;
  }
  choose(rightClick(onCall), "Complete");
  choose(rightClick(onMeeting), "Duplicate");
  // Duplicate arrives as a new event that carries the start and title of its source.
  EXPECT_EQ(recorder.calls, QStringList({"mail:Meeting", "link:Meeting", "delete:Meeting", "complete:Call",
                                         "newEvent:2026-03-26T10:00:Meeting"}));
  // This is the title shown while nothing is held.
  EXPECT_EQ(recorder.titles.last(), "<period>");

  // Copy keeps exactly the held item; a reminder copied after an event replaces it.
  choose(rightClick(onMeeting), "Copy");
  EXPECT_EQ(recorder.copyEvent, meeting);
  choose(rightClick(onCall), "Copy");
  // The clipboard holds one item, so copying a reminder has to clear the event slot; otherwise a
  // paste would have two candidates.
  EXPECT_FALSE(recorder.copyEvent);
  EXPECT_EQ(recorder.copyReminder, call);
}

TEST_F(AgendaPage, emptySpaceOffersANewItemAtTheNextHourTodayAndAtNoonElsewhere) {
  show({});
  // The page starts on the 25th and its top row is one wide cell, so this point is today. 14:20
  // goes up to the next full hour, 15:00.
  QMenu* menu = rightClick({200, 100});  // today, the 25th, at 14:20
  EXPECT_EQ(entries(menu), QStringList({"Mar 25, 2026, 3:00 PM", "-", "New Event", "New Reminder"}));
  // The first entry only states the date the new item would get, so it cannot be chosen.
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
  choose(menu, "New Event");
  // The date is held while the menu is open and has to be gone once an entry has run.
  EXPECT_FALSE(page.newDate());

  menu = rightClick({100, 200});  // Thursday
  EXPECT_EQ(entries(menu)[0], "Mar 26, 2026, 12:00 PM");
  choose(menu, "New Reminder");

  // Sunday the 29th has no 02:00; its noon is still 12:00, not 13:00.
  menu = rightClick({300, 320});
  EXPECT_EQ(entries(menu)[0], "Mar 29, 2026, 12:00 PM");
  choose(menu, "New Event");
  EXPECT_EQ(recorder.calls, QStringList({"newEvent:2026-03-25T15:00", "newReminder:2026-03-26T12:00",
                                         "newEvent:2026-03-29T12:00"}));
}

TEST_F(AgendaPage, aCopiedItemIsPastedOnceOnTheClickedDay) {
  const VMEventPtr meeting = event("Meeting", "2026-03-26T10:00", "2026-03-26T11:00");
  show({meeting});
  choose(rightClick(inside(rowsOf(meeting)[0])), "Copy");
  foundation::dispatch::runMainUntilIdle();

  // Another page of the same pager sees the clipboard too.
  AgendaView nextWeek;
  // Both pages share this recorder, and the clipboard lives on it, which is how the copy gets from
  // one page to the other.
  nextWeek.setDelegate(&recorder);
  nextWeek.setDelegate2(&recorder);
  nextWeek.resize(480, 600);
  nextWeek.setDate(at("2026-04-01T00:00"));
  nextWeek.setAppointments(QList<VMAppointmentPtr>{});
  nextWeek.show();
  // On a page of 480 by 600 the rows are 150 high, so y = 470 is row 3 and x = 100 its left
  // column: offset 5, April 6th counted from April 1st.
  QTest::mousePress(&nextWeek, Qt::RightButton, {}, {100, 470});
  QTest::mouseRelease(&nextWeek, Qt::RightButton, {}, {100, 470});
  QMenu* menu = nextWeek.shownMenu();
  // With something to paste, Paste takes the place of the date heading.
  EXPECT_EQ(entries(menu), QStringList({"Paste", "-", "New Event", "New Reminder"}));
  choose(menu, "Paste");
  EXPECT_EQ(recorder.calls, QStringList({"newEvent:2026-04-06T00:00:Meeting"}))
      << "the start of the clicked day";
  EXPECT_FALSE(recorder.copyEvent) << "pasting empties the clipboard";
  // The same point on the first page is its offset 5, March 30th. The heading is back there
  // because the clipboard is empty again.
  EXPECT_EQ(entries(rightClick({100, 470}))[0], "Mar 30, 2026, 12:00 PM");
}

TEST_F(AgendaPage, aDismissedItemMenuLetsGoHalfASecondLater) {
  const VMEventPtr meeting = event("Meeting", "2026-03-26T10:00", "2026-03-26T11:00");
  show({meeting});
  QMenu* menu = rightClick(inside(rowsOf(meeting)[0]));
  ASSERT_TRUE(menu);
  // While an item is held the title shows its time instead of the period.
  EXPECT_EQ(recorder.titles.last(), "3/26/26, 10:00 AM - 11:00 AM");
  menu->close();
  EXPECT_EQ(page.moveEvent(), meeting) << "still held just after the menu closed";
  EXPECT_FALSE(page.moveRects().isEmpty());
  // Waits for the delayed release by polling, with a limit well above half a second so that a slow
  // machine does not fail the test.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !page.moveEvent(); }, 5000));
  EXPECT_TRUE(page.moveRects().isEmpty());
  EXPECT_EQ(recorder.titles.last(), "<period>");
}

TEST_F(AgendaPage, withoutDelegatesTheMenusOnlyEndTheHold) {
  const VMEventPtr meeting = event("Meeting", "2026-03-26T10:00", "2026-03-26T11:00");
  page.setDelegate(nullptr);
  page.setDelegate2(nullptr);
  show({meeting});
  choose(rightClick(inside(rowsOf(meeting)[0])), "Copy");
  // Copy has nowhere to put the item, yet the hold still has to end, or the row would stay
  // highlighted.
  EXPECT_FALSE(page.moveEvent());
  QMenu* menu = rightClick({100, 200});
  EXPECT_EQ(entries(menu)[0], "Mar 26, 2026, 12:00 PM") << "no clipboard: the title form";
  choose(menu, "New Event");
  // The date stays set here, whereas with delegates it is cleared once New Event has run.
  EXPECT_TRUE(page.newDate()) << "New Event does nothing without both delegates";
  EXPECT_TRUE(recorder.calls.isEmpty());
}

}  // namespace
}  // namespace agendatest
