#pragma once

#include <functional>
#include <optional>

#include "model/viewtype.h"
#include "platform/foundation/date.h"
#include "popover/loadspans.h"

class EventStoreManager;

// The popover's coalesced refresh as a protocol, apart from what a reload loads: at most one
// reload queued behind the running one and one rebuild of the alarms behind both (the flags
// live on the store manager), which reload runs and what ends it, and what the loaded events
// cover. The controller asks it at each step; a distribution of what is already loaded never
// ends the reload that runs. Main thread only.
class RefreshProtocol {
 public:
  explicit RefreshProtocol(EventStoreManager& manager) : manager_(manager) {}

  // Queues `start` as the next reload (false when one is queued already: this request adds
  // nothing) and `rebuild` behind every queued or running reload (false when one is queued).
  // Each runs on the main queue; the caller's object may be gone by then, so each is told
  // whether to run or only to give its turn back.
  bool requestReload(std::function<void()> start);
  bool requestRebuild(std::function<void()> rebuild);

  // The waiter handed a reload over: it runs until end().
  void begin() { reloading_ = true; }
  bool reloading() const { return reloading_; }
  // The distribution or direct clear that ends the running reload; a redistribution ends none.
  void end();
  // Runs `work` as a redistribution of what is loaded.
  void redistribute(const std::function<void()>& work);
  bool redistributing() const { return redistributing_; }

  // The events the helper holds, or will hold once the load asked for arrives.
  void loading(popover::LoadedEvents events) { loaded_ = events; }
  void cleared() { loaded_.reset(); }
  // Whether they show a layout as a fresh load would.
  bool covers(ViewType layout, foundation::Date selected, foundation::Date agendaEnd) const {
    return popover::covers(loaded_, layout, selected, agendaEnd);
  }

 private:
  EventStoreManager& manager_;
  bool reloading_ = false;
  bool redistributing_ = false;
  std::optional<popover::LoadedEvents> loaded_;
};
