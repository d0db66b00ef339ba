/*
 * Turns inotify events on a set of folders into calls of one callback. The constructor opens a
 * non-blocking descriptor and ties it to the Qt event loop, setFolders brings the kernel's watches
 * in line with a wanted list, and readEvents empties the descriptor whenever it becomes readable.
 * Two hashes, folder to watch descriptor and back, link the two sides and have to change together.
 */
#include "platform/calendarstore/watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>

#include "platform/calendarstore/logging.h"

namespace calendarstore::detail {

namespace {

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                           IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Dot-files (locks, temporary files of writers) and .tmp files are no change of an item.
bool ignored(const char* name) {
  if (!name || !*name) return false;
  if (name[0] == '.') return true;
  const size_t len = strlen(name);
  return len >= 4 && strcmp(name + len - 4, ".tmp") == 0;
}

}  // namespace

FolderWatcher::FolderWatcher(Callback changed) : changed_(std::move(changed)) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    qCWarning(lcCalendarStore, "cannot watch for changes (inotify unavailable)");
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

FolderWatcher::~FolderWatcher() {
  // The notifier goes before the descriptor is closed, as it must not go on polling a closed one.
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

void FolderWatcher::setFolders(const QStringList& folders) {
  if (fd_ < 0) return;
  const QSet<QString> wanted(folders.begin(), folders.end());
  for (auto it = byFolder_.begin(); it != byFolder_.end();) {
    if (wanted.contains(it.key())) {
      ++it;
      continue;
    }
    inotify_rm_watch(fd_, it.value());
    byDescriptor_.remove(it.value());
    it = byFolder_.erase(it);
  }
  for (const QString& folder : folders) {
    if (byFolder_.contains(folder)) continue;
    const int wd = inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kMask);
    // A folder that cannot be watched enters neither hash, so the next setFolders call tries it
    // again.
    if (wd < 0) continue;
    byFolder_.insert(folder, wd);
    byDescriptor_.insert(wd, folder);
  }
}

void FolderWatcher::readEvents() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // Once the queue is empty the non-blocking read fails, and that ends the loop.
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        changed_({}, {}, false);
        continue;
      }
      // The kernel also sends this after setFolders removed a watch; take() then yields an empty
      // string and nothing more is removed.
      if (e->mask & IN_IGNORED) {
        byFolder_.remove(byDescriptor_.take(e->wd));
        continue;
      }
      if (e->len > 0 && ignored(e->name)) continue;
      const QString folder = byDescriptor_.value(e->wd);
      constexpr uint32_t kFinished = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
      if (!folder.isEmpty())
        changed_(folder, e->len > 0 ? QFile::decodeName(e->name) : QString(),
                 (e->mask & kFinished) && !(e->mask & IN_ISDIR));
    }
  }
}

}  // namespace calendarstore::detail
