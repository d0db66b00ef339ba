#pragma once

#include <QList>
#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "platform/calendarstore/model.h"

namespace calendarstore {

namespace detail {
class Writer;
}

// A write the store refused; the message is meant for the user.
struct Error {
  QString message;
  QString localizedDescription() const { return message; }
};
using Result = std::expected<void, Error>;

// Which calendars a query covers: nullopt = all of the entity type.
using CalendarFilter = std::optional<QList<CalendarPtr>>;

struct ReminderPredicate {
  enum class Kind { All, Incomplete, Completed };
  Kind kind = Kind::All;
  std::optional<Date> start;  // open bound when absent
  std::optional<Date> end;
  CalendarFilter calendars;

  static ReminderPredicate all(CalendarFilter calendars = std::nullopt);
  // Incomplete reminders due in [start, end); with no bound at all, every incomplete reminder.
  static ReminderPredicate incomplete(std::optional<Date> start, std::optional<Date> end,
                                      CalendarFilter calendars = std::nullopt);
  // Completed reminders whose completion date lies in [start, end).
  static ReminderPredicate completed(std::optional<Date> start, std::optional<Date> end,
                                     CalendarFilter calendars = std::nullopt);
};

// The calendar store: sources (folders below the root), calendars (vdir collections below a
// source), one item per .ics file. Reads are safe from any thread; the store itself lives on
// the thread that made it (its watcher runs there).
class Store {
 public:
  // Posted once per batch of changes, outside ones and (later) the store's own commits.
  static constexpr const char* changedNotification = "calendarstore.changed";

  // `root` empty = the user's store under XDG_DATA_HOME.
  explicit Store(const QString& root = {});
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  static QString defaultRoot();
  QString root() const;

  QList<SourcePtr> sources() const;
  QList<SourcePtr> delegateSources() const { return {}; }
  QList<CalendarPtr> calendars(EntityType type) const;
  // The calendars of one source (account) for an entity type.
  QList<CalendarPtr> calendars(const SourcePtr& source, EntityType type) const;
  CalendarPtr calendar(const QString& calendarIdentifier) const;
  CalendarPtr defaultCalendarForNewEvents() const;
  CalendarPtr defaultCalendarForNewReminders() const;

  AuthorizationStatus authorizationStatus(EntityType type) const;
  // The answer arrives on a background thread.
  void requestAccess(EntityType type, std::function<void(bool granted)> completion);

  // Rescans the folders at once and posts the change notification when anything changed.
  void refreshSourcesIfNecessary();
  // The same, with the folders read on the global queue; the result arrives on the store's thread.
  void refreshSourcesInBackground();

  // Every occurrence overlapping [start, end) in the given calendars, sorted by start.
  QList<EventPtr> events(Date start, Date end, const CalendarFilter& calendars = std::nullopt) const;
  QList<ReminderPtr> reminders(const ReminderPredicate& predicate) const;
  // The same, delivered on a background thread.
  void fetchReminders(const ReminderPredicate& predicate,
                      std::function<void(QList<ReminderPtr>)> completion) const;

  CalendarItemPtr calendarItem(const QString& calendarItemIdentifier) const;
  QList<CalendarItemPtr> calendarItems(const QString& externalIdentifier) const;
  // The first occurrence of the event.
  EventPtr event(const QString& eventIdentifier) const;

  // Writing. Writes happen on the store's thread. A save or removal with `commit` false waits
  // for commit(); each successful commit posts the change notification exactly once, and the
  // next query sees what it wrote. An item whose file changed on disk since it was read is not
  // overwritten.
  EventPtr newEvent() const;
  ReminderPtr newReminder() const;
  // A calendar not yet saved, in `source` (none: the first source that takes new calendars).
  std::shared_ptr<Calendar> newCalendar(EntityType type, const SourcePtr& source = {}) const;

  Result saveEvent(const EventPtr& event, Span span, bool commit = true);
  Result removeEvent(const EventPtr& event, Span span, bool commit = true);
  Result saveReminder(const ReminderPtr& reminder, bool commit = true);
  Result removeReminder(const ReminderPtr& reminder, bool commit = true);
  // Title and colour of an existing calendar, or a new one's folder.
  Result saveCalendar(const std::shared_ptr<Calendar>& calendar, bool commit = true);
  Result removeCalendar(const CalendarPtr& calendar, bool commit = true);
  Result commit();
  // Drops every change not yet committed.
  void reset();
  bool hasPendingChanges() const;

  // Watcher timing: changes are gathered for this long before one rescan.
  void setDebounceForTesting(int milliseconds);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<detail::Writer> writer_;
};

}  // namespace calendarstore
