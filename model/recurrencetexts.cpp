/*
 * Turns a recurrence rule into two texts, a translated sentence (readableText) and an RRULE value
 * (rruleString), and rewrites monthly rules that start late in the month
 * (adjustedForLateMonthDay). Both texts branch on the frequency first, then on which day and month
 * lists are filled, and append the end last. The sentence is a summary and can say less than the
 * rule holds, while the RRULE writes the set positions and week numbers in full for monthly days.
 * The helpers above them turn numbers into names, codes and lists.
 */
#include "model/recurrencetexts.h"

#include <QDateTime>
#include <QStringList>

#include "model/texthelpers.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"

using calendarstore::RecurrenceDayOfWeek;
using calendarstore::RecurrenceFrequency;
using calendarstore::RecurrenceRule;
using foundation::DateFormatter;
using foundation::tr;

namespace {

// Indexed by day number minus 1: day 1 is Sunday, day 7 Saturday.
const char* const kWeekdayCodes[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

// The clamp keeps the index inside the table: 0 gives "Su" and 9 gives "Sa".
QString code(int dayOfTheWeek) { return QLatin1String(kWeekdayCodes[std::clamp(dayOfTheWeek, 1, 7) - 1]); }

// Numbers count from 1. One without a name is shown as digits, so month 13 reads "13" instead of
// indexing past the list.
QString nameAt(const QStringList& names, int number) {
  const qsizetype i = number - 1;
  return i >= 0 && i < names.size() ? names[i] : QString::number(number);
}

// The position of the days: the first set position, else the week number that a rule read
// from a file carries on its (single kind of) day, as in BYDAY=-1FR.
std::optional<int> dayPosition(const RecurrenceRule& rule) {
  // Only the first position reaches the sentence: {1, 3} reads like {1}. A set position also wins
  // over a week number on the day.
  if (!rule.setPositions.isEmpty()) return rule.setPositions.first();
  // Week number 0 means that the day carries none.
  if (!rule.daysOfTheWeek.isEmpty() && rule.daysOfTheWeek.first().weekNumber != 0)
    return rule.daysOfTheWeek.first().weekNumber;
  return std::nullopt;
}

QString weekdayList(const RecurrenceRule& rule, const DateFormatter& formatter) {
  const QStringList names = formatter.weekdaySymbols(foundation::NameWidth::Wide);
  QStringList out;
  for (const RecurrenceDayOfWeek& d : rule.daysOfTheWeek) out.append(nameAt(names, d.dayOfTheWeek));
  return out.join(QStringLiteral(", "));
}

QString monthDayList(const RecurrenceRule& rule, const DateFormatter& formatter) {
  QStringList out;
  for (int day : rule.daysOfTheMonth) out.append(formatter.ordinal(day));
  return out.join(QStringLiteral(", "));
}

QString monthList(const RecurrenceRule& rule, const DateFormatter& formatter) {
  const QStringList names =
      formatter.monthSymbols(foundation::NameWidth::Wide, foundation::NameContext::Format);
  QStringList out;
  for (int month : rule.monthsOfTheYear) out.append(nameAt(names, month));
  return out.join(QStringLiteral(", "));
}

// "last Friday", "2nd weekday", "weekend day": the day word counts the days, whichever they are.
QString dayPhrase(const RecurrenceRule& rule, const DateFormatter& formatter) {
  QString prefix;
  // Without a position the phrase is the bare day word. With position -1 and Friday alone it is
  // "last Friday"; other positions go through the formatter's ordinal.
  if (const std::optional<int> position = dayPosition(rule)) {
    prefix = *position == -1 ? tr("last ") : formatter.ordinal(*position) + u' ';
  }
  QString word;
  switch (rule.daysOfTheWeek.size()) {
    case 1:
      word = nameAt(formatter.weekdaySymbols(foundation::NameWidth::Wide),
                    rule.daysOfTheWeek.first().dayOfTheWeek);
      break;
    case 2:
      word = tr("weekend day");
      break;
    case 5:
      word = tr("weekday");
      break;
    default:
      word = tr("day");
  }
  return prefix + word;
}

// Either the interval-1 text or the counted format, with the interval first.
QString sentence(int interval, const char* one, const char* counted, QStringList args = {}) {
  // The `one` text has no %d, so its arguments start with the first %@. The counted format gets
  // the interval in front: 2 with {"Monday"} fills "Every %d Weeks on %@" as "Every 2 Weeks on
  // Monday".
  if (interval == 1) return fillFormat(tr(one), args);
  args.prepend(QString::number(interval));
  return fillFormat(tr(counted), args);
}

QString numbers(const QList<int>& values) {
  QStringList out;
  for (int v : values) out.append(QString::number(v));
  return out.join(u',');
}

// The same instant can fall on different days in these forms: for a user two hours ahead of UTC,
// an end at 23:30 UTC on the 4th is written as the 5th with Date, as the 5th at 01:30 with
// Floating, and as the 4th at 23:30 with Utc.
QString untilText(foundation::Date end, UntilForm form) {
  switch (form) {
    case UntilForm::Date:
      return foundation::toDateTime(end).toString(QStringLiteral("yyyyMMdd"));
    case UntilForm::Floating:
      return foundation::toDateTime(end).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    case UntilForm::Utc:
      break;
  }
  return foundation::toDateTime(end, QTimeZone::utc()).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

}  // namespace

QString readableText(const RecurrenceRule& rule, bool includingEnd) {
  const DateFormatter formatter;
  const int n = rule.interval;
  const bool hasDays = !rule.daysOfTheWeek.isEmpty();
  QString text;
  switch (rule.frequency) {
    case RecurrenceFrequency::Daily:
      text = sentence(n, "Every Day", "Every %d Days");
      break;
    // With days and interval 1 the list is appended to a translated prefix, so the empty `one`
    // text in the last branch is never looked up.
    case RecurrenceFrequency::Weekly:
      if (!hasDays)
        text = sentence(n, "Every Week", "Every %d Weeks");
      else if (n == 1)
        text = tr("Every Week on ") + weekdayList(rule, formatter);
      else
        text = sentence(n, "", "Every %d Weeks on %@", {weekdayList(rule, formatter)});
      break;
    // Weekdays win over days of the month when a rule has both, here and in rruleString.
    case RecurrenceFrequency::Monthly:
      if (hasDays)
        text = sentence(n, "Every Month, %@", "Every %d Months, %@", {dayPhrase(rule, formatter)});
      else if (!rule.daysOfTheMonth.isEmpty())
        text =
            sentence(n, "Every Month, each %@", "Every %d Months, each %@", {monthDayList(rule, formatter)});
      else
        text = sentence(n, "Every Month", "Every %d Months");
      break;
    // Without months a yearly rule reads as plain "Every Year", even when it lists days.
    case RecurrenceFrequency::Yearly:
      if (rule.monthsOfTheYear.isEmpty())
        text = sentence(n, "Every Year", "Every %d Years");
      else if (hasDays)
        text = sentence(n, "Every Year, %@ of %@", "Every %d Years, %@ of %@",
                        {dayPhrase(rule, formatter), monthList(rule, formatter)});
      else
        text = sentence(n, "Every Year in %@", "Every %d Years in %@", {monthList(rule, formatter)});
      break;
    default:
      text = tr("Custom");
  }
  if (!includingEnd || !rule.recurrenceEnd) return text;
  const calendarstore::RecurrenceEnd& end = *rule.recurrenceEnd;
  // An end date wins over a count; a count of 10 gives " (10 x)".
  const QString endText = end.endDate ? formatter.format(*end.endDate, foundation::FormatStyle::Medium,
                                                         foundation::FormatStyle::None)
                                      : QString::number(end.occurrenceCount) + QStringLiteral(" x");
  return text + QStringLiteral(" (") + endText + u')';
}

QString rruleString(const RecurrenceRule& rule, UntilForm until) {
  // RFC 5545 takes a missing INTERVAL as 1, so that value is left out.
  const QString interval =
      rule.interval == 1 ? QString() : QStringLiteral(";INTERVAL=") + QString::number(rule.interval);
  const bool hasDays = !rule.daysOfTheWeek.isEmpty();

  // Monthly and yearly days carry their own week number ("-1Fr", the last Friday); set
  // positions pick among all the days the rule makes in the period, as the store reads them.
  QStringList items;
  for (const RecurrenceDayOfWeek& d : rule.daysOfTheWeek)
    items.append((d.weekNumber != 0 ? QString::number(d.weekNumber) : QString()) + code(d.dayOfTheWeek));
  // Built even when there are no days; the branches below append it only under hasDays, so an
  // empty BYDAY is not written.
  const QString byDay = QStringLiteral(";BYDAY=") + items.join(u',');
  const QString setPosition =
      rule.setPositions.isEmpty() ? QString() : QStringLiteral(";BYSETPOS=") + numbers(rule.setPositions);

  QString value;
  switch (rule.frequency) {
    case RecurrenceFrequency::Daily:
      value = QStringLiteral("FREQ=DAILY") + interval;
      break;
    case RecurrenceFrequency::Weekly:
      value = QStringLiteral("FREQ=WEEKLY") + interval;
      // The codes are collected again without week numbers, since RFC 5545 forbids a numbered
      // BYDAY in a weekly rule.
      if (hasDays) {
        QStringList codes;
        for (const RecurrenceDayOfWeek& d : rule.daysOfTheWeek) codes.append(code(d.dayOfTheWeek));
        // The week start is the one of the user's calendar, not the rule's own firstDayOfTheWeek.
        // It matters from interval 2 on, where it decides which days belong to the same week.
        value += QStringLiteral(";WKST=") + code(VMCalendar::shared().calendar().firstWeekday()) +
                 QStringLiteral(";BYDAY=") + codes.join(u',');
      }
      break;
    case RecurrenceFrequency::Monthly:
      value = QStringLiteral("FREQ=MONTHLY") + interval;
      if (hasDays)
        value += byDay + setPosition;
      else if (!rule.daysOfTheMonth.isEmpty())
        value += QStringLiteral(";BYMONTHDAY=") + numbers(rule.daysOfTheMonth) + setPosition;
      break;
    case RecurrenceFrequency::Yearly:
      value = QStringLiteral("FREQ=YEARLY") + interval;
      // Days are written only together with months, the same condition under which readableText
      // names them.
      if (!rule.monthsOfTheYear.isEmpty()) {
        value += QStringLiteral(";BYMONTH=") + numbers(rule.monthsOfTheYear);
        if (hasDays) value += byDay + setPosition;
      }
      break;
  }
  if (rule.recurrenceEnd) {
    const calendarstore::RecurrenceEnd& end = *rule.recurrenceEnd;
    // RFC 5545 allows UNTIL or COUNT but not both in one rule, so the date wins, as in
    // readableText.
    if (end.endDate)
      value += QStringLiteral(";UNTIL=") + untilText(*end.endDate, until);
    else
      value += QStringLiteral(";COUNT=") + QString::number(end.occurrenceCount);
  }
  return value;
}

RecurrenceRule adjustedForLateMonthDay(const RecurrenceRule& rule, foundation::Date startDate) {
  const int day = VMCalendar::shared().calendar().components(startDate).day;
  // Days up to the 28th exist in every month, and a rule that names its days already says where it
  // falls; both come back as they are.
  if (day <= 28 || rule.frequency != RecurrenceFrequency::Monthly || !rule.daysOfTheWeek.isEmpty() ||
      !rule.daysOfTheMonth.isEmpty())
    return rule;
  QList<int> days;
  // A start on the 31st gives days 28, 29, 30, 31 with set position -1, which picks the last one
  // that exists: the 30th in April, the 28th in a February of 28 days. A start on the 30th gives
  // 28 to 30 and so stays on the 30th in May.
  for (int d = 28; d <= day; ++d) days.append(d);
  RecurrenceRule adjusted(rule.frequency, rule.interval, {}, days, rule.monthsOfTheYear, rule.weeksOfTheYear,
                          rule.daysOfTheYear, {-1}, rule.recurrenceEnd);
  // The constructor call above does not take the first weekday, so it is carried over separately.
  adjusted.firstDayOfTheWeek = rule.firstDayOfTheWeek;
  return adjusted;
}
