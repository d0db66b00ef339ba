#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include "editors/panels/datepicker.h"
#include "preferences/preferencepane.h"

// The "Edit" pane: what new events and reminders start with in the editors.
class EditViewController : public PreferencePane, public panels::DatePickerDelegate {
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
  // The editors' own time field: a click takes the element under it, so typed digits replace
  // it. A wall-clock time of day, stored as its seconds after midnight on a day without a
  // clock change, which is how the editors read it back.
  panels::DatePicker* alldayTime;
  QComboBox* defaultAvailability;
  QSpinBox* completeAfterStepper;  // seconds; its field shows "reminderCompleting"

  void OnCheckbox(QCheckBox* sender);
  void OnPopUpButton(QComboBox* sender);
  void OnDateChanged();
  void OnStepper();

  // panels::DatePickerDelegate
  void datePickerDidChange(panels::DatePicker* picker) override;
};
