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
class FolderWatcher {
 public:
  explicit FolderWatcher(std::function<void(const QString& folder)> changed);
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
  std::function<void(const QString&)> changed_;
};

}  // namespace calendarstore::detail
