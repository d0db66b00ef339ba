#pragma once

#include <QString>
#include <QStringList>

namespace crash {

// Writes a report of a crash (the signal, a backtrace, the version) into a
// folder, from inside the signal handler. The reports stay on the computer
// unless the settings name an upload address and the application's secret.
class CrashReporter {
 public:
  struct Settings {
    QString secret;         // empty: nothing is uploaded
    QString uploadAddress;  // empty: nothing is uploaded
  };

  // The reports' folder: $XDG_STATE_HOME/quenby/crashes.
  static QString reportFolder();

  // Installs the handlers for the fatal signals. Calling it again replaces the
  // folder and settings. Reports of earlier runs are uploaded when both upload
  // settings are set.
  static void start(const Settings& settings, const QString& folder = reportFolder());
  static bool isStarted();

  // Reports still in the folder, oldest first.
  static QStringList pendingReports(const QString& folder = reportFolder());
};

}  // namespace crash
