/*
 * Keeps a list of calendar selections in the user defaults, plus one decoded object for the active
 * entry. load() fills the list, save() and removeSet() change it in memory and then write it back
 * whole, while encode() and decode() translate between stored dictionaries and CalendarSet
 * objects. The list, the active index and the active object share one mutex, and the methods
 * ending in Locked expect the caller to hold it, since a QMutex cannot be locked twice by one
 * thread. Edits to a CalendarSet reach the list only through save().
 */
#include "model/calendarsets.h"

#include <QMutexLocker>

#include "model/plistmanager.h"
#include "platform/foundation/colorarchive.h"
#include "platform/foundation/userdefaults.h"

namespace {

const char* const kName = "name";
const char* const kColor = "color";
const char* const kCalendars = "calendars";
const char* const kDefaultCalendar = "defaultCalendar";
const char* const kDefaultList = "defaultList";

// The type is checked first because toString() would also convert a number: a stored 5 counts as
// absent here, not as "5".
std::optional<QString> stringValue(const QVariantMap& map, const char* key) {
  const QVariant v = map.value(key);
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

// Only a stored dictionary reads as one.
QVariantMap asMap(const QVariant& v) {
  return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap{};
}

// An empty value deletes the key, so a field cleared on the set does not survive in the dictionary
// being updated.
template <typename T>
void putOrRemove(QVariantMap& map, const char* key, const std::optional<T>& value) {
  if (value)
    map.insert(key, *value);
  else
    map.remove(key);
}

}  // namespace

// --- CalendarSet -------------------------------------------------------------

std::optional<int> CalendarSet::id() const { return read(id_); }
void CalendarSet::setId(std::optional<int> value) { write(id_, std::move(value)); }
std::optional<QString> CalendarSet::name() const { return read(name_); }
void CalendarSet::setName(std::optional<QString> value) { write(name_, std::move(value)); }
std::optional<QColor> CalendarSet::color() const { return read(color_); }
void CalendarSet::setColor(std::optional<QColor> value) { write(color_, std::move(value)); }
std::optional<QVariantMap> CalendarSet::calendars() const { return read(calendars_); }
void CalendarSet::setCalendars(std::optional<QVariantMap> value) { write(calendars_, std::move(value)); }
std::optional<QString> CalendarSet::defaultCalendar() const { return read(defaultCalendar_); }
void CalendarSet::setDefaultCalendar(std::optional<QString> value) {
  write(defaultCalendar_, std::move(value));
}
std::optional<QString> CalendarSet::defaultList() const { return read(defaultList_); }
void CalendarSet::setDefaultList(std::optional<QString> value) { write(defaultList_, std::move(value)); }

bool CalendarSet::shows(const QString& calendarIdentifier, const char* visibilityKey) const {
  QMutexLocker lock(&mutex_);
  if (!calendars_) return true;
  const QVariant entry = calendars_->value(calendarIdentifier);
  if (entry.typeId() != QMetaType::QVariantMap) return true;
  const QVariant flag = entry.toMap().value(visibilityKey);
  // A stored Boolean false fails both tests and hides the calendar; an integer 0 is no Bool, so
  // the left test already answers true.
  return flag.typeId() != QMetaType::Bool || flag.toBool();
}

void CalendarSet::setShows(const QString& calendarIdentifier, const char* visibilityKey, bool visible) {
  // One lock spans reading, changing and storing back. Calling calendars() and then setCalendars()
  // would lock twice, and a flag set in between would be lost.
  QMutexLocker lock(&mutex_);
  QVariantMap all = calendars_.value_or(QVariantMap{});
  QVariantMap entry = asMap(all.value(calendarIdentifier));
  entry.insert(visibilityKey, visible);
  all.insert(calendarIdentifier, entry);
  calendars_ = std::move(all);
}

// --- CalendarSets ------------------------------------------------------------

CalendarSets& CalendarSets::shared() {
  // Creating the instance only binds the defaults; it holds no sets until load() has run.
  static CalendarSets sets(PlistManager::shared().defaults());
  return sets;
}

CalendarSets::CalendarSets(foundation::UserDefaults& defaults) : defaults_(defaults) {}

void CalendarSets::load() {
  QMutexLocker lock(&mutex_);
  sets_.clear();
  activeId_.reset();
  activeSet_.reset();
  const QVariant stored = defaults_.objectForKey(kSetsKey);
  if (!stored.isValid() || !defaults_.objectForKey(kActiveKey).isValid()) return;
  // A value that is no array holds no sets; elements that are no dictionaries
  // keep their positions and read as sets without fields.
  if (stored.typeId() == QMetaType::QVariantList) sets_ = stored.toList();
  const qint64 active = defaults_.integerForKey(kActiveKey);
  // The range is tested in 64 bits before narrowing to int. With three sets, a stored 3 is out of
  // range, so index 0 becomes active and is written back; with an empty list setActiveLocked()
  // returns early and nothing is active.
  if (active >= 0 && active < sets_.size()) {
    activeId_ = static_cast<int>(active);
    reloadActiveSetLocked();
  } else {
    setActiveLocked(0);
  }
}

void CalendarSets::setActive(int index) {
  QMutexLocker lock(&mutex_);
  setActiveLocked(index);
}

void CalendarSets::setActiveLocked(int index) {
  if (index < 0 || index >= sets_.size()) return;
  activeId_ = index;
  defaults_.set(qint64(index), kActiveKey);
  defaults_.synchronize();
  reloadActiveSetLocked();
}

CalendarSetPtr CalendarSets::set(int index) const {
  QMutexLocker lock(&mutex_);
  if (index < 0 || index >= sets_.size()) return nullptr;
  const QVariant storedActive = defaults_.objectForKey(kActiveKey);
  // The caller gets the shared object here, so its edits are visible to every holder of the active
  // set; the decoded one below belongs to the caller alone.
  if (activeSet_ && storedActive.isValid() && defaults_.integerForKey(kActiveKey) == index) return activeSet_;
  return decode(sets_.at(index), index);
}

void CalendarSets::save(const CalendarSet& set) {
  // The set's own mutex is taken while this one is held, by id() and by the getters in encode().
  // CalendarSet never calls back into the list, and that order must stay so to avoid a deadlock.
  QMutexLocker lock(&mutex_);
  const std::optional<int> id = set.id();
  if (!id || *id >= sets_.size()) {
    qWarning("CalendarSets: not saving a set with id %d, which names no stored set", id.value_or(-1));
    return;
  }
  if (*id < 0) {
    sets_.append(encode(set));
  } else {
    // Keys this program does not know survive a save.
    sets_[*id] = encode(set, asMap(sets_.at(*id)));
  }
  writeSetsLocked();
}

void CalendarSets::removeSet(int index) {
  QMutexLocker lock(&mutex_);
  if (index < 1 || index >= sets_.size()) return;
  sets_.removeAt(index);
  writeSetsLocked();
  // Entries after the removed one move down by one. With set 2 active, removing 1 would leave
  // index 2 naming another set, so the first takes over; removing 3 changes nothing. Index 0 still
  // exists, since only positions from 1 up are removed.
  if (activeId_ && *activeId_ >= index) setActiveLocked(0);
}

void CalendarSets::reloadActiveSet() {
  QMutexLocker lock(&mutex_);
  reloadActiveSetLocked();
}

void CalendarSets::reloadActiveSetLocked() {
  if (!activeId_ || *activeId_ < 0 || *activeId_ >= sets_.size()) return;
  // A new object replaces the old one instead of being refilled, so whoever still holds the
  // earlier pointer keeps the earlier contents.
  activeSet_ = decode(sets_.at(*activeId_), activeId_);
}

void CalendarSets::writeSetsLocked() {
  defaults_.set(sets_, kSetsKey);
  defaults_.synchronize();
}

QVariantList CalendarSets::sets() const {
  QMutexLocker lock(&mutex_);
  return sets_;
}

int CalendarSets::count() const {
  QMutexLocker lock(&mutex_);
  return static_cast<int>(sets_.size());
}

std::optional<int> CalendarSets::activeId() const {
  QMutexLocker lock(&mutex_);
  return activeId_;
}

CalendarSetPtr CalendarSets::activeSet() const {
  QMutexLocker lock(&mutex_);
  return activeSet_;
}

QVariantMap CalendarSets::encode(const CalendarSet& set, QVariantMap into) {
  putOrRemove(into, kName, set.name());
  // A colour that is present but invalid is treated like an absent one and removes the key.
  const std::optional<QColor> color = set.color();
  if (color && color->isValid())
    into.insert(kColor, foundation::encodeColor(*color));
  else
    into.remove(kColor);
  putOrRemove(into, kCalendars, set.calendars());
  putOrRemove(into, kDefaultCalendar, set.defaultCalendar());
  putOrRemove(into, kDefaultList, set.defaultList());
  return into;
}

// Never returns null: a field whose stored type does not match is left unset, and the others are
// still read.
CalendarSetPtr CalendarSets::decode(const QVariant& stored, std::optional<int> id) {
  auto set = std::make_shared<CalendarSet>();
  set->setId(id);
  const QVariantMap map = asMap(stored);
  set->setName(stringValue(map, kName));
  if (const QVariant data = map.value(kColor); data.typeId() == QMetaType::QByteArray)
    set->setColor(foundation::decodeColor(data.toByteArray()));
  if (const QVariant calendars = map.value(kCalendars); calendars.typeId() == QMetaType::QVariantMap)
    set->setCalendars(calendars.toMap());
  set->setDefaultCalendar(stringValue(map, kDefaultCalendar));
  set->setDefaultList(stringValue(map, kDefaultList));
  return set;
}
