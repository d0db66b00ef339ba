#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <optional>

#include "platform/foundation/date.h"

// Finders of links, telephone numbers and dates in typed text. Each is a pure function of its
// arguments (the text, and where it matters "now", the zone and the locale), so callers may use
// them from any thread. Ranges count UTF-16 units, as QString does.
namespace foundation {

struct TextRange {
  qsizetype location = 0;
  qsizetype length = 0;
  qsizetype end() const { return location + length; }
  bool contains(qsizetype index) const { return index >= location && index < end(); }
  bool operator==(const TextRange&) const = default;
};

struct LinkMatch {
  TextRange range;
  QUrl url;  // a web address without a scheme gets "http://"; a mail address "mailto:"
};

// Web addresses with or without a scheme, and mail addresses, left to right. A full stop,
// comma or closing bracket at the end belongs to the sentence, not to the link.
QList<LinkMatch> detectLinks(const QString& text);
std::optional<LinkMatch> firstLink(const QString& text);

struct PhoneMatch {
  TextRange range;
  QString number;  // as typed
};

// Telephone numbers as dialled in the locale's region (international ones anywhere).
QList<PhoneMatch> detectPhoneNumbers(const QString& text, const QLocale& locale);
std::optional<PhoneMatch> firstPhoneNumber(const QString& text, const QLocale& locale);

struct DateMatch {
  TextRange range;
  Date date = 0;
  // Whether the text gave a time of day; without one the date is noon of its day.
  bool hasTime = false;
  // Seconds from `date` to the end of a typed range ("3-5pm", "for 2 hours"); 0 without one.
  double duration = 0;
  // An hour typed without "am" or "pm" that a word put in the evening ("tonight at 9:30",
  // "from 3 to 5pm").
  bool eveningByContext = false;
};

// The leftmost date expression, read against `now` in `zone` (wall-clock arithmetic):
// relative days ("today", "tomorrow", "Friday", "next week", "in 3 days"), dates in the
// locale's numeric order or with month names, times ("5pm", "17:30", "noon", "at 5",
// "10 Uhr") and ranges ("from 3 to 5pm", "for 2 hours"), in any order around each other.
// A time alone is its next occurrence; a date without a year its next occurrence too.
std::optional<DateMatch> firstDate(const QString& text, Date now, const QTimeZone& zone,
                                   const QLocale& locale);

}  // namespace foundation
