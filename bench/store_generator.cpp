#include "bench/store_generator.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <random>

namespace storebench {

namespace {

constexpr int kCalendars = 4;

const char* const kBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "TZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

QByteArray stamp(const QDateTime& t) { return t.toString("yyyyMMdd'T'HHmmss").toLatin1(); }

}  // namespace

QString generateStore(const QString& root, int items) {
  std::mt19937 rng(20260101);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const QDate first(2024, 1, 1);
  QString changeTarget;
  for (int c = 0; c < kCalendars; ++c) {
    const QString folder = root + QString("/account/calendar%1").arg(c);
    QDir().mkpath(folder);
    QFile name(folder + "/displayname");
    if (name.open(QIODevice::WriteOnly)) name.write(QString("Calendar %1").arg(c).toUtf8());
  }
  for (int i = 0; i < items; ++i) {
    const QString uid = QString("bench-%1@quenby").arg(i);
    const QDate day = first.addDays(pick(4 * 365));
    const QDateTime start(day, QTime(7 + pick(12), pick(4) * 15));
    const QDateTime end = start.addSecs(1800 * (1 + pick(4)));
    const int kind = i % 100;  // 0-9 weekly, 10-11 daily, rest single
    QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//quenby//bench//EN\r\n";
    ics += kBerlin;
    auto vevent = [&](const QByteArray& extra, const QDateTime& s, const QDateTime& e,
                      const QByteArray& title) {
      QByteArray v = "BEGIN:VEVENT\r\nUID:" + uid.toUtf8() + "\r\nDTSTAMP:20260101T000000Z\r\n";
      v += "DTSTART;TZID=Europe/Berlin:" + stamp(s) + "\r\nDTEND;TZID=Europe/Berlin:" + stamp(e) + "\r\n";
      v += "SUMMARY:" + title + "\r\nLOCATION:Room " + QByteArray::number(i % 50) + "\r\n" + extra;
      if (i % 10 < 3)
        v += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
      return v + "END:VEVENT\r\n";
    };
    const QByteArray title = "Item " + QByteArray::number(i);
    if (kind < 10) {
      ics += vevent("RRULE:FREQ=WEEKLY\r\n", start, end, title);
      if (kind < 5) {
        for (int k = 1; k <= 2; ++k) {
          const QDateTime rid = start.addDays(7 * 10 * k);
          ics += vevent("RECURRENCE-ID;TZID=Europe/Berlin:" + stamp(rid) + "\r\n", rid.addSecs(3600),
                        rid.addSecs(3600 + start.secsTo(end)), title + " (moved)");
        }
      }
    } else if (kind < 12) {
      ics += vevent("RRULE:FREQ=DAILY;COUNT=400\r\n", start, end, title);
    } else {
      ics += vevent({}, start, end, title);
    }
    ics += "END:VCALENDAR\r\n";
    const QString path = root + QString("/account/calendar%1/%2.ics").arg(i % kCalendars).arg(i);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(ics);
    if (kind == 50 && changeTarget.isEmpty()) changeTarget = path;
  }
  return changeTarget;
}

}  // namespace storebench
