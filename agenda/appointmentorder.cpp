#include "agenda/appointmentorder.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <ranges>
#include <type_traits>

#include "model/vmevent.h"
#include "platform/calendarstore/store.h"
#include "platform/foundation/dispatch.h"

namespace {

bool titlePrecedes(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

const QString& titleOf(const DisplayOrderKeys& x) {
  static const QString none;
  return x.title ? *x.title : none;
}

}  // namespace

DisplayOrderKeys displayOrderKeys(const VMAppointment& x) {
  DisplayOrderKeys keys;
  // Per-day copies are placed by the start of their own day.
  keys.day = x.isMultidayCopy ? x.sortStartDateInterval : x.normalizedStartDateInterval;
  keys.startKey = (x.isMultidayCopy ? x.sortStartDateInterval : x.startDateInterval).value_or(0);
  keys.normalizedStart = x.normalizedStartDateInterval;
  keys.normalizedEnd = x.normalizedEndDateInterval;
  keys.start = x.startDateInterval;
  keys.end = x.endDateInterval;
  keys.allDay = x.allDay;
  keys.title = x.fullTitleNoAttachment ? &*x.fullTitleNoAttachment : nullptr;
  return keys;
}

bool displayOrderPrecedes(const DisplayOrderKeys& a, const DisplayOrderKeys& b) {
  bool timesDecide = true;
  if (a.day == b.day) {
    if (a.allDay != b.allDay) return a.allDay;
    if (a.allDay) {
      // Of two all-day items on one day, the one that began on an earlier day
      // first, then the one that ends on an earlier day.
      if (a.normalizedStart != b.normalizedStart) return a.start.value_or(0) < b.start.value_or(0);
      if (a.normalizedEnd != b.normalizedEnd) return a.normalizedEnd < b.normalizedEnd;
      timesDecide = false;
    }
  }
  if (timesDecide) {
    if (a.startKey != b.startKey) return a.startKey < b.startKey;
    if (a.end != b.end) return a.end < b.end;
  }
  return titlePrecedes(titleOf(a), titleOf(b));
}

bool appointmentPrecedes(const VMAppointment& a, const VMAppointment& b) {
  return displayOrderPrecedes(displayOrderKeys(a), displayOrderKeys(b));
}

bool appointmentPrecedes(const std::shared_ptr<VMAppointment>& a, const std::shared_ptr<VMAppointment>& b) {
  return appointmentPrecedes(*a, *b);
}

bool pastEventPrecedes(const VMEvent& a, const VMEvent& b) {
  if (a.normalizedStartDateInterval == b.normalizedStartDateInterval) {
    const bool allDayA = a.event && a.event->isAllDay;
    const bool allDayB = b.event && b.event->isAllDay;
    if (allDayA != allDayB) return allDayA;
  }
  if (a.startDateInterval != b.startDateInterval) return a.startDateInterval < b.startDateInterval;
  if (a.endDateInterval == b.endDateInterval)
    return titlePrecedes(a.event ? a.event->title : QString(), b.event ? b.event->title : QString());
  return a.endDateInterval < b.endDateInterval;
}

bool pastEventPrecedes(const std::shared_ptr<VMEvent>& a, const std::shared_ptr<VMEvent>& b) {
  return pastEventPrecedes(*a, *b);
}

namespace {

// The order of a load among records the display order ties: its events in the store's order,
// each event's own record before its day copies.
bool loadPrecedes(const VMEvent& a, const VMEvent& b) {
  if (a.event != b.event) return calendarstore::Store::precedes(*a.event, *b.event);
  if (a.isMultidayCopy != b.isMultidayCopy) return !a.isMultidayCopy;
  return a.sortStartDate < b.sortStartDate;
}

// The display order with ties as the stable sort of a load leaves them.
bool shownPrecedes(const VMEvent& a, const DisplayOrderKeys& ka, const VMEvent& b,
                   const DisplayOrderKeys& kb) {
  if (displayOrderPrecedes(ka, kb)) return true;
  if (displayOrderPrecedes(kb, ka)) return false;
  return loadPrecedes(a, b);
}

}  // namespace

void patchDisplayOrder(QList<std::shared_ptr<VMAppointment>>& shown,
                       const QSet<const VMAppointment*>& removed,
                       const QList<std::shared_ptr<VMEvent>>& fresh) {
  // Every record shown is an event's: the load lists nothing else.
  const auto eventOf = [](const VMAppointment& record) -> const VMEvent& {
    return static_cast<const VMEvent&>(record);
  };
  const qsizetype count = shown.size();
  std::vector<bool> dropped(static_cast<size_t>(count), false);
  for (qsizetype i = 0; i < count; ++i) dropped[static_cast<size_t>(i)] = removed.contains(shown[i].get());
  struct Fresh {
    const std::shared_ptr<VMEvent>* record;
    DisplayOrderKeys keys;
  };
  std::vector<Fresh> added;
  added.reserve(static_cast<size_t>(fresh.size()));
  for (const std::shared_ptr<VMEvent>& record : fresh) added.push_back({&record, displayOrderKeys(*record)});
  std::sort(added.begin(), added.end(), [](const Fresh& a, const Fresh& b) {
    return shownPrecedes(**a.record, a.keys, **b.record, b.keys);
  });
  std::vector<std::pair<qsizetype, std::shared_ptr<VMEvent>>> inserts;
  for (const Fresh& f : added) {
    inserts.emplace_back(firstWhere(count,
                                    [&](qsizetype i) {
                                      return shownPrecedes(**f.record, f.keys, eventOf(*shown[i]),
                                                           displayOrderKeys(*shown[i]));
                                    }),
                         *f.record);
  }
  if (shown.isDetached())
    spliceInPlace(shown, dropped, inserts);
  else
    shown = spliced<std::shared_ptr<VMAppointment>>(shown, dropped, inserts);
}

std::vector<qsizetype> displayOrder(
    qsizetype count, const std::function<void(qsizetype, qsizetype, DisplayOrderKeys*)>& keysOf) {
  // A month's keys are megabytes that the heap has just handed back to the system: written here
  // at once, every page of them would fault in on the caller's thread. Each part writes its own,
  // and the pages go back from the pool.
  std::unique_ptr<std::byte[]> storage(new std::byte[static_cast<size_t>(count) * sizeof(DisplayOrderKeys)]);
  auto* keys = reinterpret_cast<DisplayOrderKeys*>(storage.get());
  static_assert(std::is_trivially_destructible_v<DisplayOrderKeys>, "the keys are never destroyed");
  std::vector<qsizetype> order(static_cast<size_t>(count));
  auto precedes = [keys](qsizetype a, qsizetype b) { return displayOrderPrecedes(keys[a], keys[b]); };
  // Each part reads its records' keys and sorts its positions, while the records are fresh in
  // its thread's memory.
  const auto parts = static_cast<qsizetype>(
      foundation::dispatch::concurrentRanges(count, 1024, [&](size_t, qsizetype first, qsizetype last) {
        keysOf(first, last, keys);
        for (qsizetype i = first; i < last; ++i) order[static_cast<size_t>(i)] = i;
        std::stable_sort(order.begin() + first, order.begin() + last, precedes);
      }));
  if (parts > 1) {
    // The sorted parts are merged in pairs, the pairs of a round side by side; of equal heads the
    // earlier part's goes first, which keeps the order stable.
    std::vector<qsizetype> bounds(static_cast<size_t>(parts) + 1);
    for (qsizetype part = 0; part <= parts; ++part) bounds[static_cast<size_t>(part)] = count * part / parts;
    std::vector<qsizetype> merged(static_cast<size_t>(count));
    while (bounds.size() > 2) {
      const size_t runs = bounds.size() - 1;
      foundation::dispatch::concurrentPerform((runs + 1) / 2, [&](size_t pair) {
        const auto at = [](std::vector<qsizetype>& v, qsizetype i) { return v.begin() + i; };
        const qsizetype first = bounds[2 * pair];
        const qsizetype middle = bounds[std::min(2 * pair + 1, runs)];
        const qsizetype last = bounds[std::min(2 * pair + 2, runs)];
        std::merge(at(order, first), at(order, middle), at(order, middle), at(order, last), at(merged, first),
                   precedes);
      });
      std::swap(order, merged);
      std::vector<qsizetype> next;
      for (size_t i = 0; i < bounds.size(); i += 2) next.push_back(bounds[i]);
      if (next.back() != count) next.push_back(count);
      bounds = std::move(next);
    }
  }
  foundation::dispatch::releaseOnPool(std::move(storage));
  return order;
}
