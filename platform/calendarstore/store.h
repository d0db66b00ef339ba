#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QThread>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/calendarstore/model.h"

namespace calendarstore {

class FileSystem;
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

// One item (one file) that a change of the store added, changed or removed, with the span of
// its occurrences before and after ([start, end), the end infinite for an endless series; none
// where the item was not, or is no more).
struct ItemChange {
  using Span = std::pair<Date, Date>;
  QString calendarItemIdentifier;
  QString calendarIdentifier;
  std::optional<Span> before, after;
  bool operator==(const ItemChange&) const = default;
};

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
// source, or right below the root as the local source's), one item per .ics file. Reads are safe from any
// thread; the store itself lives on the thread that made it (its watcher runs there).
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
  // The answer arrives later, on the caller's queue.
  void requestAccess(EntityType type, std::function<void(bool granted)> completion);

  // Rescans the folders at once and posts the change notification when anything changed.
  void refreshSourcesIfNecessary();
  // The same, with the folders read on the global queue; the result arrives on the store's thread.
  void refreshSourcesInBackground();

  // Raised by every rescan or commit that changed anything.
  quint64 generation() const;
  // The items changed since `generation`, oldest change first; none where a change since then
  // was more than items (calendars or accounts, a folder read as a whole), too many to be worth
  // patching, or so long ago that it is no longer kept.
  std::optional<QList<ItemChange>> itemChangesSince(quint64 generation) const;

  // Every occurrence overlapping [start, end) in the given calendars, sorted by start.
  QList<EventPtr> events(Date start, Date end, const CalendarFilter& calendars = std::nullopt) const;
  // The order of events(): by start and end, then by a fixed order of items and occurrences.
  static bool precedes(const Event& a, const Event& b);
  // The same query, handing each event to `made` on the thread that made it, while the event
  // is fresh in that thread's memory; made adds what it builds of the event to `out`. Returns
  // all that was added, in the order of events() (each event's additions in the order made
  // added them). made runs on several threads at once.
  template <typename Built>
  QList<Built> events(Date start, Date end, const CalendarFilter& calendars,
                      const std::function<void(const EventPtr& event, QList<Built>& out)>& made) const {
    return builtEvents<Built>(start, end, calendars, nullptr, made);
  }
  // The same, of the items named alone (by calendar item identifier).
  template <typename Built>
  QList<Built> events(Date start, Date end, const CalendarFilter& calendars, const QSet<QString>& items,
                      const std::function<void(const EventPtr& event, QList<Built>& out)>& made) const {
    return builtEvents<Built>(start, end, calendars, &items, made);
  }
  QList<ReminderPtr> reminders(const ReminderPredicate& predicate) const;
  // The same, read on the global queue and delivered on the caller's queue.
  void fetchReminders(const ReminderPredicate& predicate,
                      std::function<void(QList<ReminderPtr>)> completion) const;

  CalendarItemPtr calendarItem(const QString& calendarItemIdentifier) const;
  QList<CalendarItemPtr> calendarItems(const QString& externalIdentifier) const;
  // The first occurrence of the event.
  EventPtr event(const QString& eventIdentifier) const;
  // The series of a repeating event from this occurrence on; none for an event that does not
  // repeat by a rule, or whose file the store no longer holds.
  std::optional<SeriesFrom> seriesFrom(const Event& occurrence) const;

  // Writing. Writes happen on the store's thread. A save or removal with `commit` false waits
  // for commit(); each successful commit posts the change notification exactly once, and the
  // next query sees what it wrote. An item whose file changed on disk since it was read is not
  // overwritten.
  EventPtr newEvent() const;
  ReminderPtr newReminder() const;
  // A calendar not yet saved, in `source` (none: the local account, else the first source that
  // takes new calendars).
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

  // Watcher timing: changes are gathered until none came for this long, whatever they are (and
  // at most the longer of this and the store's own longest wait), before one rescan.
  void setDebounceForTesting(int milliseconds);
  // The system calls commits make, so a test can make one fail (not owned; nullptr: the real ones).
  void setFileSystemForTesting(FileSystem* fs);

  class Impl;

 private:
  // One event (when kept) and where its additions lie: `count` entries from `first` of part
  // `part`'s list.
  struct RecordsOfEvent {
    EventPtr event;
    size_t part;
    qsizetype first, count;
  };
  // The query itself: made(part, event) adds to the list of `part` (below `parts`) and
  // returns how many it added; the slices come in the order of events(), one per event.
  // `items`, when given, names the only items to look at.
  std::vector<RecordsOfEvent> madeEvents(
      Date start, Date end, const CalendarFilter& calendars, const QSet<QString>* items, size_t parts,
      bool keepEvents, const std::function<qsizetype(size_t part, const EventPtr&)>& made) const;
  template <typename Built>
  QList<Built> builtEvents(Date start, Date end, const CalendarFilter& calendars, const QSet<QString>* items,
                           const std::function<void(const EventPtr& event, QList<Built>& out)>& made) const;
  static size_t queryParts();
  // Runs move(first, last) over consecutive ranges of [0, count) on the pool.
  static void gatherInParallel(qsizetype count,
                               const std::function<void(qsizetype first, qsizetype last)>& move);
  // The parts' finds (each part's sorted) as one sorted list of slices.
  template <typename Found, typename Precedes>
  static std::vector<RecordsOfEvent> mergeSorted(std::vector<std::vector<Found>>& parts,
                                                 const Precedes& precedes);

  std::unique_ptr<Impl> impl_;
  std::unique_ptr<detail::Writer> writer_;
  // Writes run on the thread that made the store; debug builds stop where one does not.
  void expectOwnThread(const char* where) const;
  QThread* const ownThread_ = QThread::currentThread();
};

template <typename Built>
QList<Built> Store::builtEvents(
    Date start, Date end, const CalendarFilter& calendars, const QSet<QString>* items,
    const std::function<void(const EventPtr& event, QList<Built>& out)>& made) const {
  // A cache line each: the parts add to them all the time, at once.
  struct alignas(64) PartList {
    QList<Built> list;
  };
  std::vector<PartList> lists(queryParts());
  const std::vector<RecordsOfEvent> slices =
      madeEvents(start, end, calendars, items, lists.size(), false, [&](size_t part, const EventPtr& event) {
        QList<Built>& list = lists[part].list;
        const qsizetype before = list.size();
        made(event, list);
        return list.size() - before;
      });
  // Where each slice's additions go, then the moves themselves spread over the pool.
  std::vector<qsizetype> at(slices.size() + 1, 0);
  for (size_t i = 0; i < slices.size(); ++i) at[i + 1] = at[i] + slices[i].count;
  std::vector<Built*> from;
  for (PartList& part : lists) from.push_back(part.list.data());
  QList<Built> out(at.back());
  Built* into = out.data();
  gatherInParallel(static_cast<qsizetype>(slices.size()), [&](qsizetype first, qsizetype last) {
    for (qsizetype i = first; i < last; ++i) {
      const RecordsOfEvent& slice = slices[static_cast<size_t>(i)];
      std::move(from[slice.part] + slice.first, from[slice.part] + slice.first + slice.count,
                into + at[static_cast<size_t>(i)]);
    }
  });
  return out;
}

}  // namespace calendarstore
