#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStaticText>
#include <QStringList>
#include <array>
#include <optional>

#include "model/viewtype.h"
#include "model/vmappointment.h"
#include "platform/foundation/weakinterface.h"
#include "views/month/datelabeldelegate.h"
#include "views/month/daycellhost.h"
#include "views/month/weekviewdelegate.h"

class DateLabelView;
#include <QMenu>

// Where the parts of a week strip sit: the weekday names over seven day cells, and the
// week number's cell at the left when it is shown.
struct WeekStripLayout {
  std::array<QRectF, 7> weekdays;
  std::array<QRectF, 7> cells;
  QRectF weekNumber;
};
WeekStripLayout layoutWeekStrip(QSizeF size, bool weekNumber);

// The one-week strip over the day list and the time grids: seven day cells with their
// names and item marks, and the week's number. Its pager shows a week (update) and hands
// it the loaded records; clicks on a day and the right-click menu's choices go to the
// delegate, the popover controller.
class WeekView : public DayCellHost, public DateLabelDelegate {
  Q_OBJECT
 public:
  explicit WeekView(QWidget* parent = nullptr);
  ~WeekView() override;

  WeakInterface<WeekViewDelegate> delegate;
  bool visibleWeek = false;  // the pager's middle strip
  std::optional<ViewType> type;
  foundation::Date selectedDate;
  std::optional<foundation::Date> newDate;

  // day1 … day7, and wn1, the week number's cell.
  const QList<DateLabelView*>& dayLabels() const { return days_; }
  DateLabelView* weekNumberLabel() const { return weekNumber_; }
  const QStringList& dayNames() const { return dayNames_; }
  const QList<QColor>& dayNameColors() const { return dayNameColors_; }
  const WeekStripLayout& stripLayout() const { return layout_; }
  QMenu* dayMenu() const { return dayMenu_; }

  using DayCellHost::update;
  // Shows the week holding the date in the given layout, by the settings and theme it holds.
  void update(foundation::Date date, ViewType viewType);
  void setAppointments(const std::optional<QList<VMAppointmentPtr>>& records);

  void menuNewEvent();
  void menuNewReminder();

  void dateLabelClicked(DateLabelView* label) override;
  void dateLabelMenu(DateLabelView* label, bool rightClick) override;

 protected:
  const QList<DateLabelView*>& hostedCells() const override { return hosted_; }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyLayout();
  void redisplayCells();

  QList<DateLabelView*> days_;
  DateLabelView* weekNumber_;
  QList<DateLabelView*> hosted_;
  WeekStripLayout layout_;
  QStringList dayNames_;
  QList<QColor> dayNameColors_;
  QList<QStaticText> dayNameTexts_;
  QFont nameFont_;
  QPointer<QMenu> dayMenu_;
};
