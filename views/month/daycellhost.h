#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

#include "model/viewsettings.h"
#include "platform/foundation/date.h"

class DateLabelView;
class QMenu;
class QPainter;

// A page whose day cells it paints and hands the mouse to itself: a release goes to the
// cell the button went down on, with its click count.
class DayCellHost : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

  // Repaints the cell's frame.
  void updateCell(const DateLabelView& cell);
  // The shown cell under a point, or null.
  DateLabelView* cellAt(QPointF point) const;
  // The settings the page shows by from its next update on; today's mark follows the clock at
  // once.
  void setViewSettings(const ViewSettings& settings);
  const ViewSettings& viewSettings() const { return settings_; }

 protected:
  // The cells the page paints and hits, in any order.
  virtual const QList<DateLabelView*>& hostedCells() const = 0;
  // Paints the cells that meet the exposed area, with the today colour set at configure time.
  void paintCells(QPainter& painter, const QRect& exposed) const;
  void setTodayColor(const QColor& color) { todayColor_ = color; }
  // The day menu: the new item's start as its title, then "New Event" and "New Reminder".
  // It pops up at a point of the page and deletes itself when closed.
  QMenu* popDayMenu(foundation::Date start, QPointF at, std::function<void()> newEvent,
                    std::function<void()> newReminder);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ViewSettings settings_;
  QColor todayColor_;
  DateLabelView* pressed_ = nullptr;
  Qt::MouseButton pressedButton_ = Qt::NoButton;
  int clickCount_ = 0;
};
