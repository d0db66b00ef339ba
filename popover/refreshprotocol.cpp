/*
 * Passes reload and rebuild requests to the store manager and decides when the running reload
 * counts as finished.
 */
#include "popover/refreshprotocol.h"

#include "model/eventstoremanager.h"

bool RefreshProtocol::requestReload(std::function<void()> start) {
  return manager_.requestRefresh(std::move(start));
}

bool RefreshProtocol::requestRebuild(std::function<void()> rebuild) {
  return manager_.requestRebuild(std::move(rebuild));
}

void RefreshProtocol::end() {
  if (!reloading_ || redistributing_) return;
  reloading_ = false;
  manager_.finishRefresh();
}

void RefreshProtocol::redistribute(const std::function<void()>& work) {
  // Restoring the earlier value lets calls nest without the inner one clearing the flag.
  const bool was = redistributing_;
  redistributing_ = true;
  work();
  redistributing_ = was;
}
