// The popover controller's rebuild entry and its unanswered invitations: the scan after each
// rebuild, the toolbar's invitations button and the invitations sheet.

#include "app/notificationmanager.h"
#include "model/texthelpers.h"
#include "model/vmcalendar.h"
#include "paging/animators.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localization.h"
#include "popover/popovertoolbar.h"
#include "popover/popoverviewcontroller.h"
#include "resources/interfaceregistry.h"

namespace {

using foundation::Date;
using foundation::tr;

constexpr Date kDistantFuture = 64092211200.0;  // 4001-01-01

}  // namespace

void PopoverViewController::rebuildNotifications() {
  if (&manager_ == &EventStoreManager::shared())
    NotificationManager::shared().rebuild();
  else
    manager_.finishRebuild();
  QPointer<PopoverViewController> self(this);
  manager_.eventStore().requestAccess(calendarstore::EntityType::Event, [self](bool granted) {
    if (self) self->loadInvitations(granted);
  });
}

void PopoverViewController::loadInvitations(bool granted) {
  if (!granted) return;
  const auto calendars = manager_.calendars(calendarstore::EntityType::Event, false);
  if (!calendars) return;
  const Date from = dates::startOfDay(foundation::now());
  const Date to = dates::adding(foundation::now(), 3, foundation::Calendar::Unit::Month);
  QList<VMEventPtr> found =
      popover::unansweredInvitations(manager_.eventStore().events(from, to, *calendars));
  QPointer<PopoverViewController> self(this);
  foundation::dispatch::mainAsync([self, found = std::move(found)] {
    if (!self) return;
    self->openInvitations = found;
    self->updateInvitationsButton();
  });
}

void PopoverViewController::updateInvitationsButton() {
  QAbstractButton* button = toolbar_->toolbarCompletedReminders;
  button->setVisible(remindersActive);
  if (remindersActive)
    setCompletedButtonTitle(remindersCompleted ? tr("Hide Completed") : tr("Show Completed"));
  else
    setCompletedButtonTitle(QString());
  // Only the invitations sheet follows the scan; a day sheet keeps what it lists.
  InvitationsViewController* sheet =
      invitationsViewController_ &&
              invitationsViewController_->kind == InvitationsViewController::Kind::Invitations
          ? invitationsViewController_.data()
          : nullptr;
  if (openInvitations.isEmpty() || remindersActive) {
    if (sheet) {
      presentations_.dismiss(sheet);
      invitationsViewController_ = nullptr;
    }
    return;
  }
  setCompletedButtonTitle(
      fillFormat(tr("%@ (%d)"), {tr("Invitations"), QString::number(openInvitations.size())}));
  button->show();
  if (sheet) {
    if (TableView* list = sheet->tableViewContainer->tableView) {
      QList<VMAppointmentPtr> records(openInvitations.begin(), openInvitations.end());
      list->currentTableEvents = dataHelper.tableEvents(records, dates::today(), true, false);
      list->reloadData();
    }
  }
}

void PopoverViewController::showInvitations() {
  if (openInvitations.isEmpty()) return;
  const QList<VMAppointmentPtr> records(openInvitations.begin(), openInvitations.end());
  openSheet(InvitationsViewController::Kind::Invitations,
            dataHelper.tableEvents(records, dates::today(), true, false), std::nullopt);
}

void PopoverViewController::closeInvitations(InvitationsViewController* sheet) {
  presentations_.dismiss(sheet);
  if (invitationsViewController_ == sheet) invitationsViewController_ = nullptr;
}
