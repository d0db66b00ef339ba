#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/calendarstore/store.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/weakinterface.h"

class CalendarSet;

// Told of every outside change of the calendar store (the popover controller).
class EventStoreManagerDelegate {
 public:
  virtual ~EventStoreManagerDelegate() = default;
  virtual void eventStoreDidChange() = 0;
};

// Whether the first calendar goes before the second: by source title, then by
// calendar title, both ignoring case; calendars without a source last. A strict
// weak order, so it may be handed to std::sort.
bool calendarSortOrder(const calendarstore::Calendar& first, const calendarstore::Calendar& second);
bool calendarSortOrder(const calendarstore::CalendarPtr& first, const calendarstore::CalendarPtr& second);

// The single owner of the calendar store: its periodic source refresh, its change
// observation passed on to one delegate, the flags through which refreshes and
// notification rebuilds coordinate, and the calendar lists of a calendar set.
class EventStoreManager {
 public:
  static constexpr std::chrono::milliseconds kSourceRefreshInterval{180'000};

  // Over the user's store; created on first use on the main thread.
  static EventStoreManager& shared();
  // Whether this is the shared manager; asking does not make it (a second store over the
  // user's folder would load every file again).
  bool isShared() const;
  // Over the store at `root` (empty: the user's), refreshing its sources at the given interval.
  // Requests still waiting when the manager goes are dropped.
  explicit EventStoreManager(const QString& root = {},
                             std::chrono::milliseconds sourceRefreshInterval = kSourceRefreshInterval);
  ~EventStoreManager();
  EventStoreManager(const EventStoreManager&) = delete;
  EventStoreManager& operator=(const EventStoreManager&) = delete;

  calendarstore::Store& eventStore() const { return *eventStore_; }

  // Not owned. A delegate that is also a QObject reads as none once destroyed.
  EventStoreManagerDelegate* delegate() const;
  void setDelegate(EventStoreManagerDelegate* delegate);

  // Installs (true) or removes (false) the change observer; start-up and shut-down.
  void observeStoreChanges(bool observe);
  bool observerStarted() const { return observer_.has_value(); }
  // One change of the store: an expected own write is consumed, any other change
  // reaches the delegate. Runs on the main queue.
  void storeChanged();

  // The store's calendars of the type that the set shows (none: the active set),
  // in calendarSortOrder; nothing rather than an empty list.
  std::optional<QList<calendarstore::CalendarPtr>> calendars(calendarstore::EntityType type,
                                                             bool writableOnly,
                                                             const CalendarSet* calendarSet = nullptr) const;
  std::optional<QList<calendarstore::CalendarPtr>> eventCalendars(
      bool writableOnly, const CalendarSet* calendarSet = nullptr) const;
  std::optional<QList<calendarstore::CalendarPtr>> reminderCalendars(
      bool writableOnly, const CalendarSet* calendarSet = nullptr) const;
  // The set's default when it is visible and writable in the set, else the
  // store's default when that is, else the first visible writable calendar. A set that
  // shows no writable calendar at all keeps its default while that is writable.
  calendarstore::CalendarPtr defaultEventCalendar(const CalendarSet* calendarSet = nullptr) const;
  calendarstore::CalendarPtr defaultReminderCalendar(const CalendarSet* calendarSet = nullptr) const;
  calendarstore::CalendarPtr defaultCalendar(calendarstore::EntityType type,
                                             const CalendarSet* calendarSet = nullptr) const;

  // Flags shared by the main thread and the agenda loader. Every check-then-set
  // below is one atomic step.
  std::atomic<bool> refreshing{false};
  std::atomic<bool> refreshingWait{false};
  std::atomic<bool> indexing{false};
  std::atomic<bool> indexingWait{false};
  // Change notifications still to come from the program's own writes.
  std::atomic<int> ignoreChange{0};

  // Queues `refresh` on the main queue once no refresh runs; a request while one
  // is queued is absorbed by it. `refresh` runs with `refreshing` set and clears
  // it (finishRefresh) when its items are out. False when absorbed.
  bool requestRefresh(std::function<void()> refresh);
  void finishRefresh();
  // Queues `rebuild` of the alarm notifications and search items once no rebuild
  // and no refresh is queued or running; absorbed like a refresh.
  bool requestRebuild(std::function<void()> rebuild);
  void finishRebuild();
  // Runs `work` on the main queue once no refresh runs.
  void afterRefresh(std::function<void()> work);
  // Any thread may request and finish; the waits are advanced on the main queue.

  // An own write that must not cause a reload: raises ignoreChange for its one
  // notification, and lowers it again when the write fails (no notification comes).
  // `write` returns a std::expected.
  template <typename Write>
  auto withoutReload(Write&& write) -> decltype(write()) {
    ++ignoreChange;
    auto result = write();
    if (!result) lowerIgnoreChange();
    return result;
  }
  void lowerIgnoreChange();

 private:
  // Lowers ignoreChange when it is above zero; true when it did.
  bool consumeIgnoreChange();
  // Starts what waits and may go now: the work after a refresh, the queued refresh, then
  // the queued rebuild. On the main queue, after every request and finish.
  void advanceWaits();
  void scheduleAdvance();

  std::unique_ptr<calendarstore::Store> eventStore_;
  QTimer sourceRefresh_;
  std::optional<foundation::NotificationCenter::Token> observer_;
  WeakInterface<EventStoreManagerDelegate> delegate_;
  std::mutex waitsMutex_;  // guards the waiting work below
  std::function<void()> queuedRefresh_, queuedRebuild_;
  std::vector<std::function<void()>> afterRefresh_;
  // Receives the moves to the main queue; destroyed first, so none runs on a half-gone manager.
  QObject mainQueue_;
};
