#pragma once
// Putting a commit's files on disk so that a failure at any step loses nothing: every new text
// is written and synced first, each file is checked again right before it is replaced, new
// files never overwrite, nothing is removed before every replacement is in place, and the
// first failed step undoes the ones before it.

#include <QHash>
#include <QString>
#include <expected>
#include <optional>
#include <vector>

#include "platform/calendarstore/filesystem.h"
#include "platform/calendarstore/store.h"

namespace calendarstore::detail {

Error storeError(const char* english, const QString& arg = {});
Error systemError(const char* english, int err);

// The file as it is now (following a link), nullopt when there is none.
std::optional<FileStamp> stampAt(const QString& path);

struct FileChange {
  QString path;
  std::optional<QByteArray> content;  // nullopt: the file goes
  std::optional<FileStamp> expected;  // the file as it was read
  bool isNew = false;
};

// Applies all the changes or none; on success, what each replaced or removed file held before.
std::expected<QHash<QString, QByteArray>, Error> applyChanges(FileSystem& fs,
                                                              const std::vector<FileChange>& changes);

// A small file replaced whole (temporary file, rename, folder synced).
Result replaceFile(FileSystem& fs, const QString& path, const QByteArray& data);
// Removes a calendar: a linked-in folder loses only its link; a real one only what the store
// keeps in it (items, displayname, color, its metadata), and stays where anything else is left.
Result removeCalendarFolder(FileSystem& fs, const QString& folder);
// Makes the folder's entries durable (after renames, links and unlinks in it).
int syncFolder(FileSystem& fs, const QString& folder);

}  // namespace calendarstore::detail
