#pragma once

#include <QList>
#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/foundation/date.h"

namespace agenda {

using foundation::Date;

// The end of the agenda window that starts at `from`, by the "showEvents" index:
// 1, 2 or 3 days, 1 or 2 weeks, 1, 3 or 6 months, 1 year; any other index adds
// nothing. The time of day carries over.
Date agendaWindowEnd(Date from, qint64 showEvents);

// The query windows of a past-events load: two years each from `from`, the last
// one cut at `to`. There is always a first window, also when `from` is not
// before `to`.
QList<std::pair<Date, Date>> pastEventWindows(Date from, Date to);

// Which of the loads of one kind is the latest asked for. Loads may overlap and
// finish in any order; only the latest may install its list and report, so an
// older load that finishes last never replaces a newer result.
class LoadGenerations {
 public:
  using Ticket = std::uint64_t;
  // A new load: its ticket, which makes every earlier ticket stale.
  Ticket begin() { return ++latest_; }
  bool isLatest(Ticket ticket) const { return latest_.load() == ticket; }

 private:
  std::atomic<Ticket> latest_{0};
};

}  // namespace agenda
