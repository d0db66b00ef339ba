/*
 * Converts recurrence rules between their RRULE text and the fields of RecurrenceRule, and tells
 * whether an address belongs to a source. Reading goes through libical, whose fixed arrays are
 * copied into lists; writing builds the text straight from the fields. Both directions number
 * weekdays from 1 for Sunday to 7 for Saturday, and both let a count win over an end date.
 */
#include <libical/ical.h>

#include <cstdlib>
#include <memory>

#include "platform/calendarstore/internal.h"
#include "platform/calendarstore/model.h"

namespace calendarstore {

namespace {

// libical ends a list with the marker value, but a completely filled array has no room for one, so
// `max` must be the array's own size.
QList<int> listOf(const short* a, int max) {
  QList<int> out;
  for (int i = 0; i < max && a[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.append(a[i]);
  return out;
}

const char* const kDayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The leading semicolon relies on FREQ already being in `out`. BYMONTH with 3 and 9 adds
// ";BYMONTH=3,9"; an empty list adds nothing.
void appendList(QString& out, const char* key, const QList<int>& values) {
  if (values.isEmpty()) return;
  QStringList parts;
  for (int v : values) parts.append(QString::number(v));
  out += QLatin1Char(';') + QLatin1String(key) + QLatin1Char('=') + parts.join(QLatin1Char(','));
}

}  // namespace

// An interval of zero or less becomes 1. The integer lists share one type, so the compiler won't
// notice two swapped arguments; their order here differs from that of the initializers.
RecurrenceRule::RecurrenceRule(RecurrenceFrequency frequency, int interval,
                               QList<RecurrenceDayOfWeek> daysOfTheWeek, QList<int> daysOfTheMonth,
                               QList<int> monthsOfTheYear, QList<int> weeksOfTheYear,
                               QList<int> daysOfTheYear, QList<int> setPositions,
                               std::optional<RecurrenceEnd> end)
    : frequency(frequency),
      interval(qMax(1, interval)),
      daysOfTheWeek(std::move(daysOfTheWeek)),
      daysOfTheMonth(std::move(daysOfTheMonth)),
      daysOfTheYear(std::move(daysOfTheYear)),
      weeksOfTheYear(std::move(weeksOfTheYear)),
      monthsOfTheYear(std::move(monthsOfTheYear)),
      setPositions(std::move(setPositions)),
      recurrenceEnd(std::move(end)) {}

// Gives no rule for blank text or for a frequency other than the four below, such as HOURLY.
// `zone` matters only for an UNTIL that is not in UTC.
std::optional<RecurrenceRule> RecurrenceRule::fromRRule(const QString& rrule, const QTimeZone& zone) {
  const QByteArray text = rrule.trimmed().toUtf8();
  if (text.isEmpty()) return std::nullopt;
  icalerror_clear_errno();
  const icalrecurrencetype r = icalrecurrencetype_from_string(text.constData());
  const std::unique_ptr<char, decltype(&free)> scale(r.rscale, &free);  // the reader's copy is ours
  RecurrenceRule rule;
  switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
      rule.frequency = RecurrenceFrequency::Daily;
      break;
    case ICAL_WEEKLY_RECURRENCE:
      rule.frequency = RecurrenceFrequency::Weekly;
      break;
    case ICAL_MONTHLY_RECURRENCE:
      rule.frequency = RecurrenceFrequency::Monthly;
      break;
    case ICAL_YEARLY_RECURRENCE:
      rule.frequency = RecurrenceFrequency::Yearly;
      break;
    default:
      return std::nullopt;
  }
  rule.interval = qMax<int>(1, r.interval);
  // libical fills in Monday when the text names no week start, so only the text itself shows
  // whether one was given.
  if (text.toUpper().contains("WKST=") && r.week_start >= ICAL_SUNDAY_WEEKDAY &&
      r.week_start <= ICAL_SATURDAY_WEEKDAY) {
    rule.firstDayOfTheWeek = r.week_start;
  }
  // Each entry packs weekday and position into one number: -1FR is stored as -14, which unpacks to
  // day 6 and position -1. Position 0 means no particular week.
  for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    rule.daysOfTheWeek.append({static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[i])),
                               icalrecurrencetype_day_position(r.by_day[i])});
  }
  rule.daysOfTheMonth = listOf(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
  rule.daysOfTheYear = listOf(r.by_year_day, ICAL_BY_YEARDAY_SIZE);
  rule.weeksOfTheYear = listOf(r.by_week_no, ICAL_BY_WEEKNO_SIZE);
  rule.monthsOfTheYear = listOf(r.by_month, ICAL_BY_MONTH_SIZE);
  rule.setPositions = listOf(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
  if (r.count > 0) {
    rule.recurrenceEnd = RecurrenceEnd{std::nullopt, r.count};
  } else if (!icaltime_is_null_time(r.until)) {
    const qint64 wall =
        detail::wallOf(r.until.year, r.until.month, r.until.day, r.until.is_date ? 0 : r.until.hour,
                       r.until.is_date ? 0 : r.until.minute, r.until.is_date ? 0 : r.until.second);
    qint64 utc = wall;
    // A UTC value is already the moment. A date alone, taken as midnight, or a time without a zone
    // is a wall time: 09:00 in a zone one hour ahead becomes 08:00 UTC.
    if (r.until.is_date || !icaltime_is_utc(r.until)) {
      const QTimeZone z = zone.isValid() ? zone : foundation::currentTimeZone();
      utc = detail::ZoneCache::shared().forQt(z)->toUtc(wall);
    }
    rule.recurrenceEnd = RecurrenceEnd{static_cast<Date>(utc), 0};
  }
  return rule;
}

QString RecurrenceRule::toRRule() const {
  static const char* const freq[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
  // The table is indexed by the enum's value, so its order must follow RecurrenceFrequency.
  QString out = QLatin1String("FREQ=") + QLatin1String(freq[static_cast<int>(frequency)]);
  if (interval > 1) out += QLatin1String(";INTERVAL=") + QString::number(interval);
  if (recurrenceEnd) {
    if (recurrenceEnd->occurrenceCount > 0) {
      out += QLatin1String(";COUNT=") + QString::number(recurrenceEnd->occurrenceCount);
    } else if (recurrenceEnd->endDate) {
      // The end is written as a UTC time whatever form it was read in: 20240110 read in a zone one
      // hour ahead comes out as 20240109T230000Z.
      const QDateTime until =
          QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*recurrenceEnd->endDate), QTimeZone::utc());
      out += QLatin1String(";UNTIL=") + until.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    }
  }
  if (!daysOfTheWeek.isEmpty()) {
    QStringList days;
    for (const auto& d : daysOfTheWeek) {
      if (d.dayOfTheWeek < 1 || d.dayOfTheWeek > 7) continue;
      // Day 6 with week number -1 gives "-1FR"; week number 0 leaves the bare "FR".
      days.append((d.weekNumber ? QString::number(d.weekNumber) : QString()) +
                  QLatin1String(kDayNames[d.dayOfTheWeek - 1]));
    }
    out += QLatin1String(";BYDAY=") + days.join(QLatin1Char(','));
  }
  appendList(out, "BYMONTHDAY", daysOfTheMonth);
  appendList(out, "BYYEARDAY", daysOfTheYear);
  appendList(out, "BYWEEKNO", weeksOfTheYear);
  appendList(out, "BYMONTH", monthsOfTheYear);
  appendList(out, "BYSETPOS", setPositions);
  if (firstDayOfTheWeek >= 1 && firstDayOfTheWeek <= 7) {
    out += QLatin1String(";WKST=") + QLatin1String(kDayNames[firstDayOfTheWeek - 1]);
  }
  return out;
}

// Lowercasing comes before the prefix test so that "MAILTO:" is cut too, and it matches how the
// store keeps own addresses. A blank entry in the metadata can leave an empty string in that list,
// so an empty address is refused first.
bool Source::isOwnAddress(const QString& email) const {
  QString e = email.trimmed().toLower();
  if (e.startsWith(QLatin1String("mailto:"))) e = e.mid(7);
  return !e.isEmpty() && ownAddresses.contains(e);
}

}  // namespace calendarstore
