#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class TableRowView;

// What a ListTable asks of its owner; called on the main thread while it lays
// out rows.
class ListTableDataSource {
 public:
  virtual ~ListTableDataSource() = default;
  virtual int numberOfRows() const = 0;
  virtual qreal heightOfRow(int row) const = 0;
  virtual bool isGroupRow(int row) const = 0;
  // The row view of a row (never null): a group row's own view, else a plain one.
  virtual TableRowView* rowViewForRow(int row) = 0;
  // The cell inside the row view, or null (group rows, unknown rows).
  virtual QWidget* viewForRow(int row) = 0;
  virtual void selectionDidChange() = 0;
};

// The plain row view: it holds one row's cell and draws its background colour
// and, while the row is swiped, the revealed actions.
class TableRowView : public QWidget {
  Q_OBJECT
 public:
  struct RevealedAction {
    QString title;
    QColor background;
    QRectF rect;  // in the row view
  };

  explicit TableRowView(QWidget* parent = nullptr);

  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color);
  QWidget* cell() const { return cell_; }
  void setCell(QWidget* cell);

  // Shifts the cell sideways by `offset` and shows the actions in the uncovered part.
  qreal swipeOffset() const { return swipeOffset_; }
  void setSwipe(qreal offset, QList<RevealedAction> actions, const QColor& cover);
  const QList<RevealedAction>& revealedActions() const { return actions_; }
  // Index of the revealed action at a point of the row view, -1 for none.
  int actionAt(QPointF point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeCell();

  QColor backgroundColor_ = Qt::transparent;
  QPointer<QWidget> cell_;
  qreal swipeOffset_ = 0;
  QList<RevealedAction> actions_;
  QColor cover_;
};

// A view-based table of one column: rows of varying height whose widgets exist
// only while the rows are visible. Widgets of rows that scroll out go to a reuse
// queue by identifier and are handed out again by makeView; rows that stay in
// view keep their widgets, so scrolling configures only the rows that appear.
// Coordinates are the table's own: row 0 starts at y 0.
class ListTable : public QWidget {
  Q_OBJECT
 public:
  using Factory = std::function<QWidget*()>;

  explicit ListTable(QWidget* parent = nullptr);
  ~ListTable() override;

  void setDataSource(ListTableDataSource* dataSource) { dataSource_ = dataSource; }
  // Cells of `identifier` are made by `factory` when the reuse queue is empty.
  void registerFactory(const QString& identifier, Factory factory);
  // A widget for `identifier`: a queued one, else a new one; null when unknown.
  QWidget* makeView(const QString& identifier);
  // A plain row view with a clear background.
  TableRowView* makePlainRowView();

  // Forgets every row's widgets and heights and asks the data source again.
  void reloadData();
  int numberOfRows() const { return int(offsets_.size()) - 1; }
  qreal contentHeight() const { return offsets_.isEmpty() ? 0 : offsets_.last(); }
  QRectF rectOfRow(int row) const;
  // The row containing the point, -1 when none.
  int rowAtPoint(QPointF point) const;
  QWidget* viewAtRow(int row, bool makeIfNecessary);
  TableRowView* rowViewAtRow(int row, bool makeIfNecessary);

  int selectedRow() const { return selectedRow_; }
  void selectRow(int row);
  void deselectAll();

  // The part of the table on screen; rows are laid out for it. Set by the
  // scroll view that shows the table.
  QRectF visibleRect() const { return visibleRect_; }
  void setVisibleRect(const QRectF& rect);
  void setBackgroundColor(const QColor& color);

  // How many rows have been handed widgets since the count was last reset.
  int rowsConfigured() const { return rowsConfigured_; }
  void resetRowsConfigured() { rowsConfigured_ = 0; }

 Q_SIGNALS:
  void contentHeightChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Shown {
    TableRowView* rowView = nullptr;
    QWidget* cell = nullptr;
  };

  void tile();
  Shown& show(int row);
  void recycle(const Shown& shown);
  void recycleWidget(QWidget* widget);

  ListTableDataSource* dataSource_ = nullptr;
  QHash<QString, Factory> factories_;
  QHash<QString, QList<QWidget*>> queues_;
  QList<TableRowView*> plainRowViews_;
  QList<qreal> offsets_{0};  // offsets_[i] = top of row i; the last entry is the total height
  QMap<int, Shown> shown_;
  QRectF visibleRect_;
  QColor background_ = Qt::white;
  int selectedRow_ = -1;
  int rowsConfigured_ = 0;
};
