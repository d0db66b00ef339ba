// The pages and sheets the popover controller shows inside the popover: what its writes ask
// of it, the day sheet, maps and mail.

#include <QLabel>
#include <QPointer>

#include "controls/modalview.h"
#include "model/colorhelpers.h"
#include "model/theme.h"
#include "paging/animators.h"
#include "platform/foundation/formatting.h"
#include "popover/alertsheet.h"
#include "popover/daysheet.h"
#include "popover/mailshare.h"
#include "popover/mapslinks.h"
#include "popover/popovertoolbar.h"
#include "popover/popoverviewcontroller.h"
#include "resources/interfaceregistry.h"

using foundation::Date;

// Presenting ------------------------------------------------------------------------------------

InvitationsViewController* PopoverViewController::invitationsViewController() const {
  return invitationsViewController_.data();
}

void PopoverViewController::presentPage(QWidget* page, PageOptions options) {
  // One editor page at a time: a link or a new-item request while one shows is ignored.
  if (editorPageShown()) {
    // presentPage() takes the page over even when it refuses it, so a caller must not use it
    // afterwards. The deletion waits for the event loop, which keeps the pointer valid until the
    // current call chain has returned.
    page->deleteLater();
    return;
  }
  // restoreToolbar() is the counterpart that enables the step buttons again.
  setPeriodStepsEnabled(false);
  if (options.newItem) setPopoverTransient(false);
  // A page meant for the sheet falls back to this controller when no sheet is open. The cast gives
  // both branches of the condition one type.
  QWidget* presenting = options.onSheet && invitationsViewController_ ? invitationsViewController_.data()
                                                                      : static_cast<QWidget*>(this);
  std::unique_ptr<PresentationAnimator> animator;
  if (options.newItem && isPortrait())
    animator = std::make_unique<NavigationPopControllerAnimator>();
  else
    animator = std::make_unique<NavigationPushControllerAnimator>();
  // Has to come before the search below, which looks for the overlay among the children this
  // presentation leaves behind.
  presentations_.present(page, presenting, std::move(animator));
  if (options.newItem) return;
  // The dimming overlay of a landscape push: a click on it closes an item's page, which then
  // needs no back button of its own.
  for (QObject* child : children()) {
    // Compares the exact class, so subclasses of ModalView are passed over too; this check is what
    // makes the static_cast below valid.
    if (child->metaObject() != &ModalView::staticMetaObject) continue;
    auto* overlay = static_cast<ModalView*>(child);
    if (overlay->dragDelegate) continue;
    // Null when the page does not take overlay clicks, which also clears a delegate set earlier.
    overlay->mouseDelegate = dynamic_cast<ModalViewMouseDelegate*>(page);
    // The overlay's own shape decides: at 800 by 600 the back button is hidden, at 400 by 600 it
    // stays as the way out.
    if (overlay->width() > overlay->height()) {
      if (auto* eventPage = dynamic_cast<EventPage*>(page)) eventPage->setBackButtonHidden(true);
      if (auto* reminderPage = dynamic_cast<ReminderPage*>(page)) reminderPage->setBackButtonHidden(true);
    }
  }
}

InvitationsViewController* PopoverViewController::openSheet(InvitationsViewController::Kind kind,
                                                            const QList<TableEventsPtr>& rows,
                                                            std::optional<Date> day) {
  auto* sheet = resources::InterfaceRegistry::shared().instantiate<InvitationsViewController>(
      "Main", "InvitationsViewController");
  // Checked before the old sheet is touched, so a failed instantiation leaves that one open. The
  // old sheet must be dismissed before the member is overwritten, as the member is what names it
  // here.
  if (!sheet) return nullptr;
  if (invitationsViewController_) presentations_.dismiss(invitationsViewController_);
  invitationsViewController_ = sheet;
  sheet->kind = kind;
  sheet->setDelegate(this);
  if (TableView* list = sheet->tableViewContainer->tableView) {
    list->setCustomdelegate(this);
    list->setViewSettings(viewSettings());
    list->currentTableEvents = rows;
    if (day) list->selectedDate = *day;
    list->tableView()->setBackgroundColor(ThemeManager::shared().isLight() ? QColor(Qt::white)
                                                                           : darkBackgroundColor());
    // Comes last, once the delegate, settings, rows and date that the list is laid out from are in
    // place.
    list->reloadData();
  }
  // Without a day the title field keeps the text it was instantiated with.
  if (day)
    sheet->titleField->setText(foundation::DateFormatter().format(*day, foundation::FormatStyle::Medium,
                                                                  foundation::FormatStyle::None));
  if (kind == InvitationsViewController::Kind::Invitations)
    presentations_.present(sheet, this, std::make_unique<NavigationPopControllerAnimator>());
  else
    presentations_.present(sheet, this, std::make_unique<NavigationPushControllerAnimator>());
  return sheet;
}

void PopoverViewController::dismissPresented(QWidget* page) { presentations_.dismiss(page, this); }

// A page may have been presented over the sheet or over the controller, as PageOptions::onSheet
// chose. The sheet is tried first, and only if it had no such page does the general dismissal run.
void PopoverViewController::dismissPage(QWidget* page) {
  if (invitationsViewController_ && presentations_.dismiss(page, invitationsViewController_.data())) return;
  presentations_.dismiss(page);
}

// Does nothing while the controller has no popover window.
void PopoverViewController::setPopoverTransient(bool transient) {
  if (ui::PopoverWindow* popover = popoverWindow())
    popover->setBehavior(transient ? ui::PopoverWindow::Behavior::Transient
                                   : ui::PopoverWindow::Behavior::ApplicationDefined);
}

void PopoverViewController::setPeriodStepsEnabled(bool enabled) {
  toolbar_->prevButton->setEnabled(enabled);
  toolbar_->nextButton->setEnabled(enabled);
}

// Run once a page is gone: undoes the disabling in presentPage() and brings the keyboard focus
// back to the controller.
void PopoverViewController::restoreToolbar() {
  setPeriodStepsEnabled(true);
  if (window()) setFocus();
}

// Returns at once; the chosen button's number reaches `answered` later. `alertOpen` spans that
// time.
void PopoverViewController::ask(const QString& title, const QString& question, const QStringList& buttons,
                                std::function<void(int)> answered) {
  alertOpen = true;
  QPointer<PopoverViewController> self(this);
  popover::showAlert(this, title, question, QMessageBox::Information, buttons,
                     [self, answered = std::move(answered)](int answer) {
                       // The controller may be destroyed while the alert shows. The answer is then
                       // dropped, so `answered` may safely hold pointers into the controller.
                       if (!self) return;
                       // Cleared before the answer is passed on: if `answered` opens another
                       // alert, that one sets the flag again, and clearing it afterwards would
                       // wipe it.
                       self->alertOpen = false;
                       answered(answer);
                     });
}

// Shares `alertOpen` with ask() and guards against a destroyed controller in the same way, but has
// no answer to hand on.
void PopoverViewController::showStoreError(const QString& description) {
  alertOpen = true;
  QPointer<PopoverViewController> self(this);
  popover::showErrorSheet(this, description, [self] {
    if (self) self->alertOpen = false;
  });
}

// Day sheet, maps, mail -----------------------------------------------------------------------

void PopoverViewController::showDay(Date day) {
  const QList<VMAppointmentPtr> items = popover::dayItems(dataHelper.events(), dataHelper.reminders(), day);
  // A day without items opens nothing, and a sheet already on screen stays as it is.
  if (items.isEmpty()) return;
  openSheet(InvitationsViewController::Kind::Day, dataHelper.tableEvents(items, day, false, false), day);
}

void PopoverViewController::openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder) {
  // The namespace must be spelled out, since the member of the same name hides the free function;
  // the same goes for shareByMail() below.
  popover::openInMaps(event, reminder, host_);
}

void PopoverViewController::shareByMail(const VMEventPtr& event, const VMReminderPtr& reminder) {
  popover::shareByMail(event, reminder, host_, &manager_.eventStore());
}
