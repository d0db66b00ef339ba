#pragma once

#include <optional>

#include "platform/calendarstore/model.h"

// The rules the custom recurrence panel builds from its controls, and back: pure functions
// of the rule and the user's first weekday (1 Sunday … 7 Saturday).
namespace panels::recurrence {

using calendarstore::RecurrenceDayOfWeek;
using calendarstore::RecurrenceEnd;
using calendarstore::RecurrenceFrequency;
using calendarstore::RecurrenceRule;

// Ordinal items: 0–4 first to fifth, 5 last. Day items: 0–6 weekdays from the first
// weekday, 7 "day", 8 "weekday", 9 "weekend day".
constexpr int kLastOrdinalItem = 5;
constexpr int kDayItem = 7, kWeekdayItem = 8, kWeekendDayItem = 9;

// The weekday (1–7) at list position 0–6, and back.
int weekdayAt(int position, int firstWeekday);
int positionOf(int weekday, int firstWeekday);

int setPositionFor(int ordinalItem);
QList<RecurrenceDayOfWeek> daysFor(int dayItem, int firstWeekday);
std::optional<int> ordinalItemFor(const RecurrenceRule& rule);
// The day item that names the rule's days: the three groups by their actual days.
std::optional<int> dayItemFor(const RecurrenceRule& rule, int firstWeekday);

// Rules built by the short and the full initialiser; the weeks and days of the year stay empty.
RecurrenceRule shortRule(RecurrenceFrequency frequency, int interval, std::optional<RecurrenceEnd> end);
RecurrenceRule fullRule(RecurrenceFrequency frequency, int interval, QList<RecurrenceDayOfWeek> daysOfTheWeek,
                        QList<int> daysOfTheMonth, QList<int> monthsOfTheYear, QList<int> setPositions,
                        std::optional<RecurrenceEnd> end);

}  // namespace panels::recurrence
