/*
 * Turns dates and numbers into localized text through ICU objects that are built once and reused.
 * DateFormatter reduces its calendar to key strings; format calls add the style or pattern and go
 * through the cache for that object type, which builds the object on first request and runs the
 * work under that entry's lock. Templates are first resolved to a pattern, itself cached, and then
 * formatted like a fixed one. When ICU cannot build an object, the caller gets a fallback: empty
 * text or list, the skeleton, or the plain number.
 */
#include "platform/foundation/formatting.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QDateTime>
#include <QHash>
#include <memory>
#include <mutex>

#include "platform/foundation/icusupport.h"

namespace foundation {
namespace {

icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale) { return icu::Locale(icusupport::localeId(locale).c_str()); }

// ICU's zone of the same id; a zone ICU does not know keeps at least its offset.
std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone& zone) {
  if (zone.isValid()) {
    // ICU answers an id it does not know with its unknown zone rather than null, so the result is
    // compared with that zone too.
    std::unique_ptr<icu::TimeZone> known(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(zone.id()))));
    if (known && *known != icu::TimeZone::getUnknown()) return known;
  }
  // The fixed offset is the one in force now, so it follows no daylight-saving change. Qt gives
  // seconds and ICU takes milliseconds: 7200 becomes 7200000. An invalid zone gets offset 0.
  int offset = zone.isValid() ? zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) : 0;
  return std::make_unique<icu::SimpleTimeZone>(offset * 1000, toIcu(QString::fromUtf8(zone.id())));
}

// ICU objects built once per key and kept for the process. ICU formatters are
// not safe to use from two threads at once, so each entry has its own lock.
template <typename T>
class Cache {
 public:
  // make() builds the object (nullptr when ICU cannot); use(T*) runs under the entry's lock.
  template <typename Make, typename Use>
  auto with(const QString& key, Make make, Use use) {
    std::shared_ptr<Entry> entry;
    {
      // The map stays locked while make() runs, so two threads asking for a new key build it once.
      // make() must not call with() on the same cache, as std::mutex is not recursive; another
      // type's cache has its own mutex.
      std::lock_guard lock(mutex_);
      auto& slot = entries_[key];
      if (!slot) {
        slot = std::make_shared<Entry>();
        // A null result is kept as well: a key whose object could not be built is not tried again,
        // and use() has to handle nullptr.
        slot->object = make();
      }
      // The copy keeps the entry reachable once the map is unlocked, when another insertion may
      // rehash it and invalidate slot.
      entry = slot;
    }
    std::lock_guard lock(entry->mutex);
    return use(entry->object.get());
  }

 private:
  struct Entry {
    std::mutex mutex;
    std::unique_ptr<T> object;
  };
  std::mutex mutex_;
  QHash<QString, std::shared_ptr<Entry>> entries_;
};

// One cache per kind of ICU object.
template <typename T>
Cache<T>& cached() {
  static Cache<T> cache;
  return cache;
}

icu::DateFormat::EStyle icuStyle(FormatStyle style) {
  switch (style) {
    case FormatStyle::None:
      return icu::DateFormat::kNone;
    case FormatStyle::Short:
      return icu::DateFormat::kShort;
    case FormatStyle::Medium:
      return icu::DateFormat::kMedium;
    case FormatStyle::Long:
      return icu::DateFormat::kLong;
    case FormatStyle::Full:
      return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

// Formats with the cached formatter under `key`, built by make() in the
// calendar's zone and with its week rule (week numbers in a pattern then agree
// with Calendar::weekOfYear).
template <typename Make>
QString formatWith(const Calendar& calendar, const QString& key, Date date, Make make) {
  // make() and the calendar's settings are used only when the key is new, so the key has to
  // contain everything they depend on; otherwise a call would get a formatter set up for another
  // calendar.
  return cached<icu::DateFormat>().with(
      key,
      [&]() -> std::unique_ptr<icu::DateFormat> {
        std::unique_ptr<icu::DateFormat> format = make();
        if (!format) return nullptr;
        // getCalendar() is read-only, so a clone is changed and handed back; both adopt calls take
        // ownership, hence release(). The zone comes last because the formatter stores it in its
        // current calendar: set between clone and adoptCalendar, it would go with the old one.
        std::unique_ptr<icu::Calendar> weeks(format->getCalendar()->clone());
        weeks->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(calendar.firstWeekday()));
        weeks->setMinimalDaysInFirstWeek(static_cast<uint8_t>(calendar.minimumDaysInFirstWeek()));
        format->adoptCalendar(weeks.release());
        format->adoptTimeZone(icuZone(calendar.timeZone()).release());
        return format;
      },
      [&](icu::DateFormat* format) {
        if (!format) return QString();
        icu::UnicodeString text;
        // Date counts seconds and ICU milliseconds: 1.5 becomes 1500.
        format->format(date * 1000.0, text);
        return withPlainSpaces(fromIcu(text));
      });
}

QString generatedPattern(const QLocale& locale, const QString& localeKey, const QString& skeleton) {
  return cached<icu::DateTimePatternGenerator>().with(
      localeKey,
      [&]() -> std::unique_ptr<icu::DateTimePatternGenerator> {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
        return U_SUCCESS(status) ? std::move(generator) : nullptr;
      },
      [&](icu::DateTimePatternGenerator* generator) {
        if (!generator) return skeleton;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        return U_SUCCESS(status) ? fromIcu(pattern) : skeleton;
      });
}

// Finding the best pattern costs more than formatting, so the answers are kept too.
QString bestPattern(const QLocale& locale, const QString& localeKey, const QString& skeleton) {
  // A missing pattern is built with this cache locked and then locks the generator cache; nothing
  // takes the two in the opposite order, so they cannot deadlock. A skeleton returned as fallback
  // is remembered too.
  return cached<QString>().with(
      skeleton + u'|' + localeKey,
      [&] { return std::make_unique<QString>(generatedPattern(locale, localeKey, skeleton)); },
      [](QString* pattern) { return *pattern; });
}

icu::DateFormatSymbols::DtWidthType icuWidth(NameWidth width) {
  switch (width) {
    case NameWidth::Wide:
      return icu::DateFormatSymbols::WIDE;
    case NameWidth::Short:
      // ICU's own SHORT width would give "Mo" in English; ABBREVIATED gives "Mon".
      return icu::DateFormatSymbols::ABBREVIATED;
    case NameWidth::Narrow:
      return icu::DateFormatSymbols::NARROW;
  }
  return icu::DateFormatSymbols::WIDE;
}

icu::DateFormatSymbols::DtContextType icuContext(NameContext context) {
  return context == NameContext::Standalone ? icu::DateFormatSymbols::STANDALONE
                                            : icu::DateFormatSymbols::FORMAT;
}

// ICU's weekday arrays start with an empty slot (its weekdays count from 1).
enum class SymbolKind { Weekdays, Months };

QStringList symbols(const QLocale& locale, const QString& localeKey, SymbolKind kind, NameWidth width,
                    NameContext context) {
  // One table holds every width and context of its locale, so the locale alone is the key. The
  // array belongs to the table, so the names are copied out while the entry is locked.
  return cached<icu::DateFormatSymbols>().with(
      localeKey,
      [&]() -> std::unique_ptr<icu::DateFormatSymbols> {
        UErrorCode status = U_ZERO_ERROR;
        auto table = std::make_unique<icu::DateFormatSymbols>(icuLocale(locale), status);
        return U_SUCCESS(status) ? std::move(table) : nullptr;
      },
      [&](icu::DateFormatSymbols* table) {
        QStringList names;
        if (!table) return names;
        int32_t count = 0;
        const icu::UnicodeString* array =
            kind == SymbolKind::Weekdays ? table->getWeekdays(count, icuContext(context), icuWidth(width))
                                         : table->getMonths(count, icuContext(context), icuWidth(width));
        // Weekdays come as 8 entries, of which 1 to 7 are taken, Sunday first; months are taken
        // from 0.
        for (int32_t i = kind == SymbolKind::Weekdays ? 1 : 0; i < count; ++i)
          names.append(withPlainSpaces(fromIcu(array[i])));
        return names;
      });
}

}  // namespace

namespace icusupport {

// Joins language, script and territory: Serbian in Latin script for Serbia gives
// sr_Latn_RS@calendar=gregorian. Qt's C locale has no language code, so it maps to ICU's POSIX
// variant of English.
std::string localeId(const QLocale& locale) {
  if (locale.language() == QLocale::C) return "en_US_POSIX@calendar=gregorian";
  // name() drops the script, which tells sr_Latn_RS from sr_RS.
  QString id = locale.name().section(u'_', 0, 0) + u'_' + QLocale::scriptToCode(locale.script()) + u'_' +
               QLocale::territoryToCode(locale.territory());
  return (id + QStringLiteral("@calendar=gregorian")).toStdString();
}

}  // namespace icusupport

// Replaces one unit by one, so the length stays. Tabs and line breaks are not in this category and
// are kept.
QString withPlainSpaces(QString text) {
  for (QChar& ch : text)
    if (ch.category() == QChar::Separator_Space) ch = u' ';
  return text;
}

// The keys read calendar_, not the moved-from parameter, and so rely on the order in which the
// members are declared. French in Europe/Paris with weeks from Monday (2) and at least 4 days in
// the first gives fr_Latn_FR@calendar=gregorian|Europe/Paris|24.
DateFormatter::DateFormatter(Calendar calendar)
    : calendar_(std::move(calendar)),
      localeKey_(QString::fromStdString(icusupport::localeId(calendar_.locale()))),
      formatKey_(QStringLiteral("%1|%2|%3%4")
                     .arg(localeKey_, QString::fromUtf8(calendar_.timeZone().id()))
                     .arg(calendar_.firstWeekday())
                     .arg(calendar_.minimumDaysInFirstWeek())) {}

QString DateFormatter::format(Date date, FormatStyle dateStyle, FormatStyle timeStyle) const {
  if (dateStyle == FormatStyle::None && timeStyle == FormatStyle::None) return QString();
  // A medium date without a time gives the prefix "s:2 0|"; the "s:" keeps styles apart from the
  // "p:" patterns in the same cache.
  QString key = QStringLiteral("s:%1 %2|").arg(int(dateStyle)).arg(int(timeStyle)) + formatKey_;
  return formatWith(calendar_, key, date, [&] {
    return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(
        icuStyle(dateStyle), icuStyle(timeStyle), icuLocale(calendar_.locale())));
  });
}

QString DateFormatter::formatTemplate(Date date, const QString& skeleton) const {
  return formatPattern(date, bestPattern(calendar_.locale(), localeKey_, skeleton));
}

QString DateFormatter::formatPattern(Date date, const QString& pattern) const {
  return formatWith(calendar_, QStringLiteral("p:") + pattern + u'|' + formatKey_, date,
                    [&]() -> std::unique_ptr<icu::DateFormat> {
                      UErrorCode status = U_ZERO_ERROR;
                      auto format = std::make_unique<icu::SimpleDateFormat>(
                          toIcu(pattern), icuLocale(calendar_.locale()), status);
                      return U_SUCCESS(status) ? std::move(format) : nullptr;
                    });
}

QString DateFormatter::patternForTemplate(const QString& skeleton) const {
  return withPlainSpaces(bestPattern(calendar_.locale(), localeKey_, skeleton));
}

QStringList DateFormatter::weekdaySymbols(NameWidth width, NameContext context) const {
  return symbols(calendar_.locale(), localeKey_, SymbolKind::Weekdays, width, context);
}

QStringList DateFormatter::monthSymbols(NameWidth width, NameContext context) const {
  return symbols(calendar_.locale(), localeKey_, SymbolKind::Months, width, context);
}

QString DateFormatter::ordinal(qint64 number) const {
  const QLocale& locale = calendar_.locale();
  // Ordinals depend on the locale only, so the zone and week rule are not in the key. Without
  // ICU's rules the number comes back in the locale's plain form, with no ordinal mark.
  return cached<icu::NumberFormat>().with(
      localeKey_,
      [&]() -> std::unique_ptr<icu::NumberFormat> {
        UErrorCode status = U_ZERO_ERROR;
        auto format =
            std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_ORDINAL, icuLocale(locale), status);
        return U_SUCCESS(status) ? std::move(format) : nullptr;
      },
      [&](icu::NumberFormat* format) {
        if (!format) return locale.toString(number);
        icu::UnicodeString text;
        format->format(static_cast<int64_t>(number), text);
        return withPlainSpaces(fromIcu(text));
      });
}

}  // namespace foundation
