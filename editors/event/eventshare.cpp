// What the event page hands outside its form: a message about the event as the form shows it,
// the user's reply to an invitation, and the colours of its two bars.
#include "editors/event/eventviewcontroller.h"
#include "editors/panels/editorbars.h"
#include "model/eventstoremanager.h"
#include "model/recurrencetexts.h"
#include "model/vmcalendar.h"
#include "popover/mailshare.h"

namespace {

using calendarstore::ParticipantStatus;

ParticipantStatus statusForTag(int tag) {
  switch (tag) {
    case 0:
      return ParticipantStatus::Accepted;
    case 1:
      return ParticipantStatus::Tentative;
    case 2:
      return ParticipantStatus::Declined;
    default:
      return ParticipantStatus::Unknown;
  }
}

}  // namespace

QString EventViewControllerMac::eventMailDateText() const {
  return popover::mailDateLine(startDate.value_or(0), qMax(endDate.value_or(0), startDate.value_or(0)),
                               allDay->isOn(), foundation::FormatStyle::Short);
}

void EventViewControllerMac::OnAttendeeSendEmail() {
  popover::MailItem item;
  item.title = theTitle->text();
  item.dateLine = eventMailDateText();
  item.location = location->text();
  if (currentRepeat) {
    calendarstore::RecurrenceRule rule = *currentRepeat;
    rule.recurrenceEnd = currentEnd;
    item.ruleText = readableText(rule, true);
  }
  item.link = url->text();
  item.notes = notes->toPlainText();
  // The calendar file is the event as stored; the body is the form as the user left it.
  const calendarstore::Event* stored =
      currentEvent_ && currentEvent_->event ? currentEvent_->event.get() : nullptr;
  leavingForApplication();
  popover::composeMail(item, stored, attachmentsRow->files(), nullptr, &storeManager().eventStore());
}

void EventViewControllerMac::OnChangeInvitationStatus(int tag) {
  if (!currentEvent_ || !currentEvent_->event) return;
  calendarstore::Event& event = *currentEvent_->event;
  if (event.attendees.isEmpty() || !event.organizer) return;
  const QString organizer = event.organizer->emailAddress;
  if (organizer.isEmpty()) return;
  for (calendarstore::Participant& attendee : event.attendees) {
    // The user's own entry; an organiser listed as attendee answers nobody.
    if (!attendee.isCurrentUser || attendee.emailAddress.isEmpty() ||
        attendee.emailAddress.compare(organizer, Qt::CaseInsensitive) == 0)
      continue;
    attendee.participantStatus = statusForTag(tag);
    if (delegate) delegate->saveEditedEvent(this, true);
    return;
  }
}

void EventViewControllerMac::viewWillAppear() {
  panels::applyEditorBarColors({navigationView, toolbarView, toolbarView->naturalInput,
                                navigationView->backButton, navigationView->cancelButton,
                                navigationView->saveButton, toolbarView->deleteButton});
}
