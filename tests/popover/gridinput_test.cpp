// The time grids as a person meets them: the page inside its real pager inside the real
// popover, the pointer sent through the window so Qt routes each press, move and release
// as it routes real input, and the result read back from the file written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "paging/animators.h"
#include "paging/pagingview.h"
#include "popover/mainviewlayouts.h"
#include "popover/popoverviewcontroller.h"
#include "popover/searchview.h"
#include "tests/agenda/agendafixture.h"
#include "tests/popover/pagestandins.h"
#include "tests/support/render.h"
#include "tests/views/week-grid/ownspot.h"
#include "views/day-list/tableview.h"
#include "views/week-grid/timegridscrollview.h"
#include "views/week-grid/timegridview.h"

namespace {

using foundation::Date;

// The user's zone and language; the week of Wednesday 25 March 2026 (weeks from Monday),
// today at 14:00.
struct Row {
  const char* name;
  QByteArray zone;
  QString locale;
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class GridInput : public agendatest::AgendaStore, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    PresentationAnimator::setDurationForTesting(1);
    paging::PagingView::setSlideDurationForTesting(30);
    popovertest::registerStandInPages();
    PopoverViewController::registerInterfaces();
    SearchView::registerInterfaces();
    set("dayStartsAt", qint64(8));
    set("dayEndsAt", qint64(20));
    set("showOnADayRemindersWithEvents", true);
  }
  void TearDown() override {
    controller.reset();
    popovertest::unregisterStandInPages();
    paging::PagingView::setSlideDurationForTesting(std::nullopt);
    PresentationAnimator::setDurationForTesting(250);
    AgendaStore::TearDown();
  }

  Date local(const char* iso) const { return testsupport::dateIn(iso, GetParam().zone); }
  // An iCalendar local time of the moment in a zone.
  static QByteArray wallClock(Date date, const QByteArray& zone) {
    return foundation::toDateTime(date, QTimeZone(zone)).toString("yyyyMMdd'T'HHmmss").toLatin1();
  }
  // An event of the user's wall-clock times, stored in `zone` (the user's by default).
  void timed(const QByteArray& uid, const QByteArray& title, const char* start, int minutes,
             QByteArray zone = {}) {
    if (zone.isEmpty()) zone = GetParam().zone;
    event(uid, "SUMMARY:" + title + "\nDTSTART;TZID=" + zone + ":" + wallClock(local(start), zone) +
                   "\nDURATION:PT" + QByteArray::number(minutes) + "M");
  }
  void dueAt(const QByteArray& uid, const QByteArray& title, const char* at) {
    const QByteArray when = ";TZID=" + GetParam().zone + ":" + wallClock(local(at), GetParam().zone);
    todo(uid, "SUMMARY:" + title + "\nDTSTART" + when + "\nDUE" + when);
  }
  QByteArray file(const QByteArray& uid) {
    return storetest::readFile(root() + "/Home/personal/" + uid + ".ics");
  }

  // The popover as the window opens it, settled on its first place.
  void show(ViewType layout, int width) {
    set("startView", qint64(rawValue(layout)));
    if (!manager) open();
    controller = std::make_unique<PopoverViewController>(std::make_unique<MainViewLayouts>(), *manager);
    controller->resize(width, 675);
    controller->popoverWillShow();
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
    settle();
  }
  void settle() {
    ASSERT_TRUE(modeltest::waitUntil([&] { return !manager->refreshing && !manager->refreshingWait; }));
    QTest::qWait(700);  // the scroll to the first item and the markers' refresh
  }
  // The grid page on screen: the middle one of its pager.
  TimeGridScrollView* shownPage() const {
    for (TimeGridScrollView* page : controller->findChildren<TimeGridScrollView*>())
      if (page->isVisible() && page->mapTo(controller.get(), QPoint(0, 0)).x() >= 0 &&
          page->mapTo(controller.get(), QPoint(0, 0)).x() < controller->width())
        return page;
    return nullptr;
  }
  paging::PagingView* pagerOf(QWidget* page) const {
    for (QObject* up = page->parent(); up; up = up->parent())
      if (auto* pager = qobject_cast<paging::PagingView*>(up)) return pager;
    return nullptr;
  }
  static TimeGridView* gridOf(TimeGridScrollView* page) { return page->findChild<TimeGridView*>(); }
  // The piece of the item of that title on the grid shown; its index among the pieces.
  static std::optional<size_t> pieceOf(TimeGridView* grid, const QString& title) {
    const std::vector<GridPiece>& pieces = grid->pieces();
    for (size_t i = 0; i < pieces.size(); ++i)
      if (pieces[i].offHours == GridPiece::OffHours::no && pieces[i].item->fullTitleNoAttachment == title)
        return i;
    return std::nullopt;
  }
  // Scrolls the page so that a point of its grid shows, and gives it in window coordinates.
  QPoint inWindow(TimeGridScrollView* page, QPointF gridPoint) {
    // Once no scroll of the popover's own (to the first item) moves it on.
    const int value = int(gridPoint.y()) - 120;
    QScrollBar* bar = page->verticalScrollBar();
    modeltest::waitUntil([&] {
      bar->setValue(value);
      QTest::qWait(60);
      return bar->value() == std::clamp(value, 0, bar->maximum());
    });
    return gridOf(page)->mapTo(controller.get(), gridPoint.toPoint());
  }
  // Press, moves of a few points each with the events handled between, release; `path` in
  // turn. Gives how far the page slid sideways on the way.
  int drag(TimeGridScrollView* page, QPoint from, std::initializer_list<QPoint> path) {
    QWindow* window = controller->windowHandle();
    const int x = page->mapTo(controller.get(), QPoint(0, 0)).x();
    int slid = 0;
    QTest::mousePress(window, Qt::LeftButton, {}, from, 20);
    QPoint at = from;
    for (QPoint by : path) {
      const QPoint start = at;
      const int steps = std::max(std::abs(by.x()), std::abs(by.y())) / 4 + 1;
      for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(window, at = start + by * i / steps, 10);
        QCoreApplication::processEvents();
        slid = std::max(slid, std::abs(page->mapTo(controller.get(), QPoint(0, 0)).x() - x));
      }
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, at, 20);
    QCoreApplication::processEvents();
    return slid;
  }
  // The title of the editor page a double click at the point opened, after closing it again.
  QString openedBy(QPoint at) {
    QTest::mouseDClick(controller->windowHandle(), Qt::LeftButton, {}, at, 30);
    QString title;
    modeltest::waitUntil([&] { return !controller->presentations().presented().isEmpty(); }, 1500);
    const QList<QWidget*> pages = controller->presentations().presented();
    if (pages.isEmpty()) return "nothing";
    if (auto* e = dynamic_cast<popovertest::StandInEventPage*>(pages.last()))
      title = e->current ? e->current->event->title : "?";
    else if (auto* r = dynamic_cast<popovertest::StandInReminderPage*>(pages.last()))
      title = r->current ? r->current->reminder->title : "?";
    controller->dismissPresented(pages.last());
    EXPECT_TRUE(modeltest::waitUntil([&] { return controller->presentations().presented().isEmpty(); }));
    QTest::qWait(QApplication::doubleClickInterval());  // the next click is no third one
    return title;
  }

  std::optional<testsupport::ScopedTimeZone> rowZone{std::in_place, GetParam().zone};
  std::optional<testsupport::ScopedLocale> rowLocale{std::in_place, GetParam().locale};
  testsupport::ScopedNow rowNow{testsupport::dateIn("2026-03-25T14:00", GetParam().zone)};
  std::unique_ptr<PopoverViewController> controller;
};

// Two reminders due at one moment, and the items before the first shown hour: each keeps a
// strip of its own, in both grids at three widths, and a double click there opens it.
TEST_P(GridInput, itemsWithoutAHeightOfTheirOwnEachKeepAStripThatADoubleClickOpens) {
  dueAt("rent", "Pay rent", "2026-03-25T12:00");
  dueAt("cat", "Feed cat", "2026-03-25T12:00");
  timed("early1", "Swim", "2026-03-25T06:00", 30);
  timed("early2", "Run", "2026-03-25T07:00", 30);
  // The last day of a night under a reminder due at the first shown hour: its own strip lies
  // in its end handle's square, below the shape it is held by.
  timed("night", "Night shift", "2026-03-24T22:00", 615);
  dueAt("plants", "Water plants", "2026-03-25T08:00");
  for (ViewType layout : {ViewType::portrait_WeekWeek, ViewType::portrait_WeekDay})
    for (int width : {300, 420, 600}) {
      show(layout, width);
      const std::string where = std::string(layout == ViewType::portrait_WeekDay ? "day" : "week") +
                                " grid, " + std::to_string(width) + " pt";
      TimeGridScrollView* page = shownPage();
      ASSERT_TRUE(page) << where;
      TimeGridView* grid = gridOf(page);
      page->verticalScrollBar()->setValue(0);
      QTest::qWait(60);
      testsupport::renderAndSave(*controller, QCoreApplication::applicationDirPath() + "/../renders",
                                 QString("own-strips-%1-%2-%3")
                                     .arg(GetParam().name)
                                     .arg(layout == ViewType::portrait_WeekDay ? "day" : "week")
                                     .arg(width));
      // The day grid shows only what lies within its hours; the rest is marked.
      QStringList titles{"Pay rent", "Feed cat", "Night shift", "Water plants"};
      if (layout == ViewType::portrait_WeekWeek)
        titles << "Swim"
               << "Run";
      for (const QString& title : titles) {
        const std::optional<size_t> index = pieceOf(grid, title);
        ASSERT_TRUE(index) << where << ": " << title.toStdString();
        const auto [spot, room] = gridtest::ownSpot(grid->pieces(), *index);
        EXPECT_GE(room, 3) << where << ": " << title.toStdString() << " lies under another item";
        if (room <= 0) continue;
        EXPECT_EQ(openedBy(inWindow(page, spot)), title) << where;
      }
      controller.reset();
    }
}

// A mainly sideways drag of an item moves it by day columns; the week page never slides.
TEST_P(GridInput, aSidewaysDragMovesTheItemByDayColumnsAndLeavesTheWeekInPlace) {
  timed("gym", "Gym", "2026-03-25T09:00", 60);
  // Stored in another zone than the user's: it keeps its zone and its clock time there.
  timed("interview", "Interview 3", "2026-03-24T10:00", 60, "America/New_York");
  show(ViewType::portrait_WeekWeek, 420);
  TimeGridScrollView* page = shownPage();
  ASSERT_TRUE(page);
  paging::PagingView* pager = pagerOf(page);
  ASSERT_TRUE(pager);
  const Date week = *controller->selectedDate;
  struct Drag {
    const char* title;
    QByteArray uid;
    double columns;
    const char* expected;  // the new start in the user's zone
    QByteArray zone;
  };
  const Drag drags[] = {
      {"Gym", "gym", 1, "2026-03-26T09:00", GetParam().zone},
      {"Gym", "gym", -2, "2026-03-24T09:00", GetParam().zone},
      {"Interview 3", "interview", 1, "2026-03-25T10:00", "America/New_York"},
  };
  for (const Drag& move : drags) {
    page = shownPage();
    ASSERT_TRUE(page);
    TimeGridView* grid = gridOf(page);
    ASSERT_TRUE(modeltest::waitUntil([&] { return pieceOf(grid, move.title).has_value(); }));
    const QRectF box = grid->pieces()[*pieceOf(grid, move.title)].rect;
    // In the middle of its second quarter hour: a hand's drift up or down stays in it.
    const double quarter = grid->hourHeight() / 4;
    const QPoint from = inWindow(page, QPointF(box.center().x(), box.y() + 1.5 * quarter));
    const double column = grid->columns().dayWidth;
    EXPECT_EQ(drag(page, from, {QPoint(int(std::lround(move.columns * column)), 2)}), 0)
        << move.title << " by " << move.columns << ": the page slid";
    const QByteArray expected =
        "DTSTART;TZID=" + move.zone + ":" + wallClock(local(move.expected), move.zone);
    EXPECT_TRUE(modeltest::waitUntil([&] { return file(move.uid).contains(expected); }))
        << move.title << " by " << move.columns << ": " << file(move.uid).toStdString();
    EXPECT_TRUE(modeltest::waitUntil([&] { return !pager->isSliding(); }));
    EXPECT_EQ(controller->selectedDate, week) << "the week stays";
    EXPECT_EQ(shownPage(), page) << "the page did not slide away";
    settle();
  }
}

// A reminder starts where its time alarm rings: a drag moves that alarm with it, counted from
// the date it was counted from, so the reminder stays where it was dropped.
TEST_P(GridInput, aDraggedReminderTakesItsAlarmToTheNewStart) {
  const QByteArray zone = GetParam().zone;
  const auto at = [&](const char* when) { return ";TZID=" + zone + ":" + wallClock(local(when), zone); };
  const auto alarm = [](const QByteArray& trigger) {
    return "\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Reminder\n" + trigger + "\nEND:VALARM";
  };
  todo("vet", "SUMMARY:Vet\nDUE" + at("2026-03-25T18:00") + alarm("TRIGGER;RELATED=END:-PT15M"));
  todo("dentist", "SUMMARY:Dentist\nDTSTART" + at("2026-03-24T10:00") + "\nDUE" + at("2026-03-24T12:00") +
                      alarm("TRIGGER:-PT30M"));
  show(ViewType::portrait_WeekWeek, 420);
  struct Drag {
    const char* title;
    QByteArray uid;
    const char* start;  // where the alarm rings after a day's move, in the user's zone
    const char* due;
    QByteArray trigger;
  };
  const Drag drags[] = {
      {"Vet", "vet", "2026-03-26T17:45", "2026-03-26T18:00", "TRIGGER;RELATED=END:-PT15M"},
      {"Dentist", "dentist", "2026-03-25T09:30", "2026-03-25T12:00", "TRIGGER:PT0S"},
  };
  for (const Drag& move : drags) {
    SCOPED_TRACE(move.title);
    TimeGridScrollView* page = shownPage();
    ASSERT_TRUE(page);
    TimeGridView* grid = gridOf(page);
    ASSERT_TRUE(modeltest::waitUntil([&] { return pieceOf(grid, move.title).has_value(); }));
    const QRectF box = grid->pieces()[*pieceOf(grid, move.title)].rect;
    const QPoint from = inWindow(page, QPointF(box.center().x(), box.y() + std::min(box.height() / 2, 8.0)));
    drag(page, from, {QPoint(int(std::lround(grid->columns().dayWidth)), 2)});
    const QString path = root() + "/Home/tasks/" + move.uid + ".ics";
    const QByteArray due = "DUE" + at(move.due);
    EXPECT_TRUE(modeltest::waitUntil([&] { return storetest::readFile(path).contains(due); }))
        << storetest::readFile(path).toStdString();
    const QByteArray stored = storetest::readFile(path);
    EXPECT_EQ(stored.count("BEGIN:VALARM"), 1) << stored.toStdString();
    EXPECT_TRUE(stored.contains(move.trigger + "\r\n")) << stored.toStdString();
    settle();
    ASSERT_TRUE(modeltest::waitUntil([&] { return pieceOf(gridOf(shownPage()), move.title).has_value(); }));
    const GridPiece& piece = gridOf(shownPage())->pieces()[*pieceOf(gridOf(shownPage()), move.title)];
    EXPECT_EQ(piece.item->startDateInterval, local(move.start));
    EXPECT_EQ(piece.item->endDateInterval, local(move.due));
  }
}

// The day grid: a drag that starts sideways never slides the day; the item follows the pointer
// down by its quarter hours.
TEST_P(GridInput, aDragThatStartsSidewaysOnTheDayGridMovesTheItemAndNotTheDay) {
  timed("gym", "Gym", "2026-03-25T09:00", 60);
  show(ViewType::portrait_WeekDay, 420);
  TimeGridScrollView* page = shownPage();
  ASSERT_TRUE(page);
  TimeGridView* grid = gridOf(page);
  paging::PagingView* pager = pagerOf(page);
  ASSERT_TRUE(pieceOf(grid, "Gym"));
  const QRectF box = grid->pieces()[*pieceOf(grid, "Gym")].rect;
  const QPoint from = inWindow(page, box.center());
  const int hour = int(std::lround(grid->hourHeight()));
  EXPECT_EQ(drag(page, from, {QPoint(-150, 0), QPoint(0, hour)}), 0) << "the page slid";
  const QByteArray expected =
      "DTSTART;TZID=" + GetParam().zone + ":" + wallClock(local("2026-03-25T10:00"), GetParam().zone);
  EXPECT_TRUE(modeltest::waitUntil([&] { return file("gym").contains(expected); }))
      << file("gym").toStdString();
  EXPECT_TRUE(modeltest::waitUntil([&] { return !pager->isSliding(); }));
  EXPECT_EQ(controller->selectedDate, local("2026-03-25T00:00"));
}

// Left open across midnight, the day list and the grids stay where the user scrolled them.
TEST_P(GridInput, theMinuteTickAtMidnightKeepsTheListsAndTheGridsPlaces) {
  for (int i = 0; i < 10; ++i) {
    const QByteArray n = QByteArray::number(i);
    timed("a" + n, "Morning " + n, "2026-03-25T09:00", 30);
    timed("b" + n, "Evening " + n, "2026-03-26T18:00", 30);
  }
  for (ViewType layout :
       {ViewType::portrait_MonthList, ViewType::portrait_WeekWeek, ViewType::portrait_WeekDay}) {
    const std::string where = std::to_string(rawValue(layout));
    std::optional<testsupport::ScopedNow> lateEvening{std::in_place, local("2026-03-25T23:59") + 59.2};
    show(layout, 420);
    QAbstractScrollArea* scrolled = nullptr;
    if (layout == ViewType::portrait_MonthList) {
      for (TableView* list : controller->findChildren<TableView*>())
        if (list->isVisible()) scrolled = list;
    } else {
      scrolled = shownPage();
    }
    ASSERT_TRUE(scrolled) << where;
    QScrollBar* bar = scrolled->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100) << where;
    // As a wheel scrolls it, to a place no reload would choose.
    bar->setValue(bar->maximum() / 2 + 7);
    const int place = bar->value();
    QSignalSpy distributed(controller.get(), &PopoverViewController::distributed);
    lateEvening.reset();
    testsupport::ScopedNow afterMidnight{local("2026-03-26T00:00") + 1};
    ASSERT_TRUE(modeltest::waitUntil([&] { return distributed.count() > 0; }, 3000)) << where;
    QTest::qWait(700);
    EXPECT_EQ(bar->value(), place) << where;
    controller.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Users, GridInput,
                         ::testing::Values(Row{"BerlinEnglish", "Europe/Berlin", "en_GB"},
                                           Row{"KiritimatiGerman", "Pacific/Kiritimati", "de_DE"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
