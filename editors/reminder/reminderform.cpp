// Opening the page: a new reminder prepared, or the form filled from the one shown.

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "controls/flatbutton.h"
#include "controls/ogswitch.h"
#include "controls/popupbutton.h"
#include "editors/panels/logging.h"
#include "editors/reminder/reminderrows.h"
#include "editors/reminder/reminderrules.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "model/attachmentstore.h"
#include "model/colortag.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"

using foundation::Date;
using foundation::tr;
using namespace reminderrows;

// Fills the reminder form once, on its first show, either from currentReminder_ or with defaults
// for a new reminder. showEvent starts viewDidLoad, which first copies the recurrence and
// attachments into members, because fillFromReminder and its helpers for place, dates and repeat
// read them from there. Only then are the bar's buttons and title set, to suit the kind of page.
// forceDate_ cuts across both cases: it puts a given startDate on the form and makes the result a
// new reminder, so the button says Save and neither Delete nor the one-line entry is offered.
void ReminderViewControllerMac::viewDidLoad() {
  // Later shows return here, so they do not overwrite what has been entered since the first.
  if (loaded_) return;
  loaded_ = true;
  theTitle->customdelegate = this;
  url->customdelegate = this;
  naturalInput->customdelegate = this;
  for (panels::DatePicker* picker : {repeatingEndDate, dateStart, dateStartTime, dateEnd, dateEndTime})
    picker->customdelegate = this;

  applyTheme();

  calendars = manager().reminderCalendars(true, nullptr);
  if (currentReminder_ && currentReminder_->reminder) {
    const calendarstore::Reminder& r = *currentReminder_->reminder;
    if (!r.recurrenceRules.isEmpty()) {
      // The form handles a single rule; further ones in the list are not read here. An unset
      // currentRepeat is what tells fillRepeatFromReminder that nothing repeats.
      currentRepeat = r.recurrenceRules.first();
      currentEnd = currentRepeat->recurrenceEnd;
    }
    if (const auto files = FileManager::attachments(nullptr, &r)) currentAttachments = *files;
    fillFromReminder();
    navigationTitle->setText(ui::oneLine(r.title));
    if (forceDate_) {
      backButton->hide();
      cancelButton->show();
      saveTitle_ = "Save";
      saveButton->setText(tr("Save"));
      // Keeps the "Save" wording, since forceDate_ is set, and hides the button if the reminder's
      // title is blank.
      updateSaveButton();
    } else {
      backButton->setVisible(!backHidden_);
      cancelButton->hide();
      // Set after fillFromReminder, and without updateSaveButton, which would replace "Complete"
      // with "Update" before anything was edited.
      saveTitle_ = "Complete";
      saveButton->setText(tr("Complete"));
    }
    for (FlatButton* button : {cancelButton, saveButton}) {
      button->setTextColor(kRed);
      button->setActiveTextColor(kRed);
    }
    showToolbar(!forceDate_ && currentCalendar && currentCalendar->allowsContentModifications, false);
  } else {
    prepareNewReminder();
    navigationTitle->setText(tr("New Reminder"));
    backButton->hide();
    cancelButton->show();
    // Save stays out of sight until updateSaveButton finds a title that is not blank.
    saveButton->hide();
    saveTitle_ = "Save";
    for (FlatButton* button : {cancelButton, saveButton}) {
      button->setTextColor(kBlue);
      button->setActiveTextColor(kBlue);
    }
    showToolbar(false, !forceDate_);
  }
  applyBarColors();
  fitPopUpButton(calendar);
  fitPopUpButton(repeating);
  fitPopUpButton(repeatingEnd);
  // Reads the colour in colorView, which fillFromReminder sets, so it has to follow the filling.
  updateNavigationTitleColor();
  updateKeyViewLoop();
}

void ReminderViewControllerMac::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loaded_) viewDidLoad();
  scrollView->verticalScrollBar()->setValue(0);
  qCInfo(lcEditors, "reminder page of \"%s\" with notes \"%s\"", qPrintable(theTitle->text()),
         qPrintable(notes->toPlainText()));
  QPointer<ReminderViewControllerMac> self(this);
  // The zero timer puts the focus off until this show event has been handled. Both the context
  // object and the QPointer keep the lambda from acting on a page destroyed in the meantime.
  QTimer::singleShot(0, this, [self] {
    if (self) self->focusFirstField();
  });
}

void ReminderViewControllerMac::focusFirstField() {
  // An existing reminder opens without the focus being moved to a field.
  if (!window() || currentReminder_) return;
  // Both flags are checked because hiding the toolbar does not set the hidden flag of the field
  // inside it.
  const bool natural = !naturalInput->isHidden() && !toolbarView->isHidden() &&
                       PlistManager::shared().defaults().boolForKey("startWithNaturalInput");
  (natural ? static_cast<QWidget*>(naturalInput) : theTitle)->setFocus(Qt::OtherFocusReason);
}

void ReminderViewControllerMac::prepareNewReminder() {
  const Date start = startDate.value_or(dates::nextFullHour(foundation::now()));
  // All four pickers get the same moment, so start and due begin equal. They are filled even when
  // the day switch ends up off below, and so already hold a sensible time if it is turned on.
  for (panels::DatePicker* picker : {dateStart, dateStartTime, dateEnd, dateEndTime})
    picker->setDateValue(start);
  if (forceDate_) {
    showAllDayRow(true);
    OnAllDayChanged(false);
    onADay->setOn(OGSwitch::On, false);
    updateOnADayRows();
  } else {
    onADay->setOn(OGSwitch::Off, false);
    updateOnADayRows();
  }
  fillCalendarMenu();
  selectCurrentCalendar();
  notes->setFixedHeight(kRowHeight);
}

void ReminderViewControllerMac::fillFromReminder() {
  const VMReminder& r = *currentReminder_;
  const calendarstore::Reminder& e = *r.reminder;
  theTitle->setText(e.title);
  fillPlaceFromReminder();
  fillDatesFromReminder();
  fillRepeatFromReminder();
  colorView->setCurrentColor(r.customColor);
  fillCalendarMenu();
  selectCurrentCalendar();
  priority->setSelectedSegment(reminderrules::segmentForPriority(e.priority));
  // viewDidLoad has loaded currentAttachments by now; with none, the row is left as it is.
  if (!currentAttachments.isEmpty()) attachmentsRow->setFiles(currentAttachments);
  const QString link = e.url.toString();
  if (!link.isEmpty()) {
    url->setText(link);
    // Shows a long link from its beginning, as setText leaves the cursor at the end.
    url->setCursorPosition(0);
    openURL->show();
  } else {
    openURL->hide();
  }
  // The notes can carry a colour tag, which is taken out of the visible text; the colour itself
  // reaches the form through customColor above.
  if (const std::optional<QString> text = removingColorTag(e.notes)) notes->setPlainText(*text);
  notesDidChange();
}

void ReminderViewControllerMac::fillPlaceFromReminder() {
  const VMReminder& r = *currentReminder_;
  const calendarstore::Reminder& e = *r.reminder;
  // A place on the map needs both a position and a title; with either missing, only the plain
  // location text is shown.
  if (r.geoLocation && r.geoLocationTitle) {
    // Segment 1 is arriving and 2 is leaving. Alarms without a position are skipped, and if
    // several set a proximity the last one decides.
    for (const calendarstore::Alarm& alarm : e.alarms) {
      if (!alarm.structuredLocation || !alarm.structuredLocation->geoLocation) continue;
      if (alarm.proximity == calendarstore::AlarmProximity::Enter) proximity->setSelectedSegment(1);
      if (alarm.proximity == calendarstore::AlarmProximity::Leave) proximity->setSelectedSegment(2);
    }
    locationRow->showPlace(*r.geoLocationTitle,
                           maps::Coordinate{r.geoLocation->latitude, r.geoLocation->longitude});
  } else {
    if (!e.location.isEmpty()) locationRow->location->setText(e.location);
    locationRow->showOpenButton(false);
  }
  // A long place opens at its name, not at its end.
  locationRow->location->setCursorPosition(0);
}

void ReminderViewControllerMac::fillDatesFromReminder() {
  const VMReminder& r = *currentReminder_;
  // Start and due stand in for each other, so a reminder with only a due date gets it in both
  // places, and s is empty only when neither exists.
  const std::optional<Date> s = r.startDate ? r.startDate : r.dueDate;
  const std::optional<Date> d = r.dueDate ? r.dueDate : r.startDate;
  if (s) {
    onADay->setOn(OGSwitch::On, false);
    allDay->setOn(r.allDay ? OGSwitch::On : OGSwitch::Off, false);
    Date start = *s;
    Date due = d.value_or(*s);
    if (forceDate_ && startDate) {
      // Moves the due date along so that the length is kept: start 1000, due 4600 and startDate
      // 90000 give a due of 93600. It must come before start is overwritten, or the difference
      // would cancel out and due would stay at 4600.
      due = *startDate + (due - start);
      start = *startDate;
    }
    dateStart->setDateValue(start);
    dateStartTime->setDateValue(start);
    dateEnd->setDateValue(due);
    dateEndTime->setDateValue(due);
    showAllDayRow(true);
    OnAllDayChanged(false);
    updateOnADayRows();
  } else {
    // An undated reminder still gets usable picker values, and startDate remembers them.
    startDate = dates::nextFullHour(foundation::now());
    for (panels::DatePicker* picker : {dateStart, dateStartTime, dateEnd, dateEndTime})
      picker->setDateValue(*startDate);
    updateOnADayRows();
  }
  // The casts drop fractions of a second, so 1000.2 and 1000.9 count as the same time. dueActive
  // is only ever raised here, not cleared.
  if (qint64(dateStartTime->dateValue()) != qint64(dateEndTime->dateValue())) dueActive = true;
  setDueColor();
}

void ReminderViewControllerMac::fillRepeatFromReminder() {
  if (currentRepeat) {
    syncRepeatPopup();
    showRepeatEndRow(true);
    // Index 0 stands for no end, 2 for an end date and 3 for a number of occurrences; an end
    // without a date is taken as a count.
    repeatingEnd->setCurrentIndex(0);
    if (currentEnd) {
      if (currentEnd->endDate) {
        repeatingEnd->setCurrentIndex(2);
        showRepeatEndDetail(2);
        showRepeatEndDate(*currentEnd->endDate, *currentEnd->endDate);
      } else {
        repeatingEnd->setCurrentIndex(3);
        showRepeatEndDetail(3);
        repeatingEndCount->setText(QString::number(currentEnd->occurrenceCount));
      }
    }
  } else {
    repeating->setCurrentIndex(0);
    showRepeatEndRow(false);
  }
}
