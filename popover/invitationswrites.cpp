// The popover controller's rebuild entry and its unanswered invitations: the scan after each
// rebuild, the toolbar's invitations button and the invitations sheet.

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

namespace {

// The unanswered invitations of the next three months in the calendars the active set shows;
// none when there is no such calendar. Any thread.
std::optional<QList<VMEventPtr>> scanInvitations(EventStoreManager& manager) {
  const auto calendars = manager.calendars(calendarstore::EntityType::Event, false);
  if (!calendars) return std::nullopt;
  const Date from = dates::startOfDay(foundation::now());
  const Date to = dates::adding(foundation::now(), 3, foundation::Calendar::Unit::Month);
  // Picked on the threads that make the events, so that three months of them never live at
  // once; a pick is copied out of the query's batch memory, since the popover keeps it.
  using calendarstore::EventPtr;
  const QList<EventPtr> picked = manager.eventStore().events<EventPtr>(
      from, to, *calendars, [](const EventPtr& event, QList<EventPtr>& out) {
        if (popover::isUnansweredInvitation(*event))
          out.append(std::make_shared<calendarstore::Event>(*event));
      });
  return popover::unansweredInvitations(picked);
}

void installInvitations(const QPointer<PopoverViewController>& popover,
                        std::optional<QList<VMEventPtr>> found) {
  if (!found) return;
  foundation::dispatch::mainAsync([popover, found = std::move(*found)] {
    if (!popover) return;
    popover->openInvitations = found;
    popover->updateInvitationsButton();
  });
}

}  // namespace

void PopoverViewController::rebuildNotifications() {
  if (host_ && manager_.isShared())
    host_->rebuildNotifications();
  else
    manager_.finishRebuild();
  // The scan runs on the pool: it reads the store manager alone, and the controller is touched
  // on the main thread only. The access answer comes on this thread, so a controller gone by
  // then starts no scan; one that goes while its scan runs waits for it, and its manager with it.
  QPointer<PopoverViewController> self(this);
  EventStoreManager* manager = &manager_;
  manager_.eventStore().requestAccess(calendarstore::EntityType::Event, [self, manager](bool granted) {
    if (!granted || !self) return;
    std::shared_ptr<RunningScans> scans = self->scans_;
    {
      const std::lock_guard lock(scans->mutex);
      ++scans->count;
    }
    foundation::dispatch::globalAsync([self, manager, scans] {
      installInvitations(self, scanInvitations(*manager));
      const std::lock_guard lock(scans->mutex);
      if (--scans->count == 0) scans->ended.notify_all();
    });
  });
}

void PopoverViewController::loadInvitations(bool granted) {
  if (granted) installInvitations(this, scanInvitations(manager_));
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
