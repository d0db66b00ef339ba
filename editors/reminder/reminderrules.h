#pragma once

#include <optional>
#include <utility>

#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

// The reminder page's rules over its values, free of widgets: the repeat and priority rows,
// how the due follows the start and back, and where a repeat may end.
namespace reminderrules {

using calendarstore::RecurrenceFrequency;
using calendarstore::RecurrenceRule;
using foundation::Date;

// Rows of the repeat pop-up.
constexpr int kNoRepeatRow = 0;
constexpr int kCustomRow = 10;
// The preset of rows 2 to 9 (frequency, interval); none for the other rows.
std::optional<std::pair<RecurrenceFrequency, int>> presetForRow(int row);
// The row that shows a rule: a preset's, or kCustomRow for a rule no preset matches.
int rowForRule(const std::optional<RecurrenceRule>& rule);

// Priority segments: 0 none, 1 low, 2 medium, 3 high.
int segmentForPriority(int priority);

// Whether the due differs from the start: by calendar day in all-day mode, to the second
// otherwise.
bool dueDiffers(Date start, Date due, bool byDay);
// A start moved to `start`: a due before it moves to the start plus `durationMinutes`.
Date dueAfterStart(Date due, Date start, double durationMinutes);
// A due moved to `due`: a start after it moves to the due less `durationMinutes`.
Date startBeforeDue(Date start, Date due, double durationMinutes);
// The second occurrence of a rule whose first falls on `due`: the earliest day its end may
// take; none for a rule of no known frequency.
std::optional<Date> firstEndAfter(Date due, const RecurrenceRule& rule);

}  // namespace reminderrules
