#pragma once

#include <QCheckBox>
#include <QComboBox>

#include "preferences/preferencepane.h"

// The "View" pane: what the layouts and lists show, and the hours of the time grids.
class ViewViewController : public PreferencePane {
  Q_OBJECT

 public:
  explicit ViewViewController(QWidget* parent = nullptr);
  static void registerInterface();

  // The title of a wall-clock hour (0 to 24) in the user's locale: its short time, "Noon"
  // for 12:00 PM, and a 12-hour time without its ":00". It names the hour whatever the
  // day, so a day on which the clocks change shows the same titles.
  static QString hourTitle(int hour);

  QCheckBox* calendarWeeks;
  QCheckBox* calendarWeekend;
  QComboBox* miniView;
  QCheckBox* hidePastEvents;
  QCheckBox* showDeclinedEvents;
  QCheckBox* remindersWithEvents;
  QCheckBox* overdueReminders;
  QComboBox* previewTime;
  QCheckBox* highlightAllDay;
  QComboBox* dayStartsAt;
  QComboBox* dayEndsAt;
  QCheckBox* showTimes;

  void OnCheckbox(QCheckBox* sender);
  void OnPopUpButton(QComboBox* sender);

 private:
  const char* keyOf(QCheckBox* box) const;
};
