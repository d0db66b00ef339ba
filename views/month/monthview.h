#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStaticText>
#include <QStringList>
#include <array>
#include <optional>

#include "model/vmappointment.h"
#include "platform/foundation/weakinterface.h"
#include "views/day-list/monthgrid.h"
#include "views/month/datelabeldelegate.h"
#include "views/month/daycellhost.h"
#include "views/month/dayspans.h"
#include "views/month/monthviewdelegate.h"

class DateLabelView;
class FlatButton;
#include <QMenu>

// The variants of the month grid: the month list's plain grid, its twin with week numbers,
// and the titled grid of each month of a year page.
struct MonthViewStyle {
  bool title = false;
  bool weekNumbers = false;
  bool divider = false;
  qreal dayFontSize = 13;
  bool condensedDays = false;
  qreal weekdayFontSize = 10;
  qreal titleHeight = 0;
  qreal weekdayHeight = 20;
  qreal weekNumberWidth = 0;

  static MonthViewStyle monthList(bool weekNumbers);
  static MonthViewStyle yearMonth();
};

// Where the parts of a month grid sit for a size: the title, the weekday row, the week
// numbers and divider at the left, and six weeks of seven cells.
struct MonthGridLayout {
  QRectF title;
  QRectF divider;
  std::array<QRectF, 7> weekdays;
  std::array<QRectF, 6> weekNumbers;
  std::array<QRectF, 42> cells;
};
MonthGridLayout layoutMonthGrid(QSizeF size, const MonthViewStyle& style);

// One month page: six weeks of day cells under the weekday names, with week numbers or a
// month title as its variant asks. Its owner shows a month (update), then hands it the
// period's records (setAppointments); clicks on a day and the title, and the day menu's
// choices, go to the delegate.
class MonthView : public DayCellHost, public MonthGridView, public DateLabelDelegate {
  Q_OBJECT
 public:
  explicit MonthView(MonthViewStyle style = {}, QWidget* parent = nullptr);
  ~MonthView() override;

  WeakInterface<MonthViewDelegate> delegate;
  // The pagers set it on their middle page: only there is the passed day selected.
  bool visibleMonth = false;
  std::optional<foundation::Date> selectedDate;  // the date of the last update
  std::optional<foundation::Date> newDate;       // the day menu's new-item start
  std::optional<QList<VMAppointmentPtr>> appointments;

  const MonthViewStyle& style() const { return style_; }
  FlatButton* month() const { return month_; }
  const QList<DateLabelView*>& cells() const { return cells_; }
  const MonthGridLayout& gridLayout() const { return layout_; }
  const QStringList& weekdayNames() const { return weekdayNames_; }
  const QStringList& weekNumbers() const { return weekNumbers_; }
  QColor weekdayColor() const { return weekdayColor_; }
  QColor weekNumberColor() const { return weekNumberColor_; }
  QColor dividerColor() const { return dividerColor_; }
  // The day menu while it is open.
  QMenu* dayMenu() const { return dayMenu_; }

  using DayCellHost::update;
  // Shows the month of the date: names, week numbers, colours and the 42 days from the
  // start of the week holding the 1st, by the settings and theme it holds.
  virtual void update(foundation::Date date, bool reset);
  // Gives each cell the records that touch its day; records sorted by start.
  virtual void setAppointments(std::optional<QList<VMAppointmentPtr>> records);
  // The same with the records' spans read out already (a year page shares them).
  void setAppointments(std::optional<QList<VMAppointmentPtr>> records, const DaySpans& spans);

  void OnMonthClick();
  void menuNewEvent();
  void menuNewReminder();

  void dateLabelClicked(DateLabelView* label) override;
  void dateLabelMenu(DateLabelView* label, bool rightClick) override;
  std::optional<QList<DayCellView*>> dayLabels() const override;

 protected:
  const QList<DateLabelView*>& hostedCells() const override { return cells_; }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyLayout();

  MonthViewStyle style_;
  FlatButton* month_ = nullptr;
  QList<DateLabelView*> cells_;
  MonthGridLayout layout_;
  QStringList weekdayNames_;
  QStringList weekNumbers_;
  QList<QStaticText> weekdayTexts_;
  QList<QStaticText> weekNumberTexts_;
  QFont headerFont_;
  QColor weekdayColor_;
  QColor weekNumberColor_;
  QColor dividerColor_;
  QPointer<QMenu> dayMenu_;
};

// The start a day menu offers for a new item: the next full hour today, else noon of the
// day on its wall clock.
foundation::Date newItemStart(foundation::Date day);
