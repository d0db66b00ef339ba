// The page's day cells and item rows, read from what the page laid out.
#include "tests/views/agenda/agendafixture.h"
#include "views/agenda/agendalayout.h"

namespace agendatest {
namespace {

// Reads the titles straight from the laid-out cells, selected day first, so a test can compare
// text without painting anything.
QStringList titles(const AgendaView& page) {
  QStringList out;
  for (const AgendaDayCell& cell : page.pageLayout()->days) out.append(cell.title);
  return out;
}

// Finds a record's row in the layout by pointer identity. An item spread over several rows has one
// entry for each, and index picks among them, 0 being the first. The result is null when there are
// too few. It points into the layout's own list, so read it before the page is laid out again.
const AgendaRow* rowAt(const AgendaView& page, const VMAppointmentPtr& record, int index = 0) {
  // The count goes down only on a row of this record, because && skips index-- when the record
  // differs.
  for (const AgendaRow& row : page.pageLayout()->rows)
    if (row.record == record && index-- == 0) return &row;
  return nullptr;
}

// The page here is a fresh one that is given no date, unlike the fixture's page. Having records
// must not be enough for it to lay out rows, offer dates or call its delegate.
TEST_F(AgendaPage, aPageWithoutADateShowsNothingAndFindsNothing) {
  AgendaView bare;
  bare.setDelegate(&recorder);
  bare.resize(480, 600);
  bare.setAppointments(QList<VMAppointmentPtr>{event("Standup", "2026-03-25T09:00", "2026-03-25T09:15")});
  bare.show();
  // On a dated page of this width the first row is (1, 21, 478, 20), so this click would land on
  // it. It has to hit nothing here.
  QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(20, 30));
  EXPECT_TRUE(bare.appointmentRects().isEmpty());
  EXPECT_TRUE(bare.dateRects().isEmpty());
  EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(AgendaPage, daysRunFromTheSelectedDayWithTitlesByWidthAndWeekNumbers) {
  set("showCalendarWeeks", true);
  // No records are needed: the seven day cells are laid out for an empty list too.
  show({});
  const QList<Date> days = page.dateRectDates();
  ASSERT_EQ(days.size(), 7);
  // Each expected date is its own local midnight. Adding 86,400 s at a time would be an hour out
  // from 30 March on, since the 29th lasts only 23 hours.
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(days[k], at(QStringLiteral("2026-03-%1T00:00").arg(25 + k).toLatin1().constData()))
        << "calendar days, also across the spring change";
  // The 600-point height makes four rows of 150. The selected day has the top row to itself and
  // the other six days share the rest in two columns of 240. A title band starts 2 below its
  // cell's top and ends 5 short of its right edge: 480 - 5 = 475 here.
  EXPECT_EQ(page.dateRects()[0], QRectF(0, 2, 475, 18));
  // Offset 4 is the right cell of the third row: x is 240, y is 300 + 2 and the width is 240 - 5.
  EXPECT_EQ(page.dateRects()[4], QRectF(240, 302, 235, 18));
  // The selected day in the full style with its week; Sunday begins the next American week.
  EXPECT_EQ(titles(page), QStringList({"Wednesday, March 25, 2026 (13)", "Thursday, March 26",
                                       "Friday, March 27", "Saturday, March 28", "Sunday, March 29 (14)",
                                       "Monday, March 30", "Tuesday, March 31"}));

  set("showCalendarWeeks", false);
  // One point narrower makes a column 239.5 wide, just under the limit for the long month name.
  // The redraw then lays the page out at the new size before the titles are read.
  page.resize(479, 600);
  page.redrawAnimated();
  EXPECT_EQ(titles(page)[1], "Thursday, Mar 26") << "under 240 points a column takes the short month";
  EXPECT_EQ(titles(page)[0], "Wednesday, March 25, 2026") << "the selected day keeps the full style";
}

TEST_F(AgendaPage, todayAndOtherMonthsAndWeekendsHaveTheirOwnTitleLook) {
  set("highlightWeekend", true);
  // From this Friday the offsets 1 and 2 are the weekend, and offset 5 is the first day outside
  // the selected day's month.
  page.setDate(at("2026-03-27T00:00"));  // Friday: 27 March to 2 April
  show({});
  const auto& days = page.pageLayout()->days;
  EXPECT_EQ(days[0].kind, AgendaDayCell::Title::SelectedMonth);
  EXPECT_EQ(days[5].kind, AgendaDayCell::Title::OtherMonth) << "1 April";
  EXPECT_FALSE(days[0].fill);
  ASSERT_TRUE(days[1].fill) << "Saturday";
  EXPECT_EQ(*days[1].fill, QColor(235, 235, 241));
  EXPECT_TRUE(days[2].fill) << "Sunday";

  // The fixture's clock still says 25 March, so moving the page back moves today from the first
  // cell to a later one.
  page.setDate(at("2026-03-20T00:00"));  // today, the 25th, is offset 5
  show({});
  EXPECT_EQ(page.pageLayout()->days[5].kind, AgendaDayCell::Title::Today);

  // The locale's weekend: Friday and Saturday in Israel.
  testsupport::ScopedLocale hebrew("he_IL");
  // The same Friday as before, laid out under the new locale: offsets 0 and 1 are tinted now, and
  // Sunday at offset 2 no longer is.
  page.setDate(at("2026-03-27T00:00"));
  show({});
  QList<bool> tinted;
  for (const AgendaDayCell& day : page.pageLayout()->days) tinted.append(day.fill.has_value());
  EXPECT_EQ(tinted, QList<bool>({true, true, false, false, false, false, false}));
}

// Covers the stacking arithmetic. An item row starts 21 below its cell's top, is 20 high, and the
// next one follows 21 further down. Items that don't fit are dropped from the hit-test lists as
// well, and the cell gets a single mark however many are left out.
TEST_F(AgendaPage, rowsStackInTheirDayCellsAndAFullCellShowsOneMoreMark) {
  const VMEventPtr standup = event("Standup", "2026-03-25T10:00", "2026-03-25T11:30");
  const VMEventPtr lunch = event("Lunch", "2026-03-25T12:00", "2026-03-25T13:00");
  const VMEventPtr thursday = event("Thursday", "2026-03-26T09:00", "2026-03-26T10:00");
  const VMEventPtr friday = event("Friday", "2026-03-27T09:00", "2026-03-27T10:00");
  QList<VMAppointmentPtr> records{standup, lunch, thursday, friday};
  QList<VMEventPtr> busy;  // seven on Monday the 30th (offset 5, row 3, left)
  // Eight records of the same time in one cell: six fit and two are left over, which tells one
  // mark for the cell from one for each hidden item.
  for (int i = 0; i < 8; ++i) {
    busy.append(event(QString("Busy %1").arg(i), "2026-03-30T08:00", "2026-03-30T09:00"));
    records.append(busy.last());
  }
  show(records);

  EXPECT_EQ(rowsOf(standup), QList<QRectF>({{1, 21, 478, 20}}))
      << "the selected day's rows run across the page";
  // The second row of the top cell: 21 + 21 = 42.
  EXPECT_EQ(rowsOf(lunch), QList<QRectF>({{1, 42, 478, 20}}));
  EXPECT_EQ(rowsOf(thursday), QList<QRectF>({{1, 171, 238, 20}}));
  // The right column begins at 240, and a row is inset by 1 on both sides, hence x 241 and width
  // 238.
  EXPECT_EQ(rowsOf(friday), QList<QRectF>({{241, 171, 238, 20}}));
  EXPECT_EQ(rowAt(page, standup)->time, "10:00 AM - 11:30 AM") << "a one-day event in the selected day";
  EXPECT_EQ(rowAt(page, thursday)->time, "9:00 AM") << "elsewhere only the start";
  EXPECT_EQ(rowAt(page, standup)->title, "Standup");

  // Rows from 471 down to 576 fit the cell (450 to 600); the seventh does not.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rowsOf(busy[i]), QList<QRectF>({{1, 471.0 + 21 * i, 238, 20}})) << i;
  // It would run from 597 to 617, past the cell's bottom at 600. The sixth ends at 596.
  EXPECT_TRUE(rowsOf(busy[6]).isEmpty());
  EXPECT_TRUE(rowsOf(busy[7]).isEmpty());
  EXPECT_EQ(page.moreRects(), QList<QRectF>({{1, 450, 120, 20}})) << "one mark, in the cell's title band";
  // The mark covers x from 1 to 121. The first probe overlaps it; the second is at the same height
  // but far to its right.
  EXPECT_TRUE(page.intersectsMoreRects({100, 455, 10, 10}));
  EXPECT_FALSE(page.intersectsMoreRects({300, 455, 10, 10}));
}

// The offset changes the font size and the row height together, while the day titles keep their
// place.
TEST_F(AgendaPage, textSizeOffsetsChangeRowsButNotTitleBands) {
  const VMEventPtr a = event("A", "2026-03-25T10:00", "2026-03-25T11:00");
  const VMEventPtr b = event("B", "2026-03-25T12:00", "2026-03-25T13:00");
  // An offset of -4 gives font size 7 and rows of 16, so the second row starts at 22 + 16 = 38. An
  // offset of 4 gives 15 and 24, and the second row starts at 46.
  for (const auto& [offset, height] : {std::pair(-4, 16), std::pair(4, 24)}) {
    set("fontAgenda", offset);
    show({a, b});
    EXPECT_EQ(rowsOf(a), QList<QRectF>({{1, 21, 478, qreal(height)}})) << offset;
    EXPECT_EQ(rowsOf(b), QList<QRectF>({{1, 22.0 + height, 478, qreal(height)}})) << offset;
    EXPECT_EQ(page.geometry().fontSize, 11 + offset);
    EXPECT_EQ(page.dateRects()[1], QRectF(0, 152, 235, 18));
  }
}

// An item is cut into one rectangle for each row of cells it touches. Timed and all-day ends are
// exclusive at midnight, so an all-day item ending on the 28th at 00:00 has the 27th as its last
// day.
TEST_F(AgendaPage, multiDayItemsRunAcrossTheirRowAndOnIntoTheNext) {
  // Thursday and Friday: one bar over both cells of their row.
  const VMEventPtr leftStart = event("Trip", "2026-03-26T00:00", "2026-03-28T00:00", {.allDay = true});
  // Friday and Saturday: from the right cell on into the left cell of the row below.
  const VMEventPtr rightStart = event("Fair", "2026-03-27T00:00", "2026-03-29T00:00", {.allDay = true});
  // From before the page into its second day.
  const VMEventPtr before = event("Course", "2026-03-23T09:00", "2026-03-26T17:00");
  show({leftStart, rightStart, before});

  EXPECT_EQ(rowsOf(leftStart), QList<QRectF>({{1, 171, 478, 20}}));
  // The first piece starts in the right cell and keeps the full two-column width, so it reaches
  // 241 + 478 = 719, beyond the page's 480. It sits at 192 because the bar above already holds
  // 171. The second piece covers Saturday only.
  EXPECT_EQ(rowsOf(rightStart), QList<QRectF>({{241, 192, 478, 20}, {1, 321, 238, 20}}));
  const QList<QRectF> course = rowsOf(before);
  ASSERT_EQ(course.size(), 2);
  EXPECT_EQ(course[0], QRectF(1, 21, 478, 20)) << "starts at the left edge of the top cell";
  // Only the width is checked for this piece, since its height in the cell depends on how it is
  // stacked with the other two items.
  EXPECT_EQ(course[1].width(), 238) << "and ends on Thursday";
  EXPECT_FALSE(rowAt(page, before)->mark) << "no mark and no time for an item that began before the page";
  EXPECT_TRUE(rowAt(page, before)->time.isEmpty());
  EXPECT_EQ(rowAt(page, leftStart)->look, AgendaRow::Look::Rounded);
  EXPECT_TRUE(rowAt(page, leftStart)->mark);
}

// Days must be counted by the calendar and not by dividing seconds, or the short Sunday would
// swallow a day of the item.
TEST_F(AgendaPage, anEventAcrossTheSpringChangeKeepsEveryCalendarDay) {
  // Sunday 29 March has 23 hours: 29 March 10:00 to 30 March 10:00 covers two calendar days,
  // though its first and last day start less than 86,400 s apart.
  const VMEventPtr across = event("Across", "2026-03-29T10:00", "2026-03-30T10:00");
  // Ending exactly at midnight it does not occupy the next day.
  const VMEventPtr toMidnight = event("To midnight", "2026-03-26T20:00", "2026-03-27T00:00");
  show({across, toMidnight});
  const QList<QRectF> rows = rowsOf(across);
  ASSERT_EQ(rows.size(), 2) << "Sunday's row and Monday's continuation";
  // Sunday is the right cell of the third row, and the bar runs on past the page's edge to show
  // that it continues on Monday in the row below.
  EXPECT_EQ(rows[0], QRectF(241, 321, 478, 20));
  EXPECT_EQ(rows[1], QRectF(1, 471, 238, 20));
  EXPECT_EQ(rowsOf(toMidnight), QList<QRectF>({{1, 171, 238, 20}}));
  // Monday 10:00 to Thursday 00:00: the page's first day, Wednesday, is its last.
  const VMEventPtr intoThePage = event("Into the page", "2026-03-23T10:00", "2026-03-26T00:00");
  show({intoThePage});
  // One rectangle only: the midnight end leaves Thursday's cell empty, and the two days before the
  // page are cut off.
  EXPECT_EQ(rowsOf(intoThePage), QList<QRectF>({{1, 21, 478, 20}}));

  // An all-day reminder of the short day ends with that day, not an hour into the next.
  const VMReminderPtr plants = reminder("Plants", "2026-03-29T00:00", true);
  // The due date is the last moment before the next local midnight. Going 86,400 s on from the
  // start of the 29th would reach 01:00 on the 30th and give the reminder a second row.
  EXPECT_EQ(*plants->dueDate, at("2026-03-30T00:00") - 1);
  show({plants});
  EXPECT_EQ(rowsOf(plants), QList<QRectF>({{241, 321, 238, 20}}));
}

// Now is 14:20, so the morning event has ended and the 11:00 reminder is overdue, while the
// all-day event and tomorrow's reminder are still to come.
TEST_F(AgendaPage, pastAndReminderRowsFollowTheirSettings) {
  const VMEventPtr morning = event("Morning", "2026-03-25T09:00", "2026-03-25T10:00");
  const VMEventPtr allDay = event("Holiday", "2026-03-25T00:00", "2026-03-26T00:00", {.allDay = true});
  const VMReminderPtr overdue = reminder("Call", "2026-03-25T11:00");
  const VMReminderPtr later = reminder("Write", "2026-03-26T11:00");
  show({morning, allDay, overdue, later});
  const AgendaRow* past = rowAt(page, morning);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->titleStyle, AgendaTextStyle::PastTitle);
  EXPECT_EQ(past->timeStyle, AgendaTextStyle::PastTime);
  // Alpha is stored as an integer, so half is compared with a small tolerance.
  EXPECT_NEAR(past->mark->alphaF(), 0.5, 0.01);
  EXPECT_EQ(rowAt(page, allDay)->titleStyle, AgendaTextStyle::RowTitle)
      << "an all-day event never ends today";
  EXPECT_TRUE(rowAt(page, allDay)->time.isEmpty());
  EXPECT_EQ(rowAt(page, overdue)->timeStyle, AgendaTextStyle::OverdueTime);
  EXPECT_TRUE(rowAt(page, overdue)->markOutlined);
  EXPECT_EQ(rowAt(page, later)->timeStyle, AgendaTextStyle::RowTime);

  set("hidePastTodayEvents", true);
  set("showOnADayRemindersWithEvents", false);
  // The new settings have already reached the page through set; the redraw lays it out again
  // without the rows. Pointers taken from rowAt before this belong to the old layout.
  page.redrawAnimated();
  EXPECT_TRUE(rowsOf(morning).isEmpty());
  EXPECT_TRUE(rowsOf(overdue).isEmpty()) << "reminders are neither drawn nor hit-testable";
  EXPECT_EQ(rowsOf(allDay).size(), 1);
}

TEST_F(AgendaPage, invitationsAndCancelledEventsHaveTheirLooks) {
  // Builds an event from another organizer with the current user as its one attendee, so that the
  // user's answer decides the look.
  auto invited = [this](const char* title, calendarstore::ParticipantStatus status) {
    VMEventPtr record = event(title, "2026-03-26T09:00", "2026-03-26T10:00");
    calendarstore::Event& e = *record->event;
    e.organizer = calendarstore::Participant{"Boss", "boss@example.org"};
    calendarstore::Participant me{"Me", "me@example.org"};
    me.isCurrentUser = true;
    me.participantStatus = status;
    e.attendees = {me};
    // The organizer and attendees were added after the record was made, so the record has to be
    // refreshed to take them in.
    record->refresh(attachmentRoot());
    return record;
  };
  const VMEventPtr declined = invited("Declined", calendarstore::ParticipantStatus::Declined);
  const VMEventPtr tentative = invited("Tentative", calendarstore::ParticipantStatus::Tentative);
  const VMEventPtr pending = invited("Pending", calendarstore::ParticipantStatus::Pending);
  const VMEventPtr accepted = invited("Accepted", calendarstore::ParticipantStatus::Accepted);
  const VMEventPtr cancelled = event("Cancelled", "2026-03-27T09:00", "2026-03-27T10:00");
  cancelled->event->status = calendarstore::EventStatus::Canceled;
  // Four rows on Thursday and one on Friday fit their cells, so rowAt finds each record.
  show({declined, tentative, pending, accepted, cancelled});

  EXPECT_EQ(rowAt(page, declined)->look, AgendaRow::Look::Faint);
  EXPECT_EQ(rowAt(page, tentative)->look, AgendaRow::Look::Hatched);
  EXPECT_EQ(rowAt(page, tentative)->fill.rgb(), work()->color.rgb())
      << "tentative: hatched in the item's colour";
  // An unanswered invitation is filled with black instead of the calendar's colour. rgb() leaves
  // the alpha out, so how faint the fill is doesn't matter here.
  EXPECT_EQ(rowAt(page, pending)->fill.rgb(), QColor(Qt::black).rgb());
  EXPECT_EQ(rowAt(page, accepted)->look, AgendaRow::Look::Clear);
  EXPECT_EQ(rowAt(page, cancelled)->look, AgendaRow::Look::Clear) << "no invitation: the plain look";
  EXPECT_EQ(rowAt(page, cancelled)->titleStyle, AgendaTextStyle::CancelledTitle);
  EXPECT_EQ(rowAt(page, cancelled)->timeStyle, AgendaTextStyle::CancelledTime);
}

}  // namespace
}  // namespace agendatest
