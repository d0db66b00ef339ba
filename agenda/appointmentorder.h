#pragma once

#include <QList>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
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

// Keys for the records in parts on several threads: part(first, last, keys) fills
// keys[first, last) for records [first, last).
std::vector<qsizetype> displayOrder(
    qsizetype count, const std::function<void(qsizetype, qsizetype, DisplayOrderKeys*)>& keysOf);

// Sorts records by appointmentPrecedes, stably. A month's thousands of records are compared
// by their keys, read out once rather than at every comparison, and sorted in parts on
// several threads, then merged.
template <typename Record>
void sortByDisplayOrder(QList<std::shared_ptr<Record>>& records) {
  const std::vector<qsizetype> order =
      displayOrder(records.size(), [&records](qsizetype first, qsizetype last, DisplayOrderKeys* keys) {
        for (qsizetype i = first; i < last; ++i) keys[i] = displayOrderKeys(*records[i]);
      });
  QList<std::shared_ptr<Record>> sorted;
  sorted.reserve(records.size());
  for (const qsizetype i : order) sorted.append(std::move(records[i]));
  records = std::move(sorted);
}

// The records as display records in display order. The copies are made in parts on several
// threads too: each takes a reference on a record that is likely not in any cache.
template <typename Record>
QList<std::shared_ptr<VMAppointment>> inDisplayOrder(const QList<std::shared_ptr<Record>>& records) {
  const std::vector<qsizetype> order =
      displayOrder(records.size(), [&records](qsizetype first, qsizetype last, DisplayOrderKeys* keys) {
        for (qsizetype i = first; i < last; ++i) keys[i] = displayOrderKeys(*records[i]);
      });
  QList<std::shared_ptr<VMAppointment>> sorted(records.size());
  std::shared_ptr<VMAppointment>* out = sorted.data();
  foundation::dispatch::concurrentRanges(records.size(), 2048, [&](size_t, qsizetype first, qsizetype last) {
    for (qsizetype i = first; i < last; ++i) out[i] = records[order[size_t(i)]];
  });
  return sorted;
}
