/*
 * Turns text, parameter values, content lines and time zones into iCalendar text. Escaping works
 * on characters and folding on octets, so a value is escaped first, then joined to its property
 * name, and the whole line is folded last. vtimezone gathers a zone's clock changes for two
 * successive years and looks for weekday rules that fit both; it writes yearly rules if each
 * change has one, and dated single changes otherwise. Nothing is kept between calls.
 */
#include "platform/calendarstore/icalendartext.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace calendarstore {

namespace {

constexpr qsizetype kFoldAt = 75;  // octets per line, line end excluded

bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// Starts at Sunday so that Qt's dayOfWeek() % 7 is the index: Monday, 1, gives MO and Sunday, 7,
// gives 0 and so SU.
const char* const kDayCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Seconds appear only when there are some: 3600 gives +0100, -12600 gives -0330 and 1172 gives
// +001932. The digits come from the absolute value, since / and % on a negative number would carry
// the sign into them.
QByteArray offsetText(int seconds) {
  const int a = std::abs(seconds);
  QByteArray out = (seconds < 0 ? "-" : "+") + QByteArray::number(a / 3600).rightJustified(2, '0') +
                   QByteArray::number((a % 3600) / 60).rightJustified(2, '0');
  if (a % 60) out += QByteArray::number(a % 60).rightJustified(2, '0');
  return out;
}

QByteArray wallText(const QDateTime& wall) {
  return wall.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
}

struct Change {
  qint64 utc = 0;
  int offsetBefore = 0, offsetAfter = 0;
  bool daylight = false;
  QString name;
  // The clock reading at the change, still in the old offset. The shifted seconds are labelled UTC
  // so that Qt formats them without shifting again: a change at 01:00 UTC with offsetBefore 3600
  // reads 02:00.
  QDateTime wallBefore() const { return QDateTime::fromSecsSinceEpoch(utc + offsetBefore, QTimeZone::utc()); }
};

QList<Change> changesBetween(const QTimeZone& zone, qint64 from, qint64 to) {
  QList<Change> out;
  const auto list = zone.transitions(QDateTime::fromSecsSinceEpoch(from, QTimeZone::utc()),
                                     QDateTime::fromSecsSinceEpoch(to, QTimeZone::utc()));
  for (const QTimeZone::OffsetData& t : list) {
    const qint64 utc = t.atUtc.toSecsSinceEpoch();
    // One second before the change the old offset still holds.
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
  // An n of 5 can run into the next month; weekdayRule notices because it compares the result with
  // the real date.
  return d.addDays(7 * (n - 1));
}

// The weekday rule that gives the change's wall-clock date, checked against the next year's
// change of the same kind: "the last Sunday of March" rather than "the 5th".
std::optional<int> weekdayRule(const Change& change, const Change& nextYear) {
  const QDate d = change.wallBefore().date(), next = nextYear.wallBefore().date();
  if (change.wallBefore().time() != nextYear.wallBefore().time() || d.month() != next.month())
    return std::nullopt;
  // "Last" first where it fits: the 28th of March is the 4th Sunday in some years, the last in all.
  const int nth = (d.day() - 1) / 7 + 1;
  // 31 March 2024 lies in the last week, so -1 is tried first and also finds 30 March 2025. 10
  // March 2024 does not, so its nth, 2, is tried first and finds 9 March 2025.
  const bool inLastWeek = d.day() + 7 > d.daysInMonth();
  for (int n : {inLastWeek ? -1 : nth, inLastWeek ? nth : -1}) {
    if (nthWeekday(d.year(), d.month(), d.dayOfWeek(), n) == d &&
        nthWeekday(next.year(), next.month(), d.dayOfWeek(), n) == next)
      return n;
  }
  return std::nullopt;
}

// `start` is wall time in the offset before the change. An empty `rule` leaves out RRULE, which
// makes this a single change on that date.
QByteArray observance(const Change& c, const QDateTime& start, const QByteArray& rule) {
  const QByteArray kind = c.daylight ? "DAYLIGHT" : "STANDARD";
  QByteArray out = foldLine("BEGIN:" + kind);
  if (!c.name.isEmpty()) out += foldLine("TZNAME:" + escapeText(c.name));
  out += foldLine("TZOFFSETFROM:" + offsetText(c.offsetBefore)) +
         foldLine("TZOFFSETTO:" + offsetText(c.offsetAfter)) + foldLine("DTSTART:" + wallText(start));
  if (!rule.isEmpty()) out += foldLine("RRULE:" + rule);
  return out + foldLine("END:" + kind);
}

}  // namespace

// A single pass over the source, so the backslashes it adds are not escaped again.
QByteArray escapeText(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    switch (c.unicode()) {
      case '\\':
        out += QLatin1String("\\\\");
        break;
      case ';':
        out += QLatin1String("\\;");
        break;
      case ',':
        out += QLatin1String("\\,");
        break;
      case '\r':
        // Takes the LF of a CR LF pair along; otherwise one line break would come out as two.
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        out += QLatin1String("\\n");
        break;
      case '\n':
        out += QLatin1String("\\n");
        break;
      default:
        if (c == u'\t' || !isControl(c)) out += c;
    }
  }
  return out.toUtf8();
}

QByteArray quoteParameter(const QString& value) {
  QString out;
  // A quote becomes an apostrophe, as it would end a quoted value early. Control characters, tabs
  // and line breaks included, become spaces so that the words around them stay apart.
  for (QChar c : value) out += c == u'"' ? QChar(u'\'') : isControl(c) ? QChar(u' ') : c;
  if (out.contains(u':') || out.contains(u';') || out.contains(u',')) return '"' + out.toUtf8() + '"';
  return out.toUtf8();
}

QByteArray foldLine(const QByteArray& line) {
  QByteArray out;
  qsizetype from = 0;
  qsizetype room = kFoldAt;
  while (line.size() - from > room) {
    // `cut` is the first octet of the next piece. If it is a UTF-8 continuation octet (10xxxxxx),
    // it moves back to the start of that character, so a piece may be shorter than `room`.
    qsizetype cut = from + room;
    while (cut > from && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    // Without this step `from` would not advance and the loop would never end.
    if (cut == from) cut = from + room;  // no character start at all: not UTF-8, cut anyway
    out += line.mid(from, cut - from) + "\r\n ";
    from = cut;
    room = kFoldAt - 1;  // the leading space counts
  }
  return out + line.mid(from) + "\r\n";
}

QByteArray vtimezone(const QTimeZone& zone, foundation::Date at) {
  QByteArray out = foldLine("BEGIN:VTIMEZONE") + foldLine("TZID:" + zone.id());
  const QDateTime atZone = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(at), zone);
  const int year = atZone.date().year();
  const QList<Change> changes = changesBetween(zone, yearStart(year), yearStart(year + 1));
  const QList<Change> following = changesBetween(zone, yearStart(year + 1), yearStart(year + 2));

  QByteArray observances;
  // Changes are paired with next year's by position, so a different count already rules out yearly
  // rules.
  bool regular = !changes.isEmpty() && changes.size() == following.size();
  for (qsizetype i = 0; regular && i < changes.size(); ++i) {
    const Change& c = changes[i];
    const std::optional<int> n = weekdayRule(c, following[i]);
    if (!n || c.offsetBefore != following[i].offsetBefore || c.offsetAfter != following[i].offsetAfter) {
      regular = false;
      break;
    }
    // Stated from 1970 on, so that every earlier moment of the year falls under an observance.
    const QDateTime wall = c.wallBefore();
    // For the last Sunday of March at 02:00 this is 29 March 1970, which gives
    // DTSTART:19700329T020000 with BYMONTH=3;BYDAY=-1SU.
    const QDate first = nthWeekday(1970, wall.date().month(), wall.date().dayOfWeek(), *n);
    const QByteArray rule = "FREQ=YEARLY;BYMONTH=" + QByteArray::number(wall.date().month()) +
                            ";BYDAY=" + QByteArray::number(*n) + kDayCodes[wall.date().dayOfWeek() % 7];
    observances += observance(c, QDateTime(first, wall.time(), QTimeZone::utc()), rule);
  }
  if (!regular) {
    // The loop may have added rules before a later change failed; they must not stand beside the
    // dated changes.
    observances.clear();
    // The change in force at the start of the year, then the year's own.
    QList<Change> listed = changesBetween(zone, yearStart(year) - 2 * 366 * 86400LL, yearStart(year));
    // Keeps only the latest change of the 732 days before the year, relying on the list being in
    // time order.
    listed = listed.isEmpty() ? QList<Change>{} : QList<Change>{listed.last()};
    listed += changes;
    for (const Change& c : listed) observances += observance(c, c.wallBefore(), {});
    if (listed.isEmpty()) {
      const int offset = zone.offsetFromUtc(atZone);
      // Equal offsets before and after: nothing changes, so one observance from 1970 carries the
      // zone's offset.
      const Change fixed{0, offset, offset, false, zone.abbreviation(atZone)};
      observances += observance(fixed, QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()), {});
    }
  }
  return out + observances + foldLine("END:VTIMEZONE");
}

}  // namespace calendarstore
