#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace panels {

class DatePicker;
class Stepper;

enum class CustomIntervalType { minute = 0, hour = 1, day = 2, week = 3 };
std::optional<CustomIntervalType> customIntervalTypeFromRawValue(int raw);

// What OK or Cancel hands back.
struct CustomAlarmAnswer {
  int index = -1;
  std::optional<CustomIntervalType> intervalType;  // a relative alarm
  std::optional<int> value;                        // 0 with `day`: on the day itself (all-day events)
  bool after = false;                              // the alarm follows the start
  std::optional<double> timeOfDay;                 // seconds after midnight, for all-day events
  std::optional<foundation::Date> date;            // an alarm at a fixed moment
};

// The offset from the event's start that a relative answer stands for.
double relativeOffset(const CustomAlarmAnswer& answer, bool allDay);

class CustomAlarmViewDelegate {
 public:
  virtual ~CustomAlarmViewDelegate() = default;
  virtual void customAlarmViewDidFinish(const CustomAlarmAnswer& answer) = 0;
};

// The custom alarm panel: so many minutes, hours, days or weeks before or after the start,
// or a fixed date and time. For all-day events only days and weeks, at a time of day.
class CustomAlarmViewController : public QWidget {
  Q_OBJECT

 public:
  explicit CustomAlarmViewController(QWidget* parent = nullptr);

  CustomAlarmViewDelegate* delegate = nullptr;
  QPointer<QWidget> popover;  // closed after the answer
  std::optional<bool> allDay;
  std::optional<calendarstore::Alarm> alarm;
  std::optional<foundation::Date> startDate;
  int index = -1;
  std::optional<CustomIntervalType> customIntervalType;
  int customIntervalValue = 1;
  bool customIntervalAfter = false;
  bool customIntervalOnTheDay = false;  // all-day events: at the time of day, on the day itself
  double customIntervalTime = 0;

  QTabWidget* tabView;
  QLineEdit* textField;
  Stepper* stepper;
  QComboBox* frequency;
  DatePicker* datePicker;
  // The editors' own time field: a click takes the element under it, so a typed hour replaces it.
  DatePicker* timePicker;
  QPushButton *okButton, *cancelButton;

  // Fills the panel from its inputs; runs each time it is about to be shown.
  void viewWillAppear();
  void updateFrequencyMenu();
  void OnOk();
  void OnCancel();
  void controlTextDidChange();
  void OnStepper();
  void OnFrequencyChanged(int item);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool isAllDay() const { return allDay.value_or(false); }
  // The menu's row of the day itself, between the rows before and after; -1 for timed events.
  int onTheDayItem() const;
  void showTimeOfDay();
  void finish(const CustomAlarmAnswer& answer);
};

}  // namespace panels
