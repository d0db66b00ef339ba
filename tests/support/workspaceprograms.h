#pragma once
// Stand-ins for xdg-open and xdg-email, put in place for the workspace while they live: each
// call leaves its arguments, NUL-separated, in a file of its own.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/ui/workspace.h"
#include "tests/support/privatebus.h"

namespace testsupport {

class WorkspacePrograms {
 public:
  WorkspacePrograms() {
    for (const char* name : {"open", "email"}) {
      const QString script = dir.path() + "/" + name;
      const QByteArray at = dir.path().toUtf8();
      QFile file(script);
      file.open(QIODevice::WriteOnly | QIODevice::Truncate);
      file.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + at + "/$$.tmp\"\nmv \"" + at + "/$$.tmp\" \"" +
                 at + "/call-" + name + ".$(date +%s%N)\"\n");
      file.close();
      QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ui::Workspace::shared().setProgramsForTesting(dir.path() + "/open", dir.path() + "/email");
  }
  ~WorkspacePrograms() {
    ui::Workspace::shared().setProgramsForTesting(QStringLiteral("xdg-open"), QStringLiteral("xdg-email"));
  }
  // The arguments of every call so far, oldest first, after waiting for `count` of them.
  QList<QStringList> calls(const char* name, int count) {
    const auto files = [&] {
      return QDir(dir.path()).entryInfoList({QString("call-%1.*").arg(name)}, QDir::Files, QDir::Name);
    };
    waitUntil([&] { return files().size() >= count; }, 5000);
    QList<QStringList> all;
    for (const QFileInfo& info : files()) {
      QFile file(info.filePath());
      file.open(QIODevice::ReadOnly);
      QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
      arguments.removeLast();
      all.append(arguments);
    }
    return all;
  }
  // The files handed to the mail program with "--attach", in order.
  static QStringList attachedFiles(const QStringList& arguments) {
    QStringList files;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
      if (arguments[i] == "--attach") files.append(arguments[i + 1]);
    return files;
  }

  QTemporaryDir dir;
};

}  // namespace testsupport
