#pragma once
// The program's own small state files (settings, the search index, pending notifications),
// read without trusting what lies at their path: a FIFO would block the reader forever, a
// device or a huge file would fill the memory.

#include <QByteArray>
#include <QString>

namespace foundation {

inline constexpr qint64 kStateFileCap = 16 * 1024 * 1024;

struct StateFile {
  enum class Status { Missing, Read, Refused };
  Status status = Status::Missing;
  QByteArray data;
  QString problem;  // why it was refused, for the log: "is not a regular file", …
};

// Missing only when the file is certainly absent; anything else that cannot be read is refused.
StateFile readStateFile(const QString& path, qint64 cap = kStateFileCap);

// A free name beside the file for its bad copy: <path>.corrupt-<UTC time>[-n].
QString asideNameFor(const QString& path);
// Moves the file aside (without opening it); the name it went to, or empty when it stays.
QString moveAside(const QString& path);
// Keeps a copy aside before the good part of a partly bad file is written over it; the
// copy's name, or empty when no copy could be made.
QString copyAside(const QString& path);

}  // namespace foundation
