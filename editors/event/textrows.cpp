// The title, the notes and what a parsed one-line entry writes into the form.
#include "editors/event/eventviewcontroller.h"
#include "model/vmcalendar.h"

void EventViewControllerMac::titleChanged() {
  const QString text = theTitle->text();
  navigationView->navigationTitle->setText(text.isEmpty() ? tr("New Event") : text);
  edited_ = true;
  updateSaveButton();
  if (currentEvent_)
    showToolbar(!invitationStatus() && !readOnly && !forceDate_, false, false);
  else
    // The one-line entry offers itself again once the title is gone.
    showToolbar(false, text.isEmpty() && !forceDate_, false);
}

void EventViewControllerMac::updateNotesHeight() {
  const int lines = notes->lineCount();
  const int height = qMin(150, (lines - 1) * QFontMetrics(notes->font()).height() + 32);
  if (height == rows.notesHeight) return;
  rows.notesHeight = height;
  relayout();
}

void EventViewControllerMac::applyParsedEvent(const calendarstore::EventPtr& event) {
  if (event) {
    theTitle->setText(event->title);
    // A line that begins with its date has no title: nothing to name the page with either.
    navigationView->navigationTitle->setText(event->title);
    // The parse's place, with its coordinate when the map search found one, so a save keeps it.
    const std::optional<calendarstore::StructuredLocation>& place = event->structuredLocation;
    if (place && place->geoLocation) {
      locationRow->showPlace(place->title,
                             maps::Coordinate{place->geoLocation->latitude, place->geoLocation->longitude});
    } else {
      locationRow->clearPlace();
      location->setText(event->location);
    }
    syncLocation();
    updateTravelTimeLocationItem();
    allDay->setOn(event->isAllDay ? OGSwitch::On : OGSwitch::Off, false);
    startDate = event->startDate;
    // An all-day end on a day's start is the day before it, to its last second.
    endDate = event->isAllDay && event->endDate > event->startDate &&
                      dates::startOfDay(event->endDate) == event->endDate
                  ? event->endDate - 1
                  : event->endDate;
    linkRow->setText(event->url.isEmpty() ? QString() : event->url.toString());
    notes->setPlainText(event->notes);
    // Only a calendar the page offers.
    if (event->calendar && calendars)
      for (const calendarstore::CalendarPtr& each : *calendars)
        if (each->calendarIdentifier == event->calendar->calendarIdentifier) currentCalendar = each;
  } else {
    theTitle->clear();
    navigationView->navigationTitle->setText(tr("New Event"));
    locationRow->clearPlace();
    syncLocation();
    updateTravelTimeLocationItem();
    linkRow->setText(QString());
    notes->clear();
    allDay->setOn(OGSwitch::Off, false);
  }
  // Without a parse the dates go back to those of the last one (or those the page opened with).
  showDates();
  updateAllDayLayout();
  applyCurrentCalendar();
  updateDurationButtons();
  updateNavigationTitleColor();
  updateSaveButton();
  refreshing = false;
  if (refreshingWait) return startParseWhenIdle();
  if (saveAfterParse_) save();
}
