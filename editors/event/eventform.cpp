// Filling the form when the page opens, the dates as far as a save needs them, and what the
// page hands its delegate.
#include <QCoreApplication>

#include "editors/event/eventviewcontroller.h"
#include "editors/panels/timezoneviewcontroller.h"
#include "model/attachmentstore.h"
#include "model/calendarprobes.h"
#include "model/colortag.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "platform/foundation/calendar.h"

namespace {

using foundation::Date;

// The conversions and the zone comparisons in this file read the user's zone here, so they agree
// on it.
QTimeZone systemZone() { return foundation::Calendar::current().timeZone(); }

// The moment whose wall clock in `zone` is the wall clock `shown` has in the user's zone.
Date inZone(Date shown, const QTimeZone& zone) {
  // Converting the shown moment once more moves it by the difference between the zones, and taking
  // that difference off undoes it. With the user at UTC+1 and `zone` at UTC+9, 10:00 shown is
  // 09:00 UTC; `back` is 17:00 UTC, eight hours later, so the result is 01:00 UTC, which is 10:00
  // in `zone`.
  const Date back = dates::converted(shown, zone, systemZone());
  return shown + (shown - back);
}

// The last moment of the day that holds `date`: how the store gives an all-day event's end.
Date lastSecondOfDay(Date date) { return dates::addingDays(dates::startOfDay(date), 1) - 1; }

}  // namespace

// Fills the form for an event without a template. Dates the opener has already set are kept; the
// missing ones are derived here.
void EventViewControllerMac::setNewEventDefaults() {
  if (!startDate) startDate = dates::nextFullHour(foundation::now());
  // The end is counted from the start, so the start has to be set by now. The default is held in
  // minutes: 45 gives 2700 seconds.
  if (!endDate)
    endDate = *startDate + double(PlistManager::shared().defaults().integerForKey("defaultDuration")) * 60;
  allDay->setOn(OGSwitch::Off, false);
  privacy->setOn(OGSwitch::Off, false);
  showDates();
  // Item 0 stands for the user's own zone, as in fillFormFromEvent.
  timeZone->setCurrentIndex(0);
  if (!PlistManager::shared().defaults().boolForKey("timeZoneSupport")) rows.show(FormRow::timeZone, false);
  rows.show(FormRow::repeatEnd, false);
  buildCalendarMenu();
  applyCurrentCalendar();
  buildAvailabilityMenu();
  setDefaultAvailability();
  for (FormRow row : {FormRow::alarm2, FormRow::alarm3, FormRow::alarm4, FormRow::alarm5})
    rows.show(row, false);
  // The height fillFormFromEvent works out for a single line of notes.
  rows.notesHeight = 32;
}

// What the set-up reads off the event before the form is filled.
void EventViewControllerMac::loadFromEvent() {
  // Needs currentEvent_ and the event inside it to be set. Runs before fillFormFromEvent, which
  // reads the zone, repeat, availability, privacy level and attachments taken over here.
  const calendarstore::Event& event = *currentEvent_->event;
  if (event.hasAlarms()) currentAlarms = event.alarms;
  // An event without a valid zone is floating, and the page holds that as no zone at all.
  currentTimeZone = event.timeZone.isValid() ? std::optional<QTimeZone>(event.timeZone) : std::nullopt;
  if (event.hasRecurrenceRules()) {
    // The page edits one rule, so the first is taken. Its end is also kept apart in currentEnd,
    // because fields() hands the two over separately.
    currentRepeat = event.recurrenceRules.first();
    currentEnd = currentRepeat->recurrenceEnd;
  }
  if (event.hasAttendees()) {
    currentAttendees = event.attendees;
    // An event with attendees may move only among the writable calendars of its own source;
    // without a calendar there is no source to ask, and the list stays empty.
    limitedCalendars = true;
    calendars = event.calendar ? writableCalendarsOfSource(*event.calendar, calendarstore::EntityType::Event,
                                                           storeManager().eventStore())
                               : QList<calendarstore::CalendarPtr>();
  } else {
    calendars = storeManager().eventCalendars(!readOnly);
  }
  currentAvailability = event.availability;
  currentTravelTime = event.travelTime;
  currentPrivacyLevel = event.privacyLevel;
  if (auto files = FileManager::attachments(&event, nullptr)) currentAttachments = *files;
}

void EventViewControllerMac::fillFormFromEvent() {
  const calendarstore::Event& event = *currentEvent_->event;
  theTitle->setText(event.title);
  if (event.structuredLocation && event.structuredLocation->geoLocation) {
    // Taken over before the row shows the place: syncLocation compares the row's coordinate with
    // this one and clears travel time, start and routing when they differ.
    currentLocation = event.structuredLocation->geoLocation;
    locationRow->showPlace(event.location,
                           maps::Coordinate{currentLocation->latitude, currentLocation->longitude});
    currentStartLocation = events::travelStartLocation(event);
    currentRouting = events::travelRouting(event);
  } else if (!event.location.isEmpty()) {
    location->showText(event.location);
  }
  // The switch has to be right before the dates are converted below, since wallClockZone reads it
  // and answers none for an all-day event.
  allDay->setOn(event.isAllDay ? OGSwitch::On : OGSwitch::Off, false);
  // The switch has two positions, the level more. The exact level stays in currentPrivacyLevel,
  // and fields() returns that, not the switch.
  privacy->setOn(currentPrivacyLevel > 1 ? OGSwitch::On : OGSwitch::Off, false);

  // A copy is opened with a start of its own, or (forced, without one) keeps the template's dates.
  const bool copy = startDate.has_value() || forceDate_;
  if (!copy) {
    startDate = event.startDate;
    endDate = event.endDate;
    // An all-day end at midnight belongs to the day before. From 3 May 00:00 to 5 May 00:00 the
    // end becomes 4 May 23:59:59, so the picker shows 4 May. An event of no length is left alone,
    // or its end would fall before its start.
    if (event.isAllDay && dates::startOfDay(event.endDate) == event.endDate &&
        event.endDate > event.startDate)
      endDate = event.endDate - 1;
  } else {
    currentEventIsCopy_ = true;
    // Only the forced copy comes here without a start, and it takes both dates from the template.
    if (!startDate) {
      startDate = event.startDate;
      endDate = event.endDate;
    } else if (event.isAllDay) {
      // Whole days: the stored end is one second before the day after the last.
      const int days = dates::daysTo(event.startDate, event.endDate);
      // A template from 3 May 00:00 to 4 May 23:59:59 spans one day step, so a copy started on 10
      // May ends on 11 May at 23:59:59.
      endDate = lastSecondOfDay(dates::addingDays(*startDate, days));
    } else {
      // A timed copy keeps its length in seconds: 90 minutes copied to 09:00 end at 10:30.
      endDate = *startDate + (event.endDate - event.startDate);
    }
    updateSaveButton();
  }
  // Kept before the next lines replace both dates with the values for the pickers.
  const Date storedStart = *startDate;
  const Date storedEnd = *endDate;
  startDate = shownDate(*startDate);
  endDate = shownDate(*endDate);
  // Remembers both forms of the times so that fields() can tell whether they were changed. A copy
  // gets no such record, and its times are always worked out from the pickers.
  if (!copy)
    loadedTimes_ = LoadedTimes{*startDate, *endDate, storedStart, storedEnd, currentTimeZone, event.isAllDay};
  showDates();
  dateStartView->setAllDayForm(event.isAllDay);
  dateEndView->setAllDayForm(event.isAllDay);
  colorView->setAllDay(event.isAllDay);
  if (event.isAllDay) rows.show(FormRow::timeZone, false);

  // Item 0 is the user's zone, 1 a floating event and 3 another zone, whose name is set as the
  // title. The branches can only hide the zone row, so the hiding done above for an all-day event
  // stands.
  if (!currentTimeZone) {
    timeZone->setCurrentIndex(1);
    if (!PlistManager::shared().defaults().boolForKey("timeZoneSupport")) rows.show(FormRow::timeZone, false);
  } else if (*currentTimeZone == systemZone()) {
    timeZone->setCurrentIndex(0);
    if (!PlistManager::shared().defaults().boolForKey("timeZoneSupport")) rows.show(FormRow::timeZone, false);
  } else {
    timeZone->setCurrentIndex(3);
    timeZone->setCustomTitle(panels::genericZoneName(QString::fromUtf8(currentTimeZone->id())));
    // The row names a foreign zone only while the pickers really show its wall clock; otherwise
    // the name would stand beside times of the user's zone.
    if (event.isAllDay || !wallClockZone()) rows.show(FormRow::timeZone, false);
  }
  if (!currentRepeat) rows.show(FormRow::repeatEnd, false);

  colorView->setCurrentColor(currentEvent_->customColor);
  buildCalendarMenu();
  applyCurrentCalendar();
  buildAvailabilityMenu();
  selectAvailability(currentAvailability);

  if (!event.url.isEmpty()) {
    // The link is shown decoded, so %20 reads as a space.
    const QString text = QUrl::fromPercentEncoding(event.url.toEncoded());
    if (!text.isEmpty()) linkRow->setText(text);
  }
  if (!event.notes.isEmpty())
    if (const std::optional<QString> text = removingColorTag(event.notes)) notes->setPlainText(*text);
  if (!currentAttachments.isEmpty()) attachmentsRow->setFiles(currentAttachments);
  // Counted after the notes are filled in. Four lines of a 16-pixel font give 3 * 16 + 32 = 80
  // pixels; the row stops growing at 150.
  const int lines = notes->lineCount();
  rows.notesHeight = qMin(150, (lines - 1) * QFontMetrics(notes->font()).height() + 32);
}

// The pickers show the wall clock of the event's own zone only where the zone row names that
// zone; everywhere else, as in the rest of the program, the user's. A time stored in UTC is a
// moment, not a zone the user chose: it shows as UTC only with time-zone support on.
std::optional<QTimeZone> EventViewControllerMac::wallClockZone() const {
  // None means that the pickers show the user's zone. The answer follows the present state of the
  // switch and the zone, so a date already converted for the pickers has to be converted anew when
  // either changes it.
  if (!currentTimeZone || readOnly || allDay->isOn() || *currentTimeZone == systemZone()) return std::nullopt;
  const bool utc = *currentTimeZone == QTimeZone::utc() || currentTimeZone->id() == "UTC";
  if (utc && !PlistManager::shared().defaults().boolForKey("timeZoneSupport")) return std::nullopt;
  return currentTimeZone;
}

// For the pickers: with the user at UTC+1, an event at 01:00 UTC kept in a UTC+9 zone shows as
// 10:00.
Date EventViewControllerMac::shownDate(Date stored) const {
  const std::optional<QTimeZone> zone = wallClockZone();
  return zone ? dates::converted(stored, *zone, systemZone()) : stored;
}

// The way back from shownDate. Both ask wallClockZone, so they match as long as its answer is the
// same for both calls.
Date EventViewControllerMac::storedDate(Date shown) const {
  const std::optional<QTimeZone> zone = wallClockZone();
  return zone ? inZone(shown, *zone) : shown;
}

// Only ever locks: nothing here enables a control again.
void EventViewControllerMac::lockForReadOnly() {
  if (!readOnly) return;
  // Read-only rather than disabled, so that the text can still be selected and copied.
  for (QLineEdit* field : {theTitle, location, url}) field->setReadOnly(true);
  attachmentsRow->attachmentsAdd->setEnabled(false);
  notes->setReadOnly(true);
  for (QWidget* control : std::initializer_list<QWidget*>{
           allDay, dateStart, dateStartTime, dateEnd, dateEndTime, timeZone, calendar, availabilty, repeating,
           repeatingEnd, repeatingEndDate, repeatingEndCount, travelTime})
    control->setEnabled(false);
  for (QWidget* control : alarms) control->setEnabled(false);
  for (QWidget* control : durations) control->setEnabled(false);
  // An invitee still keeps privacy and an own colour; a calendar that takes no changes nothing.
  if (calendarLocked()) {
    privacy->setEnabled(false);
    colorView->color->setEnabled(false);
  }
}

// Dates -------------------------------------------------------------------------------------

void EventViewControllerMac::showDates() {
  dateStartView->setDateValue(startDate.value_or(0));
  dateEndView->setDateValue(endDate.value_or(0));
  // The weekday is set in the timed form too, where its label is hidden, so it is right when the
  // all-day form shows it.
  dateStartView->day->setText(dates::weekdaySymbol(startDate.value_or(0)));
  dateEndView->day->setText(dates::weekdaySymbol(endDate.value_or(0)));
}

// What the delegate writes ----------------------------------------------------------------------

EventPageFields EventViewControllerMac::fields() const {
  EventPageFields fields;
  fields.title = theTitle->text();
  fields.location = location->text();
  const maps::Coordinate place = locationRow->currentLocation();
  if (maps::isValid(place))
    fields.currentLocation = calendarstore::Coordinate{place.latitude, place.longitude};
  fields.notes = notes->toPlainText();
  fields.url = url->text();
  fields.currentCalendar = currentCalendar;
  fields.currentTimeZone = currentTimeZone;
  fields.allDay = allDay->isOn();
  const Date start = startDate.value_or(0);
  // A missing end becomes the start and an earlier one is raised to it: 10:00 to 09:00 is handed
  // over as 10:00 to 10:00.
  const Date end = qMax(endDate.value_or(start), start);
  if (fields.allDay) {
    // Whole days run from midnight to the last second: 3 to 4 May gives 3 May 00:00 to 4 May
    // 23:59:59. No zone conversion applies here.
    fields.dateStart = dates::startOfDay(start);
    fields.dateEnd = lastSecondOfDay(end);
  } else {
    fields.dateStart = storedDate(start);
    fields.dateEnd = storedDate(end);
  }
  // Times the user left alone are handed back exactly as stored.
  if (loadedTimes_ && loadedTimes_->shownStart == start && loadedTimes_->shownEnd == end &&
      loadedTimes_->zone == currentTimeZone && loadedTimes_->allDay == fields.allDay) {
    // Replaces the values worked out above. An all-day end stored as 5 May 00:00 thus goes back as
    // that, not as 4 May 23:59:59. Zone and switch are compared as well, because the same picker
    // values mean other moments under another zone or form.
    fields.dateStart = loadedTimes_->storedStart;
    fields.dateEnd = loadedTimes_->storedEnd;
  }
  // The tokens stand for the attendees only where the page offered them for editing; otherwise the
  // loaded list passes through unchanged.
  if (attendeesOffered)
    fields.currentAttendees = attendees::attendeesForSave(
        attendeeTokens(), currentAttendees.value_or(QList<calendarstore::Participant>()));
  else
    fields.currentAttendees = currentAttendees;
  fields.currentRepeat = currentRepeat;
  fields.currentEnd = currentEnd;
  fields.currentTravelTime = currentTravelTime;
  fields.currentStartLocation = currentStartLocation;
  fields.currentRouting = currentRouting;
  fields.currentAvailability = currentAvailability;
  fields.currentPrivacyLevel = currentPrivacyLevel;
  fields.currentAlarms = currentAlarms;
  // Read from the row, which also holds files dropped since currentAttachments was loaded.
  fields.currentAttachments = attachmentsRow->files();
  fields.currentColor = colorView->currentColor();
  fields.saveCurrentColor = colorView->saveCurrentColor();
  fields.currentColors = colorView->currentColors();
  return fields;
}
