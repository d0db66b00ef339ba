// Pictures of a busy week in the light and dark themes, kept among the views' renders.
#include "tests/views/agenda/agendafixture.h"

namespace agendatest {
namespace {

// Adds a week that mixes the kinds of item a page can draw: all-day and timed, over several days,
// invitations in three states, a cancelled event, reminders, and a day too full to list. The tests
// below turn it into pictures and probe single pixels.
class AgendaRender : public AgendaPage {
 protected:
  QList<VMAppointmentPtr> week() {
    const CalendarPtr home = calendar("Home", QColor(88, 86, 214));
    const CalendarPtr sport = calendar("Sport", QColor(52, 199, 89));
    // Gives the event an organizer and makes the current user an attendee with the given answer.
    // refresh comes last, once those fields are set.
    auto invited = [](VMEventPtr record, calendarstore::ParticipantStatus status) {
      record->event->organizer = calendarstore::Participant{"Ada", "ada@example.org"};
      calendarstore::Participant me{"Me", "me@example.org"};
      me.isCurrentUser = true;
      me.participantStatus = status;
      record->event->attendees = {me};
      record->refresh(attachmentRoot());
      return record;
    };
    VMEventPtr cancelled = event("Dentist", "2026-03-27T08:30", "2026-03-27T09:00", {.calendar = home});
    cancelled->event->status = calendarstore::EventStatus::Canceled;
    VMEventPtr located = event("Lunch", "2026-03-25T12:30", "2026-03-25T13:30", {.calendar = home});
    located->event->location = "Markthalle";
    // The order matters: the drag test below takes the event at index 3, Design review.
    QList<VMAppointmentPtr> records{
        event("Conference", "2026-03-24T00:00", "2026-03-27T00:00", {.allDay = true}),
        event("Standup", "2026-03-25T09:00", "2026-03-25T09:15"),
        located,
        event("Design review", "2026-03-25T15:00", "2026-03-25T16:30"),
        reminder("Send invoice", "2026-03-25T11:00"),
        event("Trip to Hamburg", "2026-03-27T00:00", "2026-03-29T00:00", {.calendar = home, .allDay = true}),
        invited(event("Budget", "2026-03-26T10:00", "2026-03-26T11:00"),
                calendarstore::ParticipantStatus::Tentative),
        invited(event("Hiring sync", "2026-03-26T13:00", "2026-03-26T14:00"),
                calendarstore::ParticipantStatus::Pending),
        invited(event("Offsite", "2026-03-26T16:00", "2026-03-26T17:00"),
                calendarstore::ParticipantStatus::Declined),
        cancelled,
        event("Run", "2026-03-29T09:00", "2026-03-29T10:00", {.calendar = sport}),
        reminder("Water plants", "2026-03-29T00:00", true),
        event("Across the change", "2026-03-29T20:00", "2026-03-30T10:00", {.calendar = sport}),
    };
    // Eight events on the 31st do not fit in its cell, so the picture also shows the mark for
    // hidden items.
    for (int i = 0; i < 8; ++i)
      records.append(event(QString("Workshop %1").arg(i + 1), "2026-03-31T09:00", "2026-03-31T10:00"));
    return records;
  }
};

TEST_F(AgendaRender, aBusyWeekInEveryKindOfTheme) {
  set("showCalendarWeeks", true);
  set("highlightWeekend", true);
  struct Case {
    int theme;
    const char* name;
    QColor todayBand;
  };
  for (const Case c :
       {Case{0, "agenda-light", QColor(221, 31, 41)}, Case{3, "agenda-dark", QColor(221, 31, 41)},
        Case{8, "agenda-darkest-blue", QColor(7, 117, 174)}}) {
    setTheme(c.theme);
    show(week());
    const QImage image = render(c.name);
    // The picture has two pixels to a point, so this is (10, 5) on the page, inside the 20 pt
    // title band of the top row.
    EXPECT_EQ(image.pixelColor(20, 10), c.todayBand) << c.name << ": today's title band";
  }
}

TEST_F(AgendaRender, aHeldItemIsDrawnOnTopOverItsDropTarget) {
  const QList<VMAppointmentPtr> records = week();
  show(records);
  // The cast is unchecked, so index 3 has to remain an event.
  const VMEventPtr review = std::static_pointer_cast<VMEvent>(records[3]);
  press(inside(rowsOf(review)[0]));
  // Row 1, right column: offset 2 from Wednesday the 25th. The picture is taken before the
  // release, because the release ends the hold.
  dragTo({300, 200});  // Friday
  const QImage image = render("agenda-dragging");
  release({300, 200});
  // value gives an empty rectangle when there are no rows, which the assertion below catches
  // instead of an index out of range.
  const QRectF held = rowsOf(review).value(0);
  ASSERT_FALSE(held.isEmpty());
  // Probes 2 pt in from the left edge of the row at half its height; the factor 2 turns points
  // into pixels.
  EXPECT_EQ(image.pixelColor(int(held.x() * 2 + 4), int(held.center().y() * 2)), work()->color)
      << "the held row";
}

}  // namespace
}  // namespace agendatest
