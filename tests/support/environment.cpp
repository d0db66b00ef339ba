/*
 * Redirects the home and XDG folders and the time zone of the whole process, and builds fixed
 * moments for tests. Both folder classes go through pointAt; ScopedXdg saves the old values first
 * and puts them back, while ProcessEnvironment restores nothing. As this state is process-wide,
 * scoped objects of one kind must be destroyed in the reverse order of their creation.
 */
#include "tests/support/environment.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <ctime>

namespace testsupport {
namespace {

// Paired by index with kFolders, so both lists must keep the same order and length.
const char* const kVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                  "XDG_STATE_HOME", "XDG_CACHE_HOME",  "XDG_RUNTIME_DIR"};
const char* const kFolders[] = {"home", "config", "data", "state", "cache", "runtime"};

void pointAt(const QString& root) {
  for (size_t i = 0; i < std::size(kVariables); ++i) {
    const QString path = root + "/" + kFolders[i];
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(kVariables[i], path.toLocal8Bit());
  }
}

}  // namespace

ProcessEnvironment::ProcessEnvironment() { pointAt(dir_.path()); }
ProcessEnvironment::~ProcessEnvironment() = default;

ScopedXdg::ScopedXdg() {
  for (const char* v : kVariables) saved_.insert(v, qgetenv(v));
  pointAt(dir_.path());
}

ScopedXdg::~ScopedXdg() {
  for (auto it = saved_.begin(); it != saved_.end(); ++it) qputenv(it.key().constData(), it.value());
}

QString ScopedXdg::home() const { return dir_.path() + "/home"; }
QString ScopedXdg::configHome() const { return dir_.path() + "/config"; }
QString ScopedXdg::dataHome() const { return dir_.path() + "/data"; }
QString ScopedXdg::stateHome() const { return dir_.path() + "/state"; }
QString ScopedXdg::runtimeDir() const { return dir_.path() + "/runtime"; }

// Whether TZ was set is kept apart from its value, because qgetenv gives an empty array for an
// unset variable too.
ScopedTimeZone::ScopedTimeZone(const QByteArray& ianaId) : hadTz_(qEnvironmentVariableIsSet("TZ")) {
  savedTz_ = qgetenv("TZ");
  qputenv("TZ", ianaId);
  // The C library picks up the changed TZ here.
  tzset();
  foundation::setTimeZoneForTesting(QTimeZone(ianaId));
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadTz_)
    qputenv("TZ", savedTz_);
  else
    qunsetenv("TZ");
  tzset();
  foundation::setTimeZoneForTesting(std::nullopt);
}

foundation::Date dateIn(const char* isoLocal, const QByteArray& ianaId) {
  QDateTime dt = QDateTime::fromString(QString::fromLatin1(isoLocal), Qt::ISODate);
  // Keeps the clock reading and swaps the zone: "2026-01-15T09:00" in "Europe/Berlin" becomes
  // 08:00 UTC, whatever zone the machine is in.
  dt = QDateTime(dt.date(), dt.time(), QTimeZone(ianaId));
  return foundation::fromDateTime(dt);
}

}  // namespace testsupport
