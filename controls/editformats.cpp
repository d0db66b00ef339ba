/*
 * Builds the formats for date and time edits from the patterns ICU gives for the current calendar.
 * dateFormat and timeFormat pass a skeleton to pattern, which has fromIcuPattern translate the
 * result run by run through qtField.
 */
#include "controls/editformats.h"

#include "platform/foundation/calendar.h"
#include "platform/foundation/formatting.h"

namespace editformats {

namespace {

QString pattern(const char* skeleton) {
  return fromIcuPattern(foundation::DateFormatter(foundation::Calendar::current())
                            .patternForTemplate(QString::fromLatin1(skeleton)));
}

// The Qt letters for a run of one ICU letter; empty drops the run.
QString qtField(QChar letter, qsizetype count) {
  switch (letter.unicode()) {
    case 'y':
    case 'u':
      return QStringLiteral("yyyy");
    case 'M':
    case 'L':
      return QString(qMin<qsizetype>(count, 4), 'M');
    case 'd':
    case 'H':
    case 'h':
    case 'm':
    case 's':
      return QString(qMin<qsizetype>(count, 2), letter);
    // Qt has neither an hour from 1 to 24 nor one from 0 to 11, so each takes the Qt hour of the
    // same clock.
    case 'k':
      return QString(qMin<qsizetype>(count, 2), 'H');
    case 'K':
      return QString(qMin<qsizetype>(count, 2), 'h');
    case 'a':
    case 'b':
    case 'B':
      return QStringLiteral("AP");
    default:
      return {};
  }
}

}  // namespace

// "EEEE, d MMM y" becomes "d MMM yyyy": the weekday is dropped, and its comma with it because no
// field has been written yet.
QString fromIcuPattern(const QString& icu) {
  QString out;
  QString literal;  // text between fields, kept unless a dropped field leaves it dangling
  bool droppedLast = false;
  for (qsizetype i = 0; i < icu.size();) {
    const QChar c = icu[i];
    if (c == '\'') {
      const qsizetype end = icu.indexOf('\'', i + 1);
      const qsizetype stop = end < 0 ? icu.size() : end + 1;
      // The quotes stay in, as Qt quotes literal text the same way; an unclosed quote takes the
      // rest.
      literal += icu.mid(i, stop - i);
      i = stop;
      continue;
    }
    if (!c.isLetter() || c.unicode() > 127) {
      literal += c.isSpace() ? QChar(' ') : c;
      ++i;
      continue;
    }
    qsizetype run = 1;
    while (i + run < icu.size() && icu[i + run] == c) ++run;
    const QString field = qtField(c, run);
    if (!field.isEmpty()) {
      if (!out.isEmpty()) out += literal;
      out += field;
      literal.clear();
    } else if (out.isEmpty()) {
      literal.clear();
    }
    droppedLast = field.isEmpty();
    i += run;
  }
  // In "d MMM y G" the dropped era also takes the space before it.
  if (!droppedLast && !out.isEmpty()) out += literal;
  return out;
}

QString dateFormat() { return pattern("yMd"); }

QString timeFormat() { return pattern("jm"); }

QLocale locale() { return foundation::Calendar::current().locale(); }

}  // namespace editformats
