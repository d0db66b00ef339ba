#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

// The event page's rules over its values, free of widgets: how start and end follow each
// other, the quick durations, the alarm menus and the repeat and travel-time presets.
namespace eventrules {

using calendarstore::Alarm;
using calendarstore::RecurrenceFrequency;
using calendarstore::RecurrenceRule;
using foundation::Date;

// Dates ----------------------------------------------------------------------------------------

inline constexpr int kDurationCount = 7;
// The title of quick-duration button `tag` (0 to 6).
QString durationTitle(int tag, bool allDay);
// The end that button `tag` gives a start. All-day buttons count calendar days, so a span
// across a daylight-saving change still ends on the right day.
Date endForDuration(Date start, int tag, bool allDay);
// The button that shows the span from start to end, or -1 when none does.
int durationButtonFor(Date start, Date end, bool allDay);

// A new start with the end fixed: an end before it moves to the start plus the default
// duration (timed) or to the start's day (all-day); otherwise the end stays.
Date endForNewStart(Date end, Date start, bool allDay, double defaultMinutes);
// A new end: a start after it moves to the end less the default duration (timed) or to the
// end's day (all-day); otherwise the start stays.
Date startForNewEnd(Date start, Date end, bool allDay, double defaultMinutes);
// The earliest day a repeat may end on: one interval of the rule after the event's end.
std::optional<Date> earliestRepeatEnd(Date end, const RecurrenceRule& rule);

// Alarms ---------------------------------------------------------------------------------------

inline constexpr int kMaximumAlarmRows = 5;
inline constexpr int kNoAlarmItem = 0;
// The menu's "Custom..." item: 12 for timed events, 11 for all-day ones.
int customAlarmItem(bool allDay);
// The offsets of the preset items, from item 2 on. All-day offsets count from the start of
// the event's day and include the alarm time `timeOfDay` (seconds after midnight).
QList<double> alarmPresetOffsets(bool allDay, double timeOfDay);
// The item that shows an alarm: a preset's, or the custom item.
int alarmItemFor(const Alarm& alarm, bool allDay, double timeOfDay);
// The alarm a menu item stands for; none for "None" (and for separators and "Custom...").
std::optional<Alarm> alarmForItem(int item, bool allDay, double timeOfDay);
// Fixed alarms first, earliest first; then relative ones, the latest first.
void sortAlarms(QList<Alarm>& alarms);
// Whether `alarms` holds one equal to `alarm`: fixed alarms are the same when their moments
// are, relative ones when their offsets are; a fixed alarm never equals a relative one.
bool containsAlarm(const QList<Alarm>& alarms, const Alarm& alarm);

// Repeat and travel time ---------------------------------------------------------------------

inline constexpr int kNoRepeatItem = 0;
inline constexpr int kCustomRepeatItem = 10;
// The preset of repeat items 2 to 8 (frequency, interval); none for the other items.
std::optional<std::pair<RecurrenceFrequency, int>> repeatPresetForItem(int item);
// The item that shows a rule: a preset's, kCustomRepeatItem for any other rule, 0 for none.
int repeatItemFor(const std::optional<RecurrenceRule>& rule);

inline constexpr int kTravelLocationItem = 11;
// Seconds of travel-time items 2 to 9; none for the other items.
std::optional<double> travelTimeForItem(int item);
// The item that shows a travel time: 0 for none, a preset's, else the "Location" item when the
// popup has it, else 0.
int travelItemFor(double seconds, bool hasLocationItem);

}  // namespace eventrules
