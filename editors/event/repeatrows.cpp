// The time-zone, repeat and travel-time rows, and the panels they open over the page.
#include <QFrame>
#include <QVBoxLayout>

#include "editors/event/eventrules.h"
#include "editors/event/eventviewcontroller.h"
#include "editors/panels/mapservices.h"
#include "editors/panels/recurrencerules.h"
#include "editors/panels/stepper.h"
#include "model/durationtexts.h"
#include "model/reachability.h"
#include "model/recurrencetexts.h"
#include "platform/foundation/calendar.h"

namespace {

using calendarstore::RecurrenceEnd;
using calendarstore::RecurrenceRule;

// Read afresh at each call, so comparisons follow the calendar's present zone.
QTimeZone systemZone() { return foundation::Calendar::current().timeZone(); }

// Positions in the repeatingEnd popup, whose items must keep this order. showRepeatEnd() selects
// by them, and OnRepeatEndChanged() takes everything except 0 and 2 as a count.
constexpr int kRepeatEndNever = 0;
constexpr int kRepeatEndOnDate = 2;
constexpr int kRepeatEndAfter = 3;

}  // namespace

// Panels ----------------------------------------------------------------------------------------

QWidget* EventViewControllerMac::showPanel(QWidget* panel, QWidget* anchor, std::function<void()> cancel) {
  // The old frame has to close before panel_ is overwritten below, or nothing would be left
  // pointing to it and it would stay on the page.
  closePanel();
  panelCancel_ = std::move(cancel);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setAutoFillBackground(true);
  // Closing deletes the frame and the panel inside it, and panel_, a QPointer, then becomes null.
  // Qt defers the deletion, so a panel can call a delegate method that runs closePanel() and still
  // return through its own code.
  frame->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  panel->setParent(frame);
  layout->addWidget(panel);
  // The move below centres and clamps by the frame's size, so the size must be settled first.
  frame->adjustSize();
  // Under the control that asked, kept inside the page.
  const QPoint below = anchor->mapTo(this, QPoint(anchor->width() / 2, anchor->height()));
  // On a page 400 wide, a frame 200 wide under an anchor centred at 350 would start at 250 and is
  // held at 200. A frame larger than the page starts at 0, which keeps its top left corner in
  // view.
  frame->move(qBound(0, below.x() - frame->width() / 2, qMax(0, width() - frame->width())),
              qMin(below.y(), qMax(0, height() - frame->height())));
  frame->show();
  frame->raise();
  panel_ = frame;
  return frame;
}

void EventViewControllerMac::closePanel() {
  if (panel_) panel_->close();
}

// Time zone -----------------------------------------------------------------------------------

void EventViewControllerMac::OnTimeZoneChanged() {
  const int item = timeZone->currentIndex();
  // Item 0 is the user's zone and item 1 is no zone (floating); both apply at once. Other items
  // open the panel, and currentTimeZone stays as it is until timeZoneViewDidFinish() brings the
  // answer.
  if (item == 0 || item == 1) {
    setTimeZoneKeepingRepeatEnd(item == 0 ? std::optional<QTimeZone>(systemZone()) : std::nullopt);
    timeZone->setCustomTitle(std::nullopt);
    fitPopUp(timeZone);
    showStoredMomentsInZone();
  } else {
    auto* panel = new panels::TimeZoneViewControllerMac;
    panel->delegate = this;
    panel->currentTimeZone = currentTimeZone.value_or(systemZone());
    showPanel(panel, timeZone, [panel] { panel->OnCancel(); });
    // Enabled again in timeZoneViewDidFinish(), whether or not a zone was chosen.
    timeZone->setEnabled(false);
  }
  fieldChanged();
}

void EventViewControllerMac::timeZoneViewDidFinish(std::optional<QTimeZone> zone) {
  // Without a zone the event keeps the one it had. Only the popup, which already moved to the item
  // that opened the panel, is put back to match currentTimeZone.
  if (!zone) {
    if (!currentTimeZone) {
      timeZone->setCurrentIndex(1);
      timeZone->setCustomTitle(std::nullopt);
    } else if (*currentTimeZone == systemZone()) {
      timeZone->setCurrentIndex(0);
      timeZone->setCustomTitle(std::nullopt);
    } else {
      timeZone->setCurrentIndex(3);
    }
  } else if (*zone == systemZone()) {
    setTimeZoneKeepingRepeatEnd(zone);
    timeZone->setCurrentIndex(0);
    timeZone->setCustomTitle(std::nullopt);
  } else {
    setTimeZoneKeepingRepeatEnd(zone);
    const QString name = panels::genericZoneName(QString::fromUtf8(zone->id()));
    timeZone->setCustomTitle(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    timeZone->setCurrentIndex(3);
  }
  fitPopUp(timeZone);
  closePanel();
  timeZone->setEnabled(true);
  showStoredMomentsInZone();
}

// The start and end keep their wall clock in a new zone, so the repeat end, a day the user
// picked, keeps its own too: the last repetition stays.
void EventViewControllerMac::setTimeZoneKeepingRepeatEnd(std::optional<QTimeZone> zone) {
  std::optional<foundation::Date> shownEnd;
  // The old zone must still be set when the shown day is read, and the new one when it is stored
  // again. Going from UTC+1 to UTC+3, an end shown as 10 May stays 10 May while its stored moment
  // becomes two hours earlier. An end by count has no date and is left alone.
  if (currentEnd && currentEnd->endDate) shownEnd = shownDate(*currentEnd->endDate);
  currentTimeZone = zone;
  if (shownEnd) currentEnd->endDate = storedDate(*shownEnd);
}

// A fixed alarm and the repeat end are moments: another wall clock shows them at other times.
void EventViewControllerMac::showStoredMomentsInZone() {
  keepRepeatEndInStep();
  updateAlarmPopups();
}

// Repeat --------------------------------------------------------------------------------------

void EventViewControllerMac::OnRepeatChanged() {
  const int item = repeating->currentIndex();
  // Taken now because the branches below overwrite currentRepeat.
  const bool hadRule = currentRepeat.has_value();
  if (item == eventrules::kNoRepeatItem) {
    currentRepeat.reset();
    currentEnd.reset();
    repeatingEnd->setCurrentIndex(kRepeatEndNever);
    repeating->setCustomTitle(std::nullopt);
    fitPopUp(repeating);
    showRow(FormRow::repeatEnd, false);
    // OnRepeatEndChanged() reads the popup's index, which was set to "never" above, and reports
    // the change. If there was no rule before, nothing changed and nothing is reported.
    if (hadRule) OnRepeatEndChanged();
    return;
  }
  if (const auto preset = eventrules::repeatPresetForItem(item)) {
    // The end survives only while the frequency stays the same. Going from a daily rule to one of
    // another frequency sets it back to "never", and OnRepeatEndChanged() then also clears the end
    // that shortRule() has just been given.
    const bool frequencyChanged = !hadRule || currentRepeat->frequency != preset->first;
    currentRepeat = panels::recurrence::shortRule(preset->first, preset->second, currentEnd);
    repeating->setCustomTitle(std::nullopt);
    fitPopUp(repeating);
    showRow(FormRow::repeatEnd, true);
    if (frequencyChanged) {
      repeatingEnd->setCurrentIndex(kRepeatEndNever);
      OnRepeatEndChanged();
    } else {
      keepRepeatEndInStep();
      fieldChanged();
    }
    return;
  }
  auto* panel = new panels::RepeatCustomViewController;
  panel->delegate = this;
  panel->eventStartDate = dateStart->dateValue();
  panel->currentRepeat = currentRepeat;
  panel->currentEnd = currentEnd;
  panel->viewDidLoad();
  showPanel(panel, repeating, [panel] { panel->OnCancel(); });
  repeating->setEnabled(false);
  // The popup now stands on the custom item, but there is no rule yet that could end. An existing
  // rule keeps its end row while the panel is open.
  if (!currentRepeat) showRow(FormRow::repeatEnd, false);
}

void EventViewControllerMac::repeatCustomViewDidFinish(std::optional<RecurrenceRule> rule) {
  if (rule) {
    // The end the page had stays: the panel only shapes the repetition.
    if (rule->recurrenceEnd) currentEnd = rule->recurrenceEnd;
    currentRepeat = rule;
    // The end is held twice, in currentEnd and inside the rule. After this line both agree,
    // whether it came from the panel or was already on the page.
    currentRepeat->recurrenceEnd = currentEnd;
    showRow(FormRow::repeatEnd, true);
    showRepeatEnd();
    fieldChanged();
  } else if (!currentRepeat) {
    showRow(FormRow::repeatEnd, false);
  }
  // Also needed when no rule comes back: the popup still stands on the custom item and must return
  // to what currentRepeat says.
  updateRepeatPopup();
  fitPopUp(repeating);
  closePanel();
  repeating->setEnabled(true);
}

void EventViewControllerMac::updateRepeatPopup() {
  const int item = eventrules::repeatItemFor(currentRepeat);
  repeating->setCurrentIndex(item);
  // Stays empty for a preset, which clears any title left by an earlier custom rule.
  std::optional<QString> title;
  if (item == eventrules::kCustomRepeatItem && currentRepeat) {
    // The sentence of a daily rule leaves its days out ("Every Day" for weekdays only); a
    // custom rule never reads as one of the presets.
    title = readableText(*currentRepeat, true);
    for (int preset = 0; preset < repeating->count(); ++preset)
      if (preset != item && readableText(*currentRepeat, false) == repeating->itemText(preset))
        title = tr("Custom");
  }
  repeating->setCustomTitle(title);
  fitPopUp(repeating);
}

// The end popup and its detail as `currentEnd` stands.
void EventViewControllerMac::showRepeatEnd() {
  // An end with a date counts as "on date", and one without a date as "after". So currentEnd is
  // set whenever the item is not "never", which the count line below relies on.
  const int item = !currentEnd ? kRepeatEndNever : currentEnd->endDate ? kRepeatEndOnDate : kRepeatEndAfter;
  repeatingEnd->setCurrentIndex(item);
  repeatingEndDate->setVisible(item == kRepeatEndOnDate);
  repeatingEndCount->setVisible(item == kRepeatEndAfter);
  repeatingEndView->countX->setVisible(item == kRepeatEndAfter);
  if (item == kRepeatEndOnDate) keepRepeatEndInStep();
  if (item == kRepeatEndAfter) repeatingEndCount->setText(QString::number(currentEnd->occurrenceCount));
  fitPopUp(repeatingEnd);
}

void EventViewControllerMac::OnRepeatEndChanged() {
  const int item = repeatingEnd->currentIndex();
  if (item == kRepeatEndNever) {
    currentEnd.reset();
  } else if (item == kRepeatEndOnDate) {
    // Without a rule, or when no earliest end is found, currentEnd keeps its old value and
    // showRepeatEnd() moves the popup back to it: with no end before, the choice returns to
    // "never".
    if (currentRepeat)
      if (const auto end =
              eventrules::earliestRepeatEnd(endDate.value_or(dateEnd->dateValue()), *currentRepeat))
        currentEnd = RecurrenceEnd{storedDate(*end), 0};
  } else {
    // A count starts at 1 and replaces any date, as an end made here has either a date or a count.
    currentEnd = RecurrenceEnd{std::nullopt, 1};
  }
  if (currentRepeat) currentRepeat->recurrenceEnd = currentEnd;
  showRepeatEnd();
  if (item == kRepeatEndAfter) repeatingEndCount->setFocus(Qt::OtherFocusReason);
  fieldChanged();
}

void EventViewControllerMac::repeatingEndCountChanged() {
  const std::optional<int> count = panels::typedNumber(repeatingEndCount->text());
  if (!count) return;  // being typed over
  // showRepeatEnd() is left out on purpose of the field: it would set the text again while the
  // user is typing in it.
  currentEnd = RecurrenceEnd{std::nullopt, *count};
  if (currentRepeat) currentRepeat->recurrenceEnd = currentEnd;
  fieldChanged();
}

// Travel time ---------------------------------------------------------------------------------

void EventViewControllerMac::updateTravelTimeLocationItem() {
  // The panel asks a route service: offline it could only fail.
  const bool offered = currentLocation.has_value() && Reachability::isConnectedToNetwork();
  // The item's presence is read from the menu's length. "Location" must land exactly at
  // kTravelLocationItem, with its separator just before it, because the handlers find it by that
  // position.
  const bool has = travelTime->count() > eventrules::kTravelLocationItem;
  if (offered && !has) {
    travelTime->insertSeparator(travelTime->count());
    travelTime->addItem(tr("Location"));
  } else if (!offered && has) {
    // The higher position goes first; removing the separator first would shift "Location" down by
    // one.
    travelTime->removeItem(eventrules::kTravelLocationItem);
    travelTime->removeItem(eventrules::kTravelLocationItem - 1);
  }
}

void EventViewControllerMac::OnTravelTimeChanged() {
  fitPopUp(travelTime);
  const int item = travelTime->currentIndex();
  if (item == eventrules::kTravelLocationItem) {
    auto* panel = new panels::TravelTimeViewController(panels::sharedMapService());
    panel->delegate = this;
    if (currentLocation)
      panel->destinationLocation = maps::Coordinate{currentLocation->latitude, currentLocation->longitude};
    panel->destinationArrivalTime = storedDate(dateStart->dateValue());
    panel->currentStartLocation = currentStartLocation;
    panel->currentTravelTime = currentTravelTime;
    // The panel is given its frame because travelTimeViewDidFinish(), unlike the zone and repeat
    // answers, does not call closePanel().
    panel->popover = showPanel(panel, travelTime, [panel] { panel->cancel(); });
    return;
  }
  // An item that stands for no time gives 0, meaning no travel time. The start place and routing
  // belong to a time worked out from a route, so a fixed time drops them.
  currentTravelTime = eventrules::travelTimeForItem(item).value_or(0);
  currentStartLocation.reset();
  currentRouting.reset();
  resetTravelTimePopup();
  fieldChanged();
}

// The popup as `currentTravelTime` stands.
void EventViewControllerMac::resetTravelTimePopup() {
  // The second argument tells whether the "Location" item exists at this moment, since
  // updateTravelTimeLocationItem() adds and removes it.
  travelTime->setCurrentIndex(
      eventrules::travelItemFor(currentTravelTime, travelTime->count() > eventrules::kTravelLocationItem));
  travelTime->setCustomTitle(
      currentTravelTime > 0 ? std::optional<QString>(durationText(currentTravelTime, false)) : std::nullopt);
  fitPopUp(travelTime);
}

void EventViewControllerMac::travelTimeViewDidFinish(
    const std::optional<calendarstore::StructuredLocation>& start, const std::optional<QString>& routing,
    double time) {
  // An answer counts only with a positive time, a start and a routing together. Otherwise the edit
  // state stays untouched and the popup leaves "Location" for what currentTravelTime says.
  if (time <= 0 || !start || !routing) return resetTravelTimePopup();
  edited_ = true;
  updateSaveButton();
  currentTravelTime = time;
  travelTime->setCustomTitle(durationText(time, false));
  fitPopUp(travelTime);
  currentStartLocation = start;
  currentRouting = routing;
}
