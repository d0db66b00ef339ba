/*
 * Draws week pages to images and checks single pixels, box positions and the markers for items out
 * of view. The strip and the scroll view get the same list of items; the strip is there for the
 * all-day ones and the grid for the timed ones. A piece's rectangle is in the grid's coordinates,
 * so the tests add the strip's height and take off the scroll position to find it on the page.
 * After a change of theme or size they redraw the grid before they read its pieces or take a
 * picture.
 */
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "tests/views/week-grid/gridfixture.h"
#include "views/week-grid/gridinvisibleview.h"
#include "views/week-grid/timegridpainter.h"
#include "views/week-grid/weekalldayview.h"
#include "views/week-grid/weekweekscrollview.h"

namespace gridtest {
namespace {

// A week page as the pager builds it: the all-day strip above the grid's scroll view.
class WeekRenderTest : public GridTest {
 protected:
  void settingsChanged(const ViewSettings& settings) override {
    // Both pointers are null until SetUp has built the widgets, so a change that comes earlier has
    // no effect here; SetUp passes the settings on itself once they exist.
    if (strip) strip->allDayView()->setViewSettings(settings);
    if (scroll) scroll->setViewSettings(settings);
  }
  void SetUp() override {
    GridTest::SetUp();
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout makes the page the parent of both widgets, so they are deleted with it and the
    // raw pointers own nothing.
    layout->addWidget(strip = new WeekAllDayScrollView);
    // The stretch of 1 gives the grid the height that the strip leaves free.
    layout->addWidget(scroll = new WeekWeekScrollView, 1);
    settingsChanged(viewSettings());
    page.resize(739, 560);
    page.show();
    scroll->gridView()->setDelegate(&recorder);
    scroll->gridView()->setWeek(at("2026-03-25T12:00"));
  }
  void showBusyWeek() {
    using S = calendarstore::ParticipantStatus;
    VMEventPtr travel =
        event("Client visit\xF0\x9F\x9A\x97", "2026-03-24T13:00", "2026-03-24T15:00", {.calendar = work});
    travel->event->travelTime = 2700;
    // The literal is split because the e after the last escape is a hex digit and would be read as
    // part of it.
    travel->event->location =
        "Hafenstra\xC3\x9F"
        "e 4";
    // The texts are prepared only here, once the location is in place.
    travel->prepareTexts(true);
    VMEventPtr canceled = event("Retro", "2026-03-27T15:00", "2026-03-27T16:00", {.calendar = work});
    canceled->event->status = calendarstore::EventStatus::Canceled;
    // Tests take pieces from this list by position: 0 is Monday's stand-up and 8 the dentist, each
    // item before them giving one piece. A new item placed and timed before them would shift those
    // numbers.
    QList<VMAppointmentPtr> items{
        event("Stand-up", "2026-03-23T09:00", "2026-03-23T09:30", {.calendar = work}),
        event("Design review", "2026-03-23T10:00", "2026-03-23T12:00", {.calendar = work}),
        event("Lunch with Ana", "2026-03-23T11:00", "2026-03-23T12:30"),
        event("Stand-up", "2026-03-24T09:00", "2026-03-24T09:30", {.calendar = work}),
        travel,
        invitation("Board call", "2026-03-25T10:00", "2026-03-25T11:00", S::Declined),
        invitation("Vendor demo", "2026-03-25T11:30", "2026-03-25T12:30", S::Tentative),
        invitation("All hands", "2026-03-25T15:00", "2026-03-25T16:00", S::Pending),
        event("Dentist", "2026-03-25T16:30", "2026-03-25T17:15"),
        event("Workshop", "2026-03-26T16:00", "2026-03-28T11:00", {.calendar = work}),
        event("Focus time", "2026-03-26T09:00", "2026-03-26T12:00", {.calendar = work}),
        event("1:1", "2026-03-26T10:00", "2026-03-26T10:30", {.calendar = work}),
        event("Sync", "2026-03-26T10:15", "2026-03-26T11:00", {.calendar = work}),
        canceled,
        reminder("Pay rent", "2026-03-27T09:00", "2026-03-27T09:30"),
        reminder("Call mum", "2026-03-29T10:00", "2026-03-29T10:00"),
        event("Brunch", "2026-03-29T11:00", "2026-03-29T13:00"),
        event("Concert", "2026-03-27T19:00", "2026-03-27T21:00"),
        event("Holiday", "2026-03-23T00:00", "2026-03-25T00:00", {.calendar = readOnly, .allDay = true}),
        event("Conference", "2026-03-24T00:00", "2026-03-28T00:00", {.calendar = work, .allDay = true}),
        event("Birthday Ana", "2026-03-26T00:00", "2026-03-27T00:00", {.allDay = true}),
    };
    strip->update(items, at("2026-03-25T12:00"), ViewType::portrait_WeekWeek);
    scroll->setAppointments(items, false);
    scroll->gridView()->redrawAnimated();
    // Scrolls to 08:30, read from Monday's scale. The markers depend on the scroll position, so
    // they are refilled after it.
    scroll->verticalScrollBar()->setValue(
        int(scroll->gridView()->columns().days[0].y(at("2026-03-23T08:30"))));
    scroll->updateInvisibleItems();
  }

  QWidget page;
  WeekAllDayScrollView* strip = nullptr;
  WeekWeekScrollView* scroll = nullptr;
};

TEST_F(WeekRenderTest, aBusyWeekInLightAndDark) {
  set("dayStartsAt", 7);
  set("dayEndsAt", 21);
  showBusyWeek();
  const QImage light = render(page, "week-busy-light");
  // The now line lies on the hour lines' scale: exactly on the 14:00 line.
  const double nowY = scroll->gridView()->columns().days[2].y(at("2026-03-25T14:00")) + strip->height() -
                      scroll->verticalScrollBar()->value();
  // x = 600 lies in Saturday's column, 540 to 640, where nothing is drawn at 14:00. No box can
  // hide the line there, and finding it shows that it runs beyond Wednesday.
  EXPECT_EQ(pixel(light, 600, nowY + 0.25).rgb(), QColor(221, 31, 41).rgb());
  // The Monday stand-up's box is filled with its calendar's light shade.
  const QRectF standup = scroll->gridView()->pieces()[0].rect.translated(
      0, strip->height() - scroll->verticalScrollBar()->value());
  // 30 pt in and 3 pt above the bottom, the sample keeps clear of the colour bar on the left and
  // of the title at the top.
  EXPECT_EQ(pixel(light, standup.x() + 30, standup.y() + standup.height() - 3).rgb(),
            scroll->gridView()->pieces()[0].item->lighterColor.rgb());
  setTheme(3);
  scroll->gridView()->redrawAnimated();
  const QImage dark = render(page, "week-busy-dark");
  EXPECT_EQ(pixel(dark, standup.x() + 30, standup.y() + standup.height() - 3).rgb(),
            scroll->gridView()->pieces()[0].item->darkerColor.rgb());
}

TEST_F(WeekRenderTest, aCrowdedHourAndACancelledItemInLightAndDark) {
  QList<VMAppointmentPtr> items = crowdedHour("2026-03-25T10:00", "2026-03-25T11:00", personal, work);
  items.append(cancelled("Christmas party", "2026-03-26T10:00", "2026-03-26T11:30", work));
  items.append(event("Team onboarding", "2026-03-27T10:00", "2026-03-27T10:30"));
  strip->update(items, at("2026-03-25T12:00"), ViewType::portrait_WeekWeek);
  scroll->setAppointments(items, false);
  WeekWeekView& grid = *scroll->gridView();
  grid.redrawAnimated();
  // Lays the page out at once: the strip's height depends on its new items, and dy below is worked
  // out from it.
  page.layout()->activate();
  for (const auto& [theme, name] : {std::pair{0, "week-crowded-light"}, std::pair{3, "week-crowded-dark"}}) {
    setTheme(theme);
    grid.redrawAnimated();
    scroll->verticalScrollBar()->setValue(int(grid.columns().days[2].y(at("2026-03-25T09:30"))));
    // Takes a y in the grid to a y on the page: down by the strip's height, up by the amount
    // scrolled.
    const double dy = strip->height() - scroll->verticalScrollBar()->value();
    const QImage image = render(page, name);
    const std::vector<GridPiece>& pieces = grid.pieces();
    // Eight pieces of the crowd, then the cancelled event and the onboarding. The indices below
    // rest on this count, so the test stops here if it is off.
    ASSERT_EQ(pieces.size(), 10u);
    for (size_t i = 0; i < 8; ++i) {
      // Eight boxes at least 32 pt wide inside a 100 pt column leave at most 68 pt for seven
      // steps, so the lanes lie less than 10 pt apart. The 1e-9 allows for rounding.
      EXPECT_GE(pieces[i].rect.width(), 32 - 1e-9) << "box " << i;
      EXPECT_LE(pieces[i].rect.right(), 240 + grid.columns().dayWidth) << "box " << i << " stays in its day";
    }
    // The first lanes show their colour bars, the last box lies on top.
    for (size_t i : {0, 1, 2, 7})
      EXPECT_EQ(pixel(image, pieces[i].rect.x() + 1, pieces[i].rect.y() + dy + 20).rgb(),
                pieces[i].item->color.rgb())
          << "box " << i;
    // The cancelled title is struck through: its text colour runs along the line.
    const GridPiece& struck = pieces[8];
    // The strip of the title is searched for pixels in the item's own text colour, which differs
    // by theme, so the check holds in light and dark alike.
    EXPECT_GE(
        struckPixels(image, struck.rect.translated(4, dy + 2), 10, itemTextColor(*struck.item, theme == 0)),
        50)
        << name << ": a line through the title";
  }
  // The popover's portrait width: columns of 44 pt.
  page.resize(350, 560);
  // The layout has to take up the new size before the redraw, which works the columns out from the
  // grid's width.
  page.layout()->activate();
  grid.redrawAnimated();
  scroll->verticalScrollBar()->setValue(int(grid.columns().days[2].y(at("2026-03-25T09:30"))));
  render(page, "week-crowded-portrait");
  // The lanes come closer there: each box starts a few points right of the one before.
  for (size_t i = 0; i < 8; ++i) {
    if (i > 0) {
      // Seven steps of at least 3 pt take 21 of the column's 44 pt, so each colour bar can still
      // be told apart while the last box keeps some width.
      EXPECT_GE(grid.pieces()[i].rect.x() - grid.pieces()[i - 1].rect.x(), 3) << "box " << i;
    }
    EXPECT_LE(grid.pieces()[i].rect.right(), grid.columns().x0 + 3 * grid.columns().dayWidth) << "box " << i;
  }
}

TEST_F(WeekRenderTest, aDragInProgress) {
  showBusyWeek();
  WeekWeekView& grid = *scroll->gridView();
  scroll->verticalScrollBar()->setValue(int(grid.columns().days[0].y(at("2026-03-23T13:30"))));
  const QRectF dentist = grid.pieces()[8].rect;
  // The press takes grid coordinates, so the scroll position doesn't enter into it.
  press(grid, dentist.center());
  // 100 pt to the right is one day, from Wednesday to Thursday, and 60 pt up takes the 16:30 start
  // into the hour from 15:00. The check below leaves the minutes open.
  moveTo(grid, dentist.center() + QPointF(100, -60));
  render(page, "week-drag");
  EXPECT_TRUE(grid.holdsItem());
  // Read before the release, while the drag still holds its event.
  EXPECT_TRUE(local(grid.moveEvent()->event->startDate).startsWith("2026-03-26T15:"));
  release(grid, dentist.center() + QPointF(100, -60));
}

TEST_F(WeekRenderTest, markersForItemsOutOfView) {
  showBusyWeek();
  // At 11:45 the morning's items lie above the view and the late ones below it, so both strips
  // have something to mark.
  scroll->verticalScrollBar()->setValue(int(scroll->gridView()->columns().days[0].y(at("2026-03-23T11:45"))));
  scroll->updateInvisibleItems();
  render(page, "week-markers");
  EXPECT_FALSE(scroll->invisibleItemsViewTop()->items.isEmpty());
  EXPECT_FALSE(scroll->invisibleItemsViewBottom()->items.isEmpty());
}

// A pager's neighbour page lies beside the pager's rectangle: a scroll there leaves its markers
// for the strips' next paint, which fills them as an explicit refill does.
TEST_F(WeekRenderTest, anOffScreenPageFillsItsMarkersWhenItsStripsPaint) {
  QWidget pager;
  pager.resize(739, 560);
  page.setParent(&pager);
  page.setGeometry(739, 0, 739, 560);
  // setParent hides a widget, so the page has to be shown again under its new parent.
  page.show();
  pager.show();
  showBusyWeek();
  WeekGridInvisibleView* top = scroll->invisibleItemsViewTop();
  WeekGridInvisibleView* bottom = scroll->invisibleItemsViewBottom();
  // showBusyWeek has just refilled the markers explicitly. They are emptied so that whatever is
  // found later comes from the scroll or from a paint.
  for (WeekGridInvisibleView* strip : {top, bottom}) strip->items.clear();
  scroll->verticalScrollBar()->setValue(int(scroll->gridView()->columns().days[0].y(at("2026-03-23T11:45"))));
  EXPECT_TRUE(top->items.isEmpty() && bottom->items.isEmpty()) << "filled off screen";
  page.move(0, 0);
  // grab paints the pager and its children before it returns, so the strips have filled their
  // markers by the next line.
  pager.grab();
  // These are copies, as the explicit refill below writes to the same lists.
  const QList<QColor> painted[] = {top->items, bottom->items};
  EXPECT_FALSE(painted[0].isEmpty());
  EXPECT_FALSE(painted[1].isEmpty());
  scroll->updateInvisibleItems();
  EXPECT_EQ(painted[0], top->items);
  EXPECT_EQ(painted[1], bottom->items);
  // The page is a member of the fixture and the pager a local: left as its child, the page would
  // be deleted by the pager's destructor and then destroyed a second time. The checks above are
  // EXPECTs, so a failed one still gets here.
  page.setParent(nullptr);
}

TEST_F(WeekRenderTest, anAllDayStripOfSeveralRows) {
  QList<VMAppointmentPtr> items;
  // The second date is the midnight after the last day: the first item covers Monday to Wednesday,
  // the second Tuesday alone.
  const char* days[][2] = {{"2026-03-23", "2026-03-26"}, {"2026-03-24", "2026-03-25"},
                           {"2026-03-25", "2026-03-30"}, {"2026-03-21", "2026-03-24"},
                           {"2026-03-26", "2026-03-28"}, {"2026-03-24", "2026-03-28"}};
  int i = 0;
  for (auto& d : days) {
    const QByteArray a = QByteArray(d[0]) + "T00:00", b = QByteArray(d[1]) + "T00:00";
    ++i;
    items.append(event(QString("All-day %1").arg(i), a.constData(), b.constData(),
                       {.calendar = i % 2 ? work : personal, .allDay = true}));
  }
  // A timed event over several days gets only its start and end pieces in the grid, so the days
  // between are left to the strip.
  items.append(event("Retreat", "2026-03-23T15:00", "2026-03-27T10:00"));
  strip->update(items, at("2026-03-25T12:00"), ViewType::portrait_WeekWeek);
  page.layout()->activate();
  render(*strip->allDayView(), "week-allday-rows");
  // Tuesday is the fullest day, with items 1, 2 and 6 and the middle of the retreat: four rows of
  // 21 pt and 2 pt more, 86 in all.
  EXPECT_GE(strip->allDayView()->contentHeight(), 4 * 21 + 2);
  // The strip grows with its rows up to 111 pt; taller content has to be scrolled.
  EXPECT_EQ(strip->height(), std::min(111, int(strip->allDayView()->contentHeight())));
}

// A title lying under the box of a piece painted later is left out only where none of it
// would show: the picture stays the one that painting each piece over the last one gives.
TEST_F(WeekRenderTest, titlesUnderALaterBoxLeaveThePictureAsItWas) {
  VMEventPtr under = event("Under a later box", "2026-03-25T10:00", "2026-03-25T11:00");
  VMEventPtr over = event("Over", "2026-03-25T10:00", "2026-03-25T11:00", {.calendar = work});
  // The edges lie off whole pixels at both pixel ratios, so the boxes get blended edges, where a
  // title left out wrongly would show.
  const QRectF first(10.5, 10.65, 40, 45.3);
  // The same place, half a point off, and edges swept across the title's: narrower boxes and
  // lower ones, where the title's glyphs end just inside or just past the later box.
  std::vector<QRectF> later{first, first.translated(0.5, 0.5)};
  // The sweeps take the right edge in by up to 29.5 pt, the top down by up to 11.75 and the left
  // edge over by up to 5.75. With the two places above that makes 134 later boxes for each pixel
  // ratio.
  for (double w = 0; w < 30; w += 0.5) later.push_back(first.adjusted(0, 0, -w, 0));
  for (double y = 0; y < 12; y += 0.25) later.push_back(first.translated(0, y));
  for (double x = 0; x < 6; x += 0.25) later.push_back(first.translated(x, 0));
  for (const double dpr : {1.0, 2.0}) {
    const GridLook look = GridLook::make(GridLook::Grid::week, 0, true, dpr);
    for (const QRectF& rect : later) {
      std::vector<GridPiece> pieces(2);
      pieces[0].rect = first;
      // Pieces hold plain pointers; under and over keep the events alive for the whole test.
      pieces[0].item = pieces[0].event = under.get();
      pieces[1].rect = rect;
      pieces[1].item = pieces[1].event = over.get();
      const auto image = [dpr] {
        QImage image(QSize(80, 80) * dpr, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, painting stays in points: at 2x the image has 160 pixels a side but
        // still covers 80 by 80 pt.
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::white);
        return image;
      };
      QImage together = image(), apart = image();
      PieceTextCache texts;
      {
        // The painter lives in a block of its own so that it has finished with the image before
        // the comparison.
        QPainter p(&together);
        paintPieces(p, pieces, look, texts);
      }
      {
        QPainter p(&apart);
        // Each call sees a single piece, so it knows of no later box and has no ground to leave a
        // title out. This is the picture to match.
        paintPieces(p, {pieces[0]}, look, texts);
        paintPieces(p, {pieces[1]}, look, texts);
      }
      EXPECT_TRUE(together == apart) << "at " << dpr << "x over " << rect.x() << "," << rect.y() << " "
                                     << rect.width() << "x" << rect.height();
    }
  }
}

// A week other than today's opens with the hour of its earliest timed start 28 pt below the top,
// also when that start falls on the day the clocks go back.
TEST_F(WeekRenderTest, aWeekOpensAtTheHourOfItsEarliestStart) {
  set("dayStartsAt", 0);
  set("dayEndsAt", 24);
  WeekWeekView& grid = *scroll->gridView();
  grid.setWeek(at("2026-10-21T12:00"));  // Monday 19 to Sunday 25 October, the autumn change
  struct Case {
    const char* name;
    QList<VMAppointmentPtr> items;
    // The hour expected at the top, or none when the week has no timed item, for which the target
    // is 0.
    std::optional<int> hour;
  };
  // Earliest goes by the time of day and not by the date: Thursday's 09:40 comes before Tuesday's
  // 10:15, and the hour is rounded down to 9. On the day of the change 04:30 is five and a half
  // hours after midnight and must still give 4. A start before the week doesn't count, though its
  // event reaches into Monday.
  const Case cases[] = {
      {"two days",
       {event("A", "2026-10-20T10:15", "2026-10-20T11:00"),
        event("B", "2026-10-22T09:40", "2026-10-22T10:00")},
       9},
      {"on the change",
       {event("A", "2026-10-19T08:00", "2026-10-19T09:00"),
        event("B", "2026-10-25T01:30", "2026-10-25T04:00")},
       1},
      {"after the change",
       {event("A", "2026-10-25T04:30", "2026-10-25T05:00"),
        event("B", "2026-10-24T06:00", "2026-10-24T07:00")},
       4},
      {"all-day left out",
       {event("A", "2026-10-19T00:00", "2026-10-20T00:00", {.allDay = true}),
        event("B", "2026-10-23T12:00", "2026-10-23T13:00")},
       12},
      {"started before the week",
       {event("A", "2026-10-18T23:00", "2026-10-19T02:00"),
        event("B", "2026-10-21T11:00", "2026-10-21T12:00")},
       11},
      {"none", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    scroll->setAppointments(c.items, false);
    // Monday's scale serves for a start on any day, since a clock hour has the same height in each
    // column.
    const TimeScale& scale = grid.columns().days.first();
    const double expected = c.hour ? scale.y(scale.atClockHour(*c.hour)) - 28 : 0.0;
    // The target is dereferenced next, so a case without one has to end the test here.
    ASSERT_TRUE(scroll->firstItemTarget()) << c.name;
    EXPECT_DOUBLE_EQ(*scroll->firstItemTarget(), expected) << c.name;
  }
}

}  // namespace
}  // namespace gridtest
