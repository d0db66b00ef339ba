// The alarm rows: up to five popups over `currentAlarms`, and the custom-alarm panel.
#include <QLocale>

#include "editors/event/eventrules.h"
#include "editors/event/eventviewcontroller.h"
#include "model/durationtexts.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"

namespace {

using calendarstore::Alarm;
using eventrules::kMaximumAlarmRows;

// A stored default equal to this makes setupAlarmMenus add no alarm. A stored 0 is a real setting:
// for a timed event it becomes an alarm with offset 0.
constexpr double kNoDefaultAlarm = 1;

// The popup's index is handed to eventrules as the item number, so a change in the order or number
// of entries needs the same change there.
QStringList timedMenu() {
  return {QObject::tr("None"),
          {},
          QObject::tr("At time of event"),
          QObject::tr("5 minutes before"),
          QObject::tr("10 minutes before"),
          QObject::tr("15 minutes before"),
          QObject::tr("30 minutes before"),
          QObject::tr("45 minutes before"),
          QObject::tr("1 hour before"),
          QObject::tr("2 hours before"),
          QObject::tr("1 day before"),
          {},
          QObject::tr("Custom...")};
}

// The time of day is part of the entries' text, so the menu has to be filled again for a new time
// to show.
QStringList allDayMenu(double timeOfDay) {
  const QString t = timeOfDayText(timeOfDay);
  const auto joined = [&](const QString& text) { return QStringLiteral("%1 (%2)").arg(text, t); };
  return {QObject::tr("None"),
          {},
          joined(QObject::tr("On day of event")),
          joined(QObject::tr("1 day before")),
          joined(daysBeforeText(2)),
          joined(daysBeforeText(3)),
          joined(daysBeforeText(4)),
          joined(daysBeforeText(5)),
          joined(QObject::tr("1 week before")),
          joined(weeksBeforeText(2)),
          {},
          QObject::tr("Custom...")};
}

// The platform's medium date and short time, as the rest of the program writes a moment.
QString absoluteAlarmText(foundation::Date shown) {
  return foundation::DateFormatter().format(shown, foundation::FormatStyle::Medium,
                                            foundation::FormatStyle::Short);
}

}  // namespace

double EventViewControllerMac::allDayAlarmTime() const {
  return double(PlistManager::shared().defaults().integerForKey("defaultAllDayAlarmTime"));
}

// Fills the popups for the current all-day state and, if asked, adds the default alarm to
// currentAlarms. The timed and all-day menus differ in order and length, so this has to run before
// updateAlarmPopups sets indexes for a changed state.
void EventViewControllerMac::setupAlarmMenus(bool addDefaultAlarm) {
  if (!currentAlarms) currentAlarms.emplace();
  const bool on = allDay->isOn();
  const double timeOfDay = allDayAlarmTime();
  const QStringList menu = on ? allDayMenu(timeOfDay) : timedMenu();
  for (PopUpButton* popup : alarms) eventrows::fillMenu(popup, menu);
  if (!addDefaultAlarm) return;
  const double setting =
      double(PlistManager::shared().defaults().integerForKey(on ? "defaultAllDayAlarm" : "defaultAlarm"));
  if (setting == kNoDefaultAlarm) return;
  Alarm alarm;
  // An all-day default is stored without its time, which is added here: -86400 with a time of
  // 32400 gives -54000.
  alarm.relativeOffset = on ? setting + timeOfDay : setting;
  if (!eventrules::containsAlarm(*currentAlarms, alarm)) currentAlarms->append(alarm);
  rows.show(FormRow::alarm2, true);
}

void EventViewControllerMac::updateAlarmPopups() {
  const bool on = allDay->isOn();
  const double timeOfDay = allDayAlarmTime();
  QList<Alarm> shown = currentAlarms.value_or(QList<Alarm>());
  // Sorted in place and not just for display: row i must stand for currentAlarms[i], because
  // OnAlarmChanged and customAlarmViewDidFinish remove by row number.
  if (currentAlarms) eventrules::sortAlarms(*currentAlarms);
  if (currentAlarms) shown = *currentAlarms;
  // Alarms beyond the last row are not shown but stay in currentAlarms.
  const int n = int(qMin<qsizetype>(shown.size(), kMaximumAlarmRows));
  for (int i = 0; i < kMaximumAlarmRows; ++i) {
    PopUpButton* popup = alarms[i];
    if (i < n) {
      const Alarm& alarm = shown[i];
      const int item = eventrules::alarmItemFor(alarm, on, timeOfDay);
      popup->setCurrentIndex(item);
      if (item != eventrules::customAlarmItem(on))
        popup->setCustomTitle(std::nullopt);
      else
        popup->setCustomTitle(alarm.absoluteDate ? absoluteAlarmText(shownDate(*alarm.absoluteDate))
                                                 : alarmText(alarm, on));
    } else {
      popup->setCurrentIndex(eventrules::kNoAlarmItem);
      popup->setCustomTitle(std::nullopt);
    }
    fitPopUp(popup);
    // Rows 2 to 5: the alarms and one row more to add one.
    if (i > 0) rows.show(FormRow(std::size_t(FormRow::alarm1) + std::size_t(i)), i <= n);
  }
  relayout();
}

void EventViewControllerMac::OnAlarmChanged(int row) {
  const bool on = allDay->isOn();
  const int item = alarms[row]->currentIndex();
  // Returns before anything is removed, so the row's alarm survives if the panel is cancelled.
  if (item == eventrules::customAlarmItem(on)) return openCustomAlarm(row);
  if (!currentAlarms) currentAlarms.emplace();
  // The old alarm goes before the duplicate check, so choosing the same item again does not count
  // as a duplicate of itself. An item without an alarm simply leaves the row's alarm removed.
  if (row < currentAlarms->size()) currentAlarms->removeAt(row);
  if (const std::optional<Alarm> alarm = eventrules::alarmForItem(item, on, allDayAlarmTime()))
    if (!eventrules::containsAlarm(*currentAlarms, *alarm)) currentAlarms->append(*alarm);
  updateAlarmPopups();
  fieldChanged();
}

void EventViewControllerMac::openCustomAlarm(int row) {
  auto* panel = new panels::CustomAlarmViewController;
  panel->startDate = dateStart->dateValue();
  panel->delegate = this;
  panel->allDay = allDay->isOn();
  panel->index = row;
  if (currentAlarms && row < currentAlarms->size()) {
    // The panel's date picker shows the page's wall clock, beside the start it is given.
    panel->alarm = currentAlarms->at(row);
    // Only the panel's copy is converted; customAlarmViewDidFinish turns the answer back with
    // storedDate.
    if (panel->alarm->absoluteDate) panel->alarm->absoluteDate = shownDate(*panel->alarm->absoluteDate);
  }
  // The panel closes its pop-over itself when it answers.
  panel->popover = showPanel(panel, alarms[row], [panel] { panel->OnCancel(); });
}

void EventViewControllerMac::customAlarmViewDidFinish(const panels::CustomAlarmAnswer& answer) {
  if (!currentAlarms) currentAlarms.emplace();
  // An answer counts if it has a date, or both an interval type and a value. If it has both forms,
  // the date wins below.
  const bool cancelled = (!answer.intervalType || !answer.value) && !answer.date;
  // An answer equal to another row's alarm still takes this row's away: that is an edit too.
  bool changed = false;
  if (!cancelled && answer.index >= 0 && answer.index < currentAlarms->size()) {
    // Removed before the duplicate check, so confirming an alarm unchanged puts it back. The index
    // may lie past the end, when the panel was opened from the empty row.
    currentAlarms->removeAt(answer.index);
    changed = true;
  }
  std::optional<Alarm> made;
  if (answer.date) {
    made = Alarm{};
    made->absoluteDate = storedDate(*answer.date);
  } else if (!cancelled) {
    panels::CustomAlarmAnswer counted = answer;
    // All-day alarms ring at the panel's time of day, else at the usual one.
    if (!counted.timeOfDay) counted.timeOfDay = allDayAlarmTime();
    made = Alarm{};
    made->relativeOffset = panels::relativeOffset(counted, allDay->isOn());
  }
  if (made && !eventrules::containsAlarm(*currentAlarms, *made)) {
    currentAlarms->append(*made);
    changed = true;
  }
  if (changed) fieldChanged();
  // Runs after a cancel too, because the popup still stands on the custom item and has to return
  // to the one for its alarm.
  updateAlarmPopups();
}
