#pragma once
// Where a time-grid piece can still be reached with the pointer.

#include <QPointF>
#include <algorithm>
#include <utility>
#include <vector>

#include "views/week-grid/timegridlayout.h"

namespace gridtest {

// Where piece `index` shows with nothing painted after it over it: the middle of its widest
// uncovered run across, over the rows of its box, and that run's width.
inline std::pair<QPointF, double> ownSpot(const std::vector<GridPiece>& pieces, size_t index) {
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

}  // namespace gridtest
