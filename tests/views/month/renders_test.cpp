// Pictures of the calendar pages, saved for a look and checked where they must show something:
// the month grid light and dark with marks and today, the year page, and the week strip with
// its week number.
#include "model/vmcalendar.h"
#include "tests/views/month/monthfixture.h"
#include "views/month/datelabelview.h"
#include "views/month/monthview.h"
#include "views/month/pagelook.h"
#include "views/month/weekview.h"
#include "views/month/yearview.h"

namespace monthtest {
namespace {

class PageRenders : public Pages {
 protected:
  // A busy March: meetings, a trip, birthdays and reminders, sorted as the popover hands them.
  QList<VMAppointmentPtr> march() {
    QList<VMAppointmentPtr> items;
    const CalendarPtr calendars[] = {personal, work, family};
    for (int day = 2; day <= 31; ++day) {
      const QString d = QString("2026-03-%1").arg(day, 2, 10, QChar('0'));
      for (int i = 0; i < (day * 7) % 4; ++i) {
        const QString start = d + QString("T%1:00").arg(8 + 3 * i, 2, 10, QChar('0'));
        const QString end = d + QString("T%1:30").arg(9 + 3 * i, 2, 10, QChar('0'));
        items.append(event(QString("Meeting %1").arg(i), start.toLatin1(), end.toLatin1(),
                           {.calendar = calendars[(day + i) % 3]}));
      }
      if (day % 5 == 0) items.append(reminder("Pay bills", (d + "T17:00").toLatin1()));
    }
    items.append(event("Trip", "2026-03-12T00:00", "2026-03-15T00:00", {.calendar = family, .allDay = true}));
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
      return *a->startDateInterval < *b->startDateInterval;
    });
    return items;
  }
};

TEST_F(PageRenders, monthGridLightAndDark) {
  set("highlightWeekend", true);
  for (int theme : {0, 6}) {
    setTheme(theme);
    MonthView grid(MonthViewStyle::monthList(theme == 6));
    grid.setViewSettings(viewSettings());
    grid.visibleMonth = true;
    grid.resize(theme == 6 ? 354 : 330, 250);
    grid.update(at("2026-03-12T00:00"), true);
    grid.setAppointments(march());
    const QImage image = render(grid, theme == 0 ? "month-light" : "month-dark-weeknumbers");
    const QPointF today = grid.cells()[24]->frame().center();
    const QColor disc = pixel(image, today.x(), today.y() - 9);  // above the number: the half-opaque disc
    EXPECT_GT(disc.red(), disc.green() + 60);
  }
}

TEST_F(PageRenders, yearPage) {
  set("showDotsMicroTime", 1);
  YearView year;
  year.setViewSettings(viewSettings());
  year.resize(330, 480);
  // Today's red disc sits on 25 March's number, and on no other day's.
  const MonthView& marchGrid = *year.monthViews()[2]->monthView();
  const auto redOnTheNumberOf = [&](const QImage& image, int day) {
    QRectF cell = marchGrid.cells()[day - 1]->frame().translated(marchGrid.mapTo(&year, QPoint()));
    cell.setHeight(cell.height() * 0.6);  // the number, over the marks
    return testsupport::pixelsIn(image, cell, testsupport::isReddish);
  };
  for (int theme : {0, 6}) {
    setTheme(theme);
    year.setViewSettings(viewSettings());
    year.update(at("2026-03-25T00:00"));
    year.setAppointments(march());
    const QImage image = render(year, theme == 0 ? "year-light" : "year-dark");
    EXPECT_GT(redOnTheNumberOf(image, 25), 40);
    for (int day : {18, 24, 26}) EXPECT_EQ(redOnTheNumberOf(image, day), 0) << day;
    if (theme != 0) continue;
    // Today's disc reaches past both sides of its digits.
    const DateLabelView* today = nullptr;
    for (const DateLabelView* cell : marchGrid.cells())
      if (!cell->hidden && cell->stringValue() == "25") today = cell;
    ASSERT_TRUE(today);
    QFont digits = pagelook::systemFont(today->fontSize);
    const double half = QFontMetricsF(digits).horizontalAdvance("25") / 2;
    const QPointF centre = year.monthViews()[2]->mapTo(&year, today->frame().center());
    for (const double dx : {-half, half})
      EXPECT_EQ(pixel(image, centre.x() + dx, centre.y()).rgb(), pagelook::accentRed().rgb()) << dx;
  }
}

TEST_F(PageRenders, weekStripWithWeekNumber) {
  set("showCalendarWeeks", true);
  set("highlightWeekend", true);
  WeekView strip;
  strip.setViewSettings(viewSettings());
  strip.visibleWeek = true;
  strip.resize(330, 50);
  strip.update(at("2026-03-26T00:00"), ViewType::portrait_WeekList);
  strip.setAppointments(march());
  // Today (Wednesday) has the red disc, the chosen day (Thursday) the grey one, and the week
  // number shows.
  const auto check = [&](const QImage& image) {
    const std::array<QRectF, 7>& cells = strip.stripLayout().cells;
    const auto disc = [&](int weekday) {
      return pixel(image, cells[weekday].center().x(), cells[weekday].top() + 7);
    };
    EXPECT_TRUE(testsupport::isReddish(disc(3)));
    const QColor chosen = disc(4);
    EXPECT_LT(std::abs(chosen.red() - chosen.blue()), 20);
    EXPECT_GT(std::abs(chosen.lightness() - disc(2).lightness()), 40) << "a grey disc on the background";
    const QRectF area = strip.stripLayout().weekNumber;
    EXPECT_GT(testsupport::inkIn(image, area, pixel(image, area.x() + 1, area.y() + 1)), 20);
  };
  check(render(strip, "weekstrip-light"));
  setTheme(7);
  strip.setViewSettings(viewSettings());
  strip.update(at("2026-03-26T00:00"), ViewType::portrait_WeekList);
  check(render(strip, "weekstrip-darkest-red"));
}

}  // namespace
}  // namespace monthtest
