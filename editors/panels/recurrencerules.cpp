/*
 * Translates between list positions in the recurrence panel and the parts of a recurrence rule.
 * Weekday positions depend on the user's first weekday, while the rule itself holds fixed weekday
 * numbers, so the same firstWeekday must be used in both directions.
 */
#include "editors/panels/recurrencerules.h"

#include <algorithm>

namespace panels::recurrence {
namespace {

// Sorted and without duplicates, so dayItemFor() can compare groups whatever the order in the
// rule.
QList<int> sortedWeekdays(const QList<RecurrenceDayOfWeek>& days) {
  QList<int> weekdays;
  for (const RecurrenceDayOfWeek& day : days) weekdays << day.dayOfTheWeek;
  std::sort(weekdays.begin(), weekdays.end());
  weekdays.erase(std::unique(weekdays.begin(), weekdays.end()), weekdays.end());
  return weekdays;
}

QList<RecurrenceDayOfWeek> everyOf(std::initializer_list<int> weekdays) {
  QList<RecurrenceDayOfWeek> days;
  for (int weekday : weekdays) days << RecurrenceDayOfWeek{weekday, 0};
  return days;
}

}  // namespace

// With Monday (2) first, position 6 gives (1 + 6) % 7 + 1 = 1, Sunday; positionOf() returns 1 - 2
// = -1, plus 7, which is 6 again.
int weekdayAt(int position, int firstWeekday) { return (firstWeekday - 1 + position) % 7 + 1; }

int positionOf(int weekday, int firstWeekday) {
  const int position = weekday - firstWeekday;
  return position < 0 ? position + 7 : position;
}

// Items 0 to 4 become positions 1 to 5; "last" becomes -1, counted from the end.
int setPositionFor(int ordinalItem) { return ordinalItem >= kLastOrdinalItem ? -1 : ordinalItem + 1; }

QList<RecurrenceDayOfWeek> daysFor(int dayItem, int firstWeekday) {
  switch (dayItem) {
    case kDayItem:
      return everyOf({1, 2, 3, 4, 5, 6, 7});
    case kWeekdayItem:
      return everyOf({2, 3, 4, 5, 6});
    case kWeekendDayItem:
      return everyOf({1, 7});
    default:
      // The clamp turns a combo box's -1 for no choice into the first weekday.
      return everyOf({weekdayAt(std::clamp(dayItem, 0, 6), firstWeekday)});
  }
}

// Reads the first position alone; one the list cannot name, such as -2, gives no item.
std::optional<int> ordinalItemFor(const RecurrenceRule& rule) {
  if (rule.setPositions.isEmpty()) return std::nullopt;
  const int position = rule.setPositions.first();
  if (position == -1) return kLastOrdinalItem;
  if (position >= 1 && position <= 5) return position - 1;
  return std::nullopt;
}

std::optional<int> dayItemFor(const RecurrenceRule& rule, int firstWeekday) {
  if (rule.daysOfTheWeek.isEmpty()) return std::nullopt;
  const QList<int> weekdays = sortedWeekdays(rule.daysOfTheWeek);
  if (weekdays == QList<int>{1, 2, 3, 4, 5, 6, 7}) return kDayItem;
  if (weekdays == QList<int>{2, 3, 4, 5, 6}) return kWeekdayItem;
  if (weekdays == QList<int>{1, 7}) return kWeekendDayItem;
  // Days that form none of the groups are named by the first one listed in the rule.
  return positionOf(rule.daysOfTheWeek.first().dayOfTheWeek, firstWeekday);
}

RecurrenceRule shortRule(RecurrenceFrequency frequency, int interval, std::optional<RecurrenceEnd> end) {
  return fullRule(frequency, interval, {}, {}, {}, {}, std::move(end));
}

RecurrenceRule fullRule(RecurrenceFrequency frequency, int interval, QList<RecurrenceDayOfWeek> daysOfTheWeek,
                        QList<int> daysOfTheMonth, QList<int> monthsOfTheYear, QList<int> setPositions,
                        std::optional<RecurrenceEnd> end) {
  // An interval below 1 is raised to 1.
  return RecurrenceRule(frequency, std::max(1, interval), std::move(daysOfTheWeek), std::move(daysOfTheMonth),
                        std::move(monthsOfTheYear), {}, {}, std::move(setPositions), std::move(end));
}

}  // namespace panels::recurrence
