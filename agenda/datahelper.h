#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "agenda/tableevents.h"
#include "platform/foundation/date.h"

class EventStoreManager;
class VMAppointment;
class VMEvent;
class VMReminder;

// Told when a load of DataHelper has installed its complete list.
class DataHelperDelegate {
 public:
  virtual ~DataHelperDelegate() = default;
  // Every call comes on the main queue, and only while the delegate lives.
  virtual void pastEventsLoaded() = 0;
  // `fetched` is true from the loader, false when the receiver redistributes
  // without a fetch.
  virtual void eventsLoaded(bool fetched) = 0;
  virtual void remindersLoaded() = 0;
};

// The one place that reads events and reminders out of the calendar store for
// display. Loads run off the main thread and build their records privately;
// each installs its complete list in one guarded step before its callback, so
// a reader sees the emptied list or a complete one, never a partly built one.
// Of overlapping loads of one kind only the latest asked for installs and
// reports, so an older one that finishes last never replaces a newer result.
//
// The operations are called on the main thread. The store manager must outlive
// every load; the helper itself may go while loads run.
class DataHelper {
 public:
  explicit DataHelper(EventStoreManager& manager);
  DataHelper();  // over EventStoreManager::shared()
  ~DataHelper();
  DataHelper(const DataHelper&) = delete;
  DataHelper& operator=(const DataHelper&) = delete;

  // The store the helper loads from, which the editor pages offer calendars of.
  EventStoreManager& storeManager() const { return manager_; }

  // Not owned; a delegate that is also a QObject reads as none once destroyed.
  DataHelperDelegate* delegate() const;
  void setDelegate(DataHelperDelegate* delegate);

  EventStoreManager& manager() const { return manager_; }

  // "Today" in the user's language, looked up when the helper was made.
  const QString& todayString() const { return todayString_; }

  // The results of the last loads: past events in past-event order; events
  // with their per-day copies and reminders in the store's order.
  QList<std::shared_ptr<VMEvent>> pastEvents() const;
  QList<std::shared_ptr<VMEvent>> events() const;
  QList<std::shared_ptr<VMReminder>> reminders() const;

  // Empty the loaded lists at once; a load of the kind still running no longer installs.
  void clearEvents();
  void clearPastEvents();
  // The events overlapping [from, to), queried two years at a time; an event
  // that crosses from one window into the next is listed once.
  void loadPastEvents(foundation::Date from, foundation::Date to);
  // The events overlapping [from, to) and, unless singleCopies, one more record
  // for every further day of a multi-day event, right after the event's own.
  void loadEvents(foundation::Date from, foundation::Date to, bool singleCopies);
  // Brings the events loaded for the same window up to the store's present, loading again only
  // the items that changed since, when that gives what loadEvents would: the list stays as it
  // is until the patched one replaces it, and reports as a load does. False, and nothing
  // started, where it cannot: no complete load of the window, a load under way, other
  // calendars shown, or a change of the store that is more than items.
  bool patchEvents(foundation::Date from, foundation::Date to, bool singleCopies);
  // How many patches have been installed.
  int patchedLoads() const;
  // What a patch changed: the version of the events it was made on and the one it made, the
  // items whose records it replaced (none: no record changed), the records it took out (to be
  // compared, never read), the spans of the window the items touch before or after, and the
  // records it put in (in the store's order).
  struct EventsPatch {
    quint64 basedOn = 0, version = 0;
    QSet<QString> items;
    QSet<const VMAppointment*> removed;
    QList<std::pair<foundation::Date, foundation::Date>> touched;
    QList<std::shared_ptr<VMEvent>> fresh;
  };
  // The patch that made the events as they are; none when a load or a clear did.
  std::shared_ptr<const EventsPatch> lastPatch() const;
  // The events and their version, raised by every load, patch and clear installed.
  std::pair<QList<std::shared_ptr<VMEvent>>, quint64> versionedEvents() const;
  // The completed reminders of the visible lists (`from` and `to` unused), or
  // the incomplete ones due in the period (an absent date is no bound). Always
  // reports, also when no reminder list is visible.
  void loadReminders(std::optional<foundation::Date> from, std::optional<foundation::Date> to,
                     bool completed);

  // The end of the agenda window that starts at `from`, by "showEvents".
  foundation::Date endDate(foundation::Date from) const;

  // agenda::tableEvents up to the end of the agenda window, or with no end.
  QList<TableEventsPtr> tableEvents(const QList<std::shared_ptr<VMAppointment>>& appointments,
                                    foundation::Date from, bool toDistantFuture, bool showOverdue) const;

  // agenda::filterReminders and filterEvents over the loaded lists.
  std::optional<QList<std::shared_ptr<VMReminder>>> filterReminders(const QString& text) const;
  std::optional<QList<std::shared_ptr<VMEvent>>> filterEvents(const QString& text, bool past) const;

  // agenda::reminderTableEvents.
  QList<TableEventsPtr> reminderTableEvents(const QList<std::shared_ptr<VMReminder>>& reminders) const;

  struct Shared;

 private:
  EventStoreManager& manager_;
  QString todayString_;
  std::shared_ptr<Shared> shared_;
};
