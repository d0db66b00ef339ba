#pragma once
// The store's writing side: changes planned in memory, written at commit.

#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/calendarstore/filesystem.h"
#include "platform/calendarstore/store.h"

namespace calendarstore::detail {

class IcsComponent;
struct FileRecord;

class Writer {
 public:
  // `takeIn` re-reads the named files (folder → names; "" = the whole folder) into the index.
  using TakeIn = std::function<void(const QHash<QString, QSet<QString>>&)>;
  Writer(const Store& store, TakeIn takeIn);

  Result saveEvent(const EventPtr& event, Span span, bool commit);
  Result removeEvent(const EventPtr& event, Span span, bool commit);
  Result saveReminder(const ReminderPtr& reminder, bool commit);
  Result removeReminder(const ReminderPtr& reminder, bool commit);
  Result saveCalendar(const std::shared_ptr<Calendar>& calendar, bool commit);
  Result removeCalendar(const CalendarPtr& calendar, bool commit);
  Result commit();
  void reset();
  // The system calls commits make (tests make them fail); nullptr: the real ones.
  void setFileSystem(FileSystem* fs);
  bool hasPendingChanges() const { return !files_.isEmpty() || !folderOps_.empty(); }

 private:
  struct Planned {
    std::optional<QByteArray> content;  // nullopt: the file goes
    std::optional<FileStamp> expected;  // the file as it was when the first change was planned
    bool isNew = false;
  };
  struct Loaded;
  struct Located;
  struct EventEdit;
  struct ReminderEdit;

  // Runs plan on top of what is pending and commits when asked; a failed plan drops what it added.
  // The item the plan changes (its identifiers, its file) is put back as it was when the plan
  // or the commit fails.
  Result planned(bool commit, const std::function<Result()>& plan, const CalendarItemPtr& item = nullptr);
  bool forgetUnwritten(const QString& path);
  Result finish(Result planned, bool commit, const QMap<QString, Planned>& before, size_t folderOps,
                size_t moved, size_t kept);
  // Puts the items planned from the `from`-th on back as they were before their plans.
  void restoreKept(size_t from);
  std::expected<Loaded, Error> load(const CalendarItem& item) const;
  // The event's file in a writable calendar, and the occurrence the event stands for in it.
  std::expected<Located, Error> locate(const Event& event) const;
  Result writable(const CalendarPtr& calendar, EntityType type) const;
  QString newItemPath(const QString& folder, QString& uid) const;
  void plan(const QString& path, std::optional<QByteArray> content, std::optional<FileStamp> expected,
            bool isNew);
  void planRemoval(const Loaded& loaded);
  Result planEvent(const EventPtr& event, Span span);
  // The four ways a save changes an event's file.
  void editSingleItem(EventEdit& edit);
  void detachOccurrence(EventEdit& edit);
  void editSeries(EventEdit& edit);
  void splitSeries(EventEdit& edit);
  // The file in place, or moved to the event's new calendar.
  void placeEditedFile(EventEdit& edit);
  Result planEventRemoval(const EventPtr& event, Span span);
  Result planReminder(const ReminderPtr& reminder);
  // The ways a save changes a reminder's file: its fields, or, when a repeating one is
  // completed, a done copy apart and the series moved on to its next date.
  std::optional<qint64> nextDate(const ReminderEdit& edit) const;
  void editReminder(ReminderEdit& edit);
  void completeOccurrence(ReminderEdit& edit, qint64 nextWall, const QString& folder);
  // The file in place, or moved to the reminder's new list (its folder).
  void placeReminderFile(ReminderEdit& edit, const QString& folder);
  // The file's items under a name of their own in another folder, with a new UID where theirs
  // is taken there: the path and the UID.
  std::pair<QString, QString> renameInto(Loaded& loaded, const QString& folder, const QString& uid) const;
  Result planNewItem(const std::shared_ptr<CalendarItem>& item);

  const Store& store_;
  TakeIn takeIn_;
  FileSystem* fs_ = &FileSystem::system();
  QMap<QString, Planned> files_;                                        // by path
  std::vector<std::pair<QString, std::function<Result()>>> folderOps_;  // calendar folder, operation
  std::vector<std::pair<std::weak_ptr<CalendarItem>, QString>> moved_;  // item, its path after commit
  // Each item planned since the last commit, and a copy of it from before its plan.
  std::vector<std::pair<std::weak_ptr<CalendarItem>, CalendarItemPtr>> kept_;
  // Files the store itself rewrote: what they held before, so that an item read before such a
  // write (another occurrence of the series, say) is still edited from what it was read as.
  struct OwnWrite {
    FileStamp written;
    QList<QPair<FileStamp, QByteArray>> earlier;
  };
  QHash<QString, OwnWrite> own_;
};

}  // namespace calendarstore::detail
