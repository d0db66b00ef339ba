#pragma once
// khal, a second, independent vdir client, over one calendar folder of its own configuration:
// what it lists is what another user's program makes of our files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "tests/support/environment.h"

namespace testsupport {

class Khal {
 public:
  static bool installed() { return !QStandardPaths::findExecutable("khal").isEmpty(); }

  // Reads and writes `calendarFolder` as its calendar "test", on the clock of Europe/Berlin.
  explicit Khal(const QString& calendarFolder) {
    QDir().mkpath(calendarFolder);
    const QString path = xdg_.configHome() + "/khal/config";
    QDir().mkpath(QFileInfo(path).path());
    QFile config(path);
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    config.write("[calendars]\n[[test]]\npath = " + calendarFolder.toUtf8() +
                 "\ntype = calendar\n\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                 "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                 "longdatetimeformat = %Y-%m-%d %H:%M\nlocal_timezone = Europe/Berlin\n"
                 "default_timezone = Europe/Berlin\n");
  }

  QByteArray run(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", xdg_.configHome());
    env.insert("XDG_DATA_HOME", xdg_.dataHome());
    env.insert("TZ", "Europe/Berlin");
    p.setProcessEnvironment(env);
    p.start("khal", args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      ADD_FAILURE() << "khal " << args.join(' ').toStdString() << ": "
                    << p.readAllStandardError().toStdString();
    }
    return p.readAllStandardOutput();
  }

  // "start|end|title" of every event in [from, to] (days), once each, sorted.
  QStringList listing(const char* from, const char* to) {
    QStringList out =
        QString::fromUtf8(run({"list", "--format", "{start}|{end}|{title}", "--day-format", "", from, to}))
            .split('\n', Qt::SkipEmptyParts);
    out.removeDuplicates();
    out.sort();
    return out;
  }

 private:
  ScopedXdg xdg_;
};

}  // namespace testsupport
