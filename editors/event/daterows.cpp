// The rows of the form's second part and the dates: the all-day layout, how start and end
// follow each other, and the quick durations.
#include "editors/event/eventrules.h"
#include "editors/event/eventviewcontroller.h"
#include "editors/panels/stepper.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "platform/foundation/calendar.h"

namespace {

using foundation::Date;

double defaultDuration() { return PlistManager::shared().defaults().doubleForKey("defaultDuration"); }

}  // namespace

// Builds the rows and connects them without filling in an event's values, which fillSecondRows
// does. It also creates the contact store, without which loadContactsWhenAllowed returns at once.
void EventViewControllerMac::makeSecondRows() {
  durationView = new eventrows::DurationRow(form);
  durations = durationView->buttons;
  for (FlatButton* button : durations)
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { OnDurationChanged(button->property("tag").toInt()); });

  repeatingView = new eventrows::PopUpRow(tr("Repeat"), form);
  repeating = repeatingView->popup;
  eventrows::fillMenu(repeating, {tr("Never"),
                                  {},
                                  tr("Every Day"),
                                  tr("Every Week"),
                                  tr("Every 2 Weeks"),
                                  tr("Every Month"),
                                  tr("Every 3 Months"),
                                  tr("Every 6 Months"),
                                  tr("Every Year"),
                                  {},
                                  tr("Custom...")});
  // activated is sent for a choice by the user and not for setCurrentIndex, so code can set this
  // and the other menus without running their handlers. textEdited below differs from textChanged
  // in the same way.
  connect(repeating, &QComboBox::activated, this, [this] { OnRepeatChanged(); });

  repeatingEndView = new eventrows::RepeatEndRow(form);
  repeatingEnd = repeatingEndView->popup;
  repeatingEndDate = repeatingEndView->date;
  repeatingEndCount = repeatingEndView->count;
  eventrows::fillMenu(repeatingEnd, {tr("Never"), {}, tr("On Date"), tr("After")});
  connect(repeatingEnd, &QComboBox::activated, this, [this] { OnRepeatEndChanged(); });
  connect(repeatingEndCount, &QLineEdit::textEdited, this, [this] { repeatingEndCountChanged(); });
  // Gives the number to show once typing is done: the count in currentEnd, or 1 where there is no
  // end or it is a date, whose count is 0.
  panels::showNumberWhenDone(repeatingEndCount, [this] {
    return currentEnd && currentEnd->occurrenceCount > 0 ? int(currentEnd->occurrenceCount) : 1;
  });

  travelTimeView = new eventrows::PopUpRow(tr("Travel Time"), form);
  travelTime = travelTimeView->popup;
  eventrows::fillMenu(travelTime, {tr("None"),
                                   {},
                                   tr("5 minutes"),
                                   tr("10 minutes"),
                                   tr("15 minutes"),
                                   tr("30 minutes"),
                                   tr("45 minutes"),
                                   tr("1 hour"),
                                   tr("1 hour, 30 minutes"),
                                   tr("2 hours")});
  connect(travelTime, &QComboBox::activated, this, [this] { OnTravelTimeChanged(); });

  // The row number is the index into alarmViews and alarms as well as the value passed to
  // OnAlarmChanged, so the three have to be filled in the same order. Row 0 is "Alert", row 1
  // "Second Alert", and later rows have an empty label.
  for (int row = 0; row < eventrules::kMaximumAlarmRows; ++row) {
    auto* view = new eventrows::PopUpRow(row == 0 ? tr("Alert") : tr("Second Alert"), form);
    if (row > 1) view->label->clear();
    view->popup->setProperty("tag", row);
    connect(view->popup, &QComboBox::activated, this, [this, row] { OnAlarmChanged(row); });
    alarmViews.append(view);
    alarms.append(view->popup);
  }

  attendeesView = new eventrows::TokenRow(tr("Invitees"), form);
  attendees = attendeesView->field;
  // The token field methods of this page take tag 0 for the attendees. With another number they
  // would hand back plain text, and the address check would be skipped.
  attendees->tag = 0;
  attendees->delegate = this;
  attendees->setPlaceholderText(tr("Add Invitees"));
  connect(attendees, &TokenField::tokensChanged, this, [this] { fieldChanged(); });
  contactStore = std::make_shared<contacts::ContactStore>(
      contacts::ContactStore::folder(PlistManager::shared().defaults()));

  for (FormRow row : {FormRow::duration, FormRow::repeat, FormRow::travelTime, FormRow::alarm1})
    rows.show(row, true);
}

void EventViewControllerMac::showRow(FormRow row, bool shown) {
  if (rows.isShown(row) == shown) return;
  rows.show(row, shown);
  relayout();
}

// Dates -------------------------------------------------------------------------------------

void EventViewControllerMac::setDateValues(bool start, Date value) {
  (start ? startDate : endDate) = value;
  (start ? dateStartView : dateEndView)->setDateValue(value);
  (start ? dateStartView : dateEndView)->day->setText(dates::weekdaySymbol(value));
}

void EventViewControllerMac::OnAllDay() { updateAllDayLayout(true); }

// Brings the form in line with the all-day switch. It may run while the layout stays the same: the
// rows are then set again, but the alarms and the remembered time zone are left alone.
void EventViewControllerMac::updateAllDayLayout(bool byUser) {
  const bool on = allDay->isOn();
  const bool changed = on != layoutAllDay_;
  // Slot 1 holds the alarms of the all-day layout and slot 0 those of the timed one. layoutAllDay_
  // still names the layout being left here, so it is updated last. The zone has to be saved now
  // because the all-day branch below resets it.
  if (changed) {
    // What the layout left held, for a return to it.
    layoutAlarms_[layoutAllDay_ ? 1 : 0] = currentAlarms;
    if (on) timedZone_ = currentTimeZone;
    layoutAllDay_ = on;
  }
  dateStartView->setAllDayForm(on);
  dateEndView->setAllDayForm(on);
  dateStartView->day->setText(dates::weekdaySymbol(startDate.value_or(0)));
  dateEndView->day->setText(dates::weekdaySymbol(endDate.value_or(0)));
  colorView->setAllDay(on);
  // The travel time goes back to none on every call, not just when the layout changes.
  currentTravelTime = 0;
  travelTime->setCustomTitle(std::nullopt);
  if (on) {
    currentTimeZone.reset();
    timeZone->setCustomTitle(std::nullopt);
    rows.show(FormRow::timeZone, false);
    rows.show(FormRow::travelTime, false);
  } else {
    // Timed again: in the zone the event had (a new event's is the page's), never floating
    // by the way; the row is hidden by default, so the user would not see it go.
    if (changed && !currentTimeZone)
      currentTimeZone = timedZone_.value_or(std::optional(foundation::Calendar::current().timeZone()));
    showTimeZone();
    if (PlistManager::shared().defaults().boolForKey("timeZoneSupport")) rows.show(FormRow::timeZone, true);
    travelTime->setCurrentIndex(0);
    fitPopUp(travelTime);
    rows.show(FormRow::travelTime, true);
  }
  fitPopUp(timeZone);
  // Only the user's own switch counts as an edit; a call that merely lays out the page must not
  // mark it as changed.
  if (byUser) {
    edited_ = true;
    showToolbar(false, false, false);
  }
  applyCurrentCalendar();
  if (changed) {
    // The alarms of one layout mean nothing in the other: a new event gets the new layout's
    // default, an existing one none, unless the page has shown this layout before and gives back
    // what it held.
    auto& before = layoutAlarms_[on ? 1 : 0];
    // For example, an existing timed event with one alarm is switched to all-day: the alarm goes
    // to slot 0, slot 1 is empty and the current alarms are cleared. Switched back, the empty list
    // goes to slot 1 and slot 0 returns the alarm.
    if (before) {
      currentAlarms = *before;
      setupAlarmMenus(false);
    } else {
      if (currentAlarms) currentAlarms->clear();
      setupAlarmMenus(!currentEvent_);
    }
    updateAlarmPopups();
  }
  updateDurationButtons();
  updateSaveButton();
  relayout();
}

// Takes over a date from one of the pickers and moves the other dates that depend on it. The date
// and time pickers of one end are treated alike, as both report the full date.
void EventViewControllerMac::datePickerDidChange(panels::DatePicker* picker) {
  const Date v = picker->dateValue();
  if (picker == dateStart || picker == dateStartTime) {
    // Both have to be read before setDateValues replaces startDate, since the old distance between
    // them decides where the end goes.
    const Date oldStart = startDate.value_or(v);
    const Date oldEnd = endDate.value_or(v);
    setDateValues(true, v);
    // Until endActive is set, the end follows the start and the duration stays: 10:00 to 11:30
    // with the start moved to 14:00 ends at 15:30. Once it is set, as picking an end does,
    // eventrules decides whether the end has to move. All-day events are moved by days: Monday to
    // Wednesday is 2, so a start on Friday ends on Sunday.
    if (endActive)
      adjustEndForNewStart(v);
    else if (allDay->isOn())  // whole days, whatever a daylight-saving change does to their hours
      setDateValues(
          false, dates::addingDays(v, dates::daysTo(dates::startOfDay(oldStart), dates::startOfDay(oldEnd))));
    else
      setDateValues(false, v + (oldEnd - oldStart));
  } else if (picker == dateEnd || picker == dateEndTime) {
    endActive = true;
    setDateValues(false, v);
    adjustStartForNewEnd(v);
  } else if (picker == repeatingEndDate) {
    // Replaces the whole end, with a count of 0, so a date chosen here takes the place of an
    // earlier end by count.
    currentEnd = calendarstore::RecurrenceEnd{storedDate(v), 0};
  }
  // The repeat may not end before its first repetition, whichever date moved.
  if (currentRepeat && picker != repeatingEndDate) keepRepeatEndInStep();
  updateDurationButtons();
  fieldChanged();
}

void EventViewControllerMac::adjustEndForNewStart(Date start) {
  const Date end = endDate.value_or(start);
  const Date moved = eventrules::endForNewStart(end, start, allDay->isOn(), defaultDuration());
  if (moved != end) setDateValues(false, moved);
}

// The counterpart of adjustEndForNewStart. The end has just been set, so the start gives way if
// the rules ask for it, and the repeat's end is then checked against the new dates.
void EventViewControllerMac::adjustStartForNewEnd(Date end) {
  const Date start = startDate.value_or(end);
  const Date moved = eventrules::startForNewEnd(start, end, allDay->isOn(), defaultDuration());
  if (moved != start) setDateValues(true, moved);
  keepRepeatEndInStep();
}

// The end is kept as stored; the picker shows it, and its bound, in the pickers' wall clock.
void EventViewControllerMac::keepRepeatEndInStep() {
  if (!currentRepeat) return;
  const std::optional<Date> earliest = eventrules::earliestRepeatEnd(endDate.value_or(0), *currentRepeat);
  if (!earliest) return;
  // Converted first, because currentEnd holds stored dates and comparing it with the picker's wall
  // clock could be off by the zone difference.
  const Date earliestStored = storedDate(*earliest);
  // Moves an end date later but never earlier. An end by count has no date and is left as it is.
  if (currentEnd && currentEnd->endDate && *currentEnd->endDate < earliestStored)
    currentEnd->endDate = earliestStored;
  // currentRepeat carries its own copy of the end, which has to follow currentEnd.
  if (currentRepeat->recurrenceEnd != currentEnd) currentRepeat->recurrenceEnd = currentEnd;
  // The value first: a minimum above the shown value would move it as if the user had, an old
  // minimum above the new value would hold it.
  repeatingEndDate->clearMinimumDateTime();
  // Without an end date the picker shows the earliest possible one, as a starting point for the
  // user; currentEnd is not changed by it.
  repeatingEndDate->setDateValue(currentEnd && currentEnd->endDate ? shownDate(*currentEnd->endDate)
                                                                   : *earliest);
  repeatingEndDate->setMinimumDateTime(foundation::toDateTime(*earliest));
}

// Sets the end from the button's tag. It does not set endActive, so unless that was set before, a
// later move of the start carries the chosen duration along. A tag out of range leaves the dates
// alone.
void EventViewControllerMac::OnDurationChanged(int tag) {
  const Date start = startDate.value_or(dateStart->dateValue());
  if (tag >= 0 && tag < eventrules::kDurationCount) {
    const Date end = eventrules::endForDuration(start, tag, allDay->isOn());
    setDateValues(false, end);
    adjustStartForNewEnd(end);
  }
  updateDurationButtons();
  fieldChanged();
}

void EventViewControllerMac::updateDurationButtons() {
  const bool on = allDay->isOn();
  // A missing end counts as equal to the start, which gives a duration of zero. If the result is
  // no button's index, all buttons go off.
  const int lit =
      eventrules::durationButtonFor(startDate.value_or(0), endDate.value_or(startDate.value_or(0)), on);
  for (int tag = 0; tag < durations.size(); ++tag) {
    FlatButton* button = durations[tag];
    button->setTitle(eventrules::durationTitle(tag, on));
    // Buttons already in the right state are skipped, so the colour animation runs just for those
    // that change.
    if (button->isOn() != (tag == lit)) {
      button->setState(tag == lit ? FlatButton::On : FlatButton::Off);
      button->animateColor(tag == lit);
    }
  }
}

// Shows the event's stored values in the rows made by makeSecondRows, which has to have run
// before. The alarm menus are set up before updateAlarmPopups, and a page without an event asks
// for the default alarm.
void EventViewControllerMac::fillSecondRows() {
  updateTravelTimeLocationItem();
  if (allDay->isOn())
    rows.show(FormRow::travelTime, false);
  else
    resetTravelTimePopup();
  updateRepeatPopup();
  rows.show(FormRow::repeatEnd, currentRepeat.has_value());
  if (currentRepeat) showRepeatEnd();
  setupAlarmMenus(!currentEvent_);
  updateAlarmPopups();
  updateDurationButtons();
  // One token per attendee but the user, in the event's order.
  QVariantList tokens;
  // The user's own entry can be left out without being lost, since attendeesForSave takes it from
  // the stored list. The tokens carry the whole participant, so role and reply survive a save.
  for (const calendarstore::Participant& each :
       currentAttendees.value_or(QList<calendarstore::Participant>()))
    if (!each.isCurrentUser) tokens.append(QVariant::fromValue(attendees::tokenForParticipant(each)));
  attendees->setObjectValue(tokens);
  attendees->setEditable(!readOnly);
}
