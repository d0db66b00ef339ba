/*
 * Turns a hand-made three-day agenda into table rows and checks the drawn picture of the whole
 * list, down to single pixels where colour matters. The shared setup fills the rows before each
 * test; a test then sets a theme or text size, calls show() and reads the rendered image. Rows are
 * looked up by title, since headers shift the indexes. The expected colours depend on the
 * fixture's clock standing at 14:00 on 25 March.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "agenda/appointmentorder.h"
#include "agenda/datahelper.h"
#include "controls/coloredviews.h"
#include "model/colorhelpers.h"
#include "tests/views/day-list/daylistfixture.h"

namespace daylisttest {
namespace {

// A realistic list of three days, with the overdue reminders on top, built the
// way the popover builds it.
class DayListLook : public DayList {
 protected:
  void SetUp() override {
    DayList::SetUp();
    set("highlightAllDay", true);
    // Taller than the base fixture's 560 points, and set after its SetUp() so that this size
    // stays. cell() gives null for a row out of view, and the theme test reads cells as far down
    // as Pack passport on the second day.
    list.resize(360, 720);
    const CalendarPtr birthdays =
        calendar("Birthdays", QColor(142, 142, 147), false, calendarstore::SourceType::Birthdays);

    VMEventPtr closed =
        event("Office closed", "2026-03-25T00:00", "2026-03-26T00:00", {.calendar = work, .allDay = true});
    VMEventPtr standup = event("Standup", "2026-03-25T09:00", "2026-03-25T09:15", {.calendar = work});
    VMEventPtr review = event("Design review", "2026-03-25T15:00", "2026-03-25T16:00", {.calendar = work});
    review->event->location = "Room 4.12";
    review->hasAttachment = true;
    VMEventPtr planning =
        event("Quarterly planning", "2026-03-25T16:30", "2026-03-25T17:30", {.calendar = work});
    planning->invitationStatus = calendarstore::ParticipantStatus::Pending;
    VMEventPtr dinner = event("Team dinner", "2026-03-25T19:00", "2026-03-25T21:30");
    dinner->event->location = "Trattoria Roma, Kastanienallee 20";
    dinner->event->travelTime = 1800;
    dinner->event->travelStartLocation = calendarstore::StructuredLocation{"Office", std::nullopt};
    dinner->event->travelRouting = "TRANSIT";
    VMEventPtr birthday =
        event("Ann Miller", "2026-03-26T00:00", "2026-03-27T00:00", {.calendar = birthdays, .allDay = true});
    VMEventPtr dentist = event("Dentist", "2026-03-26T08:30", "2026-03-26T09:15");
    dentist->event->location = "Hauptstraße 5";
    dentist->event->travelTime = 900;
    dentist->event->travelStartLocation = calendarstore::StructuredLocation{"Home", std::nullopt};
    dentist->event->travelRouting = "CAR";
    VMEventPtr yoga = event("Yoga", "2026-03-26T18:00", "2026-03-26T19:00");
    yoga->invitationStatus = calendarstore::ParticipantStatus::Declined;
    VMEventPtr flight = event("Flight to Lisbon", "2026-03-27T07:10", "2026-03-27T09:55");
    flight->event->location = "BER Terminal 1";

    // Measured against 14:00 on the 25th, rent is four hours late, expenses is from the day
    // before, and the other two are still to come.
    VMReminderPtr rent = reminder("Pay rent", wall("2026-03-25T10:00"));
    VMReminderPtr plumber = reminder("Call the plumber", wall("2026-03-26T11:00"));
    VMReminderPtr expenses = reminder("File expenses", wall("2026-03-24T17:00"));
    VMReminderPtr passport = reminder("Pack passport", wall("2026-03-26T20:00"));
    passport->reminder->isCompleted = true;

    QList<VMAppointmentPtr> all = {closed, standup, review, planning, dinner,   birthday, dentist,
                                   yoga,   flight,  rent,   plumber,  expenses, passport};
    // The list above is grouped by kind, not by time, so it is put in order before it becomes
    // rows. The stable sort keeps records that compare equal in the order written.
    std::stable_sort(all.begin(), all.end(), [](const VMAppointmentPtr& a, const VMAppointmentPtr& b) {
      return appointmentPrecedes(a, b);
    });
    DataHelper helper;
    rows = helper.tableEvents(all, at("2026-03-25T00:00"), true, true);
  }

  // Gives the first row with this title, or -1. Rows with neither an event nor a reminder are
  // passed over; the cast gives both arms of the choice the common base pointer.
  int rowOf(const QString& title) const {
    for (int i = 0; i < rows.size(); ++i) {
      const VMAppointment* record =
          rows[i]->event ? static_cast<VMAppointment*>(rows[i]->event.get()) : rows[i]->reminder.get();
      if (record && record->fullTitleNoAttachment == title) return i;
    }
    return -1;
  }
  // The colour of a label's text read off the picture: its pixel furthest from the background.
  QColor inkOf(const QImage& image, const QWidget* label, const QColor& background) {
    const QRect r(label->mapTo(&list, QPoint()), label->size());
    auto distance = [&](const QColor& c) {
      return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
             std::abs(c.blue() - background.blue());
    };
    // Starting from the background means an empty label returns the background itself. Distance is
    // the sum of the three channel differences: on white, grey 128 scores 3 * 127 = 381 and a
    // half-covered edge pixel of the same text scores less, so a fully covered pixel wins.
    QColor ink = background;
    for (int y = r.top(); y < r.bottom(); ++y)
      for (int x = r.left(); x < r.right(); ++x)
        if (const QColor c = pixel(image, x, y); distance(c) > distance(ink)) ink = c;
    return ink;
  }

  QList<TableEventsPtr> rows;
};

TEST_F(DayListLook, aDayListInTheLightAndDarkThemes) {
  struct Case {
    int theme;
    const char* name;
    QColor background, red;
  };
  for (const Case& c : {Case{0, "daylist-light", Qt::white, QColor(221, 31, 41)},
                        Case{3, "daylist-dark", darkBackgroundColor(), QColor(226, 69, 76)}}) {
    setTheme(c.theme);
    show(rows);
    const QImage image = render(c.name);

    EXPECT_EQ(rows.first()->date, "Overdue reminders");
    EXPECT_EQ(list.tableView()->rectOfRow(0).height(), 38);
    const int standup = rowOf("Standup");
    const int review = rowOf("Design review");
    ASSERT_GE(standup, 0);
    // A location adds one line of 20 points: 45 for Standup, 65 for Design review.
    EXPECT_EQ(list.tableView()->rectOfRow(standup).height(), 45);
    EXPECT_EQ(list.tableView()->rectOfRow(review).height(), 65) << "title, time and location";

    // Standup ended at 09:15: grey, its mark still in the calendar's colour.
    auto* past = cell<TableCellViewEvent>(standup);
    const QColor grey = inkOf(image, past->title, c.background);
    EXPECT_EQ(grey, QColor(128, 128, 128));
    // The work colour (204, 0, 0) has the full saturation of 255 and a grey has 0, so 200 tells
    // them apart without demanding an exact shade.
    EXPECT_GT(inkOf(image, past->lampView, c.background).hsvSaturation(), 200);

    // Rent was due at 10:00: its time in red; the completed passport reminder is not overdue.
    auto* rent = cell<TableCellViewReminder>(rowOf("Pay rent"));
    EXPECT_EQ(inkOf(image, rent->date, c.background), c.red);
    // Near-grey text stays below 30, whereas the two themes' reds reach about 219 and 177.
    EXPECT_LT(
        inkOf(image, cell<TableCellViewReminder>(rowOf("Pack passport"))->date, c.background).hsvSaturation(),
        30);

    // The ticked box is the list's own rounded square, full in the list's colour with a
    // white tick, in both themes; the platform's box would frame it in its own colours.
    const QWidget* box = cell<TableCellViewReminder>(rowOf("Pack passport"))->checkBox;
    // The samples 5 points in lie inside the filled square and the one at 1.5 lies outside it, so
    // the square must be inset within its widget.
    const QPoint corner = box->mapTo(&list, QPoint(0, 0));
    EXPECT_EQ(pixel(image, corner.x() + 5, corner.y() + 5), QColor(255, 149, 0));
    EXPECT_EQ(pixel(image, corner.x() + 5, corner.y() + box->height() - 5), QColor(255, 149, 0));
    EXPECT_TRUE(near(pixel(image, corner.x() + 8.9, corner.y() + 12.7), QColor(Qt::white), 40)) << "the tick";
    EXPECT_EQ(pixel(image, corner.x() + 1.5, corner.y() + 1.5), c.background) << "no frame around the square";

    // The all-day row carries a faint tint of its calendar's colour.
    const QRect closed = rowRect(rowOf("Office closed"));
    const QColor tint = pixel(image, closed.right() - 20, closed.bottom() - 2);
    EXPECT_NE(tint, c.background);
    EXPECT_GT(tint.red(), tint.green());
    // Design review is in the same calendar but has hours, so its clear background shows that the
    // tint comes from the all-day row and not from the calendar.
    const QRect plain = rowRect(review);
    EXPECT_EQ(pixel(image, plain.right() - 60, plain.bottom() - 2), c.background);
  }
}

TEST_F(DayListLook, aLargerTextSizeAndAHoveredRow) {
  set("fontLists", 3);
  show(rows);
  moveTo(centreOf(rowOf("Design review")));
  const QImage image = render("daylist-large-hovered");
  const QRect hovered = rowRect(rowOf("Design review"));
  // Three lines of text, each three points taller: 65 + 3 * 3 = 74.
  EXPECT_EQ(hovered.height(), 65 + 9);
  EXPECT_GT(pixel(image, hovered.right() - 40, hovered.bottom() - 3).red(),
            pixel(image, hovered.right() - 40, hovered.bottom() - 3).blue())
      << "tinted in the work calendar's red";
}

}  // namespace
}  // namespace daylisttest
