#include <QScrollBar>

#include "tests/views/week-grid/gridfixture.h"
#include "views/day-grid/weekdayscrollview.h"
#include "views/week-grid/weekweekscrollview.h"

namespace gridtest {
namespace {

// Where piece `index` shows with nothing painted after it over it: the middle of its widest
// uncovered run across, over the rows of its box, and that run's width.
std::pair<QPointF, double> ownSpot(const std::vector<GridPiece>& pieces, size_t index) {
  const QRectF r = pieces[index].rect.normalized();
  std::pair<QPointF, double> best{QPointF(), 0};
  for (double y = r.top() + 0.5; y < r.bottom(); y += 1) {
    std::vector<std::pair<double, double>> covered;
    for (size_t j = index + 1; j < pieces.size(); ++j) {
      const QRectF o = pieces[j].rect.normalized();
      if (pieces[j].offHours == GridPiece::OffHours::no && y >= o.top() && y < o.bottom())
        covered.emplace_back(o.left(), o.right());
    }
    std::sort(covered.begin(), covered.end());
    double from = r.left();
    auto run = [&](double to) {
      if (to - from > best.second) best = {QPointF((from + to) / 2, y), to - from};
    };
    for (const auto& [left, right] : covered) {
      if (left > from) run(std::min(left, r.right()));
      from = std::max(from, right);
      if (from >= r.right()) break;
    }
    if (from < r.right()) run(r.right());
  }
  return best;
}

// Overlapping interviews on Wednesday 25 March (Thursday 26 March, not today, on the day page),
// on pages as wide as the popover's portrait and landscape layouts, from 10:00 on.
class CrowdedHourTest : public GridTest {
 protected:
  void settingsChanged(const ViewSettings& settings) override {
    week.setViewSettings(settings);
    day.setViewSettings(settings);
  }
  void SetUp() override {
    GridTest::SetUp();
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
      VMEventPtr e = event(QString("Interview %1").arg(i + 1), "2026-03-25T10:00", "2026-03-25T11:00",
                           {.calendar = i % 2 ? work : personal});
      const Date start = ten + 60.0 * i * pattern.startStep;
      e->setDates(start, start + 60.0 * (pattern.length - i * pattern.shortening));
      items.append(e);
    }
    return items;
  }

  // Every piece keeps a strip of its own a few points wide, and a double click there opens it.
  void checkEveryItemOpens(TimeGridScrollView& page, TimeGridView& grid, const QString& row) {
    const std::vector<GridPiece> pieces = grid.pieces();
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto [point, width] = ownSpot(pieces, i);
      EXPECT_GE(width, 3) << row.toStdString() << ": item " << i + 1 << " lies under later ones";
      if (width <= 0) continue;
      page.verticalScrollBar()->setValue(int(point.y()) - 100);
      recorder.calls.clear();
      doubleClick(grid, point);
      EXPECT_EQ(recorder.calls, QStringList{"open:" + pieces[i].item->fullTitleNoAttachment.value_or("")})
          << row.toStdString() << ": a double click on item " << i + 1 << "'s own strip";
    }
  }

  WeekWeekScrollView week;
  WeekDayScrollView day;
};

TEST_F(CrowdedHourTest, everyOverlappingItemKeepsAClickableStripOfItsOwn) {
  const Pattern patterns[] = {
      {"same hour", 0, 60, 0}, {"staggered", 5, 60, 0}, {"quarter hours", 0, 15, 0}, {"nested", 0, 130, 10}};
  for (int width : {350, 400, 700})
    for (const Pattern& pattern : patterns)
      for (int count = 2; count <= 12; ++count) {
        const QString row = QString("%1 pt, %2, %3 items").arg(width).arg(pattern.name).arg(count);
        week.resize(width, 560);
        week.setAppointments(interviews("2026-03-25", pattern, count), false);
        week.gridView()->redrawAnimated();
        ASSERT_EQ(week.gridView()->pieces().size(), size_t(count));
        checkEveryItemOpens(week, *week.gridView(), "week, " + row);
        day.resize(width, 560);
        day.setAppointments(interviews("2026-03-26", pattern, count), false);
        day.gridView()->redrawAnimated();
        ASSERT_EQ(day.gridView()->pieces().size(), size_t(count));
        checkEveryItemOpens(day, *day.gridView(), "day, " + row);
        if (HasFailure()) return;
      }
}

}  // namespace
}  // namespace gridtest
