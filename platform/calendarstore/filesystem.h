#pragma once
// The system calls the store makes when it writes: one place, so that a test can make any of
// them fail at a chosen step (or let another program write in between) and check what is left.

#include <sys/types.h>

#include <QByteArray>

namespace calendarstore {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Each returns what the system call returns and sets errno when it fails.
  virtual int open(const QByteArray& path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const char* data, size_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const QByteArray& from, const QByteArray& to);
  // Fails with EEXIST when `to` exists; EINVAL where the file system cannot do it.
  virtual int renameNoReplace(const QByteArray& from, const QByteArray& to);
  virtual int link(const QByteArray& from, const QByteArray& to);
  virtual int unlink(const QByteArray& path);
  virtual int mkdir(const QByteArray& path, mode_t mode);
  virtual int rmdir(const QByteArray& path);

  // The real calls.
  static FileSystem& system();
};

}  // namespace calendarstore
