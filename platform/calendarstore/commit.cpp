#include "platform/calendarstore/commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <cerrno>
#include <cstring>

#include "platform/calendarstore/logging.h"
#include "platform/foundation/localization.h"

namespace calendarstore::detail {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

const char* const kWriteFailed = "The calendar could not be written: %1";

// 0, or the error that stopped the writing.
int writeAll(FileSystem& fs, int fd, const QByteArray& data) {
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = fs.write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += n;
  }
  return 0;
}

// A file that must not exist yet, written, synced and closed; removed again when that fails.
int writeNewFile(FileSystem& fs, const QString& path, const QByteArray& data, mode_t mode) {
  const QByteArray p = encoded(path);
  const int fd = fs.open(p, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  int err = writeAll(fs, fd, data);
  if (!err && fs.fsync(fd) != 0) err = errno;
  if (fs.close(fd) != 0 && !err) err = errno;
  if (err) fs.unlink(p);
  return err;
}

// Hidden, and named so that the store knows it for its own: ".<name>.<8 hex>.tmp".
std::expected<QString, int> writeTemporary(FileSystem& fs, const QString& path, const QByteArray& data,
                                           mode_t mode) {
  const QFileInfo info(path);
  const QString temp = info.path() + QLatin1String("/.") + info.fileName() + QLatin1Char('.') +
                       QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1String(".tmp");
  if (const int err = writeNewFile(fs, temp, data, mode)) return std::unexpected(err);
  return temp;
}

mode_t modeOf(const QString& path) {
  struct stat st;
  return ::stat(encoded(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
}

bool exists(const QString& path) {
  struct stat st;
  return ::lstat(encoded(path).constData(), &st) == 0;
}

// What a regular file holds; nullopt for anything else (a FIFO would block the reader).
std::optional<QByteArray> readRegular(const QString& path) {
  const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  QFile f;
  struct stat st;
  std::optional<QByteArray> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && f.open(fd, QIODevice::ReadOnly)) out = f.readAll();
  f.close();
  ::close(fd);
  return out;
}

// Calls a file system may not offer (vfat and exfat have no hard links, many FUSE mounts neither
// links nor no-replace renames).
bool notOfferedHere(int err) {
  return err == EPERM || err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

// Puts a written temporary file in place under a name that must not exist yet; 0 or the error
// (EEXIST when the name was taken).
int installNew(FileSystem& fs, QString& temp, const QString& path, const QByteArray& data) {
  const QByteArray t = encoded(temp), p = encoded(path);
  if (fs.link(t, p) == 0) {
    if (fs.unlink(t) == 0) temp.clear();  // else it is tried again with the other temporaries
    return 0;
  }
  int err = errno;
  if (!notOfferedHere(err)) return err;
  if (fs.renameNoReplace(t, p) == 0) {
    temp.clear();
    return 0;
  }
  err = errno;
  if (!notOfferedHere(err)) return err;
  err = writeNewFile(fs, path, data, modeOf(temp));
  if (!err && fs.unlink(t) == 0) temp.clear();
  return err;
}

struct Step {
  const FileChange* change = nullptr;
  QString target;  // the file written: the path, or the file its link points to
  QString temp;    // the new text, written and synced, until it is put in place
  std::optional<QByteArray> original;
  mode_t mode = 0644;  // the original's, for putting it back
  bool done = false;
};

// Takes back what the steps did, last first; whatever cannot be taken back is logged.
void undo(FileSystem& fs, std::vector<Step>& steps) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!it->done) continue;
    const FileChange& c = *it->change;
    bool ok = false;
    if (c.isNew) {
      ok = fs.unlink(encoded(c.path)) == 0;
    } else if (c.content) {
      ok = replaceFile(fs, it->target, *it->original).has_value();
    } else if (auto temp = writeTemporary(fs, c.path, *it->original, it->mode)) {
      ok = installNew(fs, *temp, c.path, *it->original) == 0;
      if (!temp->isEmpty()) fs.unlink(encoded(*temp));
    }
    if (!ok) qCWarning(lcCalendarStore).noquote() << "a failed save could not restore" << c.path;
  }
}

void syncFolders(FileSystem& fs, const std::vector<Step>& steps) {
  QSet<QString> folders;
  for (const Step& s : steps) {
    folders.insert(QFileInfo(s.change->path).path());
    folders.insert(QFileInfo(s.target).path());
  }
  for (const QString& folder : folders) syncFolder(fs, folder);
}

}  // namespace

Error storeError(const char* english, const QString& arg) {
  QString text = foundation::tr(english);
  if (!arg.isNull()) text = text.arg(arg);
  return Error{text};
}

Error systemError(const char* english, int err) {
  return storeError(english, QString::fromLocal8Bit(strerror(err)));
}

std::optional<FileStamp> stampAt(const QString& path) {
  struct stat st;
  if (::stat(encoded(path).constData(), &st) != 0) return std::nullopt;
  return FileStamp{path, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                   static_cast<qint64>(st.st_size), static_cast<quint64>(st.st_ino),
                   st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

std::expected<QHash<QString, QByteArray>, Error> applyChanges(FileSystem& fs,
                                                              const std::vector<FileChange>& changes) {
  auto conflict = [](const QString& path) {
    return std::unexpected(storeError("“%1” was changed by another program. Reopen it and try again.",
                                      QFileInfo(path).fileName()));
  };
  // New files first, then replacements, removals last: a move never loses its item.
  std::vector<Step> steps;
  for (int pass = 0; pass < 3; ++pass) {
    for (const FileChange& c : changes) {
      if ((c.isNew ? 0 : c.content ? 1 : 2) == pass) steps.push_back({&c, c.path});
    }
  }
  // Nothing is written unless every file is still as it was read.
  for (Step& s : steps) {
    const FileChange& c = *s.change;
    if (c.isNew) {
      if (exists(c.path)) return conflict(c.path);
      continue;
    }
    if (stampAt(c.path) != c.expected) return conflict(c.path);
    // An item that is a link keeps being one: the file it points to takes the new text.
    if (c.content && QFileInfo(c.path).isSymLink()) s.target = QFileInfo(c.path).canonicalFilePath();
    s.original = readRegular(s.target);
    s.mode = modeOf(s.target);
    if (!s.original || s.target.isEmpty()) return std::unexpected(systemError(kWriteFailed, EIO));
  }
  auto dropTemporaries = [&] {
    for (Step& s : steps) {
      if (!s.temp.isEmpty()) fs.unlink(encoded(s.temp));
      s.temp.clear();
    }
  };
  for (Step& s : steps) {
    if (!s.change->content) continue;
    auto temp = writeTemporary(fs, s.target, *s.change->content, s.mode);
    if (!temp) {
      dropTemporaries();
      return std::unexpected(systemError(kWriteFailed, temp.error()));
    }
    s.temp = *temp;
  }
  std::optional<Error> failed;
  for (Step& s : steps) {
    const FileChange& c = *s.change;
    int err = 0;
    if (c.isNew) {
      err = installNew(fs, s.temp, c.path, *c.content);
      if (err == EEXIST) failed = conflict(c.path).error();
    } else if (stampAt(c.path) != c.expected) {
      // Another program wrote since the first look: its text stays.
      failed = conflict(c.path).error();
    } else if (c.content) {
      if (fs.rename(encoded(s.temp), encoded(s.target)) != 0)
        err = errno;
      else
        s.temp.clear();
    } else if (fs.unlink(encoded(c.path)) != 0) {
      err = errno;
    }
    if (err && !failed)
      failed = systemError(c.content ? kWriteFailed : "The item could not be removed: %1", err);
    if (failed) break;
    s.done = true;
  }
  if (failed) undo(fs, steps);
  dropTemporaries();
  syncFolders(fs, steps);
  if (failed) return std::unexpected(*failed);
  QHash<QString, QByteArray> originals;
  for (const Step& s : steps) {
    if (s.original) originals.insert(s.change->path, *s.original);
  }
  return originals;
}

Result replaceFile(FileSystem& fs, const QString& path, const QByteArray& data) {
  auto temp = writeTemporary(fs, path, data, exists(path) ? modeOf(path) : 0644);
  if (!temp) return std::unexpected(systemError(kWriteFailed, temp.error()));
  if (fs.rename(encoded(*temp), encoded(path)) != 0) {
    const int err = errno;
    fs.unlink(encoded(*temp));
    return std::unexpected(systemError(kWriteFailed, err));
  }
  syncFolder(fs, QFileInfo(path).path());
  return {};
}

Result removeCalendarFolder(FileSystem& fs, const QString& folder) {
  const QByteArray f = encoded(folder);
  const QString parent = QFileInfo(folder).path();
  auto failed = [](int err) {
    return std::unexpected(systemError("The calendar could not be removed: %1", err));
  };
  struct stat st;
  if (::lstat(f.constData(), &st) != 0) return failed(errno);
  if (S_ISLNK(st.st_mode)) {
    if (fs.unlink(f) != 0) return failed(errno);
    syncFolder(fs, parent);
    return {};
  }
  // Out of sight in one step, then emptied of what is ours.
  const QFileInfo info(folder);
  const QString hidden = parent + QLatin1String("/.removed-") + info.fileName() + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
  if (fs.rename(f, encoded(hidden)) != 0) return failed(errno);
  const QDir dir(hidden);
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  static const QStringList kOwned{QStringLiteral("displayname"), QStringLiteral("color"),
                                  QStringLiteral(".quenby-calendar")};
  bool foreign = false;
  for (const QString& name : entries) {
    const QString path = hidden + QLatin1Char('/') + name;
    struct stat entry;
    const bool fileOrLink =
        ::lstat(encoded(path).constData(), &entry) == 0 && (S_ISREG(entry.st_mode) || S_ISLNK(entry.st_mode));
    const bool item =
        !name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive);
    const bool temporary = name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".tmp"));
    if (!fileOrLink || !(item || temporary || kOwned.contains(name)) || fs.unlink(encoded(path)) != 0)
      foreign = true;
  }
  if (!foreign && fs.rmdir(encoded(hidden)) == 0) {
    syncFolder(fs, parent);
    return {};
  }
  // Something that is not the store's stays, in the folder it was in.
  if (fs.rename(encoded(hidden), f) != 0)
    qCWarning(lcCalendarStore).noquote() << "what was left of a removed calendar is in" << hidden;
  syncFolder(fs, parent);
  return {};
}

int syncFolder(FileSystem& fs, const QString& folder) {
  const int fd = fs.open(encoded(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  int err = fs.fsync(fd) == 0 ? 0 : errno;
  fs.close(fd);
  // Some file systems cannot sync a folder at all; what they keep is up to them.
  if (err && err != EINVAL && err != ENOTSUP && err != EOPNOTSUPP)
    qCWarning(lcCalendarStore).noquote() << "the folder" << folder << "could not be synced:" << strerror(err);
  return err;
}

}  // namespace calendarstore::detail
