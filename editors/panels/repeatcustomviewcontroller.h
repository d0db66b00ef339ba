#pragma once

#include <QWidget>
#include <optional>

#include "editors/panels/recurrencerules.h"
#include "platform/foundation/date.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace panels {

class Stepper;

class RepeatCustomViewDelegate {
 public:
  virtual ~RepeatCustomViewDelegate() = default;
  // The rule on OK, nothing on Cancel. The opener closes the pop-over.
  virtual void repeatCustomViewDidFinish(std::optional<calendarstore::RecurrenceRule> rule) = 0;
};

// The custom recurrence panel: four tabs (daily, weekly, monthly, yearly) that build a new
// rule at every change, carrying the opener's end into each.
class RepeatCustomViewController : public QWidget {
  Q_OBJECT

 public:
  explicit RepeatCustomViewController(QWidget* parent = nullptr);

  // Inputs, set before the view loads.
  RepeatCustomViewDelegate* delegate = nullptr;
  std::optional<foundation::Date> eventStartDate;
  std::optional<calendarstore::RecurrenceRule> currentRepeat;
  std::optional<calendarstore::RecurrenceEnd> currentEnd;

  // Fills the controls from the inputs; runs once, at the latest when first shown.
  void viewDidLoad();

  // The controls, for the opener's layout and for tests.
  QTabWidget* tabView;
  QLineEdit *dailyIntervalTextField, *weekyIntervalTextField, *monthlyIntervalTextField,
      *yearlyIntervalTextField;
  Stepper *dailyIntervalStepper, *weekyIntervalStepper, *monthlyIntervalStepper, *yearlyIntervalStepper;
  QList<QPushButton*> weeklyDays;
  QTabWidget* monthlyTabView;
  QList<QPushButton*> monthlyDays;
  QComboBox *monthlyOnThe, *monthlyOnDay;
  QList<QPushButton*> yearlyMonths;
  QCheckBox* yearlyDaysOfWeek;
  QComboBox *yearlyOnThe, *yearlyOnDay;
  QLabel* currentRepeatLabel;
  QPushButton *okButton, *cancelButton;

  void OnOk();
  void OnCancel();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void updateIntervals();
  void updateMonthlyControls();
  void updateYearlyControls();
  void updateSummary();
  void mainTabChanged();
  void monthlyTabChanged();
  void OnStepper(Stepper* stepper);
  void OnWeekDayChanged();
  void OnMonthDayChanged();
  void OnMonthOnTheChanged();
  void OnYearMonthChanged();
  void OnYearDaysOfWeekChanged();
  void OnYearOnTheChanged();
  void selectOnThe(QComboBox* ordinal, QComboBox* day);
  void fillOnThe(QComboBox* ordinal, QComboBox* day);
  QList<int> checkedTags(const QList<QPushButton*>& toggles) const;
  int interval() const { return currentRepeat ? currentRepeat->interval : 1; }
  int firstWeekday() const;
  calendarstore::RecurrenceRule& rule() { return *currentRepeat; }

  bool loaded_ = false;
  bool tabsConnected_ = false;
};

}  // namespace panels
