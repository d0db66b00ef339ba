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
// opens a calendar pop-over. Values the owner sets are not reported; the user's are.
class DatePicker : public QDateTimeEdit {
  Q_OBJECT

 public:
  // The width of the date part of a field that also shows the time.
  static constexpr int kDatePartWidth = 80;

  explicit DatePicker(QWidget* parent = nullptr);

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
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void OnDateChanged();

  QWidget* popover_;
  DatePickerViewController* popoverViewController_;
  QRect anchor_;
  bool ownerSetting_ = false;
};

}  // namespace panels
