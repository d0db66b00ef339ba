#pragma once
// Small vdir stores written into temporary folders.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>
#include <ostream>

#include "platform/calendarstore/store.h"
#include "tests/support/environment.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace storetest {

inline void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(data);
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Wraps component lines into a calendar object with CRLF line ends.
inline QByteArray ics(const QByteArray& body) {
  QByteArray out =
      "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + body.trimmed() + "\nEND:VCALENDAR\n";
  return out.replace("\n", "\r\n");
}

inline QByteArray event(const QByteArray& uid, const QByteArray& lines) {
  return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20260101T000000Z\n" + lines.trimmed() + "\nEND:VEVENT\n";
}

// A store root with calendars made on demand: root/<source>/<calendar>/<file>.ics
class TempStore {
 public:
  TempStore() { QDir().mkpath(root()); }
  QString root() const { return dir_.path() + "/calendars"; }
  QString calendarFolder(const QString& source = "acct", const QString& calendar = "work") const {
    return root() + "/" + source + "/" + calendar;
  }
  QString put(const QString& file, const QByteArray& data, const QString& source = "acct",
              const QString& calendar = "work") const {
    const QString path = calendarFolder(source, calendar) + "/" + file;
    writeFile(path, data);
    return path;
  }

 private:
  QTemporaryDir dir_;
};

inline calendarstore::Date at(const char* isoLocal, const QByteArray& zone = "Europe/Berlin") {
  return testsupport::dateIn(isoLocal, zone);
}

// Local "yyyy-MM-ddTHH:mm" of a moment in a zone, for readable expectations.
inline QString local(calendarstore::Date d, const QByteArray& zone = "Europe/Berlin") {
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(d), QTimeZone(zone)).toString("yyyy-MM-ddTHH:mm");
}

// Completes the store's one reminder and reads the reminders back; none when it could not.
inline QList<calendarstore::ReminderPtr> completeTheReminder(calendarstore::Store& store) {
  using calendarstore::ReminderPredicate;
  const calendarstore::ReminderPtr r = store.reminders(ReminderPredicate::all()).value(0);
  if (!r) return {};
  r->isCompleted = true;
  if (!store.saveReminder(r)) return {};
  return store.reminders(ReminderPredicate::all());
}

}  // namespace storetest
