#include "views/week-grid/timegridlayout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "model/vmcalendar.h"

using foundation::Date;

namespace {

bool hasAllDates(const VMAppointment& a) {
  return a.sortStartDate && a.sortStartDateInterval && a.startDateInterval && a.endDateInterval &&
         a.normalizedStartDateInterval && a.normalizedEndDateInterval;
}

QString reminderText(const VMReminder& r, GridPiece::Kind kind, bool showTime) {
  const QString title = r.fullTitle.value_or(QString());
  const QString place = r.geoLocationTitle.value_or(QString());
  const QChar lf = u'\n';
  auto text = [&](const std::optional<QString>& a, const std::optional<QString>& b) {
    return title + lf + a.value_or(QString()) + QStringLiteral(" - ") + b.value_or(QString()) + lf + place;
  };
  switch (kind) {
    case GridPiece::Kind::box:
      if (!showTime) return title + lf + place;
      if (r.startDateInterval == r.endDateInterval)
        return title + lf + r.startNoneShort.value_or(QString()) + lf + place;
      return text(r.startNoneShort, r.dueNoneShort);
    case GridPiece::Kind::start:
      return text(r.startNoneShort, r.dueMediumShort);
    case GridPiece::Kind::end:
    case GridPiece::Kind::whole:
      return text(r.startMediumShort, r.dueNoneShort);
  }
  return title;
}

QString eventText(VMEvent& e, GridPiece::Kind kind, bool showTime) {
  using Text = VMEvent::Text;
  switch (kind) {
    case GridPiece::Kind::box:
      return e.text(showTime ? Text::titleNoneNoneLocation : Text::titleLocation);
    case GridPiece::Kind::start:
      return e.text(Text::titleNoneMediumLocation);
    case GridPiece::Kind::end:
    case GridPiece::Kind::whole:
      return e.text(Text::titleMediumNoneLocation);
  }
  return QString();
}

// The lane right of a met piece `s`: a fifth (a sixth) of a column further right while that
// leaves the minimum width, else overlapping it at the crowd offset. The right edge stays.
void nextLane(QRectF& rect, double sx, double swidth, double indent, const GridMetrics& metrics) {
  const double right = sx + swidth;
  double x = sx + indent;
  if (swidth - indent < metrics.minWidth)
    x = std::max(sx, std::min(sx + metrics.crowdOffset, right - metrics.minWidth));
  rect.setX(x);
  rect.setWidth(right - x);
}

// The deepest lane a rectangle met, and the piece in it (the latest of those).
struct Deepest {
  static constexpr size_t kNone = size_t(-1);
  int lane = 0;  // a lane right of it
  size_t piece = kNone;
  void meet(int lane_, size_t piece_) {
    if (lane_ + 1 < lane) return;
    lane = lane_ + 1;
    piece = piece_;
  }
};

// The overlap rule over the pieces placed so far, kept as packed spans and filed by the rows
// (quarter hours) and the columns (days) they cover: the rule tests every earlier piece for each
// new one, and a busy week holds thousands. A rectangle keeps its rows while the rule moves it,
// and two spans that meet share a column, so only the pieces on its rows and columns can meet
// it; those are taken in placing order with the same comparisons as `cascade`, which gives the
// same rectangles.
class PlacedSpans {
 public:
  explicit PlacedSpans(const GridColumns& columns) {
    // The rows of the whole days around the shown hours: an item outside them lies above or
    // below the grid, and is placed all the same.
    const double hour = columns.days.first().hourHeight();
    if (hour > 0 && std::isfinite(hour) && std::isfinite(columns.top)) {
      top_ = columns.top - 25 * hour;
      rowHeight_ = hour / 4;
      rows_ = 4 * 51;
    }
    if (columns.dayWidth > 0 && std::isfinite(columns.dayWidth) && std::isfinite(columns.x0)) {
      left_ = columns.x0;
      columnWidth_ = columns.dayWidth;
      columns_ = std::clamp(int(columns.days.size()), 1, 64);
    }
  }

  // `index`: the piece's among all pieces.
  void add(const QRectF& rect, size_t index, int lane) {
    const auto [y0, y1] = span(rect.y(), rect.height());
    const auto [x0, x1] = span(rect.x(), rect.width());
    const size_t i = spans_.size();
    spans_.push_back({y0, y1, rect.x(), rect.width(), index, lane});
    if (i % 64 == 0) {
      rowBits_.resize(rowBits_.size() + size_t(rows_), 0);
      columnBits_.resize(columnBits_.size() + size_t(columns_), 0);
    }
    const uint64_t bit = uint64_t(1) << (i % 64);
    uint64_t* rows = &rowBits_[i / 64 * size_t(rows_)];
    for (int r = rowAt(y0), last = rowAt(y1); r <= last; ++r) rows[r] |= bit;
    uint64_t* columns = &columnBits_[i / 64 * size_t(columns_)];
    for (int c = columnAt(x0), last = columnAt(x1); c <= last; ++c) columns[c] |= bit;
  }

  bool place(QRectF& rect, double indent, const GridMetrics& metrics, Deepest& deepest) const {
    bool moved = false;
    const auto [py0, py1] = span(rect.y(), rect.height());      // the rectangle
    const auto [ey0, ey1] = span(rect.y(), rect.height() + 1);  // one point taller
    auto [ax0, ax1] = span(rect.x(), rect.width());
    int firstColumn = columnAt(ax0), lastColumn = columnAt(ax1);
    double coveredFrom = ax0, coveredTo = ax1;  // what the columns taken hold
    const int firstRow = rowAt(std::min(py0, ey0)), lastRow = rowAt(std::max(py1, ey1));
    for (size_t block = 0; block * 64 < spans_.size(); ++block) {
      const uint64_t* rows = &rowBits_[block * size_t(rows_)];
      const uint64_t* columns = &columnBits_[block * size_t(columns_)];
      const auto inColumns = [&] {
        uint64_t any = 0;
        for (int c = firstColumn; c <= lastColumn; ++c) any |= columns[c];
        return any;
      };
      uint64_t onRows = 0;
      for (int r = firstRow; r <= lastRow; ++r) onRows |= rows[r];
      uint64_t near = onRows & inColumns();
      while (near) {
        const int bit = std::countr_zero(near);
        near &= near - 1;
        const Span& s = spans_[block * 64 + size_t(bit)];
        const bool taller = ey0 < s.y1 && s.y0 < ey1;
        if (!taller && !(py0 < s.y1 && s.y0 < py1)) continue;
        const auto [sx0, sx1] = span(s.x, s.width);
        if (!(sx0 < ax1 && ax0 < sx1)) continue;
        moved = true;
        if (!taller) continue;
        nextLane(rect, s.x, s.width, indent, metrics);
        deepest.meet(s.lane, s.index);
        std::tie(ax0, ax1) = span(rect.x(), rect.width());
        // A lane reaching past the columns taken so far adds its own: the rest of the block is
        // taken by those too. Most lanes lie within the rectangle's first place.
        if (ax0 < coveredFrom || ax1 > coveredTo) {
          coveredFrom = std::min(coveredFrom, ax0);
          coveredTo = std::max(coveredTo, ax1);
          firstColumn = columnAt(coveredFrom);
          lastColumn = columnAt(coveredTo);
          near = onRows & inColumns() & ((~uint64_t(0) << bit) << 1);
        }
      }
    }
    return moved;
  }

 private:
  static std::pair<double, double> span(double start, double length) {
    return length < 0 ? std::pair{start + length, start} : std::pair{start, start + length};
  }
  // Monotonic and clamped, so two overlapping ranges share a row (a column); a range with no
  // real extent meets nothing, wherever it is filed.
  static int slotAt(double v, double origin, double size, int count) {
    if (count == 1) return 0;
    const double k = std::floor((v - origin) / size);
    if (!(k > 0)) return 0;
    return k >= count - 1 ? count - 1 : int(k);
  }
  int rowAt(double y) const { return slotAt(y, top_, rowHeight_, rows_); }
  int columnAt(double x) const { return slotAt(x, left_, columnWidth_, columns_); }

  struct Span {
    double y0, y1, x, width;
    size_t index;
    int lane;
  };
  std::vector<Span> spans_;
  double top_ = 0, rowHeight_ = 1;
  int rows_ = 1;
  double left_ = 0, columnWidth_ = 1;
  int columns_ = 1;
  std::vector<uint64_t> rowBits_;     // per 64 pieces, a word of them for each row
  std::vector<uint64_t> columnBits_;  // per 64 pieces, a word of them for each column
};

// The overlap rule's step for one earlier piece, as `cascade` takes it.
bool meet(QRectF& rect, const QRectF& s, double indent, const GridMetrics& metrics, bool& moved) {
  const QRectF extended(rect.x(), rect.y(), rect.width(), rect.height() + 1);
  if (rectsIntersect(s, extended)) {
    nextLane(rect, s.x(), s.width(), indent, metrics);
    moved = true;
    return true;
  }
  if (rectsIntersect(s, rect)) {
    moved = true;
  }
  return false;
}

void raiseToMinimum(QRectF& rect, double quarterHeight, const GridMetrics& metrics) {
  const double q = std::floor(quarterHeight);
  const double least = std::max(q, metrics.minHeight);
  if (rect.height() < least) rect.setHeight(least);
}

// The lanes of the pieces placed so far: each piece lies a lane right of the deepest one it
// meets. The pieces whose spans in a column overlap form groups, which share how
// close their lanes lie.
class Lanes {
 public:
  // The next piece, and what it met.
  void add(GridPiece& piece, const Deepest& met) {
    piece.lane = met.lane;
    lanes_.push_back(met.lane);
    parents_.push_back(met.piece);
    const QRectF r = piece.rect.normalized();
    boxes_.push_back({piece.rect.x(), piece.rect.width(), r.center().x(), r.top(), r.bottom()});
  }

  // Places the lanes of each group as far apart as its narrowest lane keeps the minimum width,
  // else closer, so every piece keeps a strip that no later one covers.
  void spread(std::vector<GridPiece>& pieces, const GridColumns& columns, const GridMetrics& metrics) {
    const size_t n = pieces.size();
    if (std::none_of(lanes_.begin(), lanes_.end(), [](int lane) { return lane > 0; })) return;
    const std::vector<size_t> group = groups(columns);
    std::vector<int> deepest(n, 0);
    std::vector<double> room(n, std::numeric_limits<double>::infinity());  // the first lane's width
    for (size_t i = 0; i < n; ++i) {
      deepest[group[i]] = std::max(deepest[group[i]], lanes_[i]);
      if (lanes_[i] == 0) room[group[i]] = std::min(room[group[i]], boxes_[i].width);
    }
    const double indent = metrics.indent * columns.dayWidth;
    const auto step = [&](size_t g) {
      const int lanes = deepest[g];
      const double width = room[g];
      if (width - lanes * indent >= metrics.minWidth) return indent;
      // Closer lanes, down to a strip each as wide as the crowd offset, and narrower still
      // where the last piece would have none.
      const double closer =
          std::max((width - metrics.minWidth) / lanes, std::min(metrics.crowdOffset, width / (lanes + 1)));
      return std::isfinite(closer) ? std::clamp(closer, 0.0, indent) : 0.0;
    };
    // In placing order: each piece's lane right of the deepest one it meets, as placed already.
    for (size_t i = 0; i < n; ++i) {
      if (lanes_[i] == 0 || parents_[i] == kNone) continue;
      const Box& s = boxes_[parents_[i]];
      boxes_[i].x = s.x + step(group[i]);
      boxes_[i].width = s.x + s.width - boxes_[i].x;
      pieces[i].rect.setX(boxes_[i].x);
      pieces[i].rect.setWidth(boxes_[i].width);
    }
  }

 private:
  static constexpr size_t kNone = Deepest::kNone;
  struct Box {
    double x, width;             // as placed
    double center, top, bottom;  // normalized
  };

  // Each piece's group, named by one of its pieces: by column and top, a piece joins the group
  // before it while it overlaps it as the overlap rule sees it (a point taller). A piece that
  // only touches a crowded hour keeps its own lane spacing.
  std::vector<size_t> groups(const GridColumns& columns) const {
    const size_t n = boxes_.size();
    std::vector<size_t> group(n);
    std::vector<std::pair<double, double>> keys(n);  // column and top
    std::vector<size_t> order;
    order.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      group[i] = i;
      const Box& b = boxes_[i];
      const double column =
          columns.dayWidth > 0 ? std::floor((b.center - columns.x0) / columns.dayWidth) : 0.0;
      keys[i] = {column, b.top};
      // Unordered values stay groups of their own.
      if (std::isfinite(column) && std::isfinite(b.top) && std::isfinite(b.bottom)) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    // Touching pieces lie exactly a point apart; the margin keeps rounding from joining them.
    constexpr double kTouching = 1e-6;
    double reach = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      const size_t i = order[k];
      const double bottom = boxes_[i].bottom + 1 - kTouching;
      if (k > 0 && keys[i].first == keys[order[k - 1]].first && keys[i].second < reach) {
        group[i] = group[order[k - 1]];
        reach = std::max(reach, bottom);
      } else {
        reach = bottom;
      }
    }
    return group;
  }

  std::vector<size_t> parents_;  // the deepest piece each one met
  std::vector<int> lanes_;       // of each piece
  std::vector<Box> boxes_;       // packed: the spread reads them out of order
};

}  // namespace

const QString& GridPiece::text() const {
  if (!text_) {
    text_ = event      ? eventText(*event, kind, showTime)
            : reminder ? reminderText(*reminder, kind, showTime)
                       : QString();
    titleLength_ = item ? titleLengthIn(*text_, item->fullTitle) : 0;
  }
  return *text_;
}

int GridPiece::titleLength() const {
  text();
  return titleLength_;
}

int GridColumns::columnOf(Date date) const {
  const int n = int(days.size());
  int c = 0;
  while (c + 1 < n && date >= days[c + 1].day()) ++c;
  return c;
}

QPointF GridColumns::startPoint(Date date) const {
  const int c = columnOf(date);
  const TimeScale& scale = days[c];
  return {x0 + c * dayWidth, date <= scale.visibleStart() ? top : scale.y(date)};
}

QPointF GridColumns::endPoint(Date end, Date start) const {
  const int n = int(days.size());
  if (end >= days.last().visibleEnd()) return {x0 + n * dayWidth, height};
  int c = columnOf(end);
  // An end at a midnight closes the day before.
  if (end > start && end == days[c].day() && c > 0) return {x0 + c * dayWidth, height};
  const TimeScale& scale = days[c];
  return {x0 + (c + 1) * dayWidth, end >= scale.visibleEnd() ? height : scale.y(end)};
}

bool cascade(QRectF& rect, std::span<const GridPiece> placed, double dayWidth, double quarterHeight,
             const GridMetrics& metrics, std::vector<size_t>* met) {
  bool moved = false;
  const double indent = metrics.indent * dayWidth;
  // Lanes come from the boxes as drawn: two reminders due at one moment have no height of their
  // own, and would otherwise lie exactly on one another.
  raiseToMinimum(rect, quarterHeight, metrics);
  for (size_t i = 0; i < placed.size(); ++i)
    if (placed[i].offHours == GridPiece::OffHours::no && meet(rect, placed[i].rect, indent, metrics, moved) &&
        met)
      met->push_back(i);
  return moved;
}

int titleLengthIn(const QString& text, const std::optional<QString>& title) {
  if (title && text.startsWith(*title)) return int(title->size());
  const qsizetype lf = text.indexOf(u'\n');
  return int(lf < 0 ? text.size() : lf);
}

std::vector<GridPiece> layoutTimedItems(const QList<VMAppointmentPtr>& items, const GridColumns& columns,
                                        const GridMetrics& metrics, bool showReminders, bool showTime,
                                        OverlapRule rule) {
  std::vector<GridPiece> pieces;
  if (columns.days.isEmpty()) return pieces;
  pieces.reserve(items.size() + 8);
  const Date rangeStart = columns.rangeStart, rangeEnd = columns.rangeEnd;
  const Date firstDay = columns.days.first().day();
  const Date shownStart = columns.days.first().visibleStart(), shownEnd = columns.days.last().visibleEnd();
  const double dayWidth = columns.dayWidth, top = columns.top;
  const double hourHeight = columns.days.first().hourHeight();
  const double quarterHeight = columns.days.first().quarterHeight();
  const double itemWidth = dayWidth - metrics.itemInset;
  const double twoHours = 2 * hourHeight, tailHeight = 2 * hourHeight - 1;

  PlacedSpans placed(columns);
  Lanes lanes;
  Deepest met;  // by the rectangle placed last
  std::vector<size_t> meets;
  auto place = [&](QRectF& rect) {
    met = Deepest();
    if (rule == OverlapRule::reference) {
      meets.clear();
      const bool moved = cascade(rect, pieces, dayWidth, quarterHeight, metrics, &meets);
      for (size_t j : meets) met.meet(pieces[j].lane, j);
      return moved;
    }
    raiseToMinimum(rect, quarterHeight, metrics);
    return placed.place(rect, metrics.indent * dayWidth, metrics, met);
  };
  auto add = [&](GridPiece piece, const QRectF& rect, GridPiece::Kind kind, bool moved) {
    piece.kind = kind;
    piece.rect = rect;
    piece.moved = moved;
    piece.showTime = showTime;
    lanes.add(piece, met);
    placed.add(rect, pieces.size(), piece.lane);
    pieces.push_back(std::move(piece));
  };
  // Kept out of the overlap rule: it takes no room.
  auto addOffHours = [&](GridPiece piece, GridPiece::OffHours side, int column) {
    piece.kind = side == GridPiece::OffHours::before ? GridPiece::Kind::end : GridPiece::Kind::start;
    piece.offHours = side;
    const double y = side == GridPiece::OffHours::before ? top : columns.height;
    piece.rect = QRectF(columns.x0 + column * dayWidth + 0.5, y, itemWidth, 0);
    piece.showTime = showTime;
    lanes.add(piece, Deepest());
    pieces.push_back(std::move(piece));
  };

  for (const VMAppointmentPtr& ptr : items) {
    VMAppointment* item = ptr.get();
    if (!item || !hasAllDates(*item) || item->allDay) continue;
    // Outside the range for either kind (the tests below say which): most items of a loaded
    // window are, and this needs no cast. An event's record ends at the start of its last
    // day, so its last day is what the range is met by.
    if (*item->startDateInterval >= rangeEnd || *item->normalizedEndDateInterval < firstDay) continue;
    GridPiece piece;
    piece.item = item;
    Date start = 0, end = 0;
    bool oneDay = false;
    if (auto* event = dynamic_cast<VMEvent*>(item)) {
      if (event->isMultidayCopy || !event->event) continue;
      // A zero-length event at the very start still shows.
      start = event->event->startDate;
      end = event->event->endDate;
      if (start >= rangeEnd || end < rangeStart || (end == rangeStart && start < end)) continue;
      piece.event = event;
      oneDay = event->oneDay;
      piece.travel = std::max(0.0, event->event->travelTime);
    } else if (auto* reminder = dynamic_cast<VMReminder*>(item)) {
      if (!showReminders || !reminder->startDate || !reminder->dueDate) continue;
      // One due at the very start of its day (a time of 00:00) is that day's, drawn at the top
      // as a zero-length event there is.
      const bool atDayStart = *reminder->startDateInterval == *reminder->endDateInterval &&
                              *reminder->endDateInterval >= firstDay &&
                              *reminder->endDateInterval <= rangeStart;
      if (*reminder->startDateInterval >= rangeEnd ||
          (rangeStart >= *reminder->endDateInterval && !atDayStart))
        continue;
      piece.reminder = reminder;
      start = *reminder->startDate;
      end = *reminder->dueDate;
      oneDay = reminder->isOneDay;
    } else {
      continue;
    }

    const QPointF p = columns.startPoint(start);
    const QPointF e = columns.endPoint(end, start);
    QPointF q = p;
    if (piece.travel > 0) {
      q = columns.startPoint(start - piece.travel);
      piece.band = p.y() - q.y();
    }
    QRectF r(q.x() + 0.5, q.y(), itemWidth, oneDay ? e.y() - q.y() - 1 : std::min(tailHeight, e.y()));

    // On a day between its first and last the all-day strip shows it.
    const bool firstOrLastDay = *item->normalizedStartDateInterval == columns.days.first().day() ||
                                *item->normalizedEndDateInterval == columns.days.first().day();
    if (!oneDay && metrics.wholeDayPieces && start <= shownStart && end >= shownEnd && firstOrLastDay) {
      r = QRectF(columns.x0 + 0.5, top, itemWidth, columns.height - top - 1);
      piece.band = 0;
      const bool moved = place(r);
      add(piece, r, GridPiece::Kind::whole, moved);
      continue;
    }
    const bool moved = place(r);
    if (oneDay) {
      add(piece, r, GridPiece::Kind::box, moved);
      continue;
    }
    if (start >= rangeStart) {
      if (start >= columns.days[columns.columnOf(start)].visibleEnd())
        addOffHours(piece, GridPiece::OffHours::after, columns.columnOf(start));
      else
        add(piece, r, GridPiece::Kind::start, moved);
    }
    if (rangeEnd > lastMoment(start, end)) {
      piece.band = 0;
      const int last = columns.columnOf(lastMoment(start, end));
      if (end <= columns.days[last].visibleStart()) {
        addOffHours(piece, GridPiece::OffHours::before, last);
        continue;
      }
      const double x = metrics.endPieceFullColumn ? e.x() - dayWidth : columns.x0;
      QRectF r2(x, std::max(top, e.y() - twoHours), metrics.endPieceFullColumn ? dayWidth : r.width(),
                r.height());
      const bool moved2 = place(r2);
      add(piece, r2, GridPiece::Kind::end, moved2);
    }
  }
  lanes.spread(pieces, columns, metrics);
  keepTextsInView(pieces, columns, metrics);
  return pieces;
}

void keepTextsInView(std::vector<GridPiece>& pieces, const GridColumns& columns, const GridMetrics& metrics) {
  // Pieces meet only within a column: group their indices by column once, in painting order.
  // Each limit is the least over the later pieces that meet one, so the pairs may be taken in
  // any order: within a column, by their tops, only those whose tops lie near.
  std::vector<double> keys(pieces.size());
  std::vector<QRectF> rects(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    rects[i] = pieces[i].rect.normalized();
    keys[i] = columns.dayWidth > 0 ? std::floor((pieces[i].rect.center().x() - columns.x0) / columns.dayWidth)
                                   : 0.0;
  }
  std::vector<size_t> order(pieces.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  const auto limit = [&](size_t a, size_t b) {
    GridPiece& below = pieces[a];
    const QRectF& r = rects[a];
    const QRectF& o = rects[b];
    if (pieces[b].offHours != GridPiece::OffHours::no || o.x() <= r.x() || !rectsIntersect(r, o)) return;
    if (o.y() - r.y() >= metrics.titleLine)
      below.textBottom = std::min(below.textBottom, o.y());
    else
      below.textRight = std::min(below.textRight, o.x());
  };
  std::vector<size_t> byTop;
  for (size_t from = 0; from < order.size();) {
    size_t to = from;
    while (to < order.size() && keys[order[to]] == keys[order[from]]) ++to;
    byTop.clear();
    double tallest = 0;
    bool finite = true;
    for (size_t k = from; k < to; ++k) {
      const size_t i = order[k];
      if (pieces[i].offHours != GridPiece::OffHours::no) continue;
      const QRectF& r = rects[i];
      finite = finite && std::isfinite(r.y()) && std::isfinite(r.height()) && std::isfinite(r.bottom());
      tallest = std::max(tallest, r.height());
      byTop.push_back(i);
    }
    if (!finite) {
      // Unordered tops: every pair, as they come.
      std::sort(byTop.begin(), byTop.end());
      for (size_t a = 0; a < byTop.size(); ++a)
        for (size_t b = a + 1; b < byTop.size(); ++b) limit(byTop[a], byTop[b]);
    } else {
      std::sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) {
        return rects[a].y() != rects[b].y() ? rects[a].y() < rects[b].y() : a < b;
      });
      // Two pieces meet only where one's top lies above the other's bottom and below its top
      // less the tallest height; the margin keeps rounding on the near side.
      const double reach = tallest + 1;
      for (size_t k = 0; k < byTop.size(); ++k) {
        const size_t a = byTop[k];
        const QRectF& r = rects[a];
        for (size_t m = k + 1; m < byTop.size() && rects[byTop[m]].y() < r.bottom(); ++m)
          if (byTop[m] > a) limit(a, byTop[m]);
        for (size_t m = k; m-- > 0 && rects[byTop[m]].y() >= r.y() - reach;)
          if (byTop[m] > a) limit(a, byTop[m]);
      }
    }
    from = to;
  }
}
