#pragma once

#include <QColor>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace foundation {
class UserDefaults;
}

// A named, coloured selection of calendars and reminder lists with its own
// default calendar and default list. The active set is shared between the main
// thread, which edits it, and the agenda loader, which reads it; every field is
// therefore read and written under the set's own lock.
class CalendarSet {
 public:
  // Keys of one entry of calendars(): a false value hides the calendar.
  static constexpr const char* kEventsVisible = "eventsVisible";
  static constexpr const char* kRemindersVisible = "remindersVisible";

  CalendarSet() = default;
  CalendarSet(const CalendarSet&) = delete;
  CalendarSet& operator=(const CalendarSet&) = delete;

  // Position in the stored list; negative for a new set that save() appends.
  std::optional<int> id() const;
  void setId(std::optional<int> id);
  std::optional<QString> name() const;
  void setName(std::optional<QString> name);
  std::optional<QColor> color() const;
  void setColor(std::optional<QColor> color);
  // Calendar identifier to a dictionary with the keys above.
  std::optional<QVariantMap> calendars() const;
  void setCalendars(std::optional<QVariantMap> calendars);
  std::optional<QString> defaultCalendar() const;
  void setDefaultCalendar(std::optional<QString> identifier);
  std::optional<QString> defaultList() const;
  void setDefaultList(std::optional<QString> identifier);

  // Whether the set shows the calendar for events (kEventsVisible) or reminders
  // (kRemindersVisible): only a stored false hides it; no entry, no key, or an
  // entry that is not a dictionary of Booleans shows it.
  bool shows(const QString& calendarIdentifier, const char* visibilityKey) const;
  // Writes one flag into the calendar's entry, keeping its other keys.
  void setShows(const QString& calendarIdentifier, const char* visibilityKey, bool visible);

 private:
  template <typename T>
  T read(const T& field) const {
    QMutexLocker lock(&mutex_);
    return field;
  }
  template <typename T>
  void write(T& field, T value) {
    QMutexLocker lock(&mutex_);
    field = std::move(value);
  }

  mutable QMutex mutex_;
  std::optional<int> id_;
  std::optional<QString> name_;
  std::optional<QColor> color_;
  std::optional<QVariantMap> calendars_;
  std::optional<QString> defaultCalendar_;
  std::optional<QString> defaultList_;
};

using CalendarSetPtr = std::shared_ptr<CalendarSet>;

// The stored list of calendar sets ("calendarSets") and the index of the active
// one ("activeCalendarSet") in the settings suite. Writes happen on the main
// thread; reads are safe from any thread.
class CalendarSets {
 public:
  static constexpr const char* kSetsKey = "calendarSets";
  static constexpr const char* kActiveKey = "activeCalendarSet";

  static CalendarSets& shared();
  explicit CalendarSets(foundation::UserDefaults& defaults);

  // Reads the stored list and active index; with either key missing there are
  // no sets and no active set.
  void load();
  // Ignores an index outside the list.
  void setActive(int index);
  // Nothing for an index outside the list; the active set object itself for the
  // stored active index, else a fresh set carrying the index as its id.
  CalendarSetPtr set(int index) const;
  // Appends a set with a negative id, replaces the one at its id otherwise. The
  // active set does not change.
  void save(const CalendarSet& set);
  // Any set but the first; removing the active set or one before it makes the
  // first set active.
  void removeSet(int index);
  void reloadActiveSet();

  // The stored entries in order; the position is the set's id.
  QVariantList sets() const;
  int count() const;
  std::optional<int> activeId() const;
  CalendarSetPtr activeSet() const;

  // The stored form of a set and back.
  static QVariantMap encode(const CalendarSet& set, QVariantMap into = {});
  static CalendarSetPtr decode(const QVariant& stored, std::optional<int> id);

 private:
  void setActiveLocked(int index);
  void reloadActiveSetLocked();
  void writeSetsLocked();

  foundation::UserDefaults& defaults_;
  mutable QMutex mutex_;
  QVariantList sets_;
  std::optional<int> activeId_;
  CalendarSetPtr activeSet_;
};
