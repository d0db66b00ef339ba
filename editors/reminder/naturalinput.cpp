// The one-line entry: a parse at a time, the form filled from it, and Return to save.

#include "controls/ogswitch.h"
#include "editors/reminder/oneline.h"
#include "editors/reminder/reminderrows.h"
#include "editors/reminder/reminderrules.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"

using foundation::Date;
using foundation::tr;
using namespace reminderrows;

void ReminderViewControllerMac::OnNaturalInputEnter() {
  if (naturalInput->text().trimmed().isEmpty()) return;
  // The form as the line reads: a parse still running is waited for.
  if (refreshing || refreshingWait) {
    saveAfterParse_ = true;
    return;
  }
  saveFromLine();
}

void ReminderViewControllerMac::saveFromLine() {
  // A line that reads as no title ("tomorrow 5pm") makes no untitled reminder.
  if (theTitle->text().trimmed().isEmpty()) return;
  OnSave();
}

void ReminderViewControllerMac::naturalInputChanged() {
  query = naturalInput->text();
  // One parse at a time: keystrokes meanwhile are read together once it ends.
  if (refreshing) {
    refreshingWait = true;
    return;
  }
  startParse();
}

void ReminderViewControllerMac::startParse() {
  refreshing = true;
  refreshingWait = false;
  QPointer<ReminderViewControllerMac> self(this);
  oneline::parseReminder(query, oneline::reminderContext(manager()),
                         [self](calendarstore::ReminderPtr parsed) {
                           if (self) self->applyParsedReminder(parsed);
                         });
}

void ReminderViewControllerMac::applyParsedReminder(const calendarstore::ReminderPtr& parsed) {
  if (parsed) {
    const calendarstore::Reminder& e = *parsed;
    navigationTitle->setText(ui::oneLine(e.title));
    theTitle->setText(e.title);
    const auto place = reminders::alarmGeoLocation(e);
    const auto placeTitle = reminders::alarmLocationTitle(e);
    if (place && placeTitle) {
      // The pin and its coordinate both, so the saved place keeps it.
      locationRow->showPlace(*placeTitle, maps::Coordinate{place->latitude, place->longitude});
    } else {
      locationRow->clearPlace();
      // A place the map did not find (or offline) is still the place typed; a list that keeps
      // no place gets none.
      if (!e.calendar || !isExchange(e.calendar)) locationRow->location->setText(e.location);
    }
    locationRow->location->setCursorPosition(0);
    const std::optional<Date> start = reminders::alarmDate(e);
    const std::optional<Date> due = reminders::dueDate(e);
    if (start && due) {
      onADay->setOn(OGSwitch::On, false);
      allDay->setOn(reminders::isAllDay(e) ? OGSwitch::On : OGSwitch::Off, false);
      dateStart->setDateValue(*start);
      dateStartTime->setDateValue(*start);
      dateEnd->setDateValue(*due);
      dateEndTime->setDateValue(*due);
      showAllDayRow(true);
      OnAllDayChanged(false);
      updateOnADayRows();
      syncRepeatPopup();
    } else {
      clearParsedDates();
    }
    url->setText(e.url.isEmpty() ? QString() : e.url.toString());
    notes->setPlainText(e.notes);
    if (e.calendar) currentCalendar = e.calendar;
    selectCurrentCalendar();
    priority->setSelectedSegment(reminderrules::segmentForPriority(e.priority));
  } else {
    navigationTitle->setText(tr("New Reminder"));
    theTitle->clear();
    locationRow->clearPlace();
    url->clear();
    notes->clear();
    clearParsedDates();
  }
  updateNavigationTitleColor();
  refreshing = false;
  if (refreshingWait) return startParse();
  updateSaveButton();
  if (saveAfterParse_) {
    saveAfterParse_ = false;
    saveFromLine();
  }
}
