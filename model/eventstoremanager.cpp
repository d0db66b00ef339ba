/*
 * Wraps a calendar store in sorted lists filtered by a calendar set, and orders the work that
 * follows its changes. A change moves from the store's thread to the main queue, where it either
 * uses up one count of ignoreChange or reaches the delegate. Requested refreshes and rebuilds wait
 * under waitsMutex_ until advanceWaits starts them on the main queue, one of each kind at a time,
 * with a rebuild also held back by a queued or running refresh. Work that was started has to end
 * in finishRefresh or finishRebuild, or the next of its kind keeps waiting.
 */
#include "model/eventstoremanager.h"

#include <algorithm>

#include "model/calendarsets.h"
#include "platform/foundation/dispatch.h"

namespace {

using calendarstore::CalendarPtr;
using calendarstore::EntityType;

// Sets `flag` when it is clear; true when this call set it.
bool claim(std::atomic<bool>& flag) {
  // The strong form matters because there is no retry: the weak one may fail on a clear flag, and
  // a request would then count as absorbed with nothing queued.
  bool clear = false;
  return flag.compare_exchange_strong(clear, true);
}

const char* visibilityKey(EntityType type) {
  return type == EntityType::Event ? CalendarSet::kEventsVisible : CalendarSet::kRemindersVisible;
}

}  // namespace

bool calendarSortOrder(const calendarstore::Calendar& first, const calendarstore::Calendar& second) {
  const calendarstore::Source* a = first.source.get();
  const calendarstore::Source* b = second.source.get();
  // Two calendars without a source compare as equal, whatever their titles; answering true both
  // ways round would break the strict weak order.
  if (!a || !b) return a && !b;
  if (const int c = QString::compare(a->title, b->title, Qt::CaseInsensitive)) return c < 0;
  // Sources titled alike but for case stay apart rather than interleave.
  if (const int c = QString::compare(a->title, b->title)) return c < 0;
  return QString::compare(first.title, second.title, Qt::CaseInsensitive) < 0;
}

bool calendarSortOrder(const CalendarPtr& first, const CalendarPtr& second) {
  if (!first || !second) return first && !second;
  return calendarSortOrder(*first, *second);
}

namespace {
std::atomic<const EventStoreManager*> sharedManager{nullptr};
}

EventStoreManager& EventStoreManager::shared() {
  static EventStoreManager manager;
  // Runs once, after the constructor has returned, so isShared still answers false for code called
  // during construction.
  static const bool noted = (sharedManager = &manager, true);
  (void)noted;
  return manager;
}

bool EventStoreManager::isShared() const { return sharedManager.load() == this; }

EventStoreManager::EventStoreManager(const QString& root, std::chrono::milliseconds sourceRefreshInterval)
    : eventStore_(std::make_unique<calendarstore::Store>(root)) {
  eventStore_->refreshSourcesIfNecessary();
  sourceRefresh_.setInterval(sourceRefreshInterval);
  sourceRefresh_.callOnTimeout([this] { eventStore_->refreshSourcesInBackground(); });
  sourceRefresh_.start();
  observeStoreChanges(true);
}

// The observer's callback holds this, so it has to be removed before the members go.
EventStoreManager::~EventStoreManager() { observeStoreChanges(false); }

EventStoreManagerDelegate* EventStoreManager::delegate() const {
  foundation::dispatch::assertMainThread(__func__);
  return delegate_.get();
}

void EventStoreManager::setDelegate(EventStoreManagerDelegate* delegate) {
  foundation::dispatch::assertMainThread(__func__);
  delegate_ = delegate;
}

void EventStoreManager::observeStoreChanges(bool observe) {
  auto& center = foundation::NotificationCenter::shared();
  // The token records whether the observer is installed, so repeating a call changes nothing. A
  // second observer would make one own write use up two counts of ignoreChange.
  if (observe && !observer_) {
    // The store posts on its own thread; the delegate hears of it on the main queue, after
    // the write that caused it has returned. A manager gone by then drops the call.
    observer_ = center.addObserver(calendarstore::Store::changedNotification,
                                   foundation::NotificationCenter::Queue::Posting, [this](const auto&) {
                                     QMetaObject::invokeMethod(
                                         &mainQueue_, [this] { storeChanged(); }, Qt::QueuedConnection);
                                   });
  } else if (!observe && observer_) {
    center.removeObserver(*observer_);
    observer_.reset();
  }
}

void EventStoreManager::storeChanged() {
  foundation::dispatch::assertMainThread(__func__);
  if (consumeIgnoreChange()) return;
  if (EventStoreManagerDelegate* d = delegate()) d->eventStoreDidChange();
}

bool EventStoreManager::consumeIgnoreChange() {
  // A failed exchange reloads expected, so the loop ends either with a count taken or with none
  // left. With a count of 1 and two callers, one lowers it to 0 and returns true, the other reads
  // 0 and returns false; the count is not pushed below zero here.
  int expected = ignoreChange.load();
  while (expected > 0 && !ignoreChange.compare_exchange_weak(expected, expected - 1)) {
  }
  return expected > 0;
}

void EventStoreManager::lowerIgnoreChange() { consumeIgnoreChange(); }

std::optional<QList<CalendarPtr>> EventStoreManager::calendars(EntityType type, bool writableOnly,
                                                               const CalendarSet* calendarSet) const {
  const QList<CalendarPtr> all = eventStore_->calendars(type);
  if (all.isEmpty()) return std::nullopt;
  // The active set is taken once, so one call sees one set.
  CalendarSetPtr active;
  // The shared pointer in active keeps the set alive while the raw pointer is used below. Without
  // an active set the pointer stays null and no calendar is filtered out by visibility.
  if (!calendarSet) {
    active = CalendarSets::shared().activeSet();
    calendarSet = active.get();
  }
  QList<CalendarPtr> shown;
  for (const CalendarPtr& calendar : all) {
    if (writableOnly && !calendar->allowsContentModifications) continue;
    if (calendarSet && !calendarSet->shows(calendar->calendarIdentifier, visibilityKey(type))) continue;
    shown.append(calendar);
  }
  if (shown.isEmpty()) return std::nullopt;
  // Stable, so calendars that compare as equal keep the store's order.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const CalendarPtr& a, const CalendarPtr& b) { return calendarSortOrder(a, b); });
  return shown;
}

std::optional<QList<CalendarPtr>> EventStoreManager::eventCalendars(bool writableOnly,
                                                                    const CalendarSet* calendarSet) const {
  return calendars(EntityType::Event, writableOnly, calendarSet);
}

std::optional<QList<CalendarPtr>> EventStoreManager::reminderCalendars(bool writableOnly,
                                                                       const CalendarSet* calendarSet) const {
  return calendars(EntityType::Reminder, writableOnly, calendarSet);
}

CalendarPtr EventStoreManager::defaultEventCalendar(const CalendarSet* calendarSet) const {
  return defaultCalendar(EntityType::Event, calendarSet);
}

CalendarPtr EventStoreManager::defaultReminderCalendar(const CalendarSet* calendarSet) const {
  return defaultCalendar(EntityType::Reminder, calendarSet);
}

CalendarPtr EventStoreManager::defaultCalendar(EntityType type, const CalendarSet* calendarSet) const {
  const CalendarPtr storeDefault = type == EntityType::Event ? eventStore_->defaultCalendarForNewEvents()
                                                             : eventStore_->defaultCalendarForNewReminders();
  CalendarSetPtr active;
  if (!calendarSet) {
    active = CalendarSets::shared().activeSet();
    calendarSet = active.get();
  }
  if (!calendarSet) return storeDefault;
  const std::optional<QString> wanted =
      type == EntityType::Event ? calendarSet->defaultCalendar() : calendarSet->defaultList();
  // A set without a default of its own takes the store's default, with no check that the set shows
  // it.
  if (!wanted) return storeDefault;
  const auto writable = calendars(type, true, calendarSet);
  if (!writable) {
    // A set that shows no writable calendar offers the hidden ones to choose from: the one
    // chosen there takes new items, while it is still writable.
    const CalendarSet everything;
    // A null set would mean the active one again, hence the explicit set.
    if (const auto all = calendars(type, true, &everything))
      for (const CalendarPtr& calendar : *all)
        if (calendar->calendarIdentifier == *wanted) return calendar;
    return storeDefault;
  }
  // The set's default wins wherever it stands in the list, then the store's default, then the
  // first in sort order. With A, B, C listed and B the store's default, a wanted C returns C, and
  // a wanted calendar that is not listed returns B.
  CalendarPtr fallback = writable->first();
  for (const CalendarPtr& calendar : *writable) {
    if (calendar->calendarIdentifier == *wanted) return calendar;
    if (storeDefault && calendar->calendarIdentifier == storeDefault->calendarIdentifier) fallback = calendar;
  }
  return fallback;
}

bool EventStoreManager::requestRefresh(std::function<void()> refresh) {
  // The flag is claimed before the function is stored, so advanceWaits tests both. An absorbed
  // request's function is dropped and the one already queued runs for it; once that one has
  // started, a new request queues again.
  if (!claim(refreshingWait)) return false;
  {
    const std::lock_guard lock(waitsMutex_);
    queuedRefresh_ = std::move(refresh);
  }
  scheduleAdvance();
  return true;
}

void EventStoreManager::finishRefresh() {
  // Cleared before the step is queued; a step that still found the flag set would leave the
  // waiting work where it is.
  refreshing = false;
  scheduleAdvance();
}

bool EventStoreManager::requestRebuild(std::function<void()> rebuild) {
  if (!claim(indexingWait)) return false;
  {
    const std::lock_guard lock(waitsMutex_);
    queuedRebuild_ = std::move(rebuild);
  }
  scheduleAdvance();
  return true;
}

void EventStoreManager::finishRebuild() {
  indexing = false;
  scheduleAdvance();
}

void EventStoreManager::afterRefresh(std::function<void()> work) {
  {
    const std::lock_guard lock(waitsMutex_);
    afterRefresh_.push_back(std::move(work));
  }
  scheduleAdvance();
}

void EventStoreManager::scheduleAdvance() {
  // Queued even from the main thread, so waiting work does not run inside the caller. Extra steps
  // do no harm, as each checks the flags afresh.
  QMetaObject::invokeMethod(
      &mainQueue_, [this] { advanceWaits(); }, Qt::QueuedConnection);
}

void EventStoreManager::advanceWaits() {
  std::vector<std::function<void()>> after;
  std::function<void()> refresh, rebuild;
  {
    const std::lock_guard lock(waitsMutex_);
    // Taken before the queued refresh claims the flag, so work that waited for one refresh need
    // not wait for the next as well.
    if (!refreshing) after.swap(afterRefresh_);
    // Claiming `refreshing` before releasing the wait leaves no moment in which the rebuild
    // sees neither flag.
    if (refreshingWait && queuedRefresh_ && claim(refreshing)) {
      refresh = std::move(queuedRefresh_);
      queuedRefresh_ = nullptr;
      refreshingWait = false;
    }
    // A refresh claimed just above blocks this. With both queued, this step starts the refresh,
    // and the step after finishRefresh starts the rebuild, unless another refresh has been
    // requested by then.
    if (indexingWait && queuedRebuild_ && !refreshingWait && !refreshing && claim(indexing)) {
      rebuild = std::move(queuedRebuild_);
      queuedRebuild_ = nullptr;
      indexingWait = false;
    }
  }
  // Run with the mutex released, since the work may itself make a request, which locks the same
  // non-recursive mutex.
  for (auto& work : after) work();
  if (refresh) refresh();
  if (rebuild) rebuild();
}
