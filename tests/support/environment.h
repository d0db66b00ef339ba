#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>
#include <optional>

#include "platform/foundation/date.h"

namespace testsupport {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR at a fresh temporary folder for the life of the object.
class ProcessEnvironment {
 public:
  ProcessEnvironment();
  ~ProcessEnvironment();
  QString root() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// A fresh set of XDG folders for one test; restores the process ones afterwards.
class ScopedXdg {
 public:
  ScopedXdg();
  ~ScopedXdg();
  QString home() const;
  QString configHome() const;
  QString dataHome() const;
  QString stateHome() const;
  QString runtimeDir() const;

 private:
  QTemporaryDir dir_;
  QHash<QByteArray, QByteArray> saved_;
};

// Pins the user's time zone (and the TZ variable, for libraries that read it).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const QByteArray& ianaId);
  ~ScopedTimeZone();

 private:
  QByteArray savedTz_;
  bool hadTz_;
};

class ScopedNow {
 public:
  explicit ScopedNow(foundation::Date now) { foundation::setNowForTesting(now); }
  ~ScopedNow() { foundation::setNowForTesting(std::nullopt); }
};

class ScopedLocale {
 public:
  explicit ScopedLocale(const QString& name) { foundation::setLocaleForTesting(QLocale(name)); }
  ~ScopedLocale() { foundation::setLocaleForTesting(std::nullopt); }
};

// A moment given as local wall-clock text ("2026-03-29T02:30") in a zone.
foundation::Date dateIn(const char* isoLocal, const QByteArray& ianaId);

}  // namespace testsupport
