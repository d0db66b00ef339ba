#pragma once

#include <QFont>
#include <QScrollArea>
#include <QWidget>
#include <optional>

#include "model/viewsettings.h"
#include "model/viewtype.h"
#include "platform/foundation/weakinterface.h"
#include "views/week-grid/alldaylayout.h"
#include "views/week-grid/weekviewalldaydelegate.h"

// The strip above a week or day grid with the items that do not belong in the hour grid:
// all-day items, and timed items on the days between their first and last day. A week strip
// spans each bar over the columns of its days; a day strip stacks them, events and reminders
// side by side when both show. A single click on a bar opens the item.
class WeekAllDayView : public QWidget {
  Q_OBJECT

 public:
  explicit WeekAllDayView(QWidget* parent = nullptr);

  void setDelegate(WeekViewAllDayDelegate* delegate) { delegate_ = delegate; }

  using QWidget::update;  // the repaint requests stay visible beside the data update
  // A day strip for the day layouts, a week strip (for the week holding `date`) otherwise.
  // Returns the content height, 0 when nothing shows.
  double update(const std::optional<QList<VMAppointmentPtr>>& appointments, foundation::Date date,
                ViewType viewType);

  // The settings the strip shows by from its next update on.
  void setViewSettings(const ViewSettings& settings) { settings_ = settings; }
  bool isDayView() const { return isDayView_; }
  std::optional<foundation::Date> startDate() const { return startDate_; }
  const QList<VMAppointmentPtr>& appointments() const { return layout().shown; }
  // The bars as last laid out, in drawing order.
  const std::vector<AllDayBar>& bars() const { return layout().bars; }
  double fontSize() const { return fontSize_; }
  double yOffset() const { return yOffset_; }
  double contentHeight() const { return layout().height; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const AllDayLayout& layout() const;

  WeakInterface<WeekViewAllDayDelegate> delegate_;
  ViewSettings settings_;
  QList<VMAppointmentPtr> items_;
  std::optional<foundation::Date> startDate_;
  bool isDayView_ = false;
  double fontSize_ = 10;
  double yOffset_ = 3;
  QFont titleFont_, canceledFont_, labelFont_;
  mutable AllDayLayout layout_;
  mutable bool dirty_ = true;
  bool doubleClick_ = false;
};

// The scroll view of the strip: at most `maxHeight` tall, the rest scrolls (without a
// visible scroller); wheel events go on to the page too.
class WeekAllDayScrollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit WeekAllDayScrollView(QWidget* parent = nullptr);

  WeekAllDayView* allDayView() const { return allDayView_; }
  double maxHeight = 111;

  using QWidget::update;
  // Hands everything to the strip, scrolls to its top and takes min(maxHeight, content).
  void update(const std::optional<QList<VMAppointmentPtr>>& appointments, foundation::Date date,
              ViewType viewType);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  WeekAllDayView* allDayView_;
};
