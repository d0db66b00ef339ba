#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStaticText>
#include <QWidget>
#include <optional>
#include <tuple>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/weakinterface.h"
#include "views/month/minimonthlayout.h"
#include "views/month/minimonthviewdelegate.h"

class QPainter;

// What a press on an item holds: the item, where the button went down, whether the pointer
// has moved far enough to drag, and the day it now lies over.
struct MonthDrag {
  VMEventPtr event;
  VMReminderPtr reminder;
  QPointF pressPoint;
  bool dragged = false;
  std::optional<foundation::Date> moveDay;
  int dayOffset = 0;  // whole calendar days the item is moved by

  bool holds() const { return event || reminder; }
  VMAppointmentPtr record() const { return event ? VMAppointmentPtr(event) : VMAppointmentPtr(reminder); }
};

// The Month layout's page: six week rows of seven days under the weekday names, each day
// listing its items as bars, with "..." where a day has no room left. A click opens an item,
// a drag moves it to another day (saved by the delegate on release), "..." lists a day, and
// the item and day menus offer their commands. It draws itself from its layout, which is
// made when the period, the records, the size or the settings change, never while painting.
class MiniMonthView : public QWidget {
  Q_OBJECT
 public:
  explicit MiniMonthView(QWidget* parent = nullptr);

  WeakInterface<MiniMonthViewDelegate> delegate;
  WeakInterface<MiniMonthViewDelegate2> delegate2;  // the pager's clipboard
  void setDelegate(MiniMonthViewDelegate* owner) { delegate = owner; }
  void setDelegate2(MiniMonthViewDelegate2* clipboard) { delegate2 = clipboard; }

  std::optional<foundation::Date> selectedDate;
  std::optional<foundation::Date> startDate;  // the grid's first day
  std::optional<foundation::Date> endDate;    // its last day
  std::optional<QList<VMAppointmentPtr>> appointments;
  std::optional<foundation::Date> newDate;  // the day menu's date

  // Lays the page out for the month of the date.
  void setDate(foundation::Date date);
  // The records to show, in display order; a held item follows its fresh record.
  void setAppointments(std::optional<QList<VMAppointmentPtr>> records);
  // Lays the page out again by the theme and the settings it holds, and redraws.
  void redisplay();
  // The settings the page shows by; a change lays a dated page out again.
  void setViewSettings(const ViewSettings& settings);
  const ViewSettings& viewSettings() const { return settings_; }

  // What is on screen.
  const minimonth::Grid& grid() const { return grid_; }
  const minimonth::Bars& bars() const {
    ensureItems();
    return bars_;
  }
  const QList<minimonth::Item>& items() const {
    ensureItems();
    return items_;
  }
  const MonthDrag& drag() const { return drag_; }
  // The record whose bar lies under a point (the bar drawn last wins).
  VMAppointmentPtr appointmentAt(QPointF point) const;
  QMenu* openMenu() const { return menu_; }

  void showDayMenu(QPointF point);
  void clearMoveState();

  void menuComplete();
  void menuCopy();
  void menuMail();
  void menuCopyLink();
  void menuMaps();
  void menuDelete();
  void menuDuplicate();
  void menuPaste();
  void menuNewEvent();
  void menuNewReminder();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void layoutGrid();
  void layoutItems();
  void relayoutItems();
  void ensureItems() const;
  void layoutHeld();
  void layoutBars();
  void fillBarTexts();
  bool press(QPointF point);
  void reset();
  void sendTitle();
  void showItemMenu(QPointF point);
  // An item-menu request about the held item, then the hold ends.
  void tellOwner(void (MiniMonthViewDelegate::*request)(const VMEventPtr&, const VMReminderPtr&));
  QMenu* newMenu();
  foundation::Date dayAt(QPointF point) const;
  bool heldIsWritable() const;
  void paintGrid(QPainter& painter) const;
  void paintBars(QPainter& painter) const;
  void paintPreview(QPainter& painter) const;
  const QStaticText& titleText(const minimonth::Item& item, qreal width, minimonth::TextLook look) const;

  ViewSettings settings_;
  minimonth::Look look_;
  minimonth::Grid grid_;
  QList<minimonth::Item> items_;
  minimonth::Bars bars_;
  MonthDrag drag_;
  bool stale_ = false;  // the items wait until the page is in view
  std::optional<QString> shownTitle_;
  int presses_ = 0;
  QList<QStaticText> labels_;
  QList<QStaticText> names_;
  QFont titleFont_;
  QFont canceledFont_;
  // Titles prepared once per text, width and look; emptied with another font.
  mutable QHash<std::pair<QString, int>, QStaticText> titles_;
  QPointer<QMenu> menu_;
};
