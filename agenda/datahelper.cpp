#include "agenda/datahelper.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <functional>
#include <limits>
#include <ranges>

#include "agenda/agendarows.h"
#include "agenda/appointmentorder.h"
#include "agenda/loadwindows.h"
#include "agenda/searchfilters.h"
#include "model/attachmentstore.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/chunks.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/memory.h"
#include "platform/foundation/weakinterface.h"

using calendarstore::EntityType;
using calendarstore::EventPtr;
using calendarstore::ReminderPtr;
using foundation::Date;
using VMEventPtr = std::shared_ptr<VMEvent>;
using VMReminderPtr = std::shared_ptr<VMReminder>;

namespace {

constexpr qsizetype kItemsPerPart = 256;  // below this, one thread is quicker

// build(item, out) appends the records of one item; the result keeps the items'
// order. Building a record lists the item's attachment folder (found, for all of
// them, in one reading of the root) and searches its notes, so large loads are
// spread over threads.
template <typename Record, typename Item, typename Build>
QList<std::shared_ptr<Record>> buildRecords(const QList<Item>& items, const std::optional<QString>& root,
                                            const Build& build) {
  std::vector<QList<std::shared_ptr<Record>>> built(foundation::dispatch::concurrentWidth());
  const size_t parts = foundation::dispatch::concurrentRanges(
      items.size(), kItemsPerPart, [&](size_t part, qsizetype first, qsizetype last) {
        QList<std::shared_ptr<Record>> out;  // here, not in `built`: neighbours there share cache lines
        out.reserve(last - first);
        const FileManager::ListingScope attachmentFolders(root);
        for (qsizetype i = first; i < last; ++i) build(items[i], out);
        built[part] = std::move(out);
      });
  QList<std::shared_ptr<Record>> records = std::move(built[0]);
  for (size_t part = 1; part < parts; ++part) records.append(std::move(built[part]));
  return records;
}

// Releasing a month of records takes milliseconds of freeing memory, which the threads that
// sort the new records and build their rows would compete for. The release is queued behind
// the load's report, so it starts once the main queue has handed the new records to the views.
// What they and the load's own working memory held goes back to the system after them.
template <typename Record>
void releaseAfterReport(QList<std::shared_ptr<Record>>&& records) {
  if (records.isEmpty()) return foundation::memory::returnFreedSoon();
  foundation::dispatch::mainAsync([records = std::move(records)]() mutable {
    foundation::dispatch::globalAsync([records = std::move(records)]() mutable {
      records = {};
      foundation::memory::returnFreedSoon();
    });
  });
}

bool showsDeclinedEvents() { return PlistManager::shared().defaults().boolForKey("showDeclinedEvents"); }

// The record of a store event, or none when it is not listed. The store gives an
// empty title for an item without one; such items are listed all the same.
VMEventPtr admit(const EventPtr& event, const std::optional<QString>& root, bool showDeclined) {
  if (!event || event->eventIdentifier.isEmpty()) return nullptr;
  auto record = foundation::makeChunked<VMEvent>(event, root);
  if (!showDeclined && record->invitationStatus == calendarstore::ParticipantStatus::Declined) return nullptr;
  return record;
}

// One more record for every day after the first that a multi-day event
// occupies, each placed at the start of its day; days strictly inside the
// event count as all-day. Only days of the loaded period [firstDay, to) get one:
// no list of the period shows the others, and an event that runs for years (or
// a file that says it ends in the year 9999) would otherwise cost a record for
// every day of them. A copy starts as the day's own record would (same item, same
// attachment folder), so it is copied from it rather than built again.
void appendDayCopies(const VMEvent& record, const EventPtr& event, Date firstDay, Date to,
                     QList<VMEventPtr>& out) {
  if (record.normalizedStartDateInterval == record.normalizedEndDateInterval) return;
  if (!record.normalizedStartDateInterval || !record.normalizedEndDateInterval) return;
  const double first = *record.normalizedStartDateInterval, last = *record.normalizedEndDateInterval;
  const foundation::Calendar adding = VMCalendar::shared().autoupdatingCalendar();
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  const int days = dates::daysTo(first, last);
  // Straight to the first day of the period, for events that began long before it.
  const int skipped = firstDay > first ? std::max(0, dates::daysTo(first, firstDay) - 1) : 0;
  for (int k = 1 + skipped; k <= days; ++k) {
    const Date day = calendar.startOfDay(adding.addingDays(event->startDate, k));
    if (day >= to) break;
    if (day < firstDay) continue;
    auto copy = foundation::makeChunked<VMEvent>(record);
    copy->sortStartDate = day;
    copy->sortStartDateInterval = day;
    copy->isMultidayCopy = true;
    if (day > first && day < last) copy->allDay = true;
    out.append(std::move(copy));
  }
}

QStringList identifiersOf(const QList<calendarstore::CalendarPtr>& calendars) {
  QStringList ids;
  for (const calendarstore::CalendarPtr& c : calendars) ids.append(c->calendarIdentifier);
  return ids;
}

// The records of a load of [from, to): each event's own, then its day copies unless singleCopies.
// Built by the threads that make the store's events, while those are fresh in their memory;
// `items`, when given, names the only items to look at.
QList<VMEventPtr> eventRecords(const calendarstore::Store& store, Date from, Date to, bool singleCopies,
                               const QList<calendarstore::CalendarPtr>& calendars, bool showDeclined,
                               const QSet<QString>* items) {
  const std::optional<QString> root = FileManager::iCloudDocumentsURL();
  const Date firstDay = VMCalendar::shared().calendar().startOfDay(from);
  const FileManager::ListingScope attachmentFolders(root);
  const std::function<void(const EventPtr&, QList<VMEventPtr>&)> made = [&](const EventPtr& e,
                                                                            QList<VMEventPtr>& out) {
    const FileManager::ListingScope::OnThisThread onThisThread(attachmentFolders);
    VMEventPtr record = admit(e, root, showDeclined);
    if (!record) return;
    out.append(record);
    if (!singleCopies) appendDayCopies(*record, e, firstDay, to, out);
  };
  return items ? store.events<VMEventPtr>(from, to, calendars, *items, made)
               : store.events<VMEventPtr>(from, to, calendars, made);
}

// Where the records of the `changed` items lie in `loaded` and where `fresh` go, both lists in
// the store's order, each event's day copies right after it (and sharing its event): spliced,
// what a load of the same window gives. The changed items' records are looked for only within
// their former spans.
struct EventsSplice {
  std::vector<bool> dropped;
  std::vector<std::pair<qsizetype, VMEventPtr>> inserts;
  QSet<const VMAppointment*> removed;
};
EventsSplice spliceOf(const QList<VMEventPtr>& loaded, const QSet<QString>& changed,
                      const QList<calendarstore::ItemChange::Span>& former, const QList<VMEventPtr>& fresh) {
  const qsizetype count = loaded.size();
  const auto startOf = [&](qsizetype i) { return loaded[i]->event->startDate; };
  EventsSplice splice;
  splice.dropped.resize(static_cast<size_t>(count), false);
  for (const auto& [from, to] : former) {
    const qsizetype last = firstWhere(count, [&](qsizetype i) { return startOf(i) >= to; });
    for (qsizetype i = firstWhere(count, [&](qsizetype i) { return startOf(i) >= from; }); i < last; ++i) {
      if (splice.dropped[static_cast<size_t>(i)] ||
          !changed.contains(loaded[i]->event->calendarItemIdentifier))
        continue;
      splice.dropped[static_cast<size_t>(i)] = true;
      splice.removed.insert(loaded[i].get());
    }
  }
  // A day copy goes where its event's own record goes, right after it.
  qsizetype position = 0;
  for (const VMEventPtr& record : fresh) {
    if (!record->isMultidayCopy)
      position = firstWhere(count, [&](qsizetype i) {
        return calendarstore::Store::precedes(*record->event, *loaded[i]->event);
      });
    splice.inserts.emplace_back(position, record);
  }
  return splice;
}

}  // namespace

struct DataHelper::Shared {
  mutable QMutex mutex;
  QList<VMEventPtr> pastEvents;
  QList<VMEventPtr> events;
  QList<VMReminderPtr> reminders;
  agenda::LoadGenerations pastGenerations, eventGenerations, reminderGenerations;
  // What the installed events were loaded for, while they are complete and no newer load runs.
  struct EventsLoad {
    Date from, to;
    bool singleCopies, showDeclined;
    QStringList calendars;
    quint64 generation;  // of the store, read before the query
    agenda::LoadGenerations::Ticket ticket;
  };
  std::optional<EventsLoad> installedEvents;
  quint64 eventsVersion = 0;                           // raised by every change of `events`
  std::shared_ptr<const EventsPatch> lastEventsPatch;  // what made `events` as they are, if a patch
  int patches = 0;

  WeakInterface<DataHelperDelegate> delegate;  // read and set on the main thread only

  // Hands out a new load's ticket and empties its list, in one step. The old records
  // go to `previous`: releasing thousands of records takes milliseconds, which the
  // caller spends outside the lock and off the main thread.
  template <typename List>
  agenda::LoadGenerations::Ticket begin(agenda::LoadGenerations& generations, List* list, List& previous) {
    QMutexLocker lock(&mutex);
    if (list) previous.swap(*list);
    if constexpr (std::is_same_v<List, QList<VMEventPtr>>) {
      if (list == &events) {
        installedEvents.reset();
        ++eventsVersion;
        lastEventsPatch.reset();
      }
    }
    return generations.begin();
  }
  // Installs a finished list unless a newer load of the kind was asked for since; `built`
  // then holds the records it replaced.
  template <typename List>
  bool install(agenda::LoadGenerations& generations, agenda::LoadGenerations::Ticket ticket, List& list,
               List& built) {
    QMutexLocker lock(&mutex);
    if (!generations.isLatest(ticket)) return false;
    list.swap(built);
    return true;
  }
  // The same for the events, with what they were loaded for. `built` holds the records replaced.
  bool installEvents(agenda::LoadGenerations::Ticket ticket, QList<VMEventPtr>& built,
                     std::optional<EventsLoad> load) {
    QMutexLocker lock(&mutex);
    if (!eventGenerations.isLatest(ticket)) return false;
    events.swap(built);
    installedEvents = std::move(load);
    ++eventsVersion;
    lastEventsPatch.reset();
    return true;
  }
  // A patch of the events, spliced in where it was looked for: the list cannot change while the
  // patch's ticket is the latest. Its records are moved, not copied, unless someone else holds
  // the list too.
  bool installPatch(agenda::LoadGenerations::Ticket ticket, const QList<std::pair<Date, Date>>& former,
                    EventsLoad load, std::shared_ptr<EventsPatch> patch) {
    QMutexLocker lock(&mutex);
    if (!eventGenerations.isLatest(ticket)) return false;
    if (!patch->items.isEmpty()) {
      EventsSplice splice = spliceOf(events, patch->items, former, patch->fresh);
      patch->removed = std::move(splice.removed);
      if (events.isDetached())
        spliceInPlace(events, splice.dropped, splice.inserts);
      else
        events = spliced<VMEventPtr>(events, splice.dropped, splice.inserts);
    }
    installedEvents = std::move(load);
    patch->basedOn = eventsVersion;
    patch->version = ++eventsVersion;
    lastEventsPatch = std::move(patch);
    ++patches;
    return true;
  }
  // On the main queue, unless a newer load of the kind has been asked for by then (its
  // own report follows). Holds this state, so the helper may be gone by then.
  static void reportOnMain(std::shared_ptr<Shared> self, agenda::LoadGenerations Shared::*generations,
                           agenda::LoadGenerations::Ticket ticket,
                           std::function<void(DataHelperDelegate&)> callback) {
    foundation::dispatch::mainAsync(
        [self = std::move(self), generations, ticket, callback = std::move(callback)] {
          if (!((*self).*generations).isLatest(ticket)) return;
          if (DataHelperDelegate* d = self->delegate.get()) callback(*d);
        });
  }
};

DataHelper::DataHelper(EventStoreManager& manager)
    : manager_(manager), todayString_(foundation::tr("Today")), shared_(std::make_shared<Shared>()) {}

DataHelper::DataHelper() : DataHelper(EventStoreManager::shared()) {}

DataHelper::~DataHelper() { setDelegate(nullptr); }

DataHelperDelegate* DataHelper::delegate() const {
  foundation::dispatch::assertMainThread(__func__);
  return shared_->delegate.get();
}

void DataHelper::setDelegate(DataHelperDelegate* delegate) {
  foundation::dispatch::assertMainThread(__func__);
  shared_->delegate = delegate;
}

QList<VMEventPtr> DataHelper::pastEvents() const {
  QMutexLocker lock(&shared_->mutex);
  return shared_->pastEvents;
}

QList<VMEventPtr> DataHelper::events() const {
  QMutexLocker lock(&shared_->mutex);
  return shared_->events;
}

QList<VMReminderPtr> DataHelper::reminders() const {
  QMutexLocker lock(&shared_->mutex);
  return shared_->reminders;
}

void DataHelper::loadPastEvents(Date from, Date to) {
  std::shared_ptr<Shared> shared = shared_;
  QList<VMEventPtr> previous;
  const auto ticket = shared->begin(shared->pastGenerations, &shared->pastEvents, previous);
  EventStoreManager* manager = &manager_;
  // The old records go last, after the report: releasing them is no part of the load.
  foundation::dispatch::globalAsync([shared, manager, ticket, from, to, previous]() mutable {
    QList<VMEventPtr> built;
    if (const auto calendars = manager->calendars(EntityType::Event, false)) {
      const bool showDeclined = showsDeclinedEvents();
      bool firstWindow = true;
      for (const auto& [start, end] : agenda::pastEventWindows(from, to)) {
        const std::optional<QString> root = FileManager::iCloudDocumentsURL();
        QList<EventPtr> fetched = manager->eventStore().events(start, end, *calendars);
        // An event that reaches into this window from the one before was listed there.
        if (!firstWindow) fetched.removeIf([start](const EventPtr& e) { return e && e->startDate < start; });
        firstWindow = false;
        built.append(buildRecords<VMEvent>(fetched, root, [&](const EventPtr& e, QList<VMEventPtr>& out) {
          if (VMEventPtr record = admit(e, root, showDeclined)) out.append(std::move(record));
        }));
      }
      std::stable_sort(built.begin(), built.end(),
                       [](const VMEventPtr& a, const VMEventPtr& b) { return pastEventPrecedes(a, b); });
    }
    if (shared->install(shared->pastGenerations, ticket, shared->pastEvents, built)) {
      Shared::reportOnMain(shared, &Shared::pastGenerations, ticket,
                           [](DataHelperDelegate& d) { d.pastEventsLoaded(); });
    }
    releaseAfterReport(std::move(previous));
  });
}

void DataHelper::loadEvents(Date from, Date to, bool singleCopies) {
  std::shared_ptr<Shared> shared = shared_;
  QList<VMEventPtr> previous;
  const auto ticket = shared->begin(shared->eventGenerations, &shared->events, previous);
  EventStoreManager* manager = &manager_;
  foundation::dispatch::globalAsync([shared, manager, ticket, from, to, singleCopies, previous]() mutable {
    QList<VMEventPtr> built;
    std::optional<Shared::EventsLoad> load;
    const quint64 generation = manager->eventStore().generation();
    if (const auto calendars = manager->calendars(EntityType::Event, false)) {
      const bool showDeclined = showsDeclinedEvents();
      built = eventRecords(manager->eventStore(), from, to, singleCopies, *calendars, showDeclined, nullptr);
      load = {from, to, singleCopies, showDeclined, identifiersOf(*calendars), generation, ticket};
    }
    if (shared->installEvents(ticket, built, load)) {
      Shared::reportOnMain(shared, &Shared::eventGenerations, ticket,
                           [](DataHelperDelegate& d) { d.eventsLoaded(true); });
    }
    releaseAfterReport(std::move(previous));
  });
}

bool DataHelper::patchEvents(Date from, Date to, bool singleCopies) {
  std::shared_ptr<Shared> shared = shared_;
  const calendarstore::Store& store = manager_.eventStore();
  const auto calendars = manager_.calendars(EntityType::Event, false);
  if (!calendars) return false;
  const bool showDeclined = showsDeclinedEvents();
  const quint64 generation = store.generation();
  QSet<QString> items;
  QList<calendarstore::ItemChange::Span> former, touched;
  {
    QMutexLocker lock(&shared->mutex);
    const std::optional<Shared::EventsLoad>& loaded = shared->installedEvents;
    if (!loaded || !shared->eventGenerations.isLatest(loaded->ticket) || loaded->from != from ||
        loaded->to != to || loaded->singleCopies != singleCopies || loaded->showDeclined != showDeclined ||
        loaded->calendars != identifiersOf(*calendars))
      return false;
    const auto changes = store.itemChangesSince(loaded->generation);
    if (!changes) return false;
    // Only items with occurrences in the window, before or after, have records to replace.
    const auto touches = [&](const std::optional<calendarstore::ItemChange::Span>& span) {
      return span && span->second > from && span->first < to;
    };
    for (const calendarstore::ItemChange& change : *changes) {
      if (!touches(change.before) && !touches(change.after)) continue;
      items.insert(change.calendarItemIdentifier);
      for (const auto& span : {change.before, change.after})
        if (touches(span)) touched.append(*span);
      if (change.before) former.append(*change.before);
    }
  }
  QList<VMEventPtr> unused;
  const auto ticket =
      shared->begin(shared->eventGenerations, static_cast<QList<VMEventPtr>*>(nullptr), unused);
  Shared::EventsLoad load{from,       to,    singleCopies, showDeclined, identifiersOf(*calendars),
                          generation, ticket};
  EventStoreManager* manager = &manager_;
  foundation::dispatch::globalAsync(
      [shared, manager, ticket, items, former, touched, calendars, load]() mutable {
        const QList<VMEventPtr> fresh =
            items.isEmpty() ? QList<VMEventPtr>()
                            : eventRecords(manager->eventStore(), load.from, load.to, load.singleCopies,
                                           *calendars, load.showDeclined, &items);
        auto patch = std::make_shared<EventsPatch>(EventsPatch{0, 0, items, {}, touched, fresh});
        if (!shared->installPatch(ticket, former, load, std::move(patch))) return;
        Shared::reportOnMain(shared, &Shared::eventGenerations, ticket,
                             [](DataHelperDelegate& d) { d.eventsLoaded(true); });
      });
  return true;
}

int DataHelper::patchedLoads() const {
  QMutexLocker lock(&shared_->mutex);
  return shared_->patches;
}

std::shared_ptr<const DataHelper::EventsPatch> DataHelper::lastPatch() const {
  QMutexLocker lock(&shared_->mutex);
  return shared_->lastEventsPatch;
}

std::pair<QList<VMEventPtr>, quint64> DataHelper::versionedEvents() const {
  QMutexLocker lock(&shared_->mutex);
  return {shared_->events, shared_->eventsVersion};
}

void DataHelper::clearEvents() {
  QList<VMEventPtr> previous;
  shared_->begin(shared_->eventGenerations, &shared_->events, previous);
}

void DataHelper::clearPastEvents() {
  QList<VMEventPtr> previous;
  shared_->begin(shared_->pastGenerations, &shared_->pastEvents, previous);
}

void DataHelper::loadReminders(std::optional<Date> from, std::optional<Date> to, bool completed) {
  std::shared_ptr<Shared> shared = shared_;
  const auto calendars = manager_.calendars(EntityType::Reminder, false);
  if (!calendars) {
    // Still reported, so that a refresh waiting for the reminders goes on.
    QList<VMReminderPtr> previous;
    const auto ticket = shared->begin(shared->reminderGenerations, &shared->reminders, previous);
    Shared::reportOnMain(shared, &Shared::reminderGenerations, ticket,
                         [](DataHelperDelegate& d) { d.remindersLoaded(); });
    return;
  }
  // The previous list stays until the fetch is in.
  QList<VMReminderPtr> unused;
  const auto ticket =
      shared->begin(shared->reminderGenerations, static_cast<QList<VMReminderPtr>*>(nullptr), unused);
  const auto predicate =
      completed ? calendarstore::ReminderPredicate::completed(std::nullopt, std::nullopt, *calendars)
                : calendarstore::ReminderPredicate::incomplete(from, to, *calendars);
  const std::optional<QString> root = FileManager::iCloudDocumentsURL();
  // Read and built on the pool, like the events.
  EventStoreManager* manager = &manager_;
  foundation::dispatch::globalAsync([shared, ticket, root, manager, predicate] {
    if (!shared->reminderGenerations.isLatest(ticket)) return;
    const QList<ReminderPtr> fetched = manager->eventStore().reminders(predicate);
    QList<VMReminderPtr> built =
        buildRecords<VMReminder>(fetched, root, [&](const ReminderPtr& r, QList<VMReminderPtr>& out) {
          if (r) out.append(std::make_shared<VMReminder>(r, root));
        });
    if (!shared->install(shared->reminderGenerations, ticket, shared->reminders, built)) return;
    Shared::reportOnMain(shared, &Shared::reminderGenerations, ticket,
                         [](DataHelperDelegate& d) { d.remindersLoaded(); });
  });
}

Date DataHelper::endDate(Date from) const {
  return agenda::agendaWindowEnd(from, PlistManager::shared().defaults().integerForKey("showEvents"));
}

QList<TableEventsPtr> DataHelper::tableEvents(const QList<std::shared_ptr<VMAppointment>>& appointments,
                                              Date from, bool toDistantFuture, bool showOverdue) const {
  const Date windowEnd = toDistantFuture ? std::numeric_limits<double>::infinity() : endDate(from);
  return agenda::tableEvents(appointments, from, windowEnd, showOverdue, todayString_);
}

std::optional<QList<VMReminderPtr>> DataHelper::filterReminders(const QString& text) const {
  return agenda::filterReminders(reminders(), text);
}

std::optional<QList<VMEventPtr>> DataHelper::filterEvents(const QString& text, bool past) const {
  return agenda::filterEvents(past ? pastEvents() : events(), text);
}

QList<TableEventsPtr> DataHelper::reminderTableEvents(const QList<VMReminderPtr>& reminders) const {
  return agenda::reminderTableEvents(reminders);
}
