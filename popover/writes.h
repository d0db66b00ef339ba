#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "editors/event/eventpage.h"
#include "editors/reminder/reminderpage.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/calendarstore/store.h"
#include "platform/foundation/date.h"

class DataHelper;
class EventStoreManager;
class QWidget;

namespace popover {

// What the writes ask of the popover that shows them: where the editor pages go, the questions
// and error sheets, the toolbar and how the popover closes while a page shows. The popover
// controller answers it; a test records it.
class WritesPresenter {
 public:
  virtual ~WritesPresenter() = default;

  // What an editor page is handed: whom it answers, and the records it reads.
  virtual EventViewDelegate* eventPageDelegate() = 0;
  virtual ReminderViewDelegate* reminderPageDelegate() = 0;
  virtual DataHelper* pageDataHelper() = 0;
  // The day a new item without a start of its own goes on.
  virtual std::optional<foundation::Date> selectedDay() const = 0;

  struct PageOptions {
    bool newItem = false;  // the page of an item not yet saved
    bool onSheet = false;  // over the invitations or day sheet, when one shows
  };
  // Shows an editor page; the period steps are off while it shows, and a new item's page stays
  // while the user looks elsewhere.
  virtual void presentPage(QWidget* page, PageOptions options) = 0;
  // By the sheet when the sheet presents the page, else by the popover.
  virtual void dismissPage(QWidget* page) = 0;
  // Only when the popover itself presents the page.
  virtual void dismissPresented(QWidget* page) = 0;
  // Transient: a click elsewhere closes the popover.
  virtual void setPopoverTransient(bool transient) = 0;
  // The period steps on again; restoreToolbar also gives the popover the focus back.
  virtual void enablePeriodSteps() = 0;
  virtual void restoreToolbar() = 0;
  // A question about `title`; `answered` gets the index of the chosen button (the last one
  // when the sheet closes another way), and is not called once the popover is gone.
  virtual void ask(const QString& title, const QString& question, const QStringList& buttons,
                   std::function<void(int)> answered) = 0;
  virtual void showStoreError(const QString& description) = 0;
  // Draws the loaded records again, after a refused write put one back.
  virtual void redistribute() = 0;
};

// The popover's writes of events and reminders: the editor pages it opens and their saves, saves
// after a drag, completion, and deletes, each with its questions, behind the store's access
// answer. A write the store refuses shows its error and leaves the item as the store holds it;
// the page stays with what the user typed. Main thread only.
class Writes : public EventViewDelegate, public ReminderViewDelegate {
 public:
  Writes(EventStoreManager& manager, WritesPresenter& presenter);
  Writes(const Writes&) = delete;
  Writes& operator=(const Writes&) = delete;

  // The item's page, for an event over the sheet when one shows.
  void showAppointment(const VMEventPtr& event, const VMReminderPtr& reminder);
  // A new item at a start (none: the coming full hour, on the selected day when that is not
  // today), prefilled from the template. Without a calendar to write to, the folder where
  // calendars live is shown instead; a first one is made for a user who has none.
  void newEvent(std::optional<foundation::Date> start, const VMEventPtr& templateEvent);
  void newReminder(std::optional<foundation::Date> start, const VMReminderPtr& templateReminder);
  // On a day (Paste, Duplicate, a day's menu): at the copied item's time of day, else at noon
  // (today: the coming full hour). An event without a stored item to copy starts empty.
  void newEventOn(foundation::Date day, const VMEventPtr& copying);
  void newReminderOn(foundation::Date day, const VMReminderPtr& copying);

  // After a drag; a repeating event moves from this occurrence on without asking.
  void saveMovedEvent(const VMEventPtr& event);
  void saveMovedReminder(const VMReminderPtr& reminder);
  void saveMoved(const VMEventPtr& event, const VMReminderPtr& reminder);
  // Gives the reminder the completion the user chose (not a flip of what is stored by then).
  void setCompleted(const VMReminderPtr& reminder, bool completed);
  // The flip of what the user sees now.
  void toggleCompleted(const VMReminderPtr& reminder);
  void toggleCompleted(const VMReminderPtr& reminder, bool completed);
  // The list's tick, once access was answered.
  void toggleCompleted(bool granted, const VMReminderPtr& reminder, bool completed);

  // From a menu: a repeating event asks which occurrences go, anything else goes at once.
  void deleteAppointment(const VMEventPtr& event, const VMReminderPtr& reminder);
  // The questions before a delete; without a page only a repeating event is asked about.
  void confirmDelete(const VMEventPtr& event, EventPage* page);
  void confirmDelete(const VMReminderPtr& reminder, ReminderPage* page);
  // The page's fields written to its item; a repeating event asks which occurrences change.
  void updateEvent(EventPage* page, bool replyOnly);
  void createEvent(EventPage* page);
  void updateReminder(ReminderPage* page);
  void createReminder(ReminderPage* page);

  // EventViewDelegate
  void closeEventEditor(EventPage* page) override;
  void cancelEventEditor(EventPage* page) override;
  void saveEditedEvent(EventPage* page, bool replyOnly) override;
  void saveNewEvent(EventPage* page) override;
  void deleteEvent(EventPage* page) override;
  // ReminderViewDelegate
  void closeReminderEditor(ReminderPage* page) override;
  void cancelReminderEditor(ReminderPage* page) override;
  void saveEditedReminder(ReminderPage* page) override;
  void saveNewReminder(ReminderPage* page) override;
  void completeReminder(ReminderPage* page) override;
  void deleteReminder(ReminderPage* page) override;

 private:
  // No span: the question was cancelled, and the event goes back to what the store holds.
  void saveEditedEventWithSpan(EventPage* page, const calendarstore::EventPtr& event,
                               std::optional<calendarstore::Span> span);
  // The answer comes later, on this thread, and not at all once this is gone.
  void requestAccess(calendarstore::EntityType type, std::function<void(bool granted)> answer);

  EventStoreManager& manager_;
  WritesPresenter& presenter_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace popover
