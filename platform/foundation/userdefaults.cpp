/*
 * Holds named suites of settings in memory and keeps each in a JSON file of its own. A suite is
 * loaded by the first access that needs its values; a change then raises its generation number,
 * arranges a delayed save and posts a notification. synchronize() writes a snapshot when the
 * generation differs from the last one saved, and the timer and the application's quit signal both
 * end there. mutex_ guards the values and the load state, writeMutex_ the writing; where both are
 * needed, writeMutex_ is taken first.
 */
#include "platform/foundation/userdefaults.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/statefile.h"

namespace foundation {
namespace {

// Atomic because it may be set on one thread while the application's thread reads it to start a
// timer.
std::atomic<int> saveDelayMs{3000};
constexpr auto kFormat = "quenby-defaults";
constexpr int kVersion = 1;
constexpr auto kStandardName = "standard";

QString directory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/quenby";
}

// Suite names become file names: keep the safe characters, percent-encode the rest
// (and a leading dot, so no suite is a hidden file or walks up the tree).
QString fileNameFor(const QString& name) {
  QString out;
  const QByteArray utf8 = name.toUtf8();
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || (c == '.' && i > 0);
    // "Work 1" becomes "Work%201.json" and "../x" becomes "%2E.%2Fx.json". The percent sign is
    // encoded too, so two different names cannot give the same file name. Without the cast a byte
    // above 0x7F could be negative and print as eight hex digits.
    out += safe ? QString(QChar(c)) : QString::asprintf("%%%02X", static_cast<unsigned char>(c));
  }
  return out + ".json";
}

using propertylist::decode;
using propertylist::encode;
using propertylist::normalized;

QByteArray encodeFile(const QVariantMap& values) {
  QJsonObject entries;
  for (auto it = values.begin(); it != values.end(); ++it) entries.insert(it.key(), encode(it.value()));
  const QJsonObject root{{"format", kFormat}, {"version", kVersion}, {"values", entries}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

struct Parsed {
  QVariantMap values;
  int skipped = 0;  // entries whose value was malformed
};

// Fails as a whole, with the reason in *why, when the frame of the file is wrong; a single bad
// value is merely counted, so it does not cost the user the other settings.
std::optional<Parsed> parseFile(const QByteArray& bytes, QString* why) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    *why = error.errorString();
    return std::nullopt;
  }
  const QJsonObject root = document.object();
  if (!document.isObject() || root.value("format") != QJsonValue(kFormat) ||
      !root.value("values").isObject()) {
    *why = "not a settings file";
    return std::nullopt;
  }
  // A missing version reads as 0 and is accepted. A higher one is refused, since a format this
  // code does not know could be misread and then saved over.
  if (root.value("version").toInt() > kVersion) {
    *why = "written by a newer version";
    return std::nullopt;
  }
  Parsed parsed;
  const QJsonObject entries = root.value("values").toObject();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (auto value = decode(it.value())) {
      parsed.values.insert(it.key(), *value);
    } else {
      ++parsed.skipped;
    }
  }
  return parsed;
}

// The types the numeric getters convert among themselves. A string is left out, so "5" reads as 0
// although QVariant could convert it.
bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
      return true;
    default:
      return false;
  }
}

// The type is compared first because value<T>() would convert, for example an integer into a
// string, where the getters promise nothing for another type.
template <typename T>
std::optional<T> typed(const QVariant& v, QMetaType::Type type) {
  if (v.typeId() != type) return std::nullopt;
  return v.value<T>();
}

}  // namespace

struct UserDefaultsRegistry {
  QMutex mutex;
  std::map<QString, UserDefaults*> suites;  // never freed: shared instances live for the process
  bool quitHooked = false;

  static UserDefaultsRegistry& shared() {
    // Allocated and left alive on purpose of lifetime: no static destructor can take the suites
    // away from code still running at exit.
    static auto* registry = new UserDefaultsRegistry;
    return *registry;
  }

  UserDefaults& suite(const QString& name) {
    QMutexLocker lock(&mutex);
    auto& slot = suites[name];
    // Made under the lock, so two threads asking for a new name get the same object. The
    // constructor just stores the name; no file is read while the registry is locked.
    if (!slot) slot = new UserDefaults(name);
    // A suite may be fetched before the application object exists; the hook is then left to a
    // later call.
    if (!quitHooked && QCoreApplication::instance()) {
      quitHooked = true;
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                       QCoreApplication::instance(), [] { shared().synchronizeAll(); });
    }
    return *slot;
  }

  // Hands out a copy of the pointers, so the callers can do slow file work without holding the
  // registry's lock. The pointers stay good because suites are not freed.
  std::vector<UserDefaults*> all() {
    QMutexLocker lock(&mutex);
    std::vector<UserDefaults*> out;
    for (auto& [name, suite] : suites) out.push_back(suite);
    return out;
  }

  void synchronizeAll() {
    for (UserDefaults* suite : all()) suite->synchronize();
  }
};

UserDefaults::UserDefaults(QString name) : name_(std::move(name)) {}

UserDefaults& UserDefaults::standard() { return suite(kStandardName); }

UserDefaults& UserDefaults::suite(const QString& name) {
  return UserDefaultsRegistry::shared().suite(name.isEmpty() ? QString(kStandardName) : name);
}

void UserDefaults::setSaveDelayForTesting(int milliseconds) { saveDelayMs = milliseconds; }

void UserDefaults::resetForTesting() {
  for (UserDefaults* suite : UserDefaultsRegistry::shared().all()) suite->reset();
}

// Loads first, because path_ is empty until then; asking for the path can therefore move a bad
// file aside.
QString UserDefaults::filePath() const {
  QMutexLocker lock(&mutex_);
  ensureLoadedLocked();
  return path_;
}

bool UserDefaults::boolForKey(const QString& key) const {
  const QVariant v = value(key);
  return isNumber(v) && v.toDouble() != 0.0;
}

qint64 UserDefaults::integerForKey(const QString& key) const {
  const QVariant v = value(key);
  // Returned directly, since a detour through double would lose digits above 2^53.
  if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
  if (!isNumber(v)) return 0;
  // Truncated like a C cast, but without the undefined behaviour outside the range.
  const double d = v.toDouble();
  if (std::isnan(d)) return 0;
  // As a double this literal is rounded up to 2^63, which no longer fits in qint64, so the
  // comparison has to include equality. In between, 3.9 gives 3 and -3.9 gives -3.
  if (d >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(d);
}

float UserDefaults::floatForKey(const QString& key) const { return static_cast<float>(doubleForKey(key)); }

double UserDefaults::doubleForKey(const QString& key) const {
  const QVariant v = value(key);
  return isNumber(v) ? v.toDouble() : 0.0;
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
  return typed<QString>(value(key), QMetaType::QString);
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const {
  return typed<QByteArray>(value(key), QMetaType::QByteArray);
}

std::optional<QDateTime> UserDefaults::dateForKey(const QString& key) const {
  return typed<QDateTime>(value(key), QMetaType::QDateTime);
}

std::optional<QVariantList> UserDefaults::arrayForKey(const QString& key) const {
  return typed<QVariantList>(value(key), QMetaType::QVariantList);
}

std::optional<QVariantMap> UserDefaults::dictionaryForKey(const QString& key) const {
  return typed<QVariantMap>(value(key), QMetaType::QVariantMap);
}

QVariant UserDefaults::objectForKey(const QString& key) const { return value(key); }

bool UserDefaults::hasKey(const QString& key) const { return value(key).isValid(); }

QStringList UserDefaults::keys() const {
  QMutexLocker lock(&mutex_);
  ensureLoadedLocked();
  return values_.keys();
}

bool UserDefaults::set(const QVariant& value, const QString& key) {
  if (!value.isValid()) {
    removeObject(key);
    return true;
  }
  QVariant stored = normalized(value);
  if (!stored.isValid()) {
    qWarning("UserDefaults %s: refused a value of type %s for \"%s\" (not a property list)",
             qPrintable(name_), value.typeName(), qPrintable(key));
    return false;
  }
  {
    // The value and the generation change under one lock, so a snapshot cannot pair new values
    // with an old number. The lock ends before the notification: mutex_ is not recursive, and a
    // listener reading this suite during the post would deadlock. Storing an equal value again
    // still counts as a change.
    QMutexLocker lock(&mutex_);
    ensureLoadedLocked();
    values_.insert(key, std::move(stored));
    changedLocked();
  }
  scheduleSave();
  postChange();
  return true;
}

void UserDefaults::removeObject(const QString& key) {
  {
    QMutexLocker lock(&mutex_);
    ensureLoadedLocked();
    // Removing an absent key is no change: nothing is saved or posted.
    if (values_.remove(key) == 0) return;
    changedLocked();
  }
  scheduleSave();
  postChange();
}

bool UserDefaults::synchronize() {
  // Held until the end, so a slower writer with an older snapshot cannot replace a newer file.
  QMutexLocker writing(&writeMutex_);
  QVariantMap snapshot;
  quint64 generation;
  QString path;
  {
    QMutexLocker lock(&mutex_);
    ensureLoadedLocked();
    if (generation_ == savedGeneration_) return true;
    if (writeBlocked_) {
      qWarning("UserDefaults %s: not saving over %s, which could not be moved aside", qPrintable(name_),
               qPrintable(path_));
      return false;
    }
    // The copy lets the file be written without mutex_, so readers and setters do not wait for the
    // disk.
    snapshot = values_;
    generation = generation_;
    path = path_;
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(encodeFile(snapshot)) < 0 || !file.commit()) {
    // savedGeneration_ stays as it was, so the change is still pending and the next synchronize()
    // tries again.
    qWarning("UserDefaults %s: could not write %s: %s", qPrintable(name_), qPrintable(path),
             qPrintable(file.errorString()));
    return false;
  }
  QMutexLocker lock(&mutex_);
  // Records the generation of the snapshot, not the current one. If the snapshot was 5 and a set()
  // during the write made it 6, 5 is stored and the next call writes again.
  savedGeneration_ = std::max(savedGeneration_, generation);
  return true;
}

QVariant UserDefaults::value(const QString& key) const {
  QMutexLocker lock(&mutex_);
  ensureLoadedLocked();
  return values_.value(key);
}

// The caller holds mutex_. loaded_ is set before the attempt, so a failed load is not repeated on
// each access; reset() clears it. Loading leaves both generations equal and is thus not saved
// back.
void UserDefaults::ensureLoadedLocked() const {
  if (loaded_) return;
  loaded_ = true;
  writeBlocked_ = false;
  values_.clear();
  path_ = directory() + "/" + fileNameFor(name_);
  // Only a file that is certainly absent means a new suite: one we may not even look at (a
  // folder without access), or that is no regular file or absurdly large, is as bad as a corrupt one.
  const StateFile file = readStateFile(path_);
  if (file.status == StateFile::Status::Missing) return;
  if (file.status == StateFile::Status::Refused) {
    moveAsideLocked(file.problem);
    return;
  }
  const QByteArray& bytes = file.data;
  QString why;
  auto parsed = parseFile(bytes, &why);
  if (!parsed) {
    moveAsideLocked("it is corrupt (" + why + ")");
    return;
  }
  values_ = std::move(parsed->values);
  if (parsed->skipped > 0) {
    // The good entries stay; the file as it was is kept, since the next save drops the bad ones.
    const QString copy = copyAside(path_);
    const bool kept = !copy.isEmpty();
    // Without a copy the original is the last place holding the skipped entries, so saving is
    // blocked; the good values can still be read.
    writeBlocked_ = !kept;
    qWarning("UserDefaults %s: skipped %d malformed value(s) in %s; %s", qPrintable(name_), parsed->skipped,
             qPrintable(path_), kept ? qPrintable("kept a copy as " + copy) : "could not keep a copy");
  }
}

// The caller holds mutex_ and has already emptied values_. After a successful move the path is
// free for the next save; otherwise saving stays blocked until reset().
void UserDefaults::moveAsideLocked(const QString& why) const {
  const QString aside = moveAside(path_);
  if (!aside.isEmpty()) {
    qWarning("UserDefaults %s: %s %s; moved it to %s and started empty", qPrintable(name_), qPrintable(path_),
             qPrintable(why), qPrintable(aside));
  } else {
    writeBlocked_ = true;
    qWarning("UserDefaults %s: %s %s and could not be moved aside; started empty and will not save",
             qPrintable(name_), qPrintable(path_), qPrintable(why));
  }
}

void UserDefaults::changedLocked() { ++generation_; }

void UserDefaults::postChange() const {
  NotificationCenter::shared().post(kDidChangeNotification, {{QStringLiteral("suite"), name_}});
}

void UserDefaults::scheduleSave() {
  auto* app = QCoreApplication::instance();
  // One timer serves all changes made while it runs, and the delay counts from the first of them.
  // Without an application there is no timer, and the change waits for another synchronize().
  if (!app || saveScheduled_.exchange(true)) return;
  auto start = [this] {
    QTimer::singleShot(saveDelayMs.load(), QCoreApplication::instance(), [this] {
      // Cleared before the save: a change that comes after the snapshot then starts its own timer.
      // In the other order it would find the flag still set and be left without one.
      saveScheduled_ = false;
      synchronize();
    });
  };
  if (QThread::currentThread() == app->thread()) {
    start();
  } else {
    // Queued from other threads, so that the timer and the save run on the application's thread.
    QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
  }
}

// Waits for a write in progress, then drops unsaved changes by making both generations equal. A
// timer still running finds nothing to write unless a new change came in between.
void UserDefaults::reset() {
  QMutexLocker writing(&writeMutex_);
  QMutexLocker lock(&mutex_);
  loaded_ = false;
  writeBlocked_ = false;
  values_.clear();
  path_.clear();
  generation_ = savedGeneration_ = 0;
}

}  // namespace foundation
