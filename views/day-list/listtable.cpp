/*
 * Lays out a vertical list whose widgets exist just for the rows in or near view. reloadData()
 * turns the data source's row heights into running offsets, which hit testing, geometry and tiling
 * all read. A new visible rectangle, a resize or a reload leads to tile(), which recycles the rows
 * that left the range before show() asks the data source for new ones. Those requests come back to
 * makeView() and makePlainRowView(), which hand out queued widgets. A row view carries one cell
 * and paints the background and swipe actions around it.
 */
#include "views/day-list/listtable.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "model/rects.h"

namespace {

const char* const kReuseIdentifier = "quenbyReuseIdentifier";

}  // namespace

TableRowView::TableRowView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TableRowView::setBackgroundColor(const QColor& color) {
  if (color == backgroundColor_) return;
  backgroundColor_ = color;
  update();
}

// The old cell is hidden only while it is still a child of this row view; one that another row
// view has adopted since stays visible there. Null detaches the cell but leaves it parented here
// until some row view takes it.
void TableRowView::setCell(QWidget* cell) {
  if (cell_ == cell) return;
  if (cell_ && cell_->parentWidget() == this) cell_->hide();
  cell_ = cell;
  if (!cell) return;
  if (cell->parentWidget() != this) cell->setParent(this);
  placeCell();
  cell->show();
}

void TableRowView::setSwipe(qreal offset, QList<RevealedAction> actions, const QColor& cover) {
  swipeOffset_ = offset;
  actions_ = std::move(actions);
  cover_ = cover;
  placeCell();
  update();
}

int TableRowView::actionAt(QPointF point) const {
  for (int i = 0; i < actions_.size(); ++i)
    if (rectContains(actions_[i].rect, point)) return i;
  return -1;
}

void TableRowView::paintEvent(QPaintEvent*) {
  if (swipeOffset_ == 0 && backgroundColor_.alpha() == 0) return;
  QPainter painter(this);
  if (swipeOffset_ != 0) {
    // The cell is transparent; while it is pushed aside it needs the list's own
    // background under it, or the actions would show through.
    const QRectF cellRect(swipeOffset_, 0, width(), height());
    painter.fillRect(cellRect, cover_);
    painter.fillRect(cellRect, backgroundColor_);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    for (const RevealedAction& action : actions_) {
      painter.fillRect(action.rect, action.background);
      painter.setPen(Qt::white);
      painter.drawText(action.rect, Qt::AlignCenter, action.title);
    }
    return;
  }
  painter.fillRect(rect(), backgroundColor_);
}

void TableRowView::resizeEvent(QResizeEvent*) { placeCell(); }

void TableRowView::placeCell() {
  if (cell_) cell_->setGeometry(int(swipeOffset_), 0, width(), height());
}

ListTable::ListTable(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt no longer erases the widget before painting, so paintEvent() has to fill the exposed
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

ListTable::~ListTable() = default;

void ListTable::registerFactory(const QString& identifier, Factory factory) {
  factories_.insert(identifier, std::move(factory));
}

// Takes the most recently queued widget first and calls the factory when the queue is empty. The
// identifier is stored on the widget as a property, because recycleWidget() reads it back to find
// the right queue. An unknown identifier, or a factory that returns null, gives null.
QWidget* ListTable::makeView(const QString& identifier) {
  QList<QWidget*>& queue = queues_[identifier];
  if (!queue.isEmpty()) return queue.takeLast();
  const Factory factory = factories_.value(identifier);
  QWidget* view = factory ? factory() : nullptr;
  if (!view) return nullptr;
  view->setProperty(kReuseIdentifier, identifier);
  view->setParent(this);
  view->hide();
  return view;
}

TableRowView* ListTable::makePlainRowView() {
  TableRowView* rowView = plainRowViews_.isEmpty() ? new TableRowView(this) : plainRowViews_.takeLast();
  rowView->setBackgroundColor(Qt::transparent);
  return rowView;
}

void ListTable::reloadData() {
  for (const Shown& shown : std::as_const(shown_)) recycle(shown);
  shown_.clear();
  selectedRow_ = -1;
  const int count = dataSource_ ? std::max(0, dataSource_->numberOfRows()) : 0;
  offsets_.resize(count + 1);
  offsets_[0] = 0;
  // Heights of 38, 45 and 28 give the offsets 0, 38, 83 and 111: one entry more than there are
  // rows, so every row has a bottom edge.
  for (int row = 0; row < count; ++row) offsets_[row + 1] = offsets_[row] + dataSource_->heightOfRow(row);
  Q_EMIT contentHeightChanged();
  tile();
  update();
}

QRectF ListTable::rectOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return {};
  return QRectF(0, offsets_[row], width(), offsets_[row + 1] - offsets_[row]);
}

int ListTable::rowAtPoint(QPointF point) const {
  if (point.x() < 0 || point.x() >= width() || point.y() < 0 || point.y() >= contentHeight()) return -1;
  // offsets_ is sorted: the row is the last one whose top is not below the point.
  const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), point.y());
  // With offsets 0, 38, 83 and 111, a point at y 38 finds index 2 and so row 1: a boundary belongs
  // to the row below it.
  const int row = int(it - offsets_.begin()) - 1;
  return row < numberOfRows() ? row : -1;
}

QWidget* ListTable::viewAtRow(int row, bool makeIfNecessary) {
  if (shown_.contains(row)) return shown_[row].cell;
  if (!makeIfNecessary || row < 0 || row >= numberOfRows()) return nullptr;
  // A row made here outside the visible range keeps its widgets until the next tile() takes them
  // back.
  return show(row).cell;
}

TableRowView* ListTable::rowViewAtRow(int row, bool makeIfNecessary) {
  if (shown_.contains(row)) return shown_[row].rowView;
  if (!makeIfNecessary || row < 0 || row >= numberOfRows()) return nullptr;
  return show(row).rowView;
}

void ListTable::selectRow(int row) {
  if (row < 0 || row >= numberOfRows() || row == selectedRow_) return;
  selectedRow_ = row;
  if (dataSource_) dataSource_->selectionDidChange();
}

void ListTable::deselectAll() {
  if (selectedRow_ == -1) return;
  selectedRow_ = -1;
  if (dataSource_) dataSource_->selectionDidChange();
}

void ListTable::setVisibleRect(const QRectF& rect) {
  if (rect == visibleRect_) return;
  visibleRect_ = rect;
  tile();
}

void ListTable::setBackgroundColor(const QColor& color) {
  if (color == background_) return;
  background_ = color;
  update();
}

void ListTable::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), background_);
}

void ListTable::resizeEvent(QResizeEvent*) {
  for (auto it = shown_.cbegin(); it != shown_.cend(); ++it)
    it->rowView->setGeometry(rectOfRow(it.key()).toRect());
  tile();
}

void ListTable::tile() {
  const int count = numberOfRows();
  if (count == 0 || visibleRect_.isEmpty()) {
    for (const Shown& shown : std::as_const(shown_)) recycle(shown);
    shown_.clear();
    return;
  }
  const qreal top = std::clamp(visibleRect_.top(), 0.0, contentHeight());
  const qreal bottom = std::clamp(visibleRect_.bottom(), 0.0, contentHeight());
  // Rows that merely touch the lower edge are left out. For offsets 0, 38, 83 and 111 and a
  // visible span of 40 to 83, first and last are both 1, although row 2 starts at 83.
  const auto first = int(std::upper_bound(offsets_.begin(), offsets_.end(), top) - offsets_.begin()) - 1;
  const auto last = int(std::lower_bound(offsets_.begin(), offsets_.end(), bottom) - offsets_.begin()) - 1;
  const int firstRow = std::clamp(first, 0, count - 1);
  const int lastRow = std::clamp(last, firstRow, count - 1);
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (it.key() < firstRow || it.key() > lastRow) {
      recycle(*it);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (int row = firstRow; row <= lastRow; ++row)
    if (!shown_.contains(row)) show(row);
}

// Callers must have checked that the row is in range and not yet shown, and the data source must
// still be set. The returned reference points into shown_ and ends when tile() or reloadData()
// drops the row.
ListTable::Shown& ListTable::show(int row) {
  Shown shown;
  shown.rowView = dataSource_->rowViewForRow(row);
  shown.cell = dataSource_->viewForRow(row);
  if (shown.rowView->parentWidget() != this) shown.rowView->setParent(this);
  shown.rowView->setGeometry(rectOfRow(row).toRect());
  shown.rowView->setCell(shown.cell);
  shown.rowView->show();
  ++rowsConfigured_;
  return shown_[row] = shown;
}

void ListTable::recycle(const Shown& shown) {
  shown.rowView->setSwipe(0, {}, Qt::transparent);
  shown.rowView->setCell(nullptr);
  shown.rowView->hide();
  if (shown.cell) recycleWidget(shown.cell);
  // makeView() marks the views it hands out; a row view without the mark is queued as a plain one.
  if (shown.rowView->property(kReuseIdentifier).isValid())
    recycleWidget(shown.rowView);
  else
    plainRowViews_.append(shown.rowView);
}

void ListTable::recycleWidget(QWidget* widget) {
  widget->hide();
  queues_[widget->property(kReuseIdentifier).toString()].append(widget);
}
