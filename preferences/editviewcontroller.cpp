/*
 * Builds a form of defaults for new events and reminders and writes each change to settings() at
 * once. The constructor makes the controls, lays them out, fills them from the stored values and
 * connects their signals last. The handlers store the new value under its key and then call
 * setForceReload(). Popups whose rows differ from the stored values go through a PopupTable, which
 * serves both directions: select() when filling, valueAt() when storing.
 */
#include "preferences/editviewcontroller.h"

#include <QHBoxLayout>

#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"
#include "resources/interfaceregistry.h"

using foundation::tr;

// Pairs of popup row and stored length in minutes, in the order of the titles given to
// defaultDuration: row 7, "1.5 hours", stores 90. A title added or moved there needs its pair
// changed here.
const PopupTable& EditViewController::durationTable() {
  static const PopupTable table(
      {{0, 0}, {1, 5}, {2, 10}, {3, 15}, {4, 30}, {5, 45}, {6, 60}, {7, 90}, {8, 120}, {9, 180}}, 0);
  return table;
}

// Pairs of popup row and seconds relative to the event: row 5, "15 minutes before", stores -900.
// None is stored as 1, which cannot clash with a real choice, as those are zero or negative. The
// empty title counts as row 1 but has no pair.
const PopupTable& EditViewController::alarmTable() {
  static const PopupTable table({{0, 1},
                                 {2, 0},
                                 {3, -300},
                                 {4, -600},
                                 {5, -900},
                                 {6, -1800},
                                 {7, -2700},
                                 {8, -3600},
                                 {9, -7200},
                                 {10, -86400},
                                 {11, -172800},
                                 {12, -604800}},
                                1);
  return table;
}

// Same scheme as alarmTable() in whole days: row 4, "2 days before", stores -172800. The time of
// day is kept apart, in "defaultAllDayAlarmTime".
const PopupTable& EditViewController::allDayAlarmTable() {
  static const PopupTable table({{0, 1}, {2, 0}, {3, -86400}, {4, -172800}, {5, -604800}}, 1);
  return table;
}

EditViewController::EditViewController(QWidget* parent) : PreferencePane(parent) {
  setObjectName("Edit");
  timeZoneSupport = new QCheckBox(tr("Show time zones in the editors"));
  focusNaturalInput = new QCheckBox(tr("Start new items in the one-line entry"));
  defaultDuration = popup({tr("None"), tr("5 minutes"), tr("10 minutes"), tr("15 minutes"), tr("30 minutes"),
                           tr("45 minutes"), tr("1 hour"), tr("1.5 hours"), tr("2 hours"), tr("3 hours")});
  defaultAlarm =
      popup({tr("None"), "", tr("At time of event"), tr("5 minutes before"), tr("10 minutes before"),
             tr("15 minutes before"), tr("30 minutes before"), tr("45 minutes before"), tr("1 hour before"),
             tr("2 hours before"), tr("1 day before"), tr("2 days before"), tr("1 week before")});
  defaultAlldayAlarm =
      popup({tr("None"), "", tr("On the day"), tr("1 day before"), tr("2 days before"), tr("1 week before")});
  alldayTime = new panels::DatePicker(panels::DatePicker::Elements::Time);
  alldayTime->customdelegate = this;
  defaultAvailability = popup({tr("Free"), tr("Busy"), tr("Tentative"), tr("Unavailable")});
  completeAfterStepper = new QSpinBox;
  // setValue() clamps to this range, so a stored 90 shows as 60 and stays 90 in the settings until
  // the user changes the field.
  completeAfterStepper->setRange(0, 60);
  completeAfterStepper->setSuffix(tr(" s"));

  auto* allDay = new QWidget;
  auto* row = new QHBoxLayout(allDay);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(defaultAlldayAlarm);
  row->addWidget(alldayTime);

  addSection(tr("Editors"));
  form()->addRow("", timeZoneSupport);
  form()->addRow("", focusNaturalInput);
  addSection(tr("New Events"));
  form()->addRow(tr("Duration:"), defaultDuration);
  form()->addRow(tr("Alarm:"), defaultAlarm);
  form()->addRow(tr("All-day alarm:"), allDay);
  form()->addRow(tr("Availability:"), defaultAvailability);
  addSection(tr("Reminders"));
  form()->addRow(tr("Complete after:"), completeAfterStepper);

  timeZoneSupport->setChecked(settings().boolForKey("timeZoneSupport"));
  focusNaturalInput->setChecked(settings().boolForKey("startWithNaturalInput"));
  durationTable().select(defaultDuration, settings().integerForKey("defaultDuration"));
  alarmTable().select(defaultAlarm, settings().integerForKey("defaultAlarm"));
  alldayTime->setEnabled(true);
  const qint64 allDayAlarm = settings().integerForKey("defaultAllDayAlarm");
  allDayAlarmTable().select(defaultAlldayAlarm, allDayAlarm);
  // 1 is the stored form of None, and without an alarm there is no time to choose. OnPopUpButton()
  // keeps the same rule when the choice changes.
  if (allDayAlarm == 1) alldayTime->setEnabled(false);
  // On the day the pane is filled, at the stored time of day.
  const QTime time = QTime(0, 0).addSecs(int(settings().integerForKey("defaultAllDayAlarmTime") % 86400));
  // A stored 32400 shows as 09:00. The date is only a carrier, since OnDateChanged() drops it
  // again.
  alldayTime->setDateValue(foundation::fromDateTime(
      QDateTime(foundation::toDateTime(foundation::now()).date(), time, foundation::currentTimeZone())));
  selectIndex(defaultAvailability, settings().integerForKey("defaultAvailability"));
  completeAfterStepper->setValue(int(settings().integerForKey("reminderCompleting")));

  for (QCheckBox* box : {timeZoneSupport, focusNaturalInput})
    connect(box, &QCheckBox::clicked, this, [this, box] { OnCheckbox(box); });
  for (QComboBox* box : {defaultDuration, defaultAlarm, defaultAlldayAlarm, defaultAvailability})
    connect(box, &QComboBox::activated, this, [this, box] { OnPopUpButton(box); });
  // Connected after setValue() above, because valueChanged also fires for changes made by code and
  // would store the value just read. The clicked and activated signals do not fire for
  // setChecked() or setCurrentIndex().
  connect(completeAfterStepper, &QSpinBox::valueChanged, this, [this] { OnStepper(); });
}

void EditViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "Edit", [](QWidget* parent) { return new EditViewController(parent); });
}

void EditViewController::OnCheckbox(QCheckBox* sender) {
  if (sender == timeZoneSupport)
    settings().set(timeZoneSupport->isChecked(), "timeZoneSupport");
  else if (sender == focusNaturalInput)
    settings().set(focusNaturalInput->isChecked(), "startWithNaturalInput");
  else
    return;
  setForceReload();
}

void EditViewController::OnPopUpButton(QComboBox* sender) {
  const int index = sender->currentIndex();
  if (sender == defaultDuration) {
    settings().set(durationTable().valueAt(index), "defaultDuration");
  } else if (sender == defaultAlarm) {
    settings().set(alarmTable().valueAt(index), "defaultAlarm");
  } else if (sender == defaultAlldayAlarm) {
    settings().set(allDayAlarmTable().valueAt(index), "defaultAllDayAlarm");
    alldayTime->setEnabled(index != 0);
  } else if (sender == defaultAvailability) {
    // The row itself is stored: Free 0, Busy 1, Tentative 2, Unavailable 3. Reordering the titles
    // would change what stored values mean.
    settings().set(qint64(index), "defaultAvailability");
  }
  setForceReload();
}

void EditViewController::OnDateChanged() {
  // The time of day as the clock shows it, not the seconds since midnight of today, which a
  // clock change would shift by an hour.
  const QTime time = foundation::toDateTime(alldayTime->dateValue()).time();
  // 09:30 is 34200000 ms and is stored as 34200; the integer division drops any fraction of a
  // second.
  settings().set(double(time.msecsSinceStartOfDay() / 1000), "defaultAllDayAlarmTime");
  setForceReload();
}

void EditViewController::datePickerDidChange(panels::DatePicker* picker) {
  if (picker == alldayTime) OnDateChanged();
}

// A spin box by default reports each keystroke, so typing 45 stores 4 and then 45.
void EditViewController::OnStepper() {
  settings().set(qint64(completeAfterStepper->value()), "reminderCompleting");
  setForceReload();
}
