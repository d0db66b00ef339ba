/*
 * Checks how the week and day grids lay out and paint items: overlapping items stay clickable,
 * titles stand out from their background, short boxes cut their text and cancelled events are
 * struck through. BothGridsTest holds a page of each kind, both reporting to one recorder. A test
 * gives a page its size and appointments, calls redrawAnimated(), then reads the grid's pieces to
 * know where to click or which part of a rendered image to measure. The pieces belong to the last
 * layout, so they are read after the redraw.
 */
#include <QScrollBar>
#include <array>
#include <cmath>
#include <map>

#include "tests/views/week-grid/gridfixture.h"
#include "tests/views/week-grid/ownspot.h"
#include "views/day-grid/weekdayscrollview.h"
#include "views/week-grid/weekweekscrollview.h"

namespace gridtest {
namespace {

using S = calendarstore::ParticipantStatus;

// Contrast as WCAG measures it, kept apart from the painter's own.
double luminance(QColor c) {
  // Undoes the sRGB encoding, since luminance is a weighted sum of linear light; the weights add
  // up to 1, so white gives 1.
  const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter: black and white
  // give 1.05 / 0.05 = 21, equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a title's ink against what lies behind it, over its first line: the
// commonest colour there is the background, the pixel furthest from it the text.
double titleContrast(const QImage& image, const QRectF& line) {
  const qreal dpr = image.devicePixelRatio();
  // The line comes in points and the image counts pixels: 40 by 14 pt at a ratio of 2 is 80 by 28
  // pixels. Cutting to the image keeps pixel() from reading outside it.
  const QRect pixels = QRectF(line.topLeft() * dpr, line.size() * dpr).toAlignedRect() & image.rect();
  std::map<QRgb, int> counts;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x) ++counts[image.pixel(x, y)];
  // With no pixels there is no commonest colour to dereference. The 0 returned is below any real
  // contrast, so the caller's check fails.
  if (counts.empty()) return 0;
  const QColor background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                            })->first;
  double best = 1;
  // Smoothed letter edges lie between text and background and give lower ratios, so the greatest
  // one stands for the full ink.
  for (const auto& [rgb, n] : counts) best = std::max(best, contrast(QColor(rgb), background));
  return best;
}

// Every look of an item, on a light and on a dark calendar colour.
struct Look {
  // hasBox chooses the contrast a title must reach. An empty status stands for the user's own
  // event, and canceled is kept apart from it because an invitation may be both pending and
  // cancelled.
  const char* name;
  std::optional<S> status;
  bool canceled;
  bool hasBox;
};
// The order counts: check() finds a piece's look by its index, and the contrast test places look k
// on day 23 + k in the week and at hour 8 + k in the day.
const Look kLooks[] = {
    {"own", std::nullopt, false, true},          {"accepted", S::Accepted, false, true},
    {"declined", S::Declined, false, false},     {"tentative", S::Tentative, false, false},
    {"pending", S::Pending, false, false},       {"cancelled invitation", S::Pending, true, false},
    {"own cancelled", std::nullopt, true, true},
};

// A week page and a day page side by side: the week of Wednesday 25 March, and Thursday 26
// March (not today).
class BothGridsTest : public GridTest {
 protected:
  // Both pages take every change, so a test can switch between them without setting anything
  // twice.
  void settingsChanged(const ViewSettings& settings) override {
    week.setViewSettings(settings);
    day.setViewSettings(settings);
  }
  void SetUp() override {
    GridTest::SetUp();
    // The casts give the list one element type; pointers to the two page classes would not deduce
    // a common one.
    for (TimeGridScrollView* page :
         {static_cast<TimeGridScrollView*>(&week), static_cast<TimeGridScrollView*>(&day)})
      page->show();
    week.gridView()->setDelegate(&recorder);
    day.gridView()->setDelegate(&recorder);
    week.gridView()->setWeek(at("2026-03-25T12:00"));
    day.setDate(at("2026-03-26T12:00"));
  }

  struct Pattern {
    const char* name;
    int startStep;   // minutes between the starts
    int length;      // minutes
    int shortening;  // minutes each is shorter than the one before
  };

  QList<VMAppointmentPtr> interviews(const char* day, const Pattern& pattern, int count) {
    QList<VMAppointmentPtr> items;
    const Date ten = at((QString(day) + "T10:00").toLatin1().constData());
    for (int i = 0; i < count; ++i) {
      // The dates given here are placeholders that setDates() replaces below. The calendar
      // alternates, so neighbours in a pile differ in colour.
      VMEventPtr e = event(QString("Interview %1").arg(i + 1), "2026-03-25T10:00", "2026-03-25T11:00",
                           {.calendar = i % 2 ? work : personal});
      const Date start = ten + 60.0 * i * pattern.startStep;
      // Dates count in seconds, hence the 60. In the nested pattern the twelfth item lasts 130 -
      // 11 * 10 = 20 minutes, so lengths stay positive up to twelve items.
      e->setDates(start, start + 60.0 * (pattern.length - i * pattern.shortening));
      items.append(e);
    }
    return items;
  }

  // Every piece keeps a strip of its own a few points wide, and a double click there opens it.
  void checkEveryItemOpens(TimeGridScrollView& page, TimeGridView& grid, const QString& row) {
    // A copy, because the double clicks below go to the same grid and the loop must not depend on
    // its list staying unchanged.
    const std::vector<GridPiece> pieces = grid.pieces();
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto [point, width] = ownSpot(pieces, i);
      EXPECT_GE(width, 3) << row.toStdString() << ": item " << i + 1 << " lies under later ones";
      // Without a strip there is nowhere to click; the expectation above has already reported it.
      if (width <= 0) continue;
      // Brings the spot to about 100 pt below the visible top; the scroll bar itself limits values
      // outside its range.
      page.verticalScrollBar()->setValue(int(point.y()) - 100);
      // Emptied for each item, so the comparison also catches a click that opened a neighbour or
      // opened something twice.
      recorder.calls.clear();
      doubleClick(grid, point);
      EXPECT_EQ(recorder.calls, QStringList{"open:" + pieces[i].item->fullTitleNoAttachment.value_or("")})
          << row.toStdString() << ": a double click on item " << i + 1 << "'s own strip";
    }
  }

  VMEventPtr item(const Look& look, const char* start, const char* end, const CalendarPtr& calendar) {
    // The same title throughout, so that differences in contrast come from the look, the calendar
    // colour or the theme and not from the letters.
    VMEventPtr e = event(QString("Board meeting"), start, end, {.calendar = calendar});
    e->invitationStatus = look.status;
    if (look.canceled) e->event->status = calendarstore::EventStatus::Canceled;
    return e;
  }
  // The title's first line of each piece, in order.
  void check(TimeGridView& grid, const QString& name, int theme, int perColour) {
    const QImage image = render(grid, name);
    const std::vector<GridPiece>& pieces = grid.pieces();
    // Two calendar colours times the looks, one piece each: 14 for seven looks. On a mismatch the
    // assertion leaves this helper, not the test that called it.
    ASSERT_EQ(pieces.size(), size_t(2 * perColour));
    for (size_t i = 0; i < pieces.size(); ++i) {
      // Relies on the pieces following the order in which the items were added, all looks in one
      // colour and then all in the other: piece 9 is look 2 in the second colour.
      const Look& look = kLooks[i % size_t(perColour)];
      const QRectF r = pieces[i].rect;
      // Starts a little inside the piece, past its edge, and spans 40 by 14 pt, about the first
      // words of a title line.
      const double ratio = titleContrast(image, QRectF(r.x() + 3, r.y() + 1, 40, 14));
      const QString row = QString("%1, theme %2, %3 on %4")
                              .arg(name)
                              .arg(theme)
                              .arg(look.name)
                              .arg(pieces[i].item->color.name());
      // A box's text follows the box rule; text without one reads as body text does.
      EXPECT_GE(ratio, look.hasBox ? 2.5 : 4.5) << row.toStdString();
    }
  }

  WeekWeekScrollView week;
  WeekDayScrollView day;
};

TEST_F(BothGridsTest, everyOverlappingItemKeepsAClickableStripOfItsOwn) {
  // In the staggered pattern the twelfth item starts at 10:55, before the first ends at 11:00, so
  // all twelve still overlap.
  const Pattern patterns[] = {
      {"same hour", 0, 60, 0}, {"staggered", 5, 60, 0}, {"quarter hours", 0, 15, 0}, {"nested", 0, 130, 10}};
  // Three widths, four patterns and eleven counts make 132 layouts, each tried on both pages.
  for (int width : {350, 400, 700})
    for (const Pattern& pattern : patterns)
      for (int count = 2; count <= 12; ++count) {
        const QString row = QString("%1 pt, %2, %3 items").arg(width).arg(pattern.name).arg(count);
        week.resize(width, 560);
        week.setAppointments(interviews("2026-03-25", pattern, count), false);
        week.gridView()->redrawAnimated();
        // The items stay within one day, so each must yield exactly one piece; the indices in the
        // messages depend on that.
        ASSERT_EQ(week.gridView()->pieces().size(), size_t(count));
        checkEveryItemOpens(week, *week.gridView(), "week, " + row);
        day.resize(width, 560);
        day.setAppointments(interviews("2026-03-26", pattern, count), false);
        day.gridView()->redrawAnimated();
        ASSERT_EQ(day.gridView()->pieces().size(), size_t(count));
        checkEveryItemOpens(day, *day.gridView(), "day, " + row);
        // Expectations do not end a test, so without this one broken layout would be followed by
        // reports from the many after it.
        if (HasFailure()) return;
      }
}

TEST_F(BothGridsTest, everyLooksTitleReadsOnWhatLiesBehindIt) {
  const CalendarPtr navy = calendar("Board", QColor(0, 0, 128));
  for (int theme : {0, 1, 3, 6}) {
    setTheme(theme);
    QList<VMAppointmentPtr> weekItems, dayItems;
    for (const CalendarPtr& colour : {personal, navy}) {
      // The second colour gets its own hours, 14:00 in the week and the half hour in the day, so
      // no item overlaps another and hides its title.
      const bool second = colour == navy;
      for (size_t k = 0; k < std::size(kLooks); ++k) {
        const QString dayOf = QString("2026-03-%1T").arg(23 + int(k));
        // Hides the fixture's at() inside this loop. It returns a byte array whose temporary lives
        // until the full expression ends, long enough for the constData() pointers passed to
        // item().
        const auto at = [](const QString& s) { return s.toLatin1(); };
        weekItems.append(item(kLooks[k], at(dayOf + (second ? "14:00" : "10:00")).constData(),
                              at(dayOf + (second ? "15:00" : "11:00")).constData(), colour));
        // Look 0 takes 08:00 to 08:25 and, in the second colour, 08:30 to 08:55; look 6 does the
        // same from 14:00.
        const int hour = 8 + int(k);
        const QString from =
            QString("2026-03-26T%1:%2").arg(hour, 2, 10, QChar('0')).arg(second ? "30" : "00");
        const QString to = QString("2026-03-26T%1:%2").arg(hour, 2, 10, QChar('0')).arg(second ? "55" : "25");
        dayItems.append(item(kLooks[k], at(from).constData(), at(to).constData(), colour));
      }
    }
    week.resize(739, 304);  // a grid of 608 pt: 50 pt an hour, 100-pt columns
    week.setAppointments(weekItems, false);
    week.gridView()->redrawAnimated();
    check(*week.gridView(), QString("week-looks-theme%1").arg(theme), theme, int(std::size(kLooks)));
    day.resize(345, 304);
    day.setAppointments(dayItems, false);
    day.gridView()->redrawAnimated();
    check(*day.gridView(), QString("day-looks-theme%1").arg(theme), theme, int(std::size(kLooks)));
  }
}

TEST_F(BothGridsTest, aShortBoxShowsItsTitlesFirstLineCutAtItsBottom) {
  struct Row {
    const char* name;
    bool dayGrid;
    int pageHeight;  // the grid is twice as high
    const char* textSize;
    int size;
    bool isReminder;
    const char* start;
    const char* end;
  };
  const Row rows[] = {
      {"a quarter-hour event, 12 pt", false, 304, "fontWeek", 0, false, "10:00", "10:15"},
      {"a reminder due at its start, 12 pt", false, 304, "fontWeek", 0, true, "10:00", "10:00"},
      {"22 minutes, one step bigger", false, 230, "fontWeek", 1, false, "15:00", "15:22"},
      {"a reminder due at its start, much bigger", true, 304, "fontDay", 8, true, "10:00", "10:00"},
  };
  // A text size stays set for the rows after it. That does no harm, since the week rows each set
  // fontWeek and the one day row sets fontDay.
  for (const Row& row : rows) {
    set(row.textSize, row.size);
    TimeGridScrollView& page = row.dayGrid ? static_cast<TimeGridScrollView&>(day) : week;
    TimeGridView& grid = row.dayGrid ? static_cast<TimeGridView&>(*day.gridView()) : *week.gridView();
    const QByteArray date = row.dayGrid ? "2026-03-26T" : "2026-03-25T";
    // Named byte arrays, so the constData() pointers used below stay valid.
    const QByteArray start = date + row.start, end = date + row.end;
    VMAppointmentPtr item = row.isReminder
                                ? VMAppointmentPtr(reminder("Vet", start.constData(), end.constData()))
                                : VMAppointmentPtr(event("Vet", start.constData(), end.constData()));
    page.resize(row.dayGrid ? 345 : 739, row.pageHeight);
    page.setAppointments({item}, false);
    grid.redrawAnimated();
    ASSERT_EQ(grid.pieces().size(), 1u) << row.name;
    const QRectF box = grid.pieces()[0].rect;
    const QImage image = render(grid, QString("short-box-%1").arg(&row - rows));
    // Letters of the title in the box (right of the day grid's check square), and nothing of
    // them below it.
    const double left = box.x() + (row.dayGrid && row.isReminder ? 19 : 3);
    // Ink is measured against the box's lighter colour here, and against white below the box. The
    // second area starts half a point lower, as a fractional bottom edge can share its pixel row
    // with the box.
    EXPECT_GE(testsupport::inkIn(image, QRectF(left, box.y(), 40, box.height()), item->lighterColor), 12)
        << row.name << ": a box of " << box.height() << " pt";
    EXPECT_EQ(testsupport::inkIn(image, QRectF(left, box.bottom() + 0.5, 40, 4), Qt::white), 0)
        << row.name << ": text below the box";
  }
}

// Each row below the title, rendered with and without the cancellation: only the strike
// through it differs.
TEST_F(BothGridsTest, aCancelledEventsWholeTextTitleTimesAndPlaceIsMadeWithTheCancelledAttributes) {
  struct Row {
    const char* name;
    bool dayGrid;
    const char* start;
    const char* end;
  };
  const Row rows[] = {
      {"week box", false, "2026-03-25T10:00", "2026-03-25T12:00"},
      {"week first day", false, "2026-03-25T15:00", "2026-03-26T10:00"},
      {"week last day", false, "2026-03-24T15:00", "2026-03-25T12:00"},
      {"day box", true, "2026-03-26T10:00", "2026-03-26T12:00"},
      {"day first day", true, "2026-03-26T15:00", "2026-03-27T10:00"},
      {"day last day", true, "2026-03-25T15:00", "2026-03-26T12:00"},
  };
  for (int theme : {0, 3})
    for (const Row& row : rows) {
      setTheme(theme);
      const std::string where = std::string(row.name) + ", theme " + std::to_string(theme);
      // Indexed by the canceled flag and then by line, so both renderings of a row can be compared
      // after the inner loop.
      std::array<int, 3> struck[2];  // per line: without, then with the cancellation
      for (bool canceled : {false, true}) {
        VMEventPtr retro = event("Retro", row.start, row.end, {.calendar = work});
        if (canceled) retro->event->status = calendarstore::EventStatus::Canceled;
        retro->event->location = "Room 4";
        // Comes after the status and the location are set, so that the prepared texts can take
        // both into account.
        retro->prepareTexts(true);
        TimeGridScrollView& page = row.dayGrid ? static_cast<TimeGridScrollView&>(day) : week;
        TimeGridView& grid = row.dayGrid ? static_cast<TimeGridView&>(*day.gridView()) : *week.gridView();
        // Columns wide enough that the times take one line.
        page.resize(row.dayGrid ? 345 : 1100, 304);
        page.setAppointments({retro}, false);
        grid.redrawAnimated();
        const std::vector<GridPiece>& pieces = grid.pieces();
        ASSERT_FALSE(pieces.empty()) << where;
        const GridPiece& piece =
            pieces.back().rect.y() > 8 || pieces.size() == 1 ? pieces.back() : pieces.front();
        const QImage image =
            render(grid, QString("cancelled-%1-%2-%3").arg(theme).arg(&row - rows).arg(canceled));
        // From here on week is this flag and hides the page of the same name, which is why the
        // page and grid are chosen above.
        const bool week = !row.dayGrid;
        const int size = week ? 10 : 12;
        QFont font;
        font.setPixelSize(size);
        font.setWeight(QFont::Medium);
        // The title, times and place are taken to be one line height apart, so each must fit on a
        // single line; the wide week page sees to that.
        const double line = QFontMetricsF(font).height();
        // The text inset differs by grid and kind: none for a day grid's start piece, 2 pt in the
        // week grid, 4 pt for the day grid's other pieces.
        const double top = piece.kind == GridPiece::Kind::start && !week ? 0 : week ? 2 : 4;
        const QRectF title = piece.rect.adjusted(week ? 4 : 6, top, 0, 0);
        const bool fades = piece.kind != GridPiece::Kind::box;
        // The pixel count needs the exact text colour: pieces other than boxes use the item's
        // darker colour in the light theme, and the rest use what itemTextColor() gives.
        const QColor ink =
            fades && theme == 0 ? piece.item->darkerColor : itemTextColor(*piece.item, theme == 0);
        for (int k : {0, 1, 2})
          struck[canceled][size_t(k)] = struckPixels(image, title.translated(0, k * line), size, ink);
      }
      for (int k : {0, 1, 2}) {
        // Letters cross the strike's row but leave gaps. At a ratio of 2 the row holds 60 pixels,
        // and plain text must fill fewer than 45.
        EXPECT_LT(struck[0][size_t(k)], 45) << where << ": line " << k << " uncancelled";
        // Compared with the same line unstruck, since the letters alone already match some pixels:
        // a line with 30 must reach 50 once cancelled.
        EXPECT_GE(struck[1][size_t(k)], struck[0][size_t(k)] + 20) << where << ": line " << k << " is struck";
      }
    }
}

}  // namespace
}  // namespace gridtest
