/*
 * Turns the clock changes that Qt reports for a zone into iCalendar text. The changes in the year
 * of `at` and in the year after are paired by position; if every pair fits one weekday rule with
 * equal offsets, they are written as yearly observances. A single pair that fails sends the whole
 * zone back to dated changes, or to one fixed offset when no change is found. Wall-clock times are
 * held in QDateTime values marked UTC, so that no conversion shifts them.
 */
#include "model/vtimezone.h"

#include <QDateTime>
#include <optional>

namespace {

const char* const kDayCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The sign is taken first, since the divisions need a positive value. Seconds are written only
// when there are some: 20700 gives +0545, -12600 gives -0330.
QString offsetText(int seconds) {
  const QChar sign = seconds < 0 ? u'-' : u'+';
  const int a = std::abs(seconds);
  QString out = sign + QString::asprintf("%02d%02d", a / 3600, (a % 3600) / 60);
  if (a % 60) out += QString::asprintf("%02d", a % 60);
  return out;
}

struct Change {
  qint64 utc = 0;
  int offsetBefore = 0, offsetAfter = 0;
  bool daylight = false;
  QString name;
  // The clock reading at which the change strikes, by the offset still in force: 01:00 UTC with
  // offsetBefore 3600 reads 02:00.
  QDateTime wallBefore() const { return QDateTime::fromSecsSinceEpoch(utc + offsetBefore, QTimeZone::utc()); }
};

QList<Change> changesBetween(const QTimeZone& zone, qint64 from, qint64 to) {
  QList<Change> out;
  const auto list = zone.transitions(QDateTime::fromSecsSinceEpoch(from, QTimeZone::utc()),
                                     QDateTime::fromSecsSinceEpoch(to, QTimeZone::utc()));
  for (const QTimeZone::OffsetData& t : list) {
    const qint64 utc = t.atUtc.toSecsSinceEpoch();
    // The transition carries the offset after it, so the one before is read a second earlier.
    out.append({utc, zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc - 1, QTimeZone::utc())),
                t.offsetFromUtc, t.daylightTimeOffset > 0, t.abbreviation});
  }
  return out;
}

qint64 yearStart(int year) {
  return QDateTime(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

// The day of `weekday` (Qt's 1 = Monday) that is the n-th (−1: last) in a month.
QDate nthWeekday(int year, int month, int weekday, int n) {
  if (n < 0) {
    QDate d(year, month, QDate(year, month, 1).daysInMonth());
    while (d.dayOfWeek() != weekday) d = d.addDays(-1);
    return d;
  }
  QDate d(year, month, 1);
  while (d.dayOfWeek() != weekday) d = d.addDays(1);
  // With n = 5 this can run into the next month; the comparison in weekdayRule then fails, so such
  // a date never counts as a match.
  return d.addDays(7 * (n - 1));
}

// The weekday rule that gives the change's wall-clock date, checked against the next year's
// change of the same kind: "the last Sunday of March" rather than "the 5th".
std::optional<int> weekdayRule(const Change& change, const std::optional<Change>& nextYear) {
  if (!nextYear) return std::nullopt;
  const QDate d = change.wallBefore().date(), next = nextYear->wallBefore().date();
  if (change.wallBefore().time() != nextYear->wallBefore().time() || d.month() != next.month())
    return std::nullopt;
  // "Last" first where it fits: the 28th of March is the 4th Sunday in some years, the last in all.
  const int nth = (d.day() - 1) / 7 + 1;
  const bool inLastWeek = d.day() + 7 > d.daysInMonth();
  // 10 March 2024 gives nth = 2, and 9 March 2025, also a second Sunday, confirms it. 31 March
  // 2024 is tried as -1 first, and 30 March 2025 confirms that.
  for (int n : {inLastWeek ? -1 : nth, inLastWeek ? nth : -1}) {
    if (nthWeekday(d.year(), d.month(), d.dayOfWeek(), n) == d &&
        nthWeekday(next.year(), next.month(), d.dayOfWeek(), n) == next)
      return n;
  }
  return std::nullopt;
}

QStringList observance(const Change& c, const QDateTime& start, const QString& rule) {
  const QString kind = c.daylight ? QStringLiteral("DAYLIGHT") : QStringLiteral("STANDARD");
  QStringList out{QStringLiteral("BEGIN:") + kind};
  if (!c.name.isEmpty()) out.append(QStringLiteral("TZNAME:") + c.name);
  out.append({QStringLiteral("TZOFFSETFROM:") + offsetText(c.offsetBefore),
              QStringLiteral("TZOFFSETTO:") + offsetText(c.offsetAfter),
              QStringLiteral("DTSTART:") + start.toString(QStringLiteral("yyyyMMdd'T'HHmmss"))});
  if (!rule.isEmpty()) out.append(QStringLiteral("RRULE:") + rule);
  out.append(QStringLiteral("END:") + kind);
  return out;
}

}  // namespace

QStringList vtimezoneLines(const QTimeZone& zone, foundation::Date at) {
  QStringList out{QStringLiteral("BEGIN:VTIMEZONE"), QStringLiteral("TZID:") + QString::fromUtf8(zone.id())};
  const QDateTime atZone = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(at), zone);
  const int year = atZone.date().year();
  const QList<Change> changes = changesBetween(zone, yearStart(year), yearStart(year + 1));
  const QList<Change> following = changesBetween(zone, yearStart(year + 1), yearStart(year + 2));

  QStringList observances;
  bool regular = !changes.isEmpty() && changes.size() == following.size();
  for (qsizetype i = 0; regular && i < changes.size(); ++i) {
    const Change& c = changes[i];
    const std::optional<int> n = weekdayRule(c, following[i]);
    // A yearly observance states one pair of offsets, so a change whose offsets differ next year
    // cannot be written as a rule.
    if (!n || c.offsetBefore != following[i].offsetBefore || c.offsetAfter != following[i].offsetAfter) {
      regular = false;
      break;
    }
    // Stated from 1970 on, so that every earlier moment of the year falls under an observance.
    const QDateTime wall = c.wallBefore();
    // The second Sunday of March gives 8 March 1970, so DTSTART is itself a date the rule
    // produces.
    const QDate first = nthWeekday(1970, wall.date().month(), wall.date().dayOfWeek(), *n);
    const QString rule = QStringLiteral("FREQ=YEARLY;BYMONTH=%1;BYDAY=%2%3")
                             .arg(wall.date().month())
                             .arg(*n)
                             .arg(QLatin1String(kDayCodes[wall.date().dayOfWeek() % 7]));
    observances += observance(c, QDateTime(first, wall.time(), QTimeZone::utc()), rule);
  }
  if (!regular) {
    // Drops the rules gathered before the failing pair, which would otherwise stand beside the
    // dated changes.
    observances.clear();
    // The change in force at the start of the year, then the year's own.
    QList<Change> listed = changesBetween(zone, yearStart(year) - 2 * 366 * 86400LL, yearStart(year));
    listed = listed.isEmpty() ? QList<Change>{} : QList<Change>{listed.last()};
    listed += changes;
    for (const Change& c : listed) observances += observance(c, c.wallBefore(), {});
    if (listed.isEmpty()) {
      // No change in the year or in the stretch before it: both offsets are equal, and the
      // observance is STANDARD.
      const int offset = zone.offsetFromUtc(atZone);
      const Change fixed{0, offset, offset, false, zone.abbreviation(atZone)};
      observances += observance(fixed, QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()), {});
    }
  }
  out += observances;
  out.append(QStringLiteral("END:VTIMEZONE"));
  return out;
}
