/*
 * Pins, in points, where the week grid puts the boxes of a week's appointments: start and end
 * pieces of long items, lanes for overlapping ones, clipping to the shown hours and the room left
 * for text. Most tests send items through the grid and read back its pieces, and the expected
 * numbers follow from the size of an hour and a column. The text tests call titleLengthIn and
 * PieceTextCache directly. The last test runs layoutTimedItems twice on the same columns, once
 * with each overlap rule, and checks the text limits against a plain loop over pairs.
 */
#include <QGlyphRun>
#include <random>

#include "tests/views/week-grid/gridfixture.h"
#include "views/week-grid/weekweekview.h"

namespace gridtest {
namespace {

using Kind = GridPiece::Kind;

// Hours 8-20 on 608 pt (50 pt an hour) and columns of 100 pt from x = 40; Monday is 40,
// Wednesday 240.
class WeekLayoutTest : public GridTest {
 protected:
  void settingsChanged(const ViewSettings& settings) override { grid.setViewSettings(settings); }
  void SetUp() override {
    GridTest::SetUp();
    // 8 pt above the 08:00 line and 12 hours of 50 pt make 608, so a time's y is 8 + 50 * (hour -
    // 8): 10:00 lies at 108.
    grid.resize(739, 608);
    // A noon in midweek picks the week of Monday 23 to Sunday 29 March.
    grid.setWeek(at("2026-03-25T12:00"));
  }
  // Hands back a reference to the grid's own pieces, so the next call changes what an earlier
  // result shows. A test that lays out twice checks the first result before it makes the second
  // call.
  const std::vector<GridPiece>& layout(const QList<VMAppointmentPtr>& items) {
    grid.setAppointments(items);
    grid.redrawAnimated();
    return grid.pieces();
  }
  static QRectF r(double x, double y, double w, double h) { return QRectF(x, y, w, h); }

  WeekWeekView grid;
};

// 10:00 to 11:00 is 108 to 158, and stopping a point short leaves 49 pt. Across, the box starts
// half a point inside its column and is 98 pt wide.
TEST_F(WeekLayoutTest, aOneDayEventSpansToOnePointAboveItsEnd) {
  const auto& pieces = layout({event("Call", "2026-03-25T10:00", "2026-03-25T11:00")});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].kind, Kind::box);
  EXPECT_EQ(pieces[0].rect, r(240.5, 108, 98, 49));
  EXPECT_FALSE(pieces[0].moved);
}

TEST_F(WeekLayoutTest, travelTimeAddsABandAbove) {
  VMEventPtr e = event("Call", "2026-03-25T10:00", "2026-03-25T11:00");
  // Travel time is in seconds: 1800 are half an hour or 25 pt, so the top goes up from 108 to 83
  // and the height from 49 to 74, while the bottom stays at 157.
  e->event->travelTime = 1800;
  const auto& pieces = layout({e});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].rect, r(240.5, 83, 98, 74));
  EXPECT_DOUBLE_EQ(pieces[0].band, 25);
}

// Each lane starts 20 pt further right and the right edge stays at 338.5, so the widths go 98, 78,
// 58. The reminder starts later than the events but overlaps both, which puts it in the third
// lane.
TEST_F(WeekLayoutTest, overlappingItemsMoveRightOneLaneEach) {
  const auto& pieces = layout({event("A", "2026-03-25T10:00", "2026-03-25T11:00"),
                               event("B", "2026-03-25T10:00", "2026-03-25T11:00"),
                               reminder("C", "2026-03-25T10:15", "2026-03-25T10:45")});
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].rect.x(), 240.5);
  EXPECT_DOUBLE_EQ(pieces[1].rect.x(), 260.5);
  EXPECT_DOUBLE_EQ(pieces[1].rect.width(), 78);
  EXPECT_DOUBLE_EQ(pieces[2].rect.x(), 280.5);
  EXPECT_DOUBLE_EQ(pieces[2].rect.width(), 58);
  EXPECT_TRUE(pieces[1].moved && pieces[2].moved);
}

// Both orders are tried: an item that starts just where another ends must not count as
// overlapping, whichever of them comes first.
TEST_F(WeekLayoutTest, itemsThatOnlyMeetStayInTheirLane) {
  for (bool reversed : {false, true}) {
    QList<VMAppointmentPtr> items{event("A", "2026-03-25T10:00", "2026-03-25T11:00"),
                                  event("B", "2026-03-25T11:00", "2026-03-25T12:00")};
    if (reversed) std::swap(items[0], items[1]);
    const auto& pieces = layout(items);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_FALSE(pieces[0].moved || pieces[1].moved) << reversed;
  }
  const auto& half = layout({event("A", "2026-03-25T10:00", "2026-03-25T11:00"),
                             event("B", "2026-03-25T10:30", "2026-03-25T11:30")});
  EXPECT_DOUBLE_EQ(half[1].rect.x(), 260.5);
}

// Lanes are found from the boxes as drawn, and only pieces that overlap share how close their
// lanes lie.
TEST_F(WeekLayoutTest, zeroLengthItemsTakeLanesAndAPairTouchingACrowdKeepsItsOwnSpacing) {
  // Items of no length are still drawn 12 pt high, from 208 to 220, so these two cover each other
  // on screen though their times span nothing.
  const auto& due = layout({reminder("Pay rent", "2026-03-25T12:00", "2026-03-25T12:00"),
                            reminder("Feed cat", "2026-03-25T12:00", "2026-03-25T12:00")});
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].rect, r(240.5, 208, 98, 12));
  EXPECT_EQ(due[1].rect, r(260.5, 208, 78, 12)) << "the second lies a lane to the right";

  QList<VMAppointmentPtr> items;
  // Six lanes 20 pt apart would start the last box 100 pt in, past the 98 pt a box can take, so
  // the crowd has to close up.
  for (int i = 0; i < 6; ++i) items.append(event("Crowd", "2026-03-25T10:00", "2026-03-25T11:00"));
  items.append(event("Pair", "2026-03-25T11:00", "2026-03-25T12:00"));
  items.append(event("Pair", "2026-03-25T11:00", "2026-03-25T12:00"));
  const auto& pieces = layout(items);
  ASSERT_EQ(pieces.size(), 8u);
  EXPECT_LT(pieces[1].rect.x() - pieces[0].rect.x(), 20) << "the crowd's lanes come closer";
  // The crowd's boxes end at 157 and the pair's begin at 158, so the pair overlaps none of them
  // and keeps the full 20 pt step.
  EXPECT_EQ(pieces[6].rect, r(240.5, 158, 98, 49));
  EXPECT_DOUBLE_EQ(pieces[7].rect.x(), 260.5) << "the pair's lanes a fifth of a column apart";
}

TEST_F(WeekLayoutTest, aMultiDayEventHasAStartAndAnEndPiece) {
  // Tuesday 18:00 to Thursday 10:00 gives a piece on Tuesday and one on Thursday; Wednesday, which
  // the trip fills, gets none.
  const auto& pieces = layout({event("Trip", "2026-03-24T18:00", "2026-03-26T10:00")});
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].kind, Kind::start);
  EXPECT_EQ(pieces[0].rect, r(140.5, 508, 98, 99));  // at most two hours less a point
  EXPECT_EQ(pieces[1].kind, Kind::end);
  EXPECT_EQ(pieces[1].rect, r(340, 8, 100, 99));  // Thursday's whole column, up to 10:00
  EXPECT_EQ(pieces[0].item, pieces[1].item);
  EXPECT_TRUE(pieces[0].text().contains("Trip"));
}

TEST_F(WeekLayoutTest, aMidnightEndClosesTheDayBefore) {
  // Sunday 10:00 to Tuesday 00:00: Monday, the week's first day, is its last.
  const auto& pieces = layout({event("Weekend trip", "2026-03-22T10:00", "2026-03-24T00:00")});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].kind, Kind::end);
  EXPECT_EQ(pieces[0].rect.x(), 40);
  // Midnight lies past 20:00, so the piece ends at the grid's bottom: a top of 508 and 99 pt of
  // height give 607.
  EXPECT_EQ(pieces[0].rect.bottom(), 608 + 99 - 100);  // two hours above the bottom, a point short
  // Ending at the midnight that closes the week: its end piece is Sunday's.
  const auto& last = layout({event("Late", "2026-03-28T10:00", "2026-03-30T00:00")});
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1].rect.x(), 640);
}

TEST_F(WeekLayoutTest, aPieceOutsideTheShownHoursIsOnlyMarked) {
  // Wednesday 22:00 to Thursday 02:00 with hours 8-20: nothing of it is drawn at 08:00.
  const auto& pieces = layout({event("Night train", "2026-03-25T22:00", "2026-03-26T02:00")});
  ASSERT_EQ(pieces.size(), 2u);
  // The start lies after Wednesday's last shown hour and the end before Thursday's first, so each
  // piece stays in the list and only names the side on which it is out of sight.
  EXPECT_EQ(pieces[0].offHours, GridPiece::OffHours::after);
  EXPECT_EQ(pieces[1].offHours, GridPiece::OffHours::before);
  EXPECT_EQ(pieces[1].rect.height(), 0);
  // A piece that reaches into the shown hours is drawn.
  const auto& morning = layout({event("Night shift", "2026-03-25T22:00", "2026-03-26T09:00")});
  ASSERT_EQ(morning.size(), 2u);
  EXPECT_EQ(morning[1].offHours, GridPiece::OffHours::no);
  EXPECT_EQ(morning[1].rect.top(), 8);
}

// Each item stays out for a reason of its own: Through has neither its start nor its end in the
// week, Before ends at the midnight that opens Monday and so belongs to Sunday, After starts just
// as the week ends, Holiday is all-day, and the last one holds a text and no event.
TEST_F(WeekLayoutTest, itemsOutsideTheWeekOrTheGridDrawNothing) {
  const auto& pieces = layout({event("Through", "2026-03-20T10:00", "2026-04-02T10:00"),
                               event("Before", "2026-03-22T10:00", "2026-03-23T00:00"),
                               event("After", "2026-03-30T00:00", "2026-03-30T01:00"),
                               event("Holiday", "2026-03-25T00:00", "2026-03-26T00:00", {.allDay = true}),
                               std::make_shared<VMAppointment>(QString("Access denied"))});
  EXPECT_TRUE(pieces.empty());
  const auto& endOnly = layout({event("Late", "2026-03-20T10:00", "2026-03-24T10:00")});
  ASSERT_EQ(endOnly.size(), 1u);
  EXPECT_EQ(endOnly[0].kind, Kind::end);
}

// Five minutes would be about 4 pt, hence the floor of 12. Long runs past both ends of the shown
// hours and is cut to 08:00 to 20:00, which is 600 pt less the one point.
TEST_F(WeekLayoutTest, shortItemsKeepAMinimumHeightAndLongOnesTheShownHours) {
  const auto& pieces = layout({event("Short", "2026-03-25T09:00", "2026-03-25T09:05"),
                               event("Long", "2026-03-26T06:00", "2026-03-26T22:00")});
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_DOUBLE_EQ(pieces[0].rect.height(), 12);
  EXPECT_EQ(pieces[1].rect, r(340.5, 8, 98, 608 - 8 - 1));
}

TEST_F(WeekLayoutTest, remindersFollowTheirSetting) {
  const QList<VMAppointmentPtr> items{reminder("Pay", "2026-03-25T09:00", "2026-03-25T09:30")};
  EXPECT_EQ(layout(items).size(), 1u);
  set("showOnADayRemindersWithEvents", false);
  EXPECT_TRUE(layout(items).empty());
}

// The clocks skip an hour early that Sunday, so 10:00 comes nine hours after midnight. Its box
// must still lie at 108 as on other days; a place worked out from elapsed time would be 50 pt off.
TEST_F(WeekLayoutTest, theDaylightSavingDayKeepsItsWallClockPlaces) {
  const auto& pieces = layout({event("Brunch", "2026-03-29T10:00", "2026-03-29T11:00")});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].rect, r(640.5, 108, 98, 49));
}

// An empty range would leave no hours to share the height, so 9 to 9 counts as 9 to 10. That hour
// fills the 600 pt, and half of it takes 300 less the one point.
TEST_F(WeekLayoutTest, equalFirstAndLastHoursShowOneHour) {
  set("dayStartsAt", 9);
  set("dayEndsAt", 9);
  const auto& pieces = layout({event("Call", "2026-03-25T09:00", "2026-03-25T09:30")});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(grid.hourRange(), (HourRange{9, 10}));
  EXPECT_DOUBLE_EQ(pieces[0].rect.height(), 300 - 1);
}

// Lengths count QString's UTF-16 units: the accented word and its space are 5 and the emoji takes
// 2, which makes 7. An e with a combining accent is two units, hence 5 for the second title. Where
// the drawn text is shorter than the title, the length stops at the end of the text.
TEST_F(WeekLayoutTest, titleRangesStayInsideTheDrawnText) {
  // Title with the attachment mark, emoji and a combining mark; the texts carry the title
  // without the mark.
  EXPECT_EQ(titleLengthIn(QString::fromUtf8("Caf\u00e9 \U0001F600\nRoom 1"),
                          QString::fromUtf8("Caf\u00e9 \U0001F600")),
            7);
  EXPECT_EQ(titleLengthIn(QString::fromUtf8("Cafe\u0301\nRoom"), QString::fromUtf8("Cafe\u0301 \u00b0")), 5);
  EXPECT_EQ(titleLengthIn("Short", QString("Short title")), 5);
  VMEventPtr e = event(QString::fromUtf8("Plan \U0001F680"), "2026-03-25T10:00", "2026-03-25T11:00");
  // Only fullTitle gets the mark, so the last check shows that the range covers exactly the title
  // as drawn, without it.
  e->fullTitle = *e->fullTitleNoAttachment + QString::fromUtf8(" \u00b0");
  const auto& pieces = layout({e});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_LE(pieces[0].titleLength(), pieces[0].text().size());
  EXPECT_EQ(pieces[0].text().mid(0, pieces[0].titleLength()), *e->fullTitleNoAttachment);
}

// The packed overlap rule against the plain pairwise one: the same pieces, to the bit.
TEST_F(WeekLayoutTest, textsWrapAtWordsAndShowWholeLinesOnly) {
  QFont title;
  title.setPixelSize(10);
  title.setWeight(QFont::Medium);
  QFont rest = title;
  rest.setWeight(QFont::Normal);
  const QString text = "Team onboarding\n10:00";
  // The width ends inside the second word, so the title can't fit on one line. The 15 passed below
  // is the length of "Team onboarding", which tells the cache where the title's font ends and the
  // other begins.
  const double width = QFontMetricsF(title).horizontalAdvance("Team onboa");
  const double lineHeight = QFontMetricsF(title).height();
  // A line can hold several glyph runs, so its reach is the rightmost edge among them.
  auto widest = [](const PieceTextCache::Line& line) {
    double right = 0;
    for (const QGlyphRun& run : line.runs) right = std::max(right, run.boundingRect().right());
    return right;
  };
  PieceTextCache texts;
  const auto& lines = texts.lines(text, 15, width, 10 * lineHeight, title, rest);
  // "Team", then "onboarding" cut with an ellipsis instead of broken in two, then the time.
  ASSERT_EQ(lines.size(), 3u);
  for (const PieceTextCache::Line& line : lines) EXPECT_LE(widest(line), width + 0.5);
  // Wider than "onbo" means that the cut keeps a good part of the word and doesn't fall back to a
  // bare ellipsis.
  EXPECT_GT(widest(lines[1]), QFontMetricsF(title).horizontalAdvance("onbo"));
  // A line and a half of room: the first line alone, never a half one.
  const auto& cut = texts.lines(text, 15, width, 1.5 * lineHeight, title, rest);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_LE(cut[0].bottom, 1.5 * lineHeight);
}

TEST_F(WeekLayoutTest, thePackedOverlapRuleGivesThePairwiseRulesRectanglesAndTextLimits) {
  auto e = [this](const char* s, const char* end) { return VMAppointmentPtr(event("E", s, end)); };
  QList<VMAppointmentPtr> deep;  // past five lanes the widths turn negative and reach the next days
  for (int i = 0; i < 12; ++i) deep.append(e("2026-03-25T10:00", "2026-03-25T12:00"));
  // The Thursday and Friday items share hours with the crowd, so boxes that run past Wednesday's
  // edge lie at the same height as theirs.
  deep.append(e("2026-03-26T10:30", "2026-03-26T11:00"));
  deep.append(e("2026-03-27T09:00", "2026-03-27T13:00"));
  VMEventPtr travel = event("Travel", "2026-03-25T10:30", "2026-03-25T11:30");
  // An hour of travel lifts the top of this box to 09:30, above the 10:00 event it is laid out
  // with, although its own start comes later.
  travel->event->travelTime = 3600;
  const QList<QList<VMAppointmentPtr>> cases{
      // a chain, each meeting the next
      {e("2026-03-25T09:00", "2026-03-25T10:00"), e("2026-03-25T09:45", "2026-03-25T10:45"),
       e("2026-03-25T10:30", "2026-03-25T11:30"), e("2026-03-25T11:15", "2026-03-25T12:00")},
      // nested, and the same start
      {e("2026-03-25T08:00", "2026-03-25T18:00"), e("2026-03-25T09:00", "2026-03-25T12:00"),
       e("2026-03-25T10:00", "2026-03-25T11:00"), e("2026-03-25T10:00", "2026-03-25T10:30"),
       e("2026-03-25T10:00", "2026-03-25T11:00")},
      // zero length, touching ends, short ones under the minimum height
      {e("2026-03-25T10:00", "2026-03-25T10:00"), e("2026-03-25T10:00", "2026-03-25T10:00"),
       e("2026-03-25T09:00", "2026-03-25T10:00"), e("2026-03-25T10:00", "2026-03-25T10:05"),
       e("2026-03-25T10:05", "2026-03-25T10:10")},
      // across midnight and over several days, with all-day items and a reminder mixed in
      {e("2026-03-24T22:00", "2026-03-25T02:00"), e("2026-03-24T18:00", "2026-03-27T10:00"),
       event("Holiday", "2026-03-25T00:00", "2026-03-26T00:00", {.allDay = true}),
       e("2026-03-25T08:00", "2026-03-25T09:30"), reminder("Pay", "2026-03-25T08:30", "2026-03-25T09:00"),
       e("2026-03-26T09:00", "2026-03-26T10:00"), e("2026-03-20T10:00", "2026-03-25T08:45")},
      // the spring change on Sunday, and a travel band
      {e("2026-03-29T01:00", "2026-03-29T04:00"), e("2026-03-29T01:30", "2026-03-29T03:30"),
       e("2026-03-28T23:00", "2026-03-29T03:00"), e("2026-03-25T10:00", "2026-03-25T11:00"), travel},
      deep,
  };
  QList<VMAppointmentPtr> busy;  // a stress week: random, with repeats
  // The fixed seed gives the same week on each run, so a failure can be repeated.
  std::mt19937 random(25);
  for (int i = 0; i < 400; ++i) {
    // A week has 7 * 96 = 672 quarter hours of 900 seconds; 400 draws from them make shared starts
    // common.
    const Date start = at("2026-03-23T00:00") + 900 * double(random() % (7 * 96));
    // Zero to eleven quarters, so up to 2:45 and at times no length at all; about one item in
    // twenty runs two days longer.
    const Date length = 900 * double(random() % 12) + (random() % 20 == 0 ? 86400 * 2 : 0);
    auto item = event("Busy", "2026-03-25T10:00", "2026-03-25T11:00");
    item->setDates(start, start + length);
    busy.append(item);
  }
  for (const auto& [first, last] : {std::pair{8, 20}, std::pair{0, 24}, std::pair{10, 11}}) {
    set("dayStartsAt", first);
    set("dayEndsAt", last);
    // The redraw comes before columns() is read, so both layouts work on the scale of the hours
    // just set.
    grid.redrawAnimated();
    for (const GridMetrics& metrics : {GridMetrics::week(), GridMetrics::day()})
      for (qsizetype c = 0; c <= cases.size(); ++c) {
        // The index one past the fixed cases stands for the busy week.
        const QList<VMAppointmentPtr>& items = c < cases.size() ? cases[c] : busy;
        const auto packed = layoutTimedItems(items, grid.columns(), metrics, true, true);
        const auto pairwise =
            layoutTimedItems(items, grid.columns(), metrics, true, true, OverlapRule::reference);
        ASSERT_EQ(packed.size(), pairwise.size()) << c;
        // Each text ends where a later piece of the same column over it begins, taken pair by pair.
        const GridColumns& columns = grid.columns();
        // Finds the day from the middle of the box, as its edges may lie past the column: 240.5 to
        // 338.5 has its middle at 289.5, and (289.5 - 40) / 100 floors to 2, Wednesday.
        const auto column = [&](const GridPiece& piece) {
          return std::floor((piece.rect.center().x() - columns.x0) / columns.dayWidth);
        };
        for (size_t a = 0; a < packed.size(); ++a) {
          // 1e9 means no limit. The check below is exact, so the layout has to give this very
          // value for a piece with nothing over it, and for one outside the shown hours, for which
          // the inner loop doesn't run.
          double right = 1e9, bottom = 1e9;
          const QRectF r = packed[a].rect.normalized();
          for (size_t b = a + 1; b < packed.size() && packed[a].offHours == GridPiece::OffHours::no; ++b) {
            const QRectF o = packed[b].rect.normalized();
            if (column(packed[b]) != column(packed[a]) || packed[b].offHours != GridPiece::OffHours::no ||
                o.x() <= r.x() || !rectsIntersect(r, o))
              continue;
            // A box that starts at least a title line lower leaves that line free and bounds the
            // text from below; otherwise it cuts the lines short on the right. Of two events from
            // 10:00 at 240.5 and 260.5, the first gets a right limit of 260.5 and no bottom one.
            if (o.y() - r.y() >= metrics.titleLine)
              bottom = std::min(bottom, o.y());
            else
              right = std::min(right, o.x());
          }
          EXPECT_TRUE(packed[a].textRight == right && packed[a].textBottom == bottom)
              << "case " << c << " piece " << a << " hours " << first << "-" << last;
        }
        for (size_t i = 0; i < packed.size(); ++i) {
          const QRectF a = packed[i].rect, b = pairwise[i].rect;
          // The four numbers are compared one by one because QRectF's own == allows for rounding
          // and would let tiny differences through.
          EXPECT_TRUE(a.x() == b.x() && a.y() == b.y() && a.width() == b.width() &&
                      a.height() == b.height() && packed[i].moved == pairwise[i].moved &&
                      packed[i].kind == pairwise[i].kind)
              << "case " << c << " piece " << i << " hours " << first << "-" << last;
        }
      }
  }
}

}  // namespace
}  // namespace gridtest
