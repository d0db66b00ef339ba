#pragma once

#include <QList>
#include <QString>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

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

// Sorts records by appointmentPrecedes. A month's thousands of records are
// compared by their keys, read out once rather than at every comparison; the sort
// moves the keys' indices, not the keys.
template <typename Record>
void sortByDisplayOrder(QList<std::shared_ptr<Record>>& records) {
  std::vector<DisplayOrderKeys> keys;
  keys.reserve(static_cast<size_t>(records.size()));
  for (const auto& record : records) keys.push_back(displayOrderKeys(*record));
  std::vector<qsizetype> order(keys.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<qsizetype>(i);
  std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
    return displayOrderPrecedes(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
  });
  QList<std::shared_ptr<Record>> sorted;
  sorted.reserve(records.size());
  for (const qsizetype i : order) sorted.append(std::move(records[i]));
  records = std::move(sorted);
}
