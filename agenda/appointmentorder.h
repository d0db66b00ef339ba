#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

#include "platform/foundation/dispatch.h"

class VMAppointment;
class VMEvent;

// The display order of one period's items: within a day all-day items first,
// then by start, shorter before longer, then by title ignoring case. A per-day
// copy of a multi-day event sorts at the start of its own day, among that day's
// all-day items when it is a middle day. Usable with std::sort.
bool appointmentPrecedes(const VMAppointment& a, const VMAppointment& b);
bool appointmentPrecedes(const std::shared_ptr<VMAppointment>& a, const std::shared_ptr<VMAppointment>& b);

// The order of the past-events list: by the store event's all-day flag within a
// day, then start, end and the store event's title. It knows no per-day copies.
bool pastEventPrecedes(const VMEvent& a, const VMEvent& b);
bool pastEventPrecedes(const std::shared_ptr<VMEvent>& a, const std::shared_ptr<VMEvent>& b);

// What the display order compares of a record, read out once.
struct DisplayOrderKeys {
  std::optional<double> day;  // the start of the day the record is listed on
  std::optional<double> normalizedStart, normalizedEnd, start, end;
  double startKey = 0;
  bool allDay = false;
  const QString* title = nullptr;  // the record's, which must outlive the keys
};
DisplayOrderKeys displayOrderKeys(const VMAppointment& x);
bool displayOrderPrecedes(const DisplayOrderKeys& a, const DisplayOrderKeys& b);

// Keys for the records in parts on several threads: part(first, last, keys) constructs
// keys[first, last) for records [first, last) in storage not yet written.
std::vector<qsizetype> displayOrder(
    qsizetype count, const std::function<void(qsizetype, qsizetype, DisplayOrderKeys*)>& keysOf);

// Sorts records by appointmentPrecedes, stably. A month's thousands of records are compared
// by their keys, read out once rather than at every comparison, and sorted in parts on
// several threads, then merged.
template <typename Record>
void sortByDisplayOrder(QList<std::shared_ptr<Record>>& records) {
  const std::vector<qsizetype> order =
      displayOrder(records.size(), [&records](qsizetype first, qsizetype last, DisplayOrderKeys* keys) {
        for (qsizetype i = first; i < last; ++i) std::construct_at(keys + i, displayOrderKeys(*records[i]));
      });
  QList<std::shared_ptr<Record>> sorted;
  sorted.reserve(records.size());
  for (const qsizetype i : order) sorted.append(std::move(records[i]));
  records = std::move(sorted);
}

// Helpers of patching sorted lists. The first of [0, count) for which `after` holds, where it
// holds from some index on.
template <typename After>
qsizetype firstWhere(qsizetype count, const After& after) {
  return *std::ranges::partition_point(std::views::iota(qsizetype(0), count),
                                       [&](qsizetype i) { return !after(i); });
}
// `list` without the records `dropped` marks, and with each of `inserts` (a position in `list`,
// rising, and a record) put in before the record at its position.
template <typename Out, typename In, typename Added>
QList<Out> spliced(const QList<In>& list, const std::vector<bool>& dropped,
                   const std::vector<std::pair<qsizetype, Added>>& inserts) {
  QList<Out> out;
  out.reserve(list.size() + static_cast<qsizetype>(inserts.size()));
  qsizetype at = 0;
  const auto keepUpTo = [&](qsizetype end) {
    for (; at < end; ++at)
      if (!dropped[static_cast<size_t>(at)]) out.append(list[at]);
  };
  for (const auto& [position, record] : inserts) {
    keepUpTo(position);
    out.append(record);
  }
  keepUpTo(list.size());
  return out;
}

// The same on `list` itself, which no one else holds: its records are moved rather than copied.
template <typename T, typename Added>
void spliceInPlace(QList<T>& list, const std::vector<bool>& dropped,
                   const std::vector<std::pair<qsizetype, Added>>& inserts) {
  const qsizetype count = list.size();
  T* data = list.data();
  // The kept records close up, and each insert learns how many of them go before it.
  std::vector<qsizetype> keptBefore(inserts.size());
  qsizetype kept = 0;
  size_t next = 0;
  for (qsizetype i = 0; i < count; ++i) {
    for (; next < inserts.size() && inserts[next].first <= i; ++next) keptBefore[next] = kept;
    if (!dropped[static_cast<size_t>(i)]) data[kept++] = std::move(data[i]);
  }
  for (; next < inserts.size(); ++next) keptBefore[next] = kept;
  list.resize(kept);
  list.resize(kept + static_cast<qsizetype>(inserts.size()));
  data = list.data();
  // From the end, each kept record moves up past the inserts that go before it.
  qsizetype from = kept - 1, to = list.size() - 1;
  for (size_t j = inserts.size(); j-- > 0;) {
    const qsizetype at = keptBefore[j] + static_cast<qsizetype>(j);
    while (to > at) data[to--] = std::move(data[from--]);
    data[to--] = inserts[j].second;
  }
}

// Takes the `removed` records out of `shown`, the records of a load in display order (sorted
// stably from the store's order), and puts `fresh` (records in the store's order) in: what sorting
// the patched load gives.
void patchDisplayOrder(QList<std::shared_ptr<VMAppointment>>& shown,
                       const QSet<const VMAppointment*>& removed,
                       const QList<std::shared_ptr<VMEvent>>& fresh);

// The records as display records in display order. The copies are made in parts on several
// threads too: each takes a reference on a record that is likely not in any cache.
template <typename Record>
QList<std::shared_ptr<VMAppointment>> inDisplayOrder(const QList<std::shared_ptr<Record>>& records) {
  const std::vector<qsizetype> order =
      displayOrder(records.size(), [&records](qsizetype first, qsizetype last, DisplayOrderKeys* keys) {
        for (qsizetype i = first; i < last; ++i) std::construct_at(keys + i, displayOrderKeys(*records[i]));
      });
  QList<std::shared_ptr<VMAppointment>> sorted(records.size());
  std::shared_ptr<VMAppointment>* out = sorted.data();
  foundation::dispatch::concurrentRanges(records.size(), 2048, [&](size_t, qsizetype first, qsizetype last) {
    for (qsizetype i = first; i < last; ++i) out[i] = records[order[size_t(i)]];
  });
  return sorted;
}
