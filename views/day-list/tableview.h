#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "agenda/tableevents.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/weakinterface.h"
#include "views/day-list/daylistlook.h"
#include "views/day-list/listtable.h"
#include "views/day-list/monthgrid.h"
#include "views/day-list/tablecells.h"

class QMenu;
class QScrollBar;

// What the day list asks of its owner, the popover controller. Called on the
// main thread; the records of one row are passed (one of the two present).
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  virtual void openRow(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void duplicate(const TableEventsPtr& row) = 0;
  virtual void openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void shareByMail(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  // A ticked reminder, with whether reminder access was granted and the state the user
  // set the box to: the owner sets that state rather than flipping what is stored by then.
  virtual void toggleCompleted(bool granted, const VMReminderPtr& reminder, bool completed) = 0;
  virtual void deleteAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  virtual void copyLink(const VMEventPtr& event, const VMReminderPtr& reminder) = 0;
  // Asks for access to the reminders before a tick is handed on; `answer` comes later, on the
  // caller's thread.
  virtual void requestReminderAccess(std::function<void(bool granted)> answer) = 0;
};

// An action revealed by swiping a row sideways.
struct TableRowAction {
  enum class Style { Regular, Destructive };
  enum class Edge { Leading, Trailing };
  QString title;
  Style style = Style::Regular;
  QColor background;
  std::function<void()> handler;
};

// The day list: a scrolling list of header, event and reminder rows. It draws
// nothing itself; every row is a cell made by identifier and filled from its
// row. It opens clicked items, tints the hovered row and the matching days of
// the month grid above it, and offers a context menu and swipe actions whose
// commands go to its owner. It never writes to the calendar store.
class OverlayScroller;

class TableView : public QAbstractScrollArea, public ListTableDataSource, public TableCellReminderDelegate {
  Q_OBJECT
 public:
  // The cell identifiers and the layouts ("nibs") that make their cells.
  static const QList<std::pair<QString, QString>>& cellNibs();

  explicit TableView(QWidget* parent = nullptr);
  ~TableView() override;

  TableViewDelegate* customdelegate() const override { return customdelegate_.get(); }
  void setCustomdelegate(TableViewDelegate* delegate) { customdelegate_ = delegate; }
  MonthGridView* monthView() const { return monthView_.get(); }
  void setMonthView(MonthGridView* monthView) { monthView_ = monthView; }

  // Replaced wholesale by the owner, which then reloads the table.
  QList<TableEventsPtr> currentTableEvents;
  foundation::Date selectedDate;
  int hoveredRowIndex = -1;

  ListTable* tableView() const { return table_; }
  // The settings the rows show by from the next reload on.
  void setViewSettings(const ViewSettings& settings) { settings_ = settings; }
  const ViewSettings& viewSettings() const { return settings_; }
  // Reloads the rows (the owner's reloadData) and lays them out again.
  void reloadData();
  void scrollToPoint(QPointF point);
  // Scrolls as little as needed to show the whole row.
  void scrollRowToVisible(int row);

  // The context menu of the hovered row, or none.
  std::unique_ptr<QMenu> menuForEvent();
  QList<TableRowAction> rowActions(int row, TableRowAction::Edge edge);
  // The row that is swiped open, -1 for none.
  int swipedRow() const { return swipe_.row; }
  void closeSwipe();

  // ListTableDataSource
  int numberOfRows() const override { return int(currentTableEvents.size()); }
  qreal heightOfRow(int row) const override;
  bool isGroupRow(int row) const override;
  TableRowView* rowViewForRow(int row) override;
  QWidget* viewForRow(int row) override;
  void selectionDidChange() override;

  // TableCellReminderDelegate
  void reminderCellTicked(TableCellViewReminder* cell, bool checked) override;

 protected:
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct PendingTick {
    bool checked = false;         // what the box shows now
    bool clickedChecked = false;  // what the click that started the delay made it show
    quint64 serial = 0;
  };
  struct Swipe {
    int row = -1;
    TableEventsPtr rowObject;
    TableRowAction::Edge edge = TableRowAction::Edge::Leading;
    QList<TableRowAction> actions;
    qreal offset = 0;
  };

  void mouseExited();
  bool validRow(int row) const;
  bool isItemRow(int row) const;
  void highlight(int row, bool on);
  void handOn(const VMReminderPtr& record, bool completed);
  void finishTick(const QString& identifier, quint64 serial);
  void updateGeometryOfTable();
  // Rebuilds the look when the theme or the settings changed, and applies it.
  void applyTheme();

  // Swipes: `offset` > 0 reveals the leading actions, < 0 the trailing ones.
  void moveSwipe(int row, qreal offset);
  void settleSwipe();
  qreal actionsWidth(const QList<TableRowAction>& actions) const;

  ViewSettings settings_;
  daylist::DayListLookPtr look_;
  ListTable* table_ = nullptr;
  bool gridLit_ = false;                        // the month grid shows a hovered row's days
  OverlayScroller* overlayScroller_ = nullptr;  // shown while the list scrolls or is entered
  WeakInterface<TableViewDelegate> customdelegate_;
  WeakInterface<MonthGridView> monthView_;
  QHash<QString, PendingTick> pendingTicks_;  // by the reminder's item identifier
  quint64 tickSerial_ = 0;
  Swipe swipe_;
  QTimer swipeSettle_;  // a two-finger swipe has no release; it settles when the wheel stops
  QPointF pressPoint_;
  int pressRow_ = -1;
  bool dragging_ = false;
  qreal dragStartOffset_ = 0;
};

// The holder that layouts place where a day list goes: it loads the layout
// "TableView" and embeds the list over its whole area.
class TableViewContainer : public QWidget {
  Q_OBJECT
 public:
  explicit TableViewContainer(QWidget* parent = nullptr);
  TableView* tableView = nullptr;
};
