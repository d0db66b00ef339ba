#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "model/rects.h"
#include "model/viewsettings.h"
#include "platform/foundation/weakinterface.h"
#include "views/week-grid/movetask.h"
#include "views/week-grid/timegriddelegate.h"
#include "views/week-grid/timegridlayout.h"
#include "views/week-grid/timegridpainter.h"

// What the week grid and the day grid share: the items and their laid-out pieces, the held
// item and its drag, the two menus, the hour grid and the now line, and the two timers. A
// grid differs in its columns, its press squares and slot rules and the shape of the held
// item's outline.
class TimeGridView : public QWidget {
  Q_OBJECT

 public:
  explicit TimeGridView(GridLook::Grid grid, QWidget* parent = nullptr);
  ~TimeGridView() override;

  // New items. While an item is dragged or under its menu they wait, and are shown when it
  // is let go.
  void setAppointments(const QList<VMAppointmentPtr>& appointments);
  const QList<VMAppointmentPtr>& appointments() const { return appointments_; }

  // The drag auto-scroll, while the grid is on screen. The now line needs no timer of its own:
  // it moves with the clock the grid is handed each minute.
  void setTimersActive(bool active);
  bool timersActive() const { return scrollTimer_ != nullptr; }
  void scrollTimer();

  // The pieces as last laid out, in painting order (later ones lie on top); what hit tests,
  // menus and the out-of-view markers read.
  const std::vector<GridPiece>& pieces() const;
  const GridColumns& columns() const;
  HourRange hourRange() const { return range_; }
  double hourHeight() const;

  // The held item: pressed, dragged or under its menu.
  const std::optional<MoveTask>& moveTask() const { return task_; }
  VMEventPtr moveEvent() const { return task_ ? task_->event : nullptr; }
  VMReminderPtr moveReminder() const { return task_ ? task_->reminder : nullptr; }
  bool holdsItem() const { return task_.has_value(); }
  double moveScrollOffset() const { return scrollRequest_; }
  // The slot time the empty-slot menu was opened for.
  std::optional<foundation::Date> newDate() const { return newDate_; }
  // What the last drag step repainted.
  QRect lastDragRepaint() const { return lastDragRepaint_; }
  // The menu on screen, if any.
  QMenu* currentMenu() const { return menu_; }

  // Whether a paint has shown the grid since it was made.
  bool hasPainted() const { return painted_; }
  // Lets go of the held item and restores the popover's title.
  void cancelMove();
  // Follows the theme and the settings it holds, lays out again when needed and repaints.
  void redrawAnimated();
  // The settings the grid shows by; a change lays it out again.
  void setViewSettings(const ViewSettings& settings);
  const ViewSettings& viewSettings() const { return settings_; }

  // The menus at a point in the grid.
  void showItemMenu(QPointF p);
  void showEmptyMenu(QPointF p);
  // The menu actions, acting on the held item or on `newDate()`.
  void menuComplete(bool completed);
  void menuCopy();
  void menuDuplicate();
  void menuMail();
  void menuCopyLink();
  void menuMaps();
  void menuDelete();
  void menuPaste();
  void menuNewEvent();
  void menuNewReminder();

 Q_SIGNALS:
  // Another week or day is shown.
  void periodChanged();

 protected:
  TimeGridViewDelegate* gridDelegate() const { return delegate_.get(); }
  TimeGridViewDelegate2* gridDelegate2() const { return delegate2_.get(); }
  void setGridDelegate(TimeGridViewDelegate* d) { delegate_ = d; }
  void setGridDelegate2(TimeGridViewDelegate2* d) { delegate2_ = d; }
  // The shown period changed: columns and pieces are made again before the next paint.
  void invalidateLayout();
  void showPeriod() {
    invalidateLayout();
    Q_EMIT periodChanged();
  }

  // What a grid decides for itself.
  virtual bool hasPeriod() const = 0;
  virtual GridColumns makeColumns(HourRange range, QSizeF size) const = 0;
  virtual GridMetrics metrics() const = 0;
  virtual bool dayMoves() const = 0;
  virtual bool isToday(int column) const = 0;
  // A press while an item is held: whether it keeps the item, and what it drags.
  virtual bool pressKeepsHold(QPointF p) const = 0;
  virtual MoveTask::Mode pressMode(QPointF p) const = 0;
  // The slot under a point for a press, a drag step and the empty-slot menu; nothing where
  // the grid ignores the point.
  enum class SlotUse { press, drag, menu };
  virtual std::optional<MoveTask::Slot> slotAt(QPointF p, SlotUse use) const = 0;
  // The held item's outline after its dates changed; the caller repaints.
  virtual void updateMoveShape() = 0;
  virtual QRectF moveBounds() const = 0;
  virtual void fillMoveShape(QPainter& painter) const = 0;
  virtual void drawGridLines(QPainter& painter) const = 0;
  // Start and end handle centres while they can be dragged.
  virtual std::optional<QPointF> startHandle() const = 0;
  virtual std::optional<QPointF> endHandle() const = 0;
  virtual QRectF moveTitleRect() const = 0;
  // The day grid's timer keeps the held item under a resting pointer while it scrolls.
  virtual void afterAutoScroll(double request, double origin, double visibleHeight) {
    (void)request, (void)origin, (void)visibleHeight;
  }

  void moveItem(QPointF p);
  const std::vector<QString>& hourLabels() const;
  const GridLook& look() const { return look_; }

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshSettings();
  void ensureLayout() const;
  GridMetrics textMetrics() const;
  void hold(const VMAppointment* item);
  void release();
  void showTitle();
  void drawTimeNow(QPainter& painter) const;
  void drawMovePreview(QPainter& painter) const;
  void emptyClipboard();
  VMAppointment* itemAt(QPointF p) const;

  GridLook::Grid grid_;
  WeakInterface<TimeGridViewDelegate> delegate_;
  WeakInterface<TimeGridViewDelegate2> delegate2_;
  QList<VMAppointmentPtr> appointments_;
  std::optional<QList<VMAppointmentPtr>> pending_;
  ViewSettings settings_;
  HourRange range_;
  int fontOffset_ = 0;
  bool showTime_ = true;
  bool showReminders_ = true;
  GridLook look_;
  bool lookValid_ = false;
  mutable bool layoutDirty_ = true;
  mutable bool columnsDirty_ = true;
  mutable GridColumns columns_;
  mutable std::vector<GridPiece> pieces_;
  mutable PieceTextCache texts_;
  // A dense week's boxes take some 3.5 MB at 1x.
  mutable BoxImageCache boxes_{6 << 20};

  std::optional<MoveTask> task_;
  VMAppointmentPtr pressedReadOnly_;  // opened on release instead of held
  bool dragged_ = false;
  bool painted_ = false;
  int presses_ = 0;  // tells a press after the item menu closed from none
  QPointF pressPoint_;
  bool doubleClick_ = false;
  QRect lastDragRepaint_;
  double scrollRequest_ = 0;
  std::optional<foundation::Date> newDate_;
  QPointer<QMenu> menu_;
  QTimer* scrollTimer_ = nullptr;
};

// Hour lines, day separators and today's tint.
QColor gridLineColor(const ViewSettings& settings);
// The hour labels of the grids: the locale's short times of the 24 hours, "Noon" for
// "12:00 PM", and ":00" dropped where the locale writes AM and PM.
std::vector<QString> makeHourLabels();
// The now tag: the short time without its AM/PM marker.
QString nowTagText(foundation::Date now);
