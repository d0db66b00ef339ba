#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace benchsupport {

// Offscreen widgets over a home of their own: settings, attachment folders and stores made by
// the bench go there and are gone after it. Made before the application.
class ThrowawayHome {
 public:
  ThrowawayHome() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      qputenv(variable, dir_.path().toUtf8());
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace benchsupport
