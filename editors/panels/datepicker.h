#pragma once

#include <QDateTimeEdit>
#include <QPointer>

#include "platform/foundation/date.h"

class QCalendarWidget;

namespace panels {

class DatePicker;

class DatePickerDelegate {
 public:
  virtual ~DatePickerDelegate() = default;
  // The user changed the field's value, in the field or in its calendar.
  virtual void datePickerDidChange(DatePicker* picker) = 0;
};

// The calendar of the field's pop-over.
class DatePickerViewController : public QWidget {
  Q_OBJECT

 public:
  explicit DatePickerViewController(QWidget* parent = nullptr);

  QCalendarWidget* datePicker;
  QPointer<DatePicker> targetDatePicker;

  // Shows the day of a value.
  void takeValue(foundation::Date value);
  // The chosen day with the time of day of the field.
  void OnDateChanged();
};

// The editors' date field: its elements are typed or stepped, and a click on its date part
// opens a calendar pop-over. Only the user's changes are reported: a typed value when its
// editing ends (Return, Tab, focus out), a step with the arrows or the wheel, a day picked in
// the calendar. Values the owner sets, and the clamps of its bounds, are not.
class DatePicker : public QDateTimeEdit {
  Q_OBJECT

 public:
  // What the field shows, for good: a field never switches between a date and a time.
  enum class Elements { Date, Time, DateAndTime };

  // The width of the date part of a field that also shows the time.
  static constexpr int kDatePartWidth = 80;

  explicit DatePicker(QWidget* parent = nullptr);
  // In the locale's short date and time formats.
  explicit DatePicker(Elements elements, QWidget* parent = nullptr);

  DatePickerDelegate* customdelegate = nullptr;
  QWidget* popover() const { return popover_; }
  DatePickerViewController* popoverViewController() const { return popoverViewController_; }

  foundation::Date dateValue() const;
  // Sets the value; while the calendar is shown a real change closes it and is reported.
  void setDateValue(foundation::Date value);
  // Dates after this one cannot be chosen (the field and its calendar).
  void setMaximumDateValue(foundation::Date value);

  bool showsDate() const;
  bool showsTime() const;
  // Where the pop-over was last anchored, in the field's coordinates.
  QRect popoverAnchor() const { return anchor_; }

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnDateChanged();
  // Reports the value when the user's input changed it since it was last set or reported.
  void userEdited();
  void openPopover(QPoint at);

  QWidget* popover_;
  DatePickerViewController* popoverViewController_;
  QRect anchor_;
  foundation::Date known_ = 0;  // the value last set by the owner or reported
  int userInput_ = 0;           // inside the handling of the user's keys, wheel or clicks
};

}  // namespace panels
