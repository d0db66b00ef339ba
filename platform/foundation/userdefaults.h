#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <optional>

namespace foundation {

// Settings suites of property-list values: bool, integer (64-bit), float, double,
// string, data (QByteArray), date (QDateTime), array (QVariantList) and
// dictionary (QVariantMap with string keys), nested freely.
//
// Each suite lives in one file, $XDG_CONFIG_HOME/quenby/<suite>.json, where every
// value carries its type so that it reads back exactly as written:
//
//   {"format": "quenby-defaults", "version": 1,
//    "values": {"autoOpen": {"bool": true}, "startView": {"integer": 3},
//               "popoverWidth": {"double": 321.5}, "siFont": {"string": "Sans"},
//               "customColors": {"array": [{"data": "<base64>"}]},
//               "lastRun": {"date": "2026-03-29T01:30:00.000Z"},
//               "calendarSets": {"array": [{"dictionary": {"name": {"string": "Work"}}}]}}}
//
// Integers are JSON integers, floats and doubles JSON numbers in their shortest
// exact form (non-finite ones as the strings "nan", "inf", "-inf"), data base64,
// dates ISO 8601 in UTC with milliseconds.
//
// The file is written atomically (a temporary file beside it, then a rename) by
// synchronize(), by a save on the main thread a few seconds after a change, and
// when the application quits. A file that cannot be read or parsed is renamed to
// <file>.corrupt-<timestamp> with a warning and the suite starts empty; if it
// cannot be moved aside it is never overwritten.
//
// Every member is safe to call from any thread.
class UserDefaults {
 public:
  static UserDefaults& standard();
  // One shared instance per name; the references live for the process.
  static UserDefaults& suite(const QString& name);
  // Forgets every suite's values and pending saves, so the next access reads the
  // file again (from the XDG folders in force at that moment).
  static void resetForTesting();
  // The delay of the periodic save (3 s), for tests that wait for it.
  static void setSaveDelayForTesting(int milliseconds);

  QString name() const { return name_; }
  QString filePath() const;

  // A missing key, or a value of another type, reads as false, 0, 0.0 or nothing.
  // Numbers convert among themselves (an integer key read as a double and back).
  bool boolForKey(const QString& key) const;
  qint64 integerForKey(const QString& key) const;
  float floatForKey(const QString& key) const;
  double doubleForKey(const QString& key) const;
  std::optional<QString> stringForKey(const QString& key) const;
  std::optional<QByteArray> dataForKey(const QString& key) const;
  std::optional<QDateTime> dateForKey(const QString& key) const;
  std::optional<QVariantList> arrayForKey(const QString& key) const;
  std::optional<QVariantMap> dictionaryForKey(const QString& key) const;
  // The stored value, or an invalid QVariant when the key is missing.
  QVariant objectForKey(const QString& key) const;
  bool hasKey(const QString& key) const;
  QStringList keys() const;

  // Posted on the notification centre after every change of a suite (a value set or
  // removed), with the suite's name under "suite".
  static constexpr const char* kDidChangeNotification = "UserDefaultsDidChange";

  // Stores a property-list value. An invalid QVariant removes the key; a value that
  // is not a property list is refused with a warning and false.
  bool set(const QVariant& value, const QString& key);
  void removeObject(const QString& key);

  // Writes pending changes now. False when the file could not be written.
  bool synchronize();

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

 private:
  explicit UserDefaults(QString name);
  ~UserDefaults() = default;
  friend struct UserDefaultsRegistry;

  QVariant value(const QString& key) const;
  void ensureLoadedLocked() const;
  void moveAsideLocked(const QString& why) const;
  void changedLocked();
  void scheduleSave();
  void postChange() const;
  void reset();

  const QString name_;
  mutable QMutex mutex_;
  // Loaded lazily, so a suite touched before the XDG folders are set reads the right file.
  mutable bool loaded_ = false;
  // Set when the file on disk is bad and could not be moved aside: never write over it.
  mutable bool writeBlocked_ = false;
  mutable QString path_;
  mutable QVariantMap values_;
  mutable quint64 generation_ = 0;       // bumped by every change
  mutable quint64 savedGeneration_ = 0;  // the generation last written (or read)
  QMutex writeMutex_;                    // one writer of the file at a time
  std::atomic<bool> saveScheduled_{false};
};

}  // namespace foundation
