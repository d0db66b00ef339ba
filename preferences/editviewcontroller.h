#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTimeEdit>

#include "preferences/preferencepane.h"

// The "Edit" pane: what new events and reminders start with in the editors.
class EditViewController : public PreferencePane {
  Q_OBJECT

 public:
  explicit EditViewController(QWidget* parent = nullptr);
  static void registerInterface();

  static const PopupTable& durationTable();
  static const PopupTable& alarmTable();
  static const PopupTable& allDayAlarmTable();

  QCheckBox* timeZoneSupport;
  QCheckBox* focusNaturalInput;
  QComboBox* defaultDuration;
  QComboBox* defaultAlarm;
  QComboBox* defaultAlldayAlarm;
  // A wall-clock time of day, stored as its seconds after midnight on a day without a clock
  // change, which is how the editors read it back.
  QTimeEdit* alldayTime;
  QComboBox* defaultAvailability;
  QSpinBox* completeAfterStepper;  // seconds; its field shows "reminderCompleting"

  void OnCheckbox(QCheckBox* sender);
  void OnPopUpButton(QComboBox* sender);
  void OnDateChanged();
  void OnStepper();
};
