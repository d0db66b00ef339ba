/*
 * Passes each call straight to the system function beneath it, so results, short writes and errno
 * reach the caller as they are. The leading `::` matters: without it a call such as `close(fd)`
 * would find the member itself and recurse without end.
 */
#include "platform/calendarstore/filesystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calendarstore {

int FileSystem::open(const QByteArray& path, int flags, mode_t mode) {
  return ::open(path.constData(), flags, mode);
}
ssize_t FileSystem::write(int fd, const char* data, size_t size) { return ::write(fd, data, size); }
int FileSystem::fsync(int fd) { return ::fsync(fd); }
int FileSystem::close(int fd) { return ::close(fd); }
int FileSystem::rename(const QByteArray& from, const QByteArray& to) {
  return ::rename(from.constData(), to.constData());
}
// RENAME_NOREPLACE makes the check and the rename one atomic step.
int FileSystem::renameNoReplace(const QByteArray& from, const QByteArray& to) {
  return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
}
int FileSystem::link(const QByteArray& from, const QByteArray& to) {
  return ::link(from.constData(), to.constData());
}
int FileSystem::unlink(const QByteArray& path) { return ::unlink(path.constData()); }
int FileSystem::mkdir(const QByteArray& path, mode_t mode) { return ::mkdir(path.constData(), mode); }
int FileSystem::rmdir(const QByteArray& path) { return ::rmdir(path.constData()); }

// One shared instance, built on first use.
FileSystem& FileSystem::system() {
  static FileSystem real;
  return real;
}

}  // namespace calendarstore
