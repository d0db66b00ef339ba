/*
 * Reads a state file whole within a size cap, and sets a file aside under a free, time-stamped
 * name next to it. Reading reports a status with either the data or a phrase naming the problem;
 * the aside functions return the new path, or an empty string on failure. moveAside renames the
 * original, while copyAside reads it through readStateFile and leaves it in place.
 */
#include "platform/foundation/statefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <limits>

namespace foundation {

namespace {

StateFile refused(const QString& problem) { return {StateFile::Status::Refused, {}, problem}; }

QString mebibytes(qint64 bytes) { return QString::number(bytes / (1024 * 1024)); }

}  // namespace

StateFile readStateFile(const QString& path, qint64 cap) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st;
  if (::stat(name.constData(), &st) != 0) {
    // A path with nothing there is not a refusal: the caller gets a default StateFile without a
    // problem text.
    if (errno == ENOENT) return {};
    return refused(
        QStringLiteral("cannot be checked (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
  }
  if (!S_ISREG(st.st_mode)) return refused(QStringLiteral("is not a regular file"));
  if (st.st_size > cap) return refused(QStringLiteral("is larger than %1 MB").arg(mebibytes(cap)));
  // Not blocking, and checked again once open: the path may have changed in between.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return refused(QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
  StateFile out{StateFile::Status::Read, {}, {}};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refused(QStringLiteral("is not a regular file"));
  }
  out.data.reserve(static_cast<qsizetype>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out = refused(QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
      break;
    }
    if (n == 0) break;
    // The file may have grown since its size was checked, so the cap is applied again before each
    // append. Exactly cap bytes still pass.
    if (out.data.size() + n > cap) {
      out = refused(QStringLiteral("is larger than %1 MB").arg(mebibytes(cap)));
      break;
    }
    out.data.append(buffer, n);
  }
  ::close(fd);
  return out;
}

QString asideNameFor(const QString& path) {
  const QString base = path + ".corrupt-" + QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss");
  QString candidate = base;
  // exists() follows links and is false for a dangling one, so links are tested separately. A
  // second file set aside within the same second gets "-2".
  for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
    candidate = base + "-" + QString::number(n);
  return candidate;
}

QString moveAside(const QString& path) {
  const QString aside = asideNameFor(path);
  return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0 ? aside
                                                                                                  : QString();
}

QString copyAside(const QString& path) {
  const StateFile original = readStateFile(path, std::numeric_limits<qint64>::max());
  if (original.status != StateFile::Status::Read) return {};
  const QString aside = asideNameFor(path);
  QFile copy(aside);
  // NewOnly makes the open fail if something took the name after it was chosen, so no file is
  // overwritten.
  if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
      copy.write(original.data) != original.data.size())
    return {};
  return aside;
}

}  // namespace foundation
