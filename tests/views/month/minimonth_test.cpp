// The Month layout's page: its geometry and bars as values, dragging, and the menus.
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

#include "model/vmcalendar.h"
#include "tests/views/month/monthfixture.h"
#include "tests/views/month/recorders.h"
#include "views/month/minimonthview.h"
#include "views/month/pagelook.h"

namespace monthtest {
namespace {

// The page's owner and its pager's clipboard, noting every request as "request:title@date".
class PageOwner : public MiniMonthViewDelegate, public MiniMonthViewDelegate2 {
 public:
  void showDay(Date day) override { calls.append("showDay:" + wall(day)); }
  void openAppointment(const VMEventPtr& e, const VMReminderPtr& r) override { note("open", e, r); }
  // The date is part of the request and the title follows it: a copy of Lunch reads
  // "newEvent@2026-03-19T12:00:Lunch", and without a copy the entry ends after the date.
  void newEvent(Date on, const VMEventPtr& copying) override {
    note("newEvent@" + wall(on), copying, nullptr);
  }
  void newReminder(Date on, const VMReminderPtr& copying) override {
    note("newReminder@" + wall(on), nullptr, copying);
  }
  void updateNavigationTitle(const std::optional<QString>& title) override {
    titles.append(title.value_or("-"));
  }
  void shareByMail(const VMEventPtr& e, const VMReminderPtr& r) override { note("mail", e, r); }
  void openInMaps(const VMEventPtr& e, const VMReminderPtr& r) override { note("maps", e, r); }
  void copyLink(const VMEventPtr& e, const VMReminderPtr& r) override { note("link", e, r); }
  void deleteAppointment(const VMEventPtr& e, const VMReminderPtr& r) override { note("delete", e, r); }
  void saveMovedEvent(const VMEventPtr& e) override {
    note("save", e, nullptr);
    calls.last() += "@" + wall(e->event->startDate) + "/" + wall(e->event->endDate);
  }
  void saveMovedReminder(const VMReminderPtr& r) override {
    note("save", nullptr, r);
    calls.last() += "@" + wall(*r->startDate);
  }
  void toggleCompleted(const VMReminderPtr& r) override { note("complete", nullptr, r); }

  VMEventPtr getCopyEvent() override { return copiedEvent; }
  VMReminderPtr getCopyReminder() override { return copiedReminder; }
  void setCopy(const VMEventPtr& e, const VMReminderPtr& r) override {
    copiedEvent = e;
    copiedReminder = r;
  }

  QStringList calls;
  QStringList titles;
  VMEventPtr copiedEvent;
  VMReminderPtr copiedReminder;

 private:
  void note(const QString& request, const VMEventPtr& e, const VMReminderPtr& r) {
    const QString title = e ? e->event->title : r ? r->reminder->title : QString();
    calls.append(title.isEmpty() ? request : request + ":" + title);
  }
};

// The page under test, with one owner in both delegate roles and a fixed size that the expected
// numbers build on: seven columns of 60 points and six rows of 80 below a weekday band of 25.
// Helpers take a day index that counts cells from the top left. With weeks starting on Sunday, 1
// March 2026 is cell 0, so a day of March has the index of its date less one.
class MonthPage : public Pages {
 protected:
  void settingsChanged(const ViewSettings& settings) override { page.setViewSettings(settings); }
  void SetUp() override {
    Pages::SetUp();
    set("showOnADayRemindersWithEvents", true);
    page.delegate = &owner;
    page.delegate2 = &owner;
    page.resize(420, 25 + 6 * 80);
  }
  void show(const char* date, QList<VMAppointmentPtr> records) {
    page.setDate(at(date));
    page.setAppointments(std::move(records));
  }
  // The mouse helpers send events to the page's window, which exists once the page is shown. A
  // failed assertion here leaves just this function, not the test that called it.
  void showOnScreen() {
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  // The centre of the bar of an item in a day (its index on the page).
  QPointF barIn(int dayIndex, const QString& title) const {
    // A bar is found by its left edge: day 26 is column 5 of row 3, and a bar at x = 301 gives 301
    // / 60 = 5. A long item is therefore found under the first day of its part in a week, not
    // under the later ones. The point returned is 10 points in, so it falls on that first day
    // however long the bar is.
    const minimonth::Geometry& g = page.grid().geometry;
    for (const minimonth::Bar& bar : page.bars().bars)
      if (page.items()[bar.item].title == title && int(bar.rect.x() / g.dayWidth) == dayIndex % 7 &&
          bar.rect.y() >= g.rowTop(dayIndex / 7) && bar.rect.y() < g.rowBottom(dayIndex / 7))
        return QPointF(bar.rect.x() + 10, bar.rect.center().y());
    ADD_FAILURE() << "no bar of " << title.toStdString() << " in day " << dayIndex;
    return {};
  }
  QPointF bodyOf(int dayIndex) const { return page.grid().cells[dayIndex].body.center(); }
  // Needs at least one point in through, since the release happens at the last one. The events go
  // to the window, and Qt routes them to the page from there.
  void drag(QPointF from, QList<QPointF> through) {
    QWindow* window = page.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
    for (const QPointF& point : through) QTest::mouseMove(window, point.toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, {}, through.last().toPoint());
  }
  static void choose(QMenu* menu, const QString& entry) {
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
      if (action->text() == entry) {
        // trigger() does not close the menu, and an open popup would take the next click, so it is
        // closed by hand and pending events are run. Nothing may touch the menu after that, hence
        // the return inside the loop.
        action->trigger();
        menu->close();
        QCoreApplication::processEvents();
        return;
      }
    ADD_FAILURE() << "no entry " << entry.toStdString();
  }
  static QStringList entries(QMenu* menu) {
    QStringList out;
    if (menu)
      for (QAction* action : menu->actions()) out.append(action->isSeparator() ? "-" : action->text());
    return out;
  }

  // Declared before the page, so it is destroyed after it and the page's delegate pointers stay
  // valid as long as the page lives.
  PageOwner owner;
  MiniMonthView page;
};

TEST_F(MonthPage, geometryFollowsTheSizeAndTheTextSizeOffset) {
  struct Row {
    int offset;
    qreal fontSize, eventHeight, yOffset;
  };
  // Font size and bar height move with the offset one to one, and the text's inset shrinks by a
  // quarter of it: at 4 that is 10 + 4, 16 + 4 and 1.5 - 1. Columns and rows keep their size, 700
  // / 7 = 100 and (505 - 25) / 6 = 80.
  for (const Row& row : {Row{-4, 6, 12, 2.5}, Row{0, 10, 16, 1.5}, Row{4, 14, 20, 0.5}}) {
    const minimonth::Geometry g = minimonth::geometryFor({700, 505}, row.offset);
    EXPECT_EQ(g.fontSize, row.fontSize);
    EXPECT_EQ(g.eventHeight, row.eventHeight);
    EXPECT_EQ(g.yOffset, row.yOffset);
    EXPECT_EQ(g.dayWidth, 100);
    EXPECT_EQ(g.dayHeight, 80);
  }
  const minimonth::Geometry g = minimonth::geometryFor({700, 505}, 0);
  // x = 150 is column 1 and y = 30 is 5 points into row 0. The next point is column 6 and, with
  // (500 - 25) / 80 = 5.9, row 5, so 5 * 7 + 6 = 41.
  EXPECT_EQ(g.dayIndexAt({150, 30}), 1);
  EXPECT_EQ(g.dayIndexAt({650, 500}), 41);
  EXPECT_EQ(g.dayIndexAt({10, 10}), 0);  // over the weekday band: the first row
}

TEST_F(MonthPage, theGridShowsSixWeeksFromTheWeekOfTheFirst) {
  show("2026-03-12T00:00", {});  // five weeks of March from Sunday 1 March
  EXPECT_EQ(wall(*page.startDate), "2026-03-01T00:00");
  EXPECT_EQ(wall(*page.endDate), "2026-04-11T00:00");
  EXPECT_EQ(page.grid().cells[0].label, "March 1");  // 60-point columns name the month
  EXPECT_EQ(page.grid().cells[31].label, "April 1");
  EXPECT_EQ(page.grid().cells[31].labelLook, minimonth::DayCell::LabelLook::Shown);
  EXPECT_EQ(page.grid().cells[32].labelLook, minimonth::DayCell::LabelLook::Other);
  EXPECT_EQ(page.grid().cells[24].headerFill, QColor(221, 31, 41));  // today
  EXPECT_FALSE(page.grid().cells[32].headerFill);
  EXPECT_EQ(page.grid().weekdayNames.first(), "SUN");
  page.resize(551, 505);
  show("2026-03-12T00:00", {});
  EXPECT_EQ(page.grid().weekdayNames.first(), "SUNDAY");
  foundation::Calendar::setFirstWeekdayForTesting(2);
  set("showCalendarWeeks", true);
  page.resize(350, 505);
  show("2026-08-12T00:00", {});  // six weeks of August from Monday 27 July
  EXPECT_EQ(wall(*page.startDate), "2026-07-27T00:00");
  EXPECT_EQ(page.grid().weekdayNames.first(), "MON");
  EXPECT_EQ(page.grid().cells[0].label, "27 (31)");  // the first day of each row carries its week
  EXPECT_EQ(page.grid().cells[5].label, "1");        // 50-point columns: the 1st without its month
  EXPECT_EQ(page.grid().cells[7].label, "3 (32)");
  EXPECT_EQ(page.grid().cells[8].label, "4");
  EXPECT_EQ(page.grid().cells[35].label, "31 (36)");
}

// A label never reaches into the cell before it: the 1st names its month only where the name
// and the row's week number fit in the 1st's own cell.
TEST_F(MonthPage, everyDayLabelKeepsToItsOwnCell) {
  foundation::Calendar::setFirstWeekdayForTesting(2);
  set("showCalendarWeeks", true);
  const QFontMetricsF metrics(pagelook::systemFont(10, QFont::Bold));
  struct Row {
    const char* name;
    int width;
    const char* month;
  };
  for (const Row& row : {Row{"portrait, December", 350, "2026-12-12T00:00"},
                         Row{"60-point columns, December", 420, "2026-12-12T00:00"},
                         Row{"60-point columns, March", 420, "2026-03-12T00:00"},
                         Row{"70-point columns, September", 490, "2026-09-12T00:00"},
                         Row{"landscape, December", 900, "2026-12-12T00:00"}}) {
    SCOPED_TRACE(row.name);
    page.resize(row.width, 25 + 6 * 80);
    show(row.month, {});
    const minimonth::Grid& grid = page.grid();
    for (const minimonth::DayCell& cell : grid.cells)
      EXPECT_LE(metrics.horizontalAdvance(cell.label), grid.geometry.dayWidth - 7)
          << cell.label.toStdString();
    if (row.width == 900) {
      EXPECT_EQ(grid.cells[1].label, "December 1");
      EXPECT_EQ(grid.cells[0].label, "30 (49)");
    }
    // Two of the cases share the width of 420; the seventh character of the date, the month's last
    // digit, picks March. With Monday first, Sunday 1 March is the last cell of its row, index 6.
    if (row.width == 420 && row.month[6] == '3') {
      EXPECT_EQ(grid.cells[6].label, "March 1");  // the name fits a short month
    }
    render(page, QString("monthpage-labels-%1-%2").arg(row.width).arg(QString(row.month).mid(5, 2)));
  }
  // The first weekday is set on the class and not on this page, so it is put back for tests that
  // count on weeks starting with Sunday.
  foundation::Calendar::setFirstWeekdayForTesting(std::nullopt);
}

TEST_F(MonthPage, itemsTakeTheFirstFreeLineOfEachDayTheyCover) {
  show("2026-03-12T00:00", {event("Trip", "2026-03-05T09:00", "2026-03-10T18:00"),  // Thursday to Tuesday
                            event("Call", "2026-03-05T11:00", "2026-03-05T12:00"),
                            event("Late", "2026-03-12T22:00", "2026-03-13T00:00")});
  const minimonth::Geometry& g = page.grid().geometry;
  const QList<minimonth::Bar>& bars = page.bars().bars;
  ASSERT_EQ(bars.size(), 4);
  // 5 March is column 4 of row 0, so x = 4 * 60 + 1 = 241. The width covers all six days of the
  // trip and takes the bar to x = 600, beyond the page's 420. The days of the next week get a
  // second bar, so three items give four.
  EXPECT_EQ(bars[0].rect, QRectF(4 * 60 + 1, 25 + 16, 6 * 60 - 1, 16));  // runs past the row's end
  EXPECT_TRUE(bars[0].leftMark);
  EXPECT_EQ(bars[1].rect, QRectF(1, 25 + 80 + 16, 3 * 60 - 1, 16));  // Sunday to Tuesday, no mark
  EXPECT_FALSE(bars[1].first);
  EXPECT_FALSE(bars[1].leftMark);
  // Trip holds the first line of Thursday, so Call goes one bar height and a gap of 1 lower, to 25
  // + 16 + 16 + 1 = 58.
  EXPECT_EQ(bars[2].rect.y(), 25 + 16 + g.eventHeight + 1);  // the next line of Thursday
  EXPECT_EQ(bars[3].rect.width(), 60 - 1);                   // ends at midnight: its own day only
  EXPECT_EQ(page.items()[0].longFill, minimonth::Fill::Rounded);
  EXPECT_TRUE(bars[0].severalDays);
  EXPECT_EQ(page.items()[1].fill, minimonth::Fill::None);
}

TEST_F(MonthPage, aFullDayShowsOneMarkThatNamesItsOwnDay) {
  page.resize(420, 25 + 6 * 30);  // rows too short for any bar
  QList<VMAppointmentPtr> items;
  for (int i = 0; i < 3; ++i)
    items.append(event(QString("E%1").arg(i), "2026-03-10T09:00", "2026-03-10T10:00"));
  items.append(event("Next", "2026-03-11T09:00", "2026-03-11T10:00"));
  show("2026-03-12T00:00", items);
  // A row of 30 points keeps 14 below the 16 at its top, less than a bar's height of 16. No bar is
  // placed, and the two days with items get one mark each, whether they hold three items or one.
  EXPECT_TRUE(page.bars().bars.isEmpty());
  ASSERT_EQ(page.bars().more.size(), 2);
  EXPECT_EQ(page.bars().more[0].dayIndex, 9);
  EXPECT_EQ(page.bars().more[0].hit, QRectF(2 * 60 + 1, 25 + 30, 30, 16));
  showOnScreen();
  QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, page.bars().more[0].hit.center().toPoint());
  EXPECT_EQ(owner.calls, QStringList({"showDay:2026-03-10T00:00"}));
}

// A busy page passes over the events of days that are full already; its bars and marks are
// those of every item laid out in turn, and it shows them again when it grows.
TEST_F(MonthPage, aBusyPageLaysOutAsEveryItemInTurn) {
  QList<VMAppointmentPtr> items;
  for (int i = 0; i < 40; ++i)  // a full Tuesday, then items on and across it
    items.append(event(QString("T%1").arg(i), "2026-03-10T09:00", "2026-03-10T10:00"));
  items.append(event("Across", "2026-03-09T08:00", "2026-03-12T08:00"));
  items.append(event("Weekend", "2026-03-14T00:00", "2026-03-17T00:00"));    // ends at midnight
  items.append(event("Before", "2026-02-20T09:00", "2026-02-24T10:00"));     // from before the page
  items.append(event("Elsewhere", "2026-05-02T09:00", "2026-05-02T10:00"));  // after it
  items.append(reminder("Rent", "2026-03-10T00:00", true));
  for (int i = 0; i < 40; ++i)
    items.append(event(QString("W%1").arg(i), "2026-03-11T09:00", "2026-03-11T10:00"));
  items.append(event("Late", "2026-03-10T22:00", "2026-03-11T00:00"));
  // Lays out the records afresh with layoutBars(), without passing over full days, and holds the
  // page to that result: the same bars in the same places and the same marks on the same days.
  const auto expectLikeEveryItem = [&] {
    QList<minimonth::Item> every;
    for (const VMAppointmentPtr& record : items)
      if (auto item = minimonth::itemFor(record, minimonth::Look::of(page.viewSettings()),
                                         minimonth::Clock::of(page.viewSettings().clock)))
        every.append(*item);
    const minimonth::Bars all = minimonth::layoutBars(every, page.grid(), *page.selectedDate, {});
    const minimonth::Bars& shown = page.bars();
    ASSERT_EQ(shown.bars.size(), all.bars.size());
    for (qsizetype i = 0; i < all.bars.size(); ++i) {
      EXPECT_EQ(shown.bars[i].rect, all.bars[i].rect);
      // The page's list of items can be shorter, so the same bar may have another item index on
      // each side. Titles are compared instead.
      EXPECT_EQ(page.items()[shown.bars[i].item].title, every[all.bars[i].item].title);
    }
    ASSERT_EQ(shown.more.size(), all.more.size());
    for (qsizetype i = 0; i < all.more.size(); ++i) EXPECT_EQ(shown.more[i].dayIndex, all.more[i].dayIndex);
  };
  show("2026-03-12T00:00", items);
  expectLikeEveryItem();
  // Without this the test would pass just as well if nothing were passed over.
  EXPECT_LT(page.items().size(), items.size());  // the full days' events were passed over
  // Taller rows have room for events that were passed over before, so the page has to go back to
  // the full list of records, not to its shortened one.
  page.resize(420, 25 + 6 * 200);
  expectLikeEveryItem();
  page.setDate(at("2026-02-12T00:00"));  // the February page holds "Before" alone of these
  expectLikeEveryItem();
}

// A page beside the shown one, outside its strip, shows its items once it comes into view.
TEST_F(MonthPage, aPageOutOfViewShowsItsItemsWhenItComesIntoView) {
  QWidget strip;
  strip.resize(page.size());
  page.setParent(&strip);
  page.move(page.width(), 0);
  strip.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
  show("2026-03-12T00:00", {});
  page.move(0, 0);
  // The picture without items is the reference. Date and size are the same for both pictures, so
  // the difference has to come from the event set while the page was out of view.
  const QImage empty = strip.grab().toImage();
  page.move(page.width(), 0);
  show("2026-03-12T00:00", {event("Lunch", "2026-03-10T12:00", "2026-03-10T13:00")});
  page.move(0, 0);
  EXPECT_NE(strip.grab().toImage(), empty);
  // The page is a member of the fixture. Were it still a child, the strip would delete it at the
  // end of the test, and the fixture would destroy it a second time.
  page.setParent(nullptr);
}

TEST_F(MonthPage, looksFollowTheItemsStateAndTheSettings) {
  VMEventPtr canceled = event("Canceled", "2026-03-20T09:00", "2026-03-20T10:00");
  canceled->event->status = calendarstore::EventStatus::Canceled;
  VMEventPtr declined = event("Declined", "2026-03-20T11:00", "2026-03-20T12:00");
  declined->invitationStatus = calendarstore::ParticipantStatus::Declined;
  VMEventPtr tentative = event("Tentative", "2026-03-20T13:00", "2026-03-20T14:00");
  tentative->invitationStatus = calendarstore::ParticipantStatus::Tentative;
  show("2026-03-12T00:00", {event("Ended", "2026-03-25T09:00", "2026-03-25T14:19"), canceled, declined,
                            tentative, reminder("Rent", "2026-03-26T00:00", true)});
  ASSERT_EQ(page.items().size(), 5);
  EXPECT_EQ(page.items()[0].titleLook, minimonth::TextLook::Past);
  EXPECT_EQ(page.items()[1].titleLook, minimonth::TextLook::Canceled);
  EXPECT_EQ(page.items()[2].fill, minimonth::Fill::Faint);
  EXPECT_EQ(page.items()[3].fill, minimonth::Fill::Hatched);
  EXPECT_EQ(page.items()[4].fill, minimonth::Fill::Rounded);
  set("hidePastTodayEvents", true);
  set("showOnADayRemindersWithEvents", false);
  page.redisplay();
  // The first setting removes Ended and the second the reminder. The three events of 20 March
  // stay: they are over as well, but they are not from today.
  EXPECT_EQ(page.items().size(), 3);
}

TEST_F(MonthPage, aDragMovesTheItemByWholeDaysAndSavesOnceOnRelease) {
  show("2026-03-12T00:00", {event("Lunch", "2026-03-27T12:00", "2026-03-27T13:00"),
                            event("Trip", "2026-03-10T00:00", "2026-03-13T00:00", {.allDay = true}),
                            reminder("Call", "2026-03-24T10:00")});
  showOnScreen();
  // Index 26 to 28 is two days, and the hour on the clock is kept. Across the change to summer
  // time those two days are 47 hours, so adding 48 would save Lunch at 13:00.
  drag(barIn(26, "Lunch"), {bodyOf(27), bodyOf(28)});  // onto Sunday 29 March, a 23-hour day
  // Index 9 to 17 is eight days, so the start moves from 10 to 18 March and the trip still covers
  // three days. The saved end reads 23:59 of the last day, 20 March, not the midnight after it.
  drag(barIn(9, "Trip"), {bodyOf(16), bodyOf(17)});    // by its middle day, a week on
  drag(barIn(23, "Call"), {bodyOf(24), bodyOf(32)});   // into April
  EXPECT_EQ(owner.calls,
            QStringList({"save:Lunch@2026-03-29T12:00/2026-03-29T13:00",
                         "save:Trip@2026-03-18T00:00/2026-03-20T23:59", "save:Call@2026-04-02T10:00"}));
  // The first title shows the time before the move, and the last entry is the withdrawal of the
  // title, which the owner notes as "-".
  EXPECT_EQ(owner.titles.first(), "3/27/26, 12:00 PM - 1:00 PM");
  EXPECT_TRUE(owner.titles.contains("3/29/26, 12:00 PM - 1:00 PM"));
  EXPECT_EQ(owner.titles.last(), "-");
  EXPECT_FALSE(page.drag().holds());
}

TEST_F(MonthPage, theDraggedItemIsDrawnOnItsNewDayWithItsPreview) {
  show("2026-03-12T00:00", {event("Lunch", "2026-03-27T12:00", "2026-03-27T13:00")});
  showOnScreen();
  QWindow* window = page.windowHandle();
  QTest::mousePress(window, Qt::LeftButton, {}, barIn(26, "Lunch").toPoint());
  QTest::mouseMove(window, bodyOf(23).toPoint());
  QTest::mouseMove(window, bodyOf(22).toPoint());
  EXPECT_EQ(wall(*page.drag().moveDay), "2026-03-23T00:00");
  ASSERT_EQ(page.bars().moveRects.size(), 1);
  // 23 March is a Monday, column 1, so the preview starts at 61. It follows the latest move, and
  // nothing remains on 24 March, where the pointer passed first.
  EXPECT_EQ(page.bars().moveRects[0].x(), 1 * 60 + 1);
  EXPECT_EQ(owner.titles.last(), "3/23/26, 12:00 PM - 1:00 PM");
  // Drawing asks for nothing more while the item is held: the title went out once per change.
  const qsizetype titles = owner.titles.size();
  render(page, "monthpage-drag-light");
  render(page, "monthpage-drag-light");
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.titles.size(), titles);
  QTest::mouseRelease(window, Qt::LeftButton, {}, bodyOf(22).toPoint());
}

TEST_F(MonthPage, readOnlyItemsAndDragsBackToTheStartSaveNothing) {
  show("2026-03-12T00:00",
       {event("Holiday", "2026-03-17T00:00", "2026-03-18T00:00", {.calendar = readOnly, .allDay = true}),
        event("Lunch", "2026-03-19T12:00", "2026-03-19T13:00")});
  showOnScreen();
  // The read-only item cannot be moved, so this gesture ends like a click and opens it.
  drag(barIn(16, "Holiday"), {bodyOf(17), bodyOf(18)});
  // Ends on the day it began, so there is nothing to save. This drag and the click after it give
  // one request between them, open:Lunch.
  drag(barIn(18, "Lunch"), {bodyOf(19), bodyOf(18)});
  QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, barIn(18, "Lunch").toPoint());
  EXPECT_EQ(owner.calls, QStringList({"open:Holiday", "open:Lunch"}));
  EXPECT_EQ(wall(page.items()[0].start), "2026-03-17T00:00");
}

TEST_F(MonthPage, theItemMenuOffersWhatTheItemAllows) {
  VMEventPtr invited = event("Invited", "2026-03-20T09:00", "2026-03-20T10:00");
  invited->invitationStatus = calendarstore::ParticipantStatus::Pending;
  invited->event->structuredLocation =
      calendarstore::StructuredLocation{"Office", calendarstore::Coordinate{52.5, 13.4}};
  show("2026-03-12T00:00",
       {event("Lunch", "2026-03-19T12:00", "2026-03-19T13:00"), invited,
        reminder("Rent", "2026-03-23T10:00", false, readOnly), reminder("Call", "2026-03-24T10:00")});
  showOnScreen();
  // The right click leaves the menu open, and the page gives access to it through openMenu(). It
  // has to be closed, by hand or through choose(), before the next click.
  const auto menuOf = [&](int day, const QString& title) {
    QTest::mouseClick(page.windowHandle(), Qt::RightButton, {}, barIn(day, title).toPoint());
    return entries(page.openMenu());
  };
  EXPECT_EQ(menuOf(18, "Lunch"), QStringList({"Mail", "Copy Link", "-", "Copy", "Duplicate", "-", "Delete"}));
  page.openMenu()->close();
  // Maps comes after Copy Link here, while the day list's menu puts it first. The pending
  // invitation has no Delete, and the read-only reminder below lacks both Delete and Complete.
  EXPECT_EQ(menuOf(19, "Invited"), QStringList({"Mail", "Copy Link", "Maps", "-", "Copy", "Duplicate"}));
  choose(page.openMenu(), "Maps");
  EXPECT_EQ(menuOf(22, "Rent"), QStringList({"Mail", "Copy Link", "-", "Copy", "Duplicate"}));
  page.openMenu()->close();
  EXPECT_EQ(menuOf(23, "Call"),
            QStringList({"Complete", "-", "Mail", "Copy Link", "-", "Copy", "Duplicate", "-", "Delete"}));
  choose(page.openMenu(), "Complete");
  menuOf(18, "Lunch");
  choose(page.openMenu(), "Copy");
  EXPECT_EQ(owner.copiedEvent->event->title, "Lunch");
  EXPECT_EQ(owner.calls, QStringList({"maps:Invited", "complete:Call"}));
  // An item is held while its menu is open, as in a drag, and must be let go once the choice is
  // made.
  EXPECT_FALSE(page.drag().holds());
}

TEST_F(MonthPage, eachItemMenuChoiceReachesTheOwnerWithTheHeldItem) {
  show("2026-03-12T00:00", {event("Lunch", "2026-03-19T12:00", "2026-03-19T13:00")});
  showOnScreen();
  for (const char* entry : {"Mail", "Copy Link", "Delete", "Duplicate"}) {
    // Filled again in each round, and Duplicate comes last, so the empty clipboard after the loop
    // is the work of that entry.
    owner.copiedEvent = event("Old", "2026-03-02T09:00", "2026-03-02T10:00");
    QTest::mouseClick(page.windowHandle(), Qt::RightButton, {}, barIn(18, "Lunch").toPoint());
    choose(page.openMenu(), entry);
    EXPECT_FALSE(page.drag().holds()) << entry;
  }
  // Duplicate has no request of its own: it asks for a new event at the item's start and passes
  // the item to copy.
  EXPECT_EQ(owner.calls,
            QStringList({"mail:Lunch", "link:Lunch", "delete:Lunch", "newEvent@2026-03-19T12:00:Lunch"}));
  EXPECT_FALSE(owner.copiedEvent);  // a duplicate empties the clipboard
  page.delegate2 = nullptr;         // without the pager, new items are not offered
  QTest::mouseClick(page.windowHandle(), Qt::RightButton, {}, bodyOf(3).toPoint());
  choose(page.openMenu(), "New Event");
  EXPECT_EQ(owner.calls.size(), 4);
}

TEST_F(MonthPage, theDayMenuPastesOrOffersANewItemAtNoonOrTheNextHour) {
  show("2026-03-12T00:00", {});
  showOnScreen();
  QTest::mouseClick(page.windowHandle(), Qt::RightButton, {}, bodyOf(28).toPoint());  // 29 March, body
  EXPECT_EQ(entries(page.openMenu()),
            QStringList({"Mar 29, 2026, 12:00 PM", "-", "New Event", "New Reminder"}));
  choose(page.openMenu(), "New Event");
  // A left click on the day's header opens the menu that a right click opens on the body. At 14:20
  // today the time offered is the next full hour, 15:00, where 29 March was offered noon.
  QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, page.grid().cells[24].header.center().toPoint());
  choose(page.openMenu(), "New Reminder");  // today at 14:20
  QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, bodyOf(10).toPoint());
  EXPECT_FALSE(page.openMenu());  // a click into a day's body opens nothing
  owner.copiedEvent = event("Lunch", "2026-03-19T12:00", "2026-03-19T13:00");
  QTest::mouseClick(page.windowHandle(), Qt::RightButton, {}, bodyOf(10).toPoint());
  // With an event on the clipboard, Paste takes the place of the date line. It hands over the
  // day's midnight, not noon, and empties the clipboard.
  EXPECT_EQ(entries(page.openMenu()), QStringList({"Paste", "-", "New Event", "New Reminder"}));
  choose(page.openMenu(), "Paste");
  EXPECT_EQ(owner.calls, QStringList({"newEvent@2026-03-29T12:00", "newReminder@2026-03-25T15:00",
                                      "newEvent@2026-03-11T00:00:Lunch"}));
  EXPECT_FALSE(owner.copiedEvent);
}

// Each opening of the popover hands the pages a new clock: within the day an event that has
// ended since takes the faded look, and with "hidePastTodayEvents" it leaves the page.
TEST_F(MonthPage, theClockMovingOnFadesWhatHasEndedSince) {
  std::optional<testsupport::ScopedNow> morning{at("2026-03-25T09:30")};
  tickClock();
  show("2026-03-12T00:00", {event("Standup", "2026-03-25T09:00", "2026-03-25T10:00"),
                            event("Lunch", "2026-03-25T12:00", "2026-03-25T13:00")});
  // An empty result means that the page has no such item, so EXPECT_FALSE below asks for its
  // absence and not for a look. The record's full title is accepted too, in case the shown one
  // differs.
  const auto look = [&](const QString& title) -> std::optional<minimonth::TextLook> {
    for (const minimonth::Item& item : page.items())
      if (item.title == title || item.record->fullTitleNoAttachment == title) return item.titleLook;
    return std::nullopt;
  };
  ASSERT_EQ(look("Standup"), minimonth::TextLook::Normal);
  morning.emplace(at("2026-03-25T10:30"));
  tickClock();
  EXPECT_EQ(look("Standup"), minimonth::TextLook::Past);
  EXPECT_EQ(look("Lunch"), minimonth::TextLook::Normal);
  set("hidePastTodayEvents", true);
  EXPECT_FALSE(look("Standup"));
  morning.emplace(at("2026-03-25T13:30"));
  tickClock();
  EXPECT_FALSE(look("Lunch"));
}

// A page beside the shown one is laid out once it comes into view: a clock that moved on
// meanwhile fades what has ended by then.
TEST_F(MonthPage, aPageLaidOutLaterFadesWhatEndedBeforeItCameIntoView) {
  std::optional<testsupport::ScopedNow> morning{at("2026-03-25T09:30")};
  tickClock();
  QWidget strip;
  // Declared after the strip, so it runs before the strip is destroyed, even when an assertion
  // ends the test early. The strip would otherwise delete the page, which belongs to the fixture.
  const auto unparent = qScopeGuard([&] { page.setParent(nullptr); });
  strip.resize(page.size());
  page.setParent(&strip);
  page.move(page.width() + 10, 0);  // outside the strip, where the pager keeps its side pages
  page.show();
  strip.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
  show("2026-03-12T00:00", {event("Standup", "2026-03-25T09:00", "2026-03-25T10:00")});
  morning.emplace(at("2026-03-25T10:30"));
  tickClock();
  page.move(0, 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(page.items().size(), 1);
  EXPECT_EQ(page.items().front().titleLook, minimonth::TextLook::Past);
}

TEST_F(MonthPage, rendersLightAndDarkWithOverflowMarks) {
  QList<VMAppointmentPtr> items;
  const CalendarPtr calendars[] = {personal, work, family};
  // Nine days, from the 2nd to the 26th, with two to five meetings each; the 11th has 2 + 11 % 4 =
  // 5. Starts are two hours apart from 8:00, so even a fifth meeting, 16:00 to 17:00, stays within
  // its day.
  for (int day = 2; day <= 28; day += 3)
    for (int i = 0; i < 2 + day % 4; ++i) {
      const QString d =
          QString("2026-03-%1T%2:00").arg(day, 2, 10, QChar('0')).arg(8 + 2 * i, 2, 10, QChar('0'));
      const QString e =
          QString("2026-03-%1T%2:00").arg(day, 2, 10, QChar('0')).arg(9 + 2 * i, 2, 10, QChar('0'));
      items.append(event(QString("Meeting %1").arg(i + 1), d.toLatin1(), e.toLatin1(),
                         {.calendar = calendars[(day + i) % 3]}));
    }
  items.append(
      event("Conference", "2026-03-12T00:00", "2026-03-17T00:00", {.calendar = work, .allDay = true}));
  items.append(reminder("Pay rent", "2026-03-31T00:00", true));
  // The conference and the reminder were appended last and have to move to their place by start.
  // The comparison reads the start without a check, so each record needs one. The stable sort
  // keeps records with equal starts in the order they were added.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return *a->startDateInterval < *b->startDateInterval;
  });
  set("highlightWeekend", true);
  for (int theme : {0, 6}) {
    setTheme(theme);
    page.resize(480, 25 + 6 * 72);
    show("2026-03-12T00:00", items);
    render(page, theme == 0 ? "monthpage-light" : "monthpage-dark");
  }
  // A row of 72 points leaves 56 below the 16 at its top, room for three bars of 16 with gaps of
  // 1. The five meetings of the 11th cannot fit, so marks must appear.
  EXPECT_FALSE(page.bars().more.isEmpty());
}

TEST_F(MonthPage, aCrowdedDayAndACancelledItemInLightAndDark) {
  QList<VMAppointmentPtr> items = crowdedHour("2026-03-25T10:00", "2026-03-25T11:00", personal, work);
  items.append(cancelled("Christmas party", "2026-03-26T10:00", "2026-03-26T11:00", work));
  for (int theme : {0, 6}) {
    setTheme(theme);
    page.resize(480, 25 + 6 * 72);
    show("2026-03-12T00:00", items);
    const QImage image = render(page, theme == 0 ? "monthpage-crowded-light" : "monthpage-crowded-dark");
    EXPECT_FALSE(page.bars().more.isEmpty()) << "the full day shows more";
    const QPointF bar = barIn(25, "Christmas party");
    const minimonth::Bar* struck = nullptr;
    for (const minimonth::Bar& b : page.bars().bars)
      if (b.rect.contains(bar)) struck = &b;
    ASSERT_TRUE(struck);
    // A line runs through the title: along it, nearly every pixel differs from the bar's own.
    const QFontMetricsF m(pagelook::systemFont(10, QFont::Medium));
    // The height of the strike line: the baseline lies yOffset plus the ascent below the bar's
    // top, and strikeOutPos() counts upwards from the baseline, so it is subtracted.
    const double y = struck->rect.y() + page.grid().geometry.yOffset + m.ascent() - m.strikeOutPos();
    int best = 0;
    // The drawn line can land a fraction off, so five heights from 1 above to 1 below are tried
    // and the best one counts.
    for (double d = -1; d <= 1; d += 0.5) {
      // A point 3 in from the left edge, before the samples start, gives the bar's own colour at
      // the same height.
      const QColor ground = pixel(image, struck->rect.x() + 3, y + d);
      int n = 0;
      for (double x = struck->rect.x() + 5; x < struck->rect.x() + 35; x += 0.5) {
        const QColor c = pixel(image, x, y + d);
        n += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                 std::abs(c.blue() - ground.blue()) >
             90;
      }
      best = std::max(best, n);
    }
    // 30 points in steps of 0.5 are 60 samples, and 50 must differ. Letters alone leave gaps
    // between their strokes and would fall short.
    EXPECT_GE(best, 50) << "theme " << theme;
  }
}

}  // namespace
}  // namespace monthtest
