/*
 * Fills the list with hand-made rows and checks what its cells and headers show, and what the list
 * passes to its owner once a box is ticked. The usual path is to build records, call show(), fetch
 * a cell by row index and compare its labels, icons and colours; where a header comes first it
 * takes index 0. Cells are reused between reloads, so a pointer kept across show() may describe a
 * new row. The ticking tests click through the window and wait on the owner's records, since the
 * answer arrives later through the event loop.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "controls/coloredviews.h"
#include "controls/tinting.h"
#include "model/colorhelpers.h"
#include "model/eventstoremanager.h"
#include "resources/resourcefiles.h"
#include "tests/views/day-list/daylistfixture.h"

namespace daylisttest {
namespace {

using calendarstore::ParticipantStatus;

QImage icon(const QString& name, const QColor& tint) { return tinted(resources::image(name), tint); }
// A hidden view counts as no picture even if it still holds an old image. One comparison with an
// expected image, or with an empty QImage, then covers both whether an icon shows and which one.
QImage shownImage(const CellImageView* view) { return view->isHidden() ? QImage() : view->image().toImage(); }

using Cells = DayList;

TEST_F(Cells, eventRowsGreyOnlyWhatEndedEarlierToday) {
  const VMEventPtr earlier = event("Standup", "2026-03-25T08:30", "2026-03-25T09:00");
  // Yesterday's call and the all-day event mark the limits of the greying: the first is over but
  // did not end today, the second is today but has no hour at which it ended.
  const VMEventPtr yesterday = event("Late call", "2026-03-24T22:00", "2026-03-24T23:00");
  const VMEventPtr allDay = event("Holiday", "2026-03-25T00:00", "2026-03-26T00:00", {.allDay = true});
  const VMEventPtr later = event("Review", "2026-03-25T15:00", "2026-03-25T16:00");
  // Only this row is cancelled, so only this title may be struck through; yesterday's call shows
  // that being over is not enough.
  earlier->event->status = calendarstore::EventStatus::Canceled;
  earlier->event->location = "Room 4";
  show({header("Wednesday"), row(earlier, "08:30 - 09:00"), row(yesterday, "x"), row(allDay, "[all day]"),
        row(later, "15:00 - 16:00")});
  // QColor compares 16-bit channels, so this is not the same as QColor(128, 128, 128): 0.5 is
  // stored as 32768, while 128 is stored as 32896. Colours read from an 8-bit picture do not show
  // that difference.
  const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
  const QColor text(57, 57, 57);
  struct Case {
    int row;
    QColor colour;
    bool struck;
  };
  for (const Case& c :
       {Case{1, grey, true}, Case{2, text, false}, Case{3, text, false}, Case{4, text, false}}) {
    auto* cell = this->cell<TableCellViewEvent>(c.row);
    ASSERT_NE(cell, nullptr) << c.row;
    EXPECT_EQ(cell->title->textColor(), c.colour) << c.row;
    EXPECT_EQ(cell->title->strikeOut(), c.struck) << c.row;
    // A row's layout may lack the time or the location label, so each is checked only where it
    // exists.
    if (cell->date) {
      EXPECT_EQ(cell->date->textColor(), c.colour) << c.row;
    }
    if (cell->location) {
      EXPECT_EQ(cell->location->textColor(), c.colour) << c.row;
    }
    EXPECT_EQ(cell->lampView->color(), cell->event->color) << "the mark keeps its calendar colour";
  }
  EXPECT_EQ(cell<TableCellViewEvent>(1)->location->text(), "Room 4");
  EXPECT_EQ(cell<TableCellViewEvent>(1)->date->text(), "08:30 - 09:00");
  EXPECT_TRUE(cell<TableCellViewEvent>(3)->lampView->allDay());
  EXPECT_FALSE(cell<TableCellViewEvent>(4)->lampView->allDay());
}

TEST_F(Cells, eventIconsByTravelFilesAndBirthdays) {
  const CalendarPtr birthdays =
      calendar("Birthdays", QColor(130, 90, 200), false, calendarstore::SourceType::Birthdays);
  auto travelling = [&](const char* routing, bool files, CalendarPtr in = nullptr) {
    VMEventPtr e = event("Trip", "2026-03-25T15:00", "2026-03-25T16:00", {.calendar = in});
    e->event->travelTime = 1800;
    e->event->travelStartLocation = calendarstore::StructuredLocation{"Home", std::nullopt};
    e->event->travelRouting = routing;
    e->hasAttachment = files;
    return e;
  };
  VMEventPtr birthday =
      event("Ann", "2026-03-25T00:00", "2026-03-26T00:00", {.calendar = birthdays, .allDay = true});
  VMEventPtr filesOnly = event("Notes", "2026-03-25T15:00", "2026-03-25T16:00");
  filesOnly->hasAttachment = true;
  VMEventPtr birthdayWithFiles =
      event("Ben", "2026-03-25T00:00", "2026-03-26T00:00", {.calendar = birthdays, .allDay = true});
  birthdayWithFiles->hasAttachment = true;
  struct Case {
    VMEventPtr record;
    QString icon1, icon2;
  };
  // An attachment takes icon1 and moves the travel icon to icon2; without files the travel icon
  // stands in icon1. BOAT has no picture of its own and falls back to the car. A birthday's gift
  // card gives way to the attachment altogether instead of moving to icon2.
  const QList<Case> cases = {
      {travelling("TRANSIT", true), "attachment", "transit"},
      {travelling("WALKING", false), "walk", ""},
      {travelling("BOAT", false), "car", ""},
      {filesOnly, "attachment", ""},
      {birthday, "giftcard", ""},
      {birthdayWithFiles, "attachment", ""},
      {event("Plain", "2026-03-25T15:00", "2026-03-25T16:00"), "", ""},
  };
  for (const Case& c : cases) {
    show({header("Wednesday"), row(c.record, "x")});
    auto* cell = this->cell<TableCellViewEvent>(1);
    ASSERT_NE(cell, nullptr);
    const QColor tint = c.record->color;
    EXPECT_EQ(shownImage(cell->icon1), c.icon1.isEmpty() ? QImage() : icon(c.icon1, tint))
        << c.icon1.toStdString();
    EXPECT_EQ(shownImage(cell->icon2), c.icon2.isEmpty() ? QImage() : icon(c.icon2, tint))
        << c.icon2.toStdString();
    // The title must stop at the innermost icon shown, which is icon2 when both are there.
    // QRect::right() is the last column inside, hence the + 1: with an icon at x = 300 the title's
    // edge is at 296.
    const CellImageView* nearest = c.icon2.isEmpty() ? cell->icon1 : cell->icon2;
    if (!c.icon1.isEmpty()) {
      EXPECT_EQ(cell->title->geometry().right() + 1, nearest->x() - 4)
          << "the title ends 4 points before the icon";
    }
    EXPECT_LT(cell->icon2->x(), cell->icon1->x()) << "icon2 lies further from the trailing edge";
  }
}

TEST_F(Cells, perDayCopiesShowFilesOnlyOnTheSelectedDay) {
  VMEventPtr own = event("Conference", "2026-03-25T09:00", "2026-03-27T17:00");
  own->hasAttachment = true;
  // No travel time is set here, unlike in the icon test above; a start location and a routing are
  // enough for the car.
  own->event->travelStartLocation = calendarstore::StructuredLocation{"Home", std::nullopt};
  own->event->travelRouting = "CAR";
  // Each copy gets the day it stands for in sortStartDateInterval. show() selects the 25th, so the
  // copy for that day keeps the attachment icon and the copy for the 26th shows no icon at all.
  auto copy = [&](const char* day) {
    auto record = std::make_shared<VMEvent>(*own);
    record->isMultidayCopy = true;
    record->sortStartDateInterval = at(day);
    return record;
  };
  show({row(own, "x"), row(copy("2026-03-25T00:00"), "x"), row(copy("2026-03-26T00:00"), "x")});
  auto* first = cell<TableCellViewEvent>(0);
  auto* selectedCopy = cell<TableCellViewEvent>(1);
  auto* otherCopy = cell<TableCellViewEvent>(2);
  EXPECT_EQ(shownImage(first->icon1), icon("attachment", own->color));
  EXPECT_EQ(shownImage(first->icon2), icon("car", own->color));
  EXPECT_EQ(shownImage(selectedCopy->icon1), icon("attachment", own->color)) << "no travel icon on copies";
  EXPECT_TRUE(selectedCopy->icon2->isHidden());
  EXPECT_TRUE(otherCopy->icon1->isHidden());
  EXPECT_TRUE(otherCopy->icon2->isHidden());
}

TEST_F(Cells, aReusedCellShowsNothingOfItsLastRow) {
  VMEventPtr withFiles = event("With files", "2026-03-25T15:00", "2026-03-25T16:00");
  withFiles->hasAttachment = true;
  show({row(withFiles, "15:00 - 16:00")});
  auto* cell = this->cell<TableCellViewEvent>(0);
  // The width is saved as a number because the same cell is filled again by the next show(), after
  // which the narrow title can no longer be read from it.
  const int narrowed = cell->title->width();
  show({row(event("Plain", "2026-03-25T17:00", "2026-03-25T18:00"), std::nullopt)});
  // Without this the checks below would prove nothing: a fresh cell has no leftovers to clear.
  ASSERT_EQ(this->cell<TableCellViewEvent>(0), cell) << "the same cell is handed out again";
  EXPECT_GT(cell->title->width(), narrowed) << "the title gets its full width back";
  EXPECT_TRUE(cell->icon1->isHidden());
  EXPECT_EQ(cell->date->text(), "");

  VMReminderPtr dated = reminder("Dated", wall("2026-03-25T10:00"));
  dated->hasAttachment = true;
  auto datedRow = row(dated);
  show({datedRow});
  auto* reminderCell = this->cell<TableCellViewReminder>(0);
  ASSERT_NE(reminderCell->date, nullptr);
  EXPECT_EQ(reminderCell->date->text(), datedRow->startEndDate.value_or("?"));
  EXPECT_EQ(reminderCell->date->textColor(), QColor(221, 31, 41)) << "overdue";
  // A row of the same layout without a time text (built by hand: no builder makes one).
  auto timeless = row(reminder("Undated later"));
  timeless->setType(TableType::ReminderWithDate);
  show({timeless});
  // The forced type keeps the row in the layout of the dated one, so the cell is reused with its
  // time label still in place and must empty that label itself.
  ASSERT_EQ(this->cell<TableCellViewReminder>(0), reminderCell);
  EXPECT_EQ(reminderCell->date->text(), "");
  EXPECT_TRUE(reminderCell->icon1->isHidden());
  EXPECT_FALSE(reminderCell->titleNarrowed());
}

TEST_F(Cells, remindersShowLocationAlarmsAndTurnRedWhenOverdue) {
  auto alarmAt = [](calendarstore::AlarmProximity proximity) {
    return calendarstore::Alarm{0, std::nullopt, calendarstore::StructuredLocation{"Shop", std::nullopt},
                                proximity};
  };
  VMReminderPtr located = reminder("Buy milk", wall("2026-03-25T18:00"));
  located->reminder->alarms = {alarmAt(calendarstore::AlarmProximity::Enter)};
  VMReminderPtr secondAlarm = reminder("Post", wall("2026-03-25T18:00"));
  // Both alarms name a place, but the first has no proximity. The Leave on the second must not
  // bring out the location icon.
  secondAlarm->reminder->alarms = {alarmAt(calendarstore::AlarmProximity::None),
                                   alarmAt(calendarstore::AlarmProximity::Leave)};
  VMReminderPtr dueThisMorning = reminder("Pay rent", wall("2026-03-25T10:00"));
  // Ticked off but due at 10:00, four hours ago: completion does not take the red away from a due
  // time that has passed.
  VMReminderPtr completedLate = reminder("Send form", wall("2026-03-25T10:00"));
  completedLate->reminder->isCompleted = true;
  // Its due date is midnight, already 14 hours back, yet it must not be red, because an all-day
  // reminder has the whole day to be done.
  VMReminderPtr allDayToday = reminder("Water plants", wall("2026-03-25T00:00"), true);
  struct Case {
    TableEventsPtr row;
    bool locationIcon;
    bool red;
    bool checked;
  };
  const QList<Case> cases = {
      {row(located), true, false, false},
      {row(secondAlarm), false, false, false},
      {row(dueThisMorning), false, true, false},
      {row(completedLate), false, true, true},
      {row(allDayToday, true), false, false, false},
  };
  for (const Case& c : cases) {
    show({c.row});
    auto* cell = this->cell<TableCellViewReminder>(0);
    ASSERT_NE(cell, nullptr);
    const QString title = c.row->reminder->fullTitleNoAttachment.value_or("");
    EXPECT_EQ(shownImage(cell->icon1), c.locationIcon ? icon("location", c.row->reminder->color) : QImage())
        << title.toStdString();
    EXPECT_EQ(cell->checkBox->color(), tasks->color);
    EXPECT_EQ(cell->checkBox->isChecked(), c.checked) << title.toStdString();
    ASSERT_NE(cell->date, nullptr) << title.toStdString();
    EXPECT_EQ(cell->date->textColor(), c.red ? QColor(221, 31, 41) : QColor(57, 57, 57))
        << title.toStdString();
    // The cell reports to the list and not to the owner, which lets the list hold back a tick
    // before handing it on.
    EXPECT_EQ(cell->delegate, &list);
  }
}

TEST_F(Cells, anAllDayReminderDueTodayTurnsRedOnlyOnceTheDayIsOver) {
  const VMReminderPtr today = reminder("Water plants", wall("2026-03-25T00:00"), true);
  struct Case {
    Date now;
    bool red;
  };
  // Dates count in seconds, so the two moments are 23:59:59 and 23:59:59.5. The reminder is still
  // in time at the first and overdue at the second, which places the end of the day at 23:59:59
  // and not at the next midnight.
  for (const Case& c :
       {Case{at("2026-03-25T23:59") + 59, false}, Case{at("2026-03-25T23:59") + 59.5, true}}) {
    // Takes the place of the fixture's 14:00 for this pass of the loop only.
    testsupport::ScopedNow moment(c.now);
    tickClock();
    show({row(today, true)});
    ASSERT_NE(cell<TableCellViewReminder>(0)->date, nullptr);
    EXPECT_EQ(cell<TableCellViewReminder>(0)->date->textColor() == QColor(221, 31, 41), c.red) << c.now;
  }
}

TEST_F(Cells, headersInUpperCaseInTheirColours) {
  const VMReminderPtr first = reminder("Call Ann", std::nullopt, false, work);
  struct Case {
    int theme;
    QColor today, other;
  };
  // In the light theme the ordinary headers are written in the colour that serves the dark theme
  // as background.
  for (const Case& c : {Case{0, QColor(221, 31, 41), darkBackgroundColor()},
                        Case{3, QColor(226, 69, 76), QColor(230, 231, 234)}}) {
    setTheme(c.theme);
    // The second argument asks for red, which is why the overdue header passes it as well as
    // today's. A header given a reminder takes that reminder's list colour instead, the same in
    // both themes.
    show({header("Today, March 25, 2026", true), header("Thursday, March 26, 2026"),
          header("Work (Office)", false, first), header("Overdue reminders", true)});
    auto headerAt = [&](int row) {
      // A header is drawn by the row view itself, so it is fetched with rowViewAtRow();
      // viewAtRow() gives null for it, as checked at the end.
      return qobject_cast<TableGroupRow*>(list.tableView()->rowViewAtRow(row, false));
    };
    ASSERT_NE(headerAt(0), nullptr);
    EXPECT_EQ(headerAt(0)->date->text(), "TODAY, MARCH 25, 2026");
    EXPECT_EQ(headerAt(0)->date->textColor(), c.today);
    EXPECT_EQ(headerAt(1)->date->textColor(), c.other);
    EXPECT_EQ(headerAt(2)->date->textColor(), work->color) << "a reminder list in its colour";
    EXPECT_EQ(headerAt(3)->date->textColor(), c.today);
    EXPECT_EQ(list.tableView()->viewAtRow(0, false), nullptr) << "headers have no cell";
  }
}

TEST_F(Cells, aListHeaderReadFromDiskIsOneLine) {
  const VMReminderPtr first = reminder("Call Ann", std::nullopt, false, work);
  // The line break, the escape character and the two direction marks each become one space; they
  // are neither dropped nor merged. The printable [1m after the escape therefore stays, and the
  // space from U+2069 next to the one already before the bracket makes the two spaces expected
  // below.
  show({header("Work\nshop\x1b[1m\u202Etxt\u2069 (Office)", false, first)});
  auto* head = qobject_cast<TableGroupRow*>(list.tableView()->rowViewAtRow(0, false));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->date->text(), "WORK SHOP [1M TXT  (OFFICE)");
}

TEST_F(Cells, fontsFollowTheListTextSize) {
  VMEventPtr located = event("Review", "2026-03-25T15:00", "2026-03-25T16:00");
  located->event->location = "Room 4";
  struct Case {
    int fontLists, title, small, header;
  };
  // The setting is added to base sizes of 13 for the title and 12 for the smaller lines and
  // headers: -4 gives 9 and 8, 4 gives 17 and 16.
  for (const Case& c : {Case{-4, 9, 8, 8}, Case{0, 13, 12, 12}, Case{4, 17, 16, 16}}) {
    set("fontLists", c.fontLists);
    show({header("Wednesday"), row(located, "15:00 - 16:00")});
    auto* cell = this->cell<TableCellViewEvent>(1);
    EXPECT_EQ(cell->title->textFont().pixelSize(), c.title);
    EXPECT_EQ(cell->title->textFont().weight(), QFont::Medium);
    EXPECT_EQ(cell->location->textFont().pixelSize(), c.small);
    EXPECT_EQ(cell->date->textFont().weight(), QFont::Normal);
    auto* head = qobject_cast<TableGroupRow*>(list.tableView()->rowViewAtRow(0, false));
    EXPECT_EQ(head->date->textFont().pixelSize(), c.header);
    EXPECT_EQ(head->date->textFont().weight(), QFont::Medium);
    EXPECT_LE(cell->date->geometry().bottom(), cell->height()) << "every line fits the row";
  }
}

TEST_F(Cells, eventCellsTintVeilAndHatchByInvitation) {
  set("highlightAllDay", true);
  auto invitation = [&](const QString& title, std::optional<ParticipantStatus> status, bool allDay = true) {
    VMEventPtr e =
        allDay ? event(title, "2026-03-25T00:00", "2026-03-26T00:00", {.calendar = work, .allDay = true})
               : event(title, "2026-03-25T15:00", "2026-03-25T16:00", {.calendar = work});
    e->invitationStatus = status;
    return e;
  };
  // Neither all-day nor an invitation, so cancelling is the one thing that could change its
  // background, and it must not.
  VMEventPtr cancelled = invitation("Cancelled, own", std::nullopt, false);
  cancelled->event->status = calendarstore::EventStatus::Canceled;
  QList<TableEventsPtr> rows;
  // The samples below address these rows by index, 0 to 5, so the order here must stay in step
  // with them.
  rows = {row(invitation("Own all-day", std::nullopt), "[all day]"),
          row(invitation("Accepted", ParticipantStatus::Accepted), "[all day]"),
          row(invitation("Declined", ParticipantStatus::Declined), "[all day]"),
          row(invitation("Pending", ParticipantStatus::Pending), "[all day]"),
          row(invitation("Tentative", ParticipantStatus::Tentative), "[all day]"),
          row(cancelled, "15:00 - 16:00")};
  show(rows);
  const QImage light = render("invitations-light");
  // Sample a spot clear of texts and marks: near the trailing edge, below the title line.
  auto sample = [&](const QImage& image, int row, qreal dx = 0) {
    const QRect r = rowRect(row);
    return pixel(image, r.right() - 30 + dx, r.bottom() - 3);
  };
  // A tenth of the work colour (204, 0, 0) over white: red 255 - 5 = 250, green and blue 229.
  const QColor tint(255 - int(0.1 * (255 - 204)), int(255 * 0.9), int(255 * 0.9));
  EXPECT_TRUE(near(sample(light, 0), tint)) << "own all-day event tinted";
  EXPECT_EQ(sample(light, 1), QColor(Qt::white)) << "accepted: no tint";
  EXPECT_TRUE(near(sample(light, 2), QColor(242, 242, 242))) << "declined: a veil";
  QSet<QRgb> pending;
  // A single point could fall on a stripe or between two, so nine neighbouring points are read. A
  // plain fill would leave just one colour in the set.
  for (int dx = 0; dx < 9; ++dx) pending.insert(sample(light, 3, dx).rgb());
  EXPECT_GT(pending.size(), 1) << "pending: stripes";
  // Keeps the darkest of the nine points, which lies on a stripe. There red must exceed green,
  // which a grey stripe or the white between the stripes would not give.
  QColor darkest = Qt::white;
  for (int dx = 0; dx < 9; ++dx)
    darkest =
        std::min(darkest, sample(light, 4, dx), [](auto a, auto b) { return a.lightness() < b.lightness(); });
  EXPECT_GT(darkest.red(), darkest.green()) << "tentative: stripes in the event's colour";
  EXPECT_EQ(sample(light, 5), QColor(Qt::white)) << "a cancelled own event: neither veil nor hatch";

  setTheme(3);
  show(rows);
  const QImage dark = render("invitations-dark");
  EXPECT_TRUE(near(sample(dark, 2), QColor(52, 56, 62), 4)) << "declined: a light veil on dark";
}

TEST_F(Cells, headerBackgroundAndSeparator) {
  for (int theme : {0, 3}) {
    setTheme(theme);
    show({header("Wednesday"), header("Thursday")});
    const QImage image = render(theme ? "headers-dark" : "headers-light");
    const QRect first = rowRect(0);
    const QColor fill = theme ? darkBackgroundColor() : QColor(Qt::white);
    const QColor line = theme ? QColor::fromRgbF(1 / 3.0f, 1 / 3.0f, 1 / 3.0f) : QColor(230, 231, 234);
    // The three samples sit at x = 5, x = 20 and 14 points before the right edge. With an inset of
    // 15 at both ends only the middle one meets the line; the other two must show the plain fill.
    EXPECT_EQ(pixel(image, 5, first.bottom() - 7.5), fill) << "the line is inset 15 points";
    EXPECT_TRUE(near(pixel(image, 20, first.height() - 7.5), line, 1));
    EXPECT_TRUE(near(pixel(image, first.width() - 14, first.height() - 7.5), fill, 1));
  }
}

// Follows a tick from the click on the box to the owner's record of it. The list waits as long as
// reminderCompleting says, asks the owner for access and, once the store has answered, calls
// toggleCompleted(). Until then the cell's isChanging is set.
class Ticks : public DayList {
 protected:
  void SetUp() override {
    DayList::SetUp();
    // The shared store was opened under the folders of whichever test came first;
    // access is granted while its root can be written.
    QDir().mkpath(EventStoreManager::shared().eventStore().root());
    dated = reminder("Pay rent", wall("2026-03-25T18:00"));
  }
  // Clicks the middle of the box through the window, as a user would. A failed assertion here
  // leaves only this helper; the calling test goes on.
  void tick(int row = 0) {
    auto* cell = this->cell<TableCellViewReminder>(row);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(list.windowHandle(), Qt::LeftButton, {},
                      cell->checkBox->mapTo(&list, cell->checkBox->rect().center()));
  }
  // Runs the event loop while waiting, without which neither the delay nor the store's answer
  // could arrive. Returns early once the count is reached, so a test that expects false spends the
  // full time.
  bool waitForToggle(int count, int ms) {
    return QTest::qWaitFor([&] { return owner.toggled.size() >= count; }, ms);
  }
  VMReminderPtr dated;
};

TEST_F(Ticks, withoutADelayTheTickIsHandedOnAtOnce) {
  // The unset case has to come first, because the later passes write the setting. The owner only
  // records and never completes the reminder, so each pass starts again with an empty box.
  for (const QVariant& delay : {QVariant(), QVariant(0), QVariant(-3)}) {
    owner.toggled.clear();
    owner.toggledTo.clear();
    if (delay.isValid()) set("reminderCompleting", delay);
    show({row(dated)});
    tick();
    ASSERT_TRUE(waitForToggle(1, 2000)) << delay.toString().toStdString();
    EXPECT_EQ(owner.toggled.first(), dated);
    EXPECT_TRUE(owner.toggledTo.first()) << "the state the box was set to";
    // A refused request is added to toggled as well; only this text tells "toggle" from
    // "toggle-refused". The calls are not cleared between passes, hence last().
    EXPECT_EQ(owner.calls.last(), "toggle:Pay rent");
    EXPECT_FALSE(cell<TableCellViewReminder>(0)->isChanging);
  }
}

TEST_F(Ticks, aTickTakenBackWithinTheDelayCompletesNothing) {
  set("reminderCompleting", 1);
  show({row(dated)});
  tick();
  EXPECT_TRUE(cell<TableCellViewReminder>(0)->isChanging);
  tick();
  EXPECT_FALSE(cell<TableCellViewReminder>(0)->checkBox->isChecked());
  // The wait must outlast the one-second delay, or a tick still pending would pass for one that
  // was dropped.
  EXPECT_FALSE(waitForToggle(1, 1500));
  EXPECT_FALSE(cell<TableCellViewReminder>(0)->isChanging);
}

TEST_F(Ticks, aReloadDuringTheDelayKeepsTheTick) {
  set("reminderCompleting", 1);
  show({row(reminder("Other")), row(dated)});
  tick(1);
  // The store reports an unrelated change: new records, the reminder one row further down.
  const VMReminderPtr rebuilt = reminder("Pay rent", wall("2026-03-25T18:00"));
  // The ticked reminder moves from row 1 to row 2 and comes back as a new object, so neither the
  // row index, the cell nor the pointer can identify it. Row 1 now holds another reminder, which
  // must not inherit the tick.
  show({row(reminder("Other")), row(reminder("New one")), row(rebuilt)});
  auto* cell = this->cell<TableCellViewReminder>(2);
  EXPECT_TRUE(cell->checkBox->isChecked()) << "the tick still shows";
  EXPECT_FALSE(this->cell<TableCellViewReminder>(1)->checkBox->isChecked());
  ASSERT_TRUE(waitForToggle(1, 3000));
  EXPECT_EQ(owner.toggled.first(), rebuilt) << "handed on with the newest record";
  EXPECT_FALSE(cell->isChanging);
}

TEST_F(Ticks, aTickWhoseReminderLeftTheListIsDropped) {
  set("reminderCompleting", 1);
  show({row(reminder("Other")), row(dated)});
  tick(1);
  // Deleted or moved to another list meanwhile: the reload no longer lists it, and a
  // row of another list with the same title is not it.
  VMReminderPtr moved = reminder("Pay rent", wall("2026-03-25T18:00"));
  // Title and due time still match the ticked reminder. The identifier alone makes this a
  // different one, so the pending tick must be matched by that.
  moved->reminder->calendarItemIdentifier = "Errands-Pay rent";
  show({row(reminder("Other")), row(moved)});
  EXPECT_FALSE(waitForToggle(1, 2000)) << "nothing is saved, nothing fails";
  EXPECT_FALSE(cell<TableCellViewReminder>(1)->isChanging);
}

TEST_F(Ticks, aTickHandsOnTheNewestRecordAlsoWhileItsRowIsOutOfView) {
  set("reminderCompleting", 1);
  show({row(dated)});
  tick();
  QList<TableEventsPtr> rows;
  // Forty rows ahead of it push the reminder far below the list's 560 points. No cell exists for
  // it when the delay ends, so the tick has to be resolved from the list's rows and not from a
  // cell.
  for (int i = 0; i < 40; ++i) rows.append(row(reminder(QString("Filler %1").arg(i))));
  const VMReminderPtr rebuilt = reminder("Pay rent", wall("2026-03-25T18:00"));
  rows.append(row(rebuilt));
  show(rows);
  ASSERT_EQ(cell<TableCellViewReminder>(40), nullptr) << "below the visible rows";
  ASSERT_TRUE(waitForToggle(1, 3000));
  EXPECT_EQ(owner.toggled.first(), rebuilt);
}

TEST_F(Ticks, uncheckingACompletedReminderHandsItOnAfterTheDelay) {
  set("reminderCompleting", 1);
  dated->reminder->isCompleted = true;
  show({row(dated)});
  EXPECT_TRUE(cell<TableCellViewReminder>(0)->checkBox->isChecked());
  tick();
  EXPECT_FALSE(cell<TableCellViewReminder>(0)->checkBox->isChecked());
  ASSERT_TRUE(waitForToggle(1, 3000));
  EXPECT_EQ(owner.toggled.first(), dated);
  // The wanted state travels with the tick. Working it out afterwards by flipping the stored value
  // could give the opposite if the store had changed during the delay.
  EXPECT_FALSE(owner.toggledTo.first()) << "unticked means incomplete, whatever is stored by then";

  list.setCustomdelegate(nullptr);
  show({row(reminder("Alone"))});
  tick();
  // The first half of the test left one entry in toggled, so a second one would mean that the tick
  // still reached the former owner.
  EXPECT_FALSE(waitForToggle(2, 1500)) << "nothing without an owner";
}

}  // namespace
}  // namespace daylisttest
