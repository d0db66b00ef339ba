/*
 * Turns rows of the repeat pop-up into rules and rules back into rows, and keeps a start and its
 * due in order. A plain rule made from the preset of rows 2 to 8 maps back to the same row.
 * dueAfterStart() and startBeforeDue() mirror each other: each returns a corrected copy of its
 * first argument, and only when the order is broken. Nothing is stored between calls.
 */
#include "editors/reminder/reminderrules.h"

#include "model/vmcalendar.h"
#include "popover/editorfields.h"

namespace reminderrules {

std::optional<std::pair<RecurrenceFrequency, int>> presetForRow(int row) {
  static constexpr int kIntervals[] = {1, 2, 1, 3, 6, 1};
  static constexpr RecurrenceFrequency kFrequencies[] = {
      RecurrenceFrequency::Weekly,  RecurrenceFrequency::Weekly,  RecurrenceFrequency::Monthly,
      RecurrenceFrequency::Monthly, RecurrenceFrequency::Monthly, RecurrenceFrequency::Yearly};
  if (row < 2 || row > 9) return std::nullopt;
  // The tables begin at row 3, so row 6 reads index 3: Monthly with interval 3.
  if (row >= 3 && row <= 8) return std::pair{kFrequencies[row - 3], kIntervals[row - 3]};
  return std::pair{RecurrenceFrequency::Daily, 1};
}

int rowForRule(const std::optional<RecurrenceRule>& rule) {
  if (!rule) return kNoRepeatRow;
  const RecurrenceRule& r = *rule;
  const bool noWeekDays = r.daysOfTheWeek.isEmpty();
  switch (r.frequency) {
    case RecurrenceFrequency::Daily:
      if (r.interval == 1) return 2;
      break;
    case RecurrenceFrequency::Weekly:
      // A weekly rule with chosen weekdays is left to the custom row, as a preset's row would hide
      // those days.
      if (noWeekDays && r.interval == 1) return 3;
      if (noWeekDays && r.interval == 2) return 4;
      break;
    case RecurrenceFrequency::Monthly:
      if (noWeekDays && r.daysOfTheMonth.isEmpty()) {
        if (r.interval == 1) return 5;
        if (r.interval == 3) return 6;
        if (r.interval == 6) return 7;
      }
      break;
    case RecurrenceFrequency::Yearly:
      if (r.interval == 1 && noWeekDays && r.weeksOfTheYear.isEmpty() && r.monthsOfTheYear.isEmpty())
        return 8;
      break;
  }
  return kCustomRow;
}

int segmentForPriority(int priority) { return popover::segmentForPriority(priority); }

bool dueDiffers(Date start, Date due, bool byDay) {
  if (byDay) return dates::startOfDay(start) != dates::startOfDay(due);
  // The cast drops fractions of a second, so 100.2 and 100.9 count as the same moment.
  return qint64(start) != qint64(due);
}

Date dueAfterStart(Date due, Date start, double durationMinutes) {
  // Start 10:00, due 09:00 and 30 minutes give a due of 10:30; a due equal to the start stays.
  return due < start ? start + durationMinutes * 60 : due;
}

Date startBeforeDue(Date start, Date due, double durationMinutes) {
  // Due 09:00, start 10:00 and 30 minutes give a start of 08:30.
  return start > due ? due - durationMinutes * 60 : start;
}

std::optional<Date> firstEndAfter(Date due, const RecurrenceRule& rule) {
  using Unit = foundation::Calendar::Unit;
  switch (rule.frequency) {
    case RecurrenceFrequency::Daily:
      return dates::adding(due, rule.interval, Unit::Day);
    case RecurrenceFrequency::Weekly:
      // A due on 3 March with interval 2 gives 17 March.
      return dates::adding(due, rule.interval, Unit::Week);
    case RecurrenceFrequency::Monthly:
      return dates::adding(due, rule.interval, Unit::Month);
    case RecurrenceFrequency::Yearly:
      return dates::adding(due, rule.interval, Unit::Year);
  }
  return std::nullopt;
}

}  // namespace reminderrules
