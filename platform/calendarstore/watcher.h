#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

namespace calendarstore::detail {

// Watches folders (not recursively) for files created, written, renamed or removed in them.
// Qt's own watcher misses files rewritten in place, which some calendar tools do.
// The callback gets the folder and the name of the entry that changed (empty: the folder
// itself); both empty when events were lost and everything must be looked at again.
// `finished` is set where the change is complete as it is told (a file closed after writing,
// renamed into place or removed), not for one that may go on (a file created or written to).
class FolderWatcher {
 public:
  using Callback = std::function<void(const QString& folder, const QString& name, bool finished)>;
  explicit FolderWatcher(Callback changed);
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Watches exactly these folders from now on.
  void setFolders(const QStringList& folders);

 private:
  void readEvents();

  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  QHash<int, QString> byDescriptor_;
  QHash<QString, int> byFolder_;
  Callback changed_;
};

}  // namespace calendarstore::detail
