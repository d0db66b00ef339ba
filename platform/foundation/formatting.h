#pragma once

#include <QString>
#include <QStringList>

#include "platform/foundation/calendar.h"

namespace foundation {

enum class FormatStyle { None, Short, Medium, Long, Full };

// Wide "Monday", short "Mon", narrow "M".
enum class NameWidth { Wide, Short, Narrow };
// Stand-alone names head columns and titles; format names sit inside a date
// ("d MMMM"). Some languages decline them differently.
enum class NameContext { Standalone, Format };

// Every space character (U+00A0, U+2009, the U+202F that ICU puts before
// AM/PM …) as a plain space, so formatted times compare and trim as typed.
QString withPlainSpaces(QString text);

// Dates as text in a calendar's zone and locale, the way ICU formats them.
// ICU formatters are costly to build, so they are cached per locale, zone and
// pattern and shared between threads; a DateFormatter itself is a cheap value.
// Every text it returns has passed through withPlainSpaces.
class DateFormatter {
 public:
  explicit DateFormatter(Calendar calendar = Calendar::current());

  const Calendar& calendar() const { return calendar_; }
  // What its formats depend on: the locale, the zone and the week rule.
  const QString& cacheKey() const { return formatKey_; }

  // The locale's own date and time forms; both None gives an empty text.
  QString format(Date date, FormatStyle dateStyle, FormatStyle timeStyle) const;
  // A template of fields ("EEEE d MMMM", "jm") in the locale's order and punctuation.
  QString formatTemplate(Date date, const QString& skeleton) const;
  // A fixed ICU pattern, taken as written ("yyyyMMdd", "HH:mm").
  QString formatPattern(Date date, const QString& pattern) const;
  // The pattern the locale uses for a template ("jm" is "h:mm a" in en_US).
  QString patternForTemplate(const QString& skeleton) const;

  // Seven names, Sunday first.
  QStringList weekdaySymbols(NameWidth width, NameContext context = NameContext::Standalone) const;
  // Twelve names, January first.
  QStringList monthSymbols(NameWidth width, NameContext context = NameContext::Standalone) const;

  // "1st", "2nd" in English, "1." in German.
  QString ordinal(qint64 number) const;

 private:
  Calendar calendar_;
  QString localeKey_;  // cache key of the locale's ICU objects
  QString formatKey_;  // … and of formatters, which also hold the zone and week rule
};

}  // namespace foundation
