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
// compared by their keys, read out once rather than at every comparison.
template <typename Record>
void sortByDisplayOrder(QList<std::shared_ptr<Record>>& records) {
  std::vector<std::pair<DisplayOrderKeys, qsizetype>> keys;
  keys.reserve(static_cast<size_t>(records.size()));
  for (qsizetype i = 0; i < records.size(); ++i) keys.emplace_back(displayOrderKeys(*records[i]), i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return displayOrderPrecedes(a.first, b.first); });
  QList<std::shared_ptr<Record>> sorted;
  sorted.reserve(records.size());
  for (const auto& key : keys) sorted.append(std::move(records[key.second]));
  records = std::move(sorted);
}
