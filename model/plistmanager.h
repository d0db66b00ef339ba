#pragma once

#include "platform/foundation/userdefaults.h"

// The one owner of the program's settings: the suite of the application group,
// shared with the preview program. No cache and no defaults of its own.
class PlistManager {
 public:
  // The application-group identifier, which is also the suite name.
  static constexpr const char* kSuiteName = "group.org.quenby.Quenby";

  static PlistManager& shared();

  foundation::UserDefaults& defaults() const { return defaults_; }
  bool synchronize() const { return defaults_.synchronize(); }

 private:
  PlistManager();
  foundation::UserDefaults& defaults_;
};
