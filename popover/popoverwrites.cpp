// The popover controller's item actions and the writes the editor pages ask for: opening and
// starting items, saves after a drag, completion, deletes with their questions, the event and
// reminder pages' saves, the day sheet, maps and mail.

#include <QDir>
#include <QLabel>

#include "controls/modalview.h"
#include "model/attachmentstore.h"
#include "model/colorhelpers.h"
#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "paging/animators.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "platform/ui/workspace.h"
#include "popover/alertsheet.h"
#include "popover/daysheet.h"
#include "popover/editorfields.h"
#include "popover/itemwrites.h"
#include "popover/logging.h"
#include "popover/mailshare.h"
#include "popover/mapslinks.h"
#include "popover/popovertoolbar.h"
#include "popover/popoverviewcontroller.h"
#include "resources/interfaceregistry.h"

namespace {

using calendarstore::EntityType;
using calendarstore::Span;
using foundation::Date;
using foundation::tr;

// Turns a guarded widget back into its page interface. The result is null when the widget was
// destroyed in the meantime or is a page of another kind, so code that runs after an access answer
// or an alert must test it before use.
template <typename Page>
Page* pageFrom(const QPointer<QWidget>& widget) {
  return widget ? dynamic_cast<Page*>(widget.data()) : nullptr;
}

// A failed copy goes to the log and nowhere else. By then the item itself is already in the store,
// so the callers carry on and close the page.
void logAttachments(const std::expected<void, AttachmentError>& copied) {
  if (!copied) qCWarning(lcPopover, "\"%s\"", qPrintable(copied.error().description));
}

}  // namespace

// Presenting ------------------------------------------------------------------------------------

InvitationsViewController* PopoverViewController::invitationsViewController() const {
  return invitationsViewController_.data();
}

// Asks the store for access to events (true) or reminders (false). Because a late answer is
// dropped once the controller is gone, callers may capture a bare this. Whatever else they need,
// such as a page, can vanish on its own and needs its own QPointer.
void PopoverViewController::requestAccess(bool events, std::function<void(bool granted)> onMain) {
  // The answer comes later, on this thread: the controller may be gone by then.
  QPointer<PopoverViewController> self(this);
  manager_.eventStore().requestAccess(events ? EntityType::Event : EntityType::Reminder,
                                      [self, onMain = std::move(onMain)](bool granted) {
                                        if (self) onMain(granted);
                                      });
}

// Shows an editor page and blocks the period steps while it is up; restoreToolbar enables them
// again. newItem also stops the popover from being transient, until one of the close, save or
// delete paths calls setPopoverTransient(true).
void PopoverViewController::presentPage(QWidget* page, bool newItem, bool onSheet) {
  toolbar_->prevButton->setEnabled(false);
  toolbar_->nextButton->setEnabled(false);
  // A new item's page stays while the user looks elsewhere.
  if (newItem) setPopoverTransient(false);
  // With no sheet open, onSheet has no effect and the controller presents the page. A page can
  // therefore have either presenter, which is why dismissPage tries both.
  QWidget* presenting =
      onSheet && invitationsViewController_ ? invitationsViewController_.data() : static_cast<QWidget*>(this);
  std::unique_ptr<PresentationAnimator> animator;
  // Only a new item in portrait comes in with the pop animator; existing items, and new ones in
  // landscape, use the push animator.
  if (newItem && isPortrait())
    animator = std::make_unique<NavigationPopControllerAnimator>();
  else
    animator = std::make_unique<NavigationPushControllerAnimator>();
  presentations_.present(page, presenting, std::move(animator));
}

// Builds a sheet, fills its list and presents it on the controller. It returns null when the
// interface cannot be instantiated.
InvitationsViewController* PopoverViewController::openSheet(InvitationsViewController::Kind kind,
                                                            const QList<TableEventsPtr>& rows,
                                                            std::optional<Date> day) {
  auto* sheet = resources::InterfaceRegistry::shared().instantiate<InvitationsViewController>(
      "Main", "InvitationsViewController");
  // Checked before the earlier sheet is touched, so a failure here leaves that one open.
  if (!sheet) return nullptr;
  // The old sheet has to go before the next line overwrites the pointer, which is the handle
  // dismissPage and presentPage use to find it.
  if (invitationsViewController_) presentations_.dismiss(invitationsViewController_);
  invitationsViewController_ = sheet;
  sheet->kind = kind;
  sheet->setDelegate(this);
  // The delegate, rows, day and background are all set before reloadData, so that the list builds
  // its rows from them.
  if (TableView* list = sheet->tableViewContainer->tableView) {
    list->setCustomdelegate(this);
    list->currentTableEvents = rows;
    // The invitations sheet covers no single day, so without one the list keeps the date it has.
    if (day) list->selectedDate = *day;
    list->tableView()->setBackgroundColor(ThemeManager::shared().isLight() ? QColor(Qt::white)
                                                                           : darkBackgroundColor());
    list->reloadData();
  }
  // The title is the date alone, in medium style and without a time; without a day the title field
  // is left as it is.
  if (day)
    sheet->titleField->setText(foundation::DateFormatter().format(*day, foundation::FormatStyle::Medium,
                                                                  foundation::FormatStyle::None));
  if (kind == InvitationsViewController::Kind::Invitations)
    presentations_.present(sheet, this, std::make_unique<NavigationPopControllerAnimator>());
  else
    presentations_.present(sheet, this, std::make_unique<NavigationPushControllerAnimator>());
  return sheet;
}

// Enough for new items and for reminders, since those pages are presented on the controller and
// not on a sheet. An event page may lie on a sheet and needs dismissPage to be found there.
void PopoverViewController::dismissPresented(QWidget* page) { presentations_.dismiss(page, this); }

// A page lying on the invitations or day sheet is taken off that sheet first, which leaves the
// sheet open. Only when the sheet did not present it is the page looked for without naming a
// presenter.
void PopoverViewController::dismissPage(QWidget* page) {
  if (invitationsViewController_ && presentations_.dismiss(page, invitationsViewController_.data())) return;
  presentations_.dismiss(page);
}

// Transient is the normal state; ApplicationDefined holds while a new item is being edited.
// Without a popover window the call does nothing.
void PopoverViewController::setPopoverTransient(bool transient) {
  if (ui::PopoverWindow* popover = popoverWindow())
    popover->setBehavior(transient ? ui::PopoverWindow::Behavior::Transient
                                   : ui::PopoverWindow::Behavior::ApplicationDefined);
}

// Reverses the disabling done by presentPage and takes the keyboard focus back from the page, so
// that key presses reach the controller again.
void PopoverViewController::restoreToolbar() {
  toolbar_->prevButton->setEnabled(true);
  toolbar_->nextButton->setEnabled(true);
  if (window()) setFocus();
}

void PopoverViewController::showStoreError(const QString& description) {
  // Stays set until the user closes the sheet. Callers that clear alertOpen for a question of
  // their own must do so before calling this, or they would wipe the flag while the error is still
  // showing.
  alertOpen = true;
  QPointer<PopoverViewController> self(this);
  popover::showErrorSheet(this, description, [self] {
    if (self) self->alertOpen = false;
  });
}

// Opening and starting items --------------------------------------------------------------------

void PopoverViewController::showAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) {
  auto& registry = resources::InterfaceRegistry::shared();
  QWidget* widget = nullptr;
  // When both an event and a reminder are given, the event wins; with neither, nothing is opened.
  if (event) {
    widget = registry.instantiate<QWidget>("Main", "EventViewController");
    auto* page = dynamic_cast<EventPage*>(widget);
    // A widget that is not the expected page is thrown away before anything is shown. Deleting a
    // null widget is harmless, so a failed instantiation takes the same way out.
    if (!page) return delete widget;
    page->setDelegate(this);
    page->setCurrentEvent(event);
    page->setDataHelper(&dataHelper);
    // The calendar comes from the store's event behind the record and is null when the record has
    // none.
    page->setCurrentCalendar(event->event ? event->event->calendar : nullptr);
  } else if (reminder) {
    widget = registry.instantiate<QWidget>("Main", "ReminderViewController");
    auto* page = dynamic_cast<ReminderPage*>(widget);
    if (!page) return delete widget;
    page->setDelegate(this);
    page->setCurrentReminder(reminder);
    page->setDataHelper(&dataHelper);
    page->setCurrentCalendar(reminder->reminder ? reminder->reminder->calendar : nullptr);
  } else {
    return;
  }
  // An existing item leaves the popover's behavior alone. Only events may open on top of a sheet;
  // a reminder page goes on the controller.
  presentPage(widget, false, event != nullptr);
  // The dimming overlay of a landscape push: a click on it closes the page, which then needs
  // no back button of its own.
  for (QObject* child : children()) {
    // Comparing the meta object accepts ModalView itself and no subclass, which a qobject_cast
    // would let through. It also makes the static_cast below valid.
    if (child->metaObject() != &ModalView::staticMetaObject) continue;
    auto* overlay = static_cast<ModalView*>(child);
    // An overlay that already has a drag delegate serves something else and keeps its own mouse
    // handling.
    if (overlay->dragDelegate) continue;
    overlay->mouseDelegate = dynamic_cast<ModalViewMouseDelegate*>(widget);
    // Wider than high means landscape: an overlay of 800 by 600 hides the back button, one of 400
    // by 600 leaves it visible.
    if (overlay->width() > overlay->height()) {
      if (auto* page = dynamic_cast<EventPage*>(widget)) page->setBackButtonHidden(true);
      if (auto* page = dynamic_cast<ReminderPage*>(widget)) page->setBackButtonHidden(true);
    }
  }
}

namespace {

// The default calendar for a new item, a first one made when the user has none; with none
// to write to, the folder where calendars live is shown instead.
calendarstore::CalendarPtr calendarForNewItem(EventStoreManager& manager, EntityType type) {
  // Falls back in two steps and may still return null, which tells newEvent and newReminder to
  // discard their page.
  calendarstore::CalendarPtr calendar = manager.defaultCalendar(type);
  // A first calendar has to belong to a source, so none is attempted when the store has no
  // sources.
  if (!calendar && !manager.eventStore().sources().isEmpty()) {
    if (auto made = popover::createFirstCalendar(manager, type)) calendar = *made;
  }
  if (!calendar) ui::Workspace::shared().openURL(QUrl::fromLocalFile(manager.eventStore().root()));
  return calendar;
}

// The start of a new item without a given one: the coming full hour, on the selected day.
Date defaultStart(std::optional<Date> selected) {
  // Worked through: at 14:20 with another day selected, next is 15:00 today, the hour is 15, and
  // the result is 15:00 on the selected day. At 23:30 next is midnight, the hour is 0, and the
  // item starts at the beginning of the selected day.
  const Date next = dates::nextFullHour(foundation::now());
  // The comparison with today() and the hours added below both rely on the selected date being the
  // start of its day.
  if (!selected || *selected == dates::today()) return next;
  const int hour = dates::minutesOfDay(next) / 60;
  return dates::adding(*selected, hour, foundation::Calendar::Unit::Hour);
}

}  // namespace

// Prepares a page for an event that is not in the store yet; createEvent makes the stored one when
// the user saves. If the page or a calendar to write to is missing, the widget is deleted and
// nothing is presented.
void PopoverViewController::newEvent(std::optional<Date> start, const VMEventPtr& templateEvent) {
  QWidget* widget =
      resources::InterfaceRegistry::shared().instantiate<QWidget>("Main", "EventViewController");
  auto* page = dynamic_cast<EventPage*>(widget);
  if (!page) return delete widget;
  // Settled before anything is shown, because a page without a calendar could not save what the
  // user types.
  const calendarstore::CalendarPtr calendar = calendarForNewItem(manager_, EntityType::Event);
  if (!calendar) return delete widget;
  page->setCurrentCalendar(calendar);
  // The template's own calendar replaces the default one set just above, so a copy lands beside
  // its original; a template without a stored event keeps the default.
  if (templateEvent) {
    page->setCurrentEvent(templateEvent);
    if (templateEvent->event) page->setCurrentCalendar(templateEvent->event->calendar);
  }
  if (templateEvent && !start) {
    // A copy without a start of its own keeps the template's dates, and is still a new event.
    page->setForceDate(true);
  } else {
    // Reached with a given start, with or without a template, or with neither. The date is forced
    // only when the caller named one; a default start is merely a suggestion to the page.
    const Date begin = start.value_or(defaultStart(selectedDate));
    page->setStartDate(begin);
    page->setForceDate(start.has_value());
    // The preference counts minutes and Date adds seconds: a duration of 30 gives 30 * 60 = 1800
    // seconds, so an event starting at 15:00 ends at 15:30.
    page->setEndDate(begin + double(PlistManager::shared().defaults().integerForKey("defaultDuration")) * 60);
  }
  page->setDelegate(this);
  page->setDataHelper(&dataHelper);
  // Presented as a new item, so the popover stops being transient, and on the controller even when
  // a sheet is open.
  presentPage(widget, true, false);
}

// Follows newEvent, with one difference: a template without a start does not keep its own dates
// but gets the default start, unforced.
void PopoverViewController::newReminder(std::optional<Date> start, const VMReminderPtr& templateReminder) {
  QWidget* widget =
      resources::InterfaceRegistry::shared().instantiate<QWidget>("Main", "ReminderViewController");
  auto* page = dynamic_cast<ReminderPage*>(widget);
  if (!page) return delete widget;
  const calendarstore::CalendarPtr calendar = calendarForNewItem(manager_, EntityType::Reminder);
  if (!calendar) return delete widget;
  page->setCurrentCalendar(calendar);
  // As with events, the template's calendar takes precedence over the default.
  if (templateReminder) {
    page->setCurrentReminder(templateReminder);
    if (templateReminder->reminder) page->setCurrentCalendar(templateReminder->reminder->calendar);
  }
  page->setStartDate(start.value_or(defaultStart(selectedDate)));
  page->setForceDate(start.has_value());
  page->setDelegate(this);
  page->setDataHelper(&dataHelper);
  presentPage(widget, true, false);
}

// Saves after a drag, completion ----------------------------------------------------------------

void PopoverViewController::saveMovedEvent(const VMEventPtr& event) {
  // The drag has already changed the event in memory; what remains is to write it, or to undo it
  // when that is not possible.
  if (!event || !event->event) return;
  requestAccess(true, [this, event](bool granted) {
    calendarstore::Store& store = manager_.eventStore();
    calendarstore::Result saved;
    if (granted) {
      // A repeating event that was dragged changes from this occurrence onward without a question,
      // unlike an edit on its page, where updateEvent asks.
      const Span span = event->event->hasRecurrenceRules() ? Span::FutureEvents : Span::ThisEvent;
      saved = popover::saveEvent(store, event->event, span);
    } else {
      // Without access the in-memory event is put back to the stored values; otherwise the view
      // would go on showing a move that was never written.
      popover::restoreFromStore(store, *event->event);
      saved = std::unexpected(calendarstore::Error{tr("Quenby has no access to your calendars.")});
    }
    // Done after success and failure alike, and before redistribute, because the layout is made
    // from the record and would otherwise use its outdated times and texts.
    event->refresh(std::nullopt);
    event->prepareTexts(true);
    if (!saved) {
      // Back where the store has it.
      redistribute();
      showStoreError(saved.error().localizedDescription());
    }
  });
}

void PopoverViewController::saveMovedReminder(const VMReminderPtr& reminder) {
  // Works as saveMovedEvent does, but reminders are saved without a span and their records have no
  // texts to prepare.
  if (!reminder || !reminder->reminder) return;
  requestAccess(false, [this, reminder](bool granted) {
    calendarstore::Store& store = manager_.eventStore();
    calendarstore::Result saved;
    if (granted) {
      saved = popover::saveReminder(store, reminder->reminder);
    } else {
      popover::restoreFromStore(store, *reminder->reminder);
      saved = std::unexpected(calendarstore::Error{tr("Quenby has no access to your reminders.")});
    }
    reminder->refresh(std::nullopt);
    if (!saved) {
      redistribute();
      showStoreError(saved.error().localizedDescription());
    }
  });
}

void PopoverViewController::saveMoved(const VMEventPtr& event, const VMReminderPtr& reminder) {
  if (event)
    saveMovedEvent(event);
  else if (reminder)
    saveMovedReminder(reminder);
}

// Writes at once and asks for no access, so callers must have it already; both toggleCompleted
// overloads that reach this check the answer first.
void PopoverViewController::setCompleted(const VMReminderPtr& reminder, bool completed) {
  if (!reminder || !reminder->reminder) return;
  calendarstore::Reminder& item = *reminder->reminder;
  // Nothing is written when the state already matches, which also keeps the original completion
  // date of a reminder completed earlier.
  if (item.isCompleted == completed) return;
  item.isCompleted = completed;
  // Moves together with isCompleted: completing stamps the present time, reopening clears the
  // date.
  item.completionDate = completed ? std::optional<Date>(foundation::now()) : std::nullopt;
  const calendarstore::Result saved = popover::saveReminder(manager_.eventStore(), reminder->reminder);
  // The view is redistributed after a failed save, from a refreshed record, so that the check mark
  // matches the reminder again.
  if (!saved) {
    reminder->refresh(std::nullopt);
    redistribute();
    showStoreError(saved.error().localizedDescription());
  }
}

void PopoverViewController::toggleCompleted(const VMReminderPtr& reminder) {
  if (!reminder || !reminder->reminder) return;
  // What the user saw and chose now, whatever the store holds when access is answered.
  toggleCompleted(reminder, !reminder->reminder->isCompleted);
}

void PopoverViewController::toggleCompleted(const VMReminderPtr& reminder, bool completed) {
  if (!reminder) return;
  // The wanted state travels with the request instead of being flipped on arrival, so two quick
  // requests for the same state do not cancel each other out. A refusal changes nothing.
  requestAccess(false, [this, reminder, completed](bool granted) {
    if (granted) setCompleted(reminder, completed);
  });
}

// For callers that already hold the access answer, such as list rows; no second request is made.
void PopoverViewController::toggleCompleted(bool granted, const VMReminderPtr& reminder, bool completed) {
  if (granted) setCompleted(reminder, completed);
}

// Deletes ---------------------------------------------------------------------------------------

void PopoverViewController::deleteAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) {
  // Access is settled first because confirmDelete, called here without a page, deletes a reminder
  // or a single event straight away. Only a repeating event still brings up a question.
  if (event) {
    requestAccess(true, [this, event](bool granted) {
      if (!granted) return showStoreError(tr("Quenby has no access to your calendars."));
      confirmDelete(event, nullptr);
    });
  } else if (reminder) {
    requestAccess(false, [this, reminder](bool granted) {
      if (!granted) return showStoreError(tr("Quenby has no access to your reminders."));
      confirmDelete(reminder, nullptr);
    });
  }
}

// Deletes an event, asking first when it repeats or when its page is open. page may be null for a
// delete from a list or grid.
void PopoverViewController::confirmDelete(const VMEventPtr& event, EventPage* page) {
  if (!event || !event->event) return;
  // The question can stay open for a while and the page may be closed under it, so the widget is
  // held by a guarded pointer.
  QPointer<QWidget> pageWidget = page ? page->pageWidget() : nullptr;
  // Captures a bare this, so the alert answers below must check self before calling it.
  const auto remove = [this, event, pageWidget, hadPage = page != nullptr](Span span) {
    const calendarstore::Result removed = popover::removeEvent(manager_.eventStore(), event->event, span);
    if (!removed) {
      // The page stays, with the error, so nothing looks deleted that is not.
      showStoreError(removed.error().localizedDescription());
    } else if (hadPage && pageWidget) {
      dismissPage(pageWidget);
    }
    // The popover becomes transient again whether or not the delete succeeded.
    setPopoverTransient(true);
  };
  const bool repeating = event->event->hasRecurrenceRules();
  if (!repeating && !page) return remove(Span::ThisEvent);
  // Cleared in the answer before remove runs. The order matters: a failing delete opens the error
  // sheet, which sets the flag again, and clearing it afterwards would hide that sheet from
  // whoever reads the flag.
  alertOpen = true;
  QPointer<PopoverViewController> self(this);
  if (repeating) {
    popover::showAlert(this, event->event->title, tr("This is a repeating event. Delete future events too?"),
                       QMessageBox::Information, {tr("Yes"), tr("No"), tr("Cancel")},
                       [self, remove](int answer) {
                         if (!self) return;
                         self->alertOpen = false;
                         // Answers are indexes into the button list: 0 is Yes and deletes this and
                         // future events, 1 is No and deletes this occurrence alone, and anything
                         // else counts as Cancel.
                         if (answer == 0) return remove(Span::FutureEvents);
                         if (answer == 1) return remove(Span::ThisEvent);
                         // Cancel keeps the item and the page.
                         self->setPopoverTransient(true);
                       });
  } else {
    popover::showAlert(this, event->event->title, tr("Delete Event?"), QMessageBox::Information,
                       {tr("Yes"), tr("No")}, [self, remove](int answer) {
                         if (!self) return;
                         self->alertOpen = false;
                         if (answer == 0) return remove(Span::ThisEvent);
                         self->setPopoverTransient(true);
                       });
  }
}

// Reminders have no spans, so there is one question at most, and none without a page: then the
// reminder is deleted immediately.
void PopoverViewController::confirmDelete(const VMReminderPtr& reminder, ReminderPage* page) {
  if (!reminder || !reminder->reminder) return;
  QPointer<QWidget> pageWidget = page ? page->pageWidget() : nullptr;
  const auto remove = [this, reminder, pageWidget, hadPage = page != nullptr] {
    const calendarstore::Result removed = popover::removeReminder(manager_.eventStore(), reminder->reminder);
    if (!removed)
      showStoreError(removed.error().localizedDescription());
    else if (hadPage && pageWidget)
      dismissPage(pageWidget);
    setPopoverTransient(true);
  };
  if (!page) return remove();
  alertOpen = true;
  QPointer<PopoverViewController> self(this);
  popover::showAlert(this, reminder->reminder->title, tr("Delete Reminder?"), QMessageBox::Information,
                     {tr("Yes"), tr("No")}, [self, remove](int answer) {
                       if (!self) return;
                       self->alertOpen = false;
                       if (answer == 0) return remove();
                       self->setPopoverTransient(true);
                     });
}

// The event page ----------------------------------------------------------------------------

void PopoverViewController::closeEventEditor(EventPage* page) {
  // The common way out of the event page without saving: the popover is transient again, the
  // period steps work and the page goes. A null page still resets the popover and toolbar.
  setPopoverTransient(true);
  restoreToolbar();
  if (page) dismissPage(page->pageWidget());
}

// Typed values reach the event through updateEvent and createEvent only, so leaving the page needs
// no undo.
void PopoverViewController::cancelEventEditor(EventPage* page) { closeEventEditor(page); }

void PopoverViewController::saveEditedEvent(EventPage* page, bool replyOnly) {
  if (!page) return;
  // The widget is guarded rather than the page interface, and pageFrom recovers the page when the
  // answer comes. If it was closed by then, nothing is saved.
  QPointer<QWidget> widget = page->pageWidget();
  requestAccess(true, [this, widget, replyOnly](bool granted) {
    // Refused, nothing is written and the page stays with what the user typed.
    if (!granted) return showStoreError(tr("Quenby has no access to your calendars."));
    if (auto* page = pageFrom<EventPage>(widget)) updateEvent(page, replyOnly);
  });
  restoreToolbar();
}

void PopoverViewController::saveNewEvent(EventPage* page) {
  if (!page) return;
  QPointer<QWidget> widget = page->pageWidget();
  requestAccess(true, [this, widget](bool granted) {
    if (!granted) return showStoreError(tr("Quenby has no access to your calendars."));
    if (auto* page = pageFrom<EventPage>(widget)) createEvent(page);
  });
  setPopoverTransient(true);
  restoreToolbar();
}

void PopoverViewController::deleteEvent(EventPage* page) {
  if (page && page->currentEvent()) {
    QPointer<QWidget> widget = page->pageWidget();
    // Taken now, so the delete concerns the event shown when the user asked, whatever the page
    // shows later.
    const VMEventPtr event = page->currentEvent();
    requestAccess(true, [this, widget, event](bool granted) {
      auto* page = pageFrom<EventPage>(widget);
      if (!granted) return showStoreError(tr("Quenby has no access to your calendars."));
      // The page test matters: passing null to confirmDelete would mean "no page" and delete a
      // non-repeating event without any question.
      if (page) confirmDelete(event, page);
    });
  }
  restoreToolbar();
}

// Copies the page's fields into the event and saves it, asking for the span when it repeats. The
// page must not be null.
void PopoverViewController::updateEvent(EventPage* page, bool replyOnly) {
  const EventPageFields fields = page->fields();
  // Custom colors are kept on their own account, even if the event then fails to save or the
  // question is cancelled.
  popover::storeCustomColors(fields.currentColor, fields.saveCurrentColor, fields.currentColors);
  const VMEventPtr record = page->currentEvent();
  if (!record || !record->event) return;
  const calendarstore::EventPtr event = record->event;
  // The event is changed in place before the span is known. Cancelling the question therefore has
  // to restore it, which saveEditedEventWithSpan does when it gets no span.
  popover::writeEditedEvent(*event, fields, replyOnly);
  if (!event->hasRecurrenceRules()) return saveEditedEventWithSpan(page, event, int(Span::ThisEvent));
  alertOpen = true;
  QPointer<PopoverViewController> self(this);
  QPointer<QWidget> widget = page->pageWidget();
  popover::showAlert(
      this, event->title, tr("This is a repeating event. Update future events too?"),
      QMessageBox::Information, {tr("Yes"), tr("No"), tr("Cancel")}, [self, widget, event](int answer) {
        if (!self) return;
        self->alertOpen = false;
        // May be null when the page closed during the question; the save or the restore still goes
        // ahead, because the event is held separately.
        auto* page = pageFrom<EventPage>(widget);
        // Yes (0) becomes FutureEvents and No (1) ThisEvent; Cancel or any other answer becomes no
        // span.
        const std::optional<int> span = answer == 0   ? std::optional<int>(int(Span::FutureEvents))
                                        : answer == 1 ? std::optional<int>(int(Span::ThisEvent))
                                                      : std::nullopt;
        self->saveEditedEventWithSpan(page, event, span);
      });
}

// No span: the question was cancelled, and the event goes back to what the store holds; the
// page keeps what the user typed.
void PopoverViewController::saveEditedEventWithSpan(EventPage* page, const calendarstore::EventPtr& event,
                                                    std::optional<int> span) {
  // Without a page there is no record to refresh, no attachment list to read and nothing to
  // dismiss, but the event is still saved.
  const VMEventPtr record = page ? page->currentEvent() : nullptr;
  const auto refreshRecord = [&] {
    if (!record) return;
    record->refresh(std::nullopt);
    record->prepareTexts(true);
  };
  if (!span) {
    popover::restoreFromStore(manager_.eventStore(), *event);
    return refreshRecord();
  }
  const calendarstore::Result saved = popover::saveEvent(manager_.eventStore(), event, Span(*span));
  // Comes before the error check so that the record follows the event after a failed save too.
  refreshRecord();
  if (!saved) return showStoreError(saved.error().localizedDescription());
  // Attachments are copied once the event is saved, and before the page that lists them is
  // dismissed.
  if (page)
    logAttachments(FileManager::copyAttachments(page->fields().currentAttachments, event.get(), nullptr));
  setPopoverTransient(true);
  // Uses dismissPage, since an event opened from the invitations or day sheet lies on that sheet.
  if (page) dismissPage(page->pageWidget());
}

// Makes the stored event only now, from the page's fields; until this point the new event existed
// on the page alone. Whether the page holds a copy is passed on to writeNewEvent.
void PopoverViewController::createEvent(EventPage* page) {
  const EventPageFields fields = page->fields();
  popover::storeCustomColors(fields.currentColor, fields.saveCurrentColor, fields.currentColors);
  calendarstore::Store& store = manager_.eventStore();
  const calendarstore::EventPtr event = store.newEvent();
  popover::writeNewEvent(*event, fields, page->currentEventIsCopy());
  const calendarstore::Result saved = store.saveEvent(event, Span::ThisEvent, true);
  // A failed save leaves the page open with its contents, and the popover still not transient, so
  // the user can try again.
  if (!saved) return showStoreError(saved.error().localizedDescription());
  logAttachments(FileManager::copyAttachments(fields.currentAttachments, event.get(), nullptr));
  setPopoverTransient(true);
  dismissPresented(page->pageWidget());
}

// The reminder page -------------------------------------------------------------------------

void PopoverViewController::closeReminderEditor(ReminderPage* page) {
  // The reminder page's counterpart of closeEventEditor, with the same handling of a null page.
  setPopoverTransient(true);
  restoreToolbar();
  if (page) dismissPage(page->pageWidget());
}

void PopoverViewController::cancelReminderEditor(ReminderPage* page) { closeReminderEditor(page); }

void PopoverViewController::saveEditedReminder(ReminderPage* page) {
  if (page && page->currentReminder()) {
    QPointer<QWidget> widget = page->pageWidget();
    requestAccess(false, [this, widget](bool) {
      if (auto* page = pageFrom<ReminderPage>(widget)) updateReminder(page);
    });
  }
  restoreToolbar();
}

void PopoverViewController::saveNewReminder(ReminderPage* page) {
  if (!page) return;
  QPointer<QWidget> widget = page->pageWidget();
  requestAccess(false, [this, widget](bool) {
    if (auto* page = pageFrom<ReminderPage>(widget)) createReminder(page);
  });
  restoreToolbar();
}

void PopoverViewController::completeReminder(ReminderPage* page) {
  if (!page) return;
  setPopoverTransient(true);
  // Enables the period steps directly; unlike restoreToolbar, this does not move the keyboard
  // focus.
  toolbar_->prevButton->setEnabled(true);
  toolbar_->nextButton->setEnabled(true);
  // Read before the page is dismissed, since the page may not outlive that; the completion below
  // works on the record alone.
  const VMReminderPtr reminder = page->currentReminder();
  dismissPresented(page->pageWidget());
  // Complete means completed, also when it was completed elsewhere meanwhile.
  if (reminder && reminder->reminder) toggleCompleted(reminder, true);
}

void PopoverViewController::deleteReminder(ReminderPage* page) {
  if (page && page->currentReminder()) {
    QPointer<QWidget> widget = page->pageWidget();
    const VMReminderPtr reminder = page->currentReminder();
    requestAccess(false, [this, widget, reminder](bool granted) {
      auto* page = pageFrom<ReminderPage>(widget);
      if (!granted) return showStoreError(tr("Quenby has no access to your reminders."));
      // As in deleteEvent, a vanished page ends the matter. With a null page confirmDelete would
      // remove the reminder without asking.
      if (page) confirmDelete(reminder, page);
    });
  }
  restoreToolbar();
}

// Writes the fields into the record's reminder and saves it. There is no span to ask for, so
// everything finishes in one pass.
void PopoverViewController::updateReminder(ReminderPage* page) {
  const ReminderPageFields fields = page->fields();
  popover::storeCustomColors(fields.currentColor, fields.saveCurrentColor, fields.currentColors);
  const VMReminderPtr record = page->currentReminder();
  if (!record || !record->reminder) return;
  popover::writeReminder(*record->reminder, fields);
  const calendarstore::Result saved = popover::saveReminder(manager_.eventStore(), record->reminder);
  // Refreshed before the result is looked at, so the record matches its reminder after a failure
  // as well, while the page stays open under the error.
  record->refresh(std::nullopt);
  if (!saved) return showStoreError(saved.error().localizedDescription());
  // The two pointers select the owner of the attachments: here the event is null and the reminder
  // is given, the reverse of the event saves.
  logAttachments(FileManager::copyAttachments(fields.currentAttachments, nullptr, record->reminder.get()));
  setPopoverTransient(true);
  dismissPresented(page->pageWidget());
}

// The counterpart of createEvent: a new reminder is made, filled and saved, and the page closes
// only after the save succeeded.
void PopoverViewController::createReminder(ReminderPage* page) {
  const ReminderPageFields fields = page->fields();
  popover::storeCustomColors(fields.currentColor, fields.saveCurrentColor, fields.currentColors);
  calendarstore::Store& store = manager_.eventStore();
  const calendarstore::ReminderPtr reminder = store.newReminder();
  popover::writeReminder(*reminder, fields);
  const calendarstore::Result saved = store.saveReminder(reminder, true);
  if (!saved) return showStoreError(saved.error().localizedDescription());
  logAttachments(FileManager::copyAttachments(fields.currentAttachments, nullptr, reminder.get()));
  setPopoverTransient(true);
  dismissPresented(page->pageWidget());
}

// Day sheet, maps, mail -----------------------------------------------------------------------

void PopoverViewController::showDay(Date day) {
  // Gathered from the records already loaded, with no new request to the store.
  const QList<VMAppointmentPtr> items = popover::dayItems(dataHelper.events(), dataHelper.reminders(), day);
  // A day without items opens no sheet, and a sheet that is already open stays.
  if (items.isEmpty()) return;
  openSheet(InvitationsViewController::Kind::Day, dataHelper.tableEvents(items, day, false, false), day);
}

void PopoverViewController::openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder) {
  // The host stands for what lies outside the popover; host_ is null until setHost supplies one.
  popover::openInMaps(event, reminder, host_);
}

void PopoverViewController::shareByMail(const VMEventPtr& event, const VMReminderPtr& reminder) {
  popover::shareByMail(event, reminder, host_);
}
