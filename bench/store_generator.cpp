/*
 * Writes calendar folders of .ics files with made-up events, as input for measuring and fuzzing.
 * Both generators first create the calendar folders, which writeItem relies on, then draw day,
 * time and length of each item from a random engine with a fixed seed and write the item as one
 * file. The kind of an item comes from its number, not from chance, so the mix does not depend on
 * the draws. Each generator returns the path of a single event for a caller to change, or an empty
 * string when there are too few items.
 */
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

// Wall-clock time without an offset, such as 20260318T080000; the caller names the zone in TZID.
QByteArray stamp(const QDateTime& t) { return t.toString("yyyyMMdd'T'HHmmss").toLatin1(); }

void makeCalendars(const QString& root) {
  for (int c = 0; c < kCalendars; ++c) {
    const QString folder = root + QString("/account/calendar%1").arg(c);
    QDir().mkpath(folder);
    QFile name(folder + "/displayname");
    if (name.open(QIODevice::WriteOnly)) name.write(QString("Calendar %1").arg(c).toUtf8());
  }
}

// One VEVENT of item `i`; a third of the items carry an alarm.
QByteArray vevent(int i, const QByteArray& extra, const QDateTime& s, const QDateTime& e,
                  const QByteArray& title, bool allDay = false) {
  // The UID depends on i alone, so an override made with the same i belongs to its series.
  QByteArray v =
      "BEGIN:VEVENT\r\nUID:bench-" + QByteArray::number(i) + "@quenby\r\nDTSTAMP:20260101T000000Z\r\n";
  if (allDay)
    v += "DTSTART;VALUE=DATE:" + s.date().toString("yyyyMMdd").toLatin1() +
         "\r\nDTEND;VALUE=DATE:" + e.date().toString("yyyyMMdd").toLatin1() + "\r\n";
  else
    v += "DTSTART;TZID=Europe/Berlin:" + stamp(s) + "\r\nDTEND;TZID=Europe/Berlin:" + stamp(e) + "\r\n";
  // extra holds whole property lines, each with its own line ending, and stands before the alarm,
  // since it belongs to the event.
  v += "SUMMARY:" + title + "\r\nLOCATION:Room " + QByteArray::number(i % 50) + "\r\n" + extra;
  // Holds for items whose number ends in 0, 1 or 2, so three in ten.
  if (i % 10 < 3)
    v += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
  return v + "END:VEVENT\r\n";
}

// Item `i`'s file in one of the calendars, its events wrapped with the zone they use.
QString writeItem(const QString& root, int i, const QByteArray& events) {
  const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//quenby//bench//EN\r\n" +
                         QByteArray(kBerlin) + events + "END:VCALENDAR\r\n";
  const QString path = root + QString("/account/calendar%1/%2.ics").arg(i % kCalendars).arg(i);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(ics);
  return path;
}

}  // namespace

QString generateStore(const QString& root, int items) {
  std::mt19937 rng(20260101);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const QDate first(2024, 1, 1);
  QString changeTarget;
  makeCalendars(root);
  for (int i = 0; i < items; ++i) {
    const QDate day = first.addDays(pick(4 * 365));
    const QDateTime start(day, QTime(7 + pick(12), pick(4) * 15));
    const QDateTime end = start.addSecs(1800 * (1 + pick(4)));
    const int kind = i % 100;  // 0-9 weekly, 10-11 daily, rest single
    QByteArray events;
    const QByteArray title = "Item " + QByteArray::number(i);
    if (kind < 10) {
      events += vevent(i, "RRULE:FREQ=WEEKLY\r\n", start, end, title);
      if (kind < 5) {
        for (int k = 1; k <= 2; ++k) {
          // RECURRENCE-ID names the start the series would have had, here 10 and 20 weeks on; the
          // override is then put an hour later. A series from 5 January 2026 at 09:00 has 16 March
          // and 25 May moved to 10:00.
          const QDateTime rid = start.addDays(7 * 10 * k);
          events += vevent(i, "RECURRENCE-ID;TZID=Europe/Berlin:" + stamp(rid) + "\r\n", rid.addSecs(3600),
                           rid.addSecs(3600 + start.secsTo(end)), title + " (moved)");
        }
      }
    } else if (kind < 12) {
      events += vevent(i, "RRULE:FREQ=DAILY;COUNT=400\r\n", start, end, title);
    } else {
      events += vevent(i, {}, start, end, title);
    }
    const QString path = writeItem(root, i, events);
    // Kind 50 is a single event, first met at item 50, which lands in calendar2/50.ics.
    if (kind == 50 && changeTarget.isEmpty()) changeTarget = path;
  }
  return changeTarget;
}

QString generateDecade(const QString& root, int items) {
  std::mt19937 rng(20170101);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const QDate first(2017, 1, 1);
  const int days = int(first.daysTo(QDate(2027, 12, 31)));
  QString changeTarget;
  makeCalendars(root);
  for (int i = 0; i < items; ++i) {
    const QDate day = first.addDays(pick(days));
    const QDateTime start(day, QTime(7 + pick(12), pick(4) * 15));
    const QDateTime end = start.addSecs(1800 * (1 + pick(4)));
    const int kind = i % 200;  // 0-1 weekly, 2 daily, 3-22 all-day, rest single
    const QByteArray title = "Item " + QByteArray::number(i);
    QByteArray events;
    // UNTIL lies 26 to 103 weeks on and is written in UTC, as iCalendar asks when the start names
    // a zone.
    if (kind < 2) {
      // Three in four series end, after half a year to two years.
      const QByteArray until =
          pick(4) == 0
              ? QByteArray()
              : ";UNTIL=" +
                    start.addDays(7 * (26 + pick(78))).toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1();
      events += vevent(i, "RRULE:FREQ=WEEKLY" + until + "\r\n", start, end, title);
    } else if (kind < 3) {
      events += vevent(i, "RRULE:FREQ=DAILY;COUNT=" + QByteArray::number(10 + pick(50)) + "\r\n", start, end,
                       title);
    } else if (kind < 23) {
      // DTEND of an all-day event is the day after its last one, so 1 to 3 added days make an
      // event of 1 to 3 days.
      events += vevent(i, {}, QDateTime(day, {}), QDateTime(day.addDays(1 + pick(3)), {}), title, true);
    } else {
      events += vevent(i, {}, start, end, title);
    }
    const QString path = writeItem(root, i, events);
    if (kind == 100 && changeTarget.isEmpty()) changeTarget = path;
  }
  return changeTarget;
}

}  // namespace storebench
