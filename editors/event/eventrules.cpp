/*
 * Translates between the numbers of buttons and menu items and the values they stand for:
 * durations, alarms, repeats and travel times. The tables at the top hold the presets, and a
 * position in a table fixes the number: a duration's index is its button tag, while menu presets
 * begin at item 2, so item and index differ by two in both directions. A value that matches no
 * preset falls back to a custom item or to none. Further functions keep start and end in order and
 * sort and compare alarms. No state is kept between calls.
 */
#include "editors/event/eventrules.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

#include "editors/reminder/reminderrules.h"
#include "model/durationtexts.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"

namespace eventrules {

namespace {

// One button in its two meanings, timed and all-day. The titles are source texts, translated when
// durationTitle reads them.
struct Duration {
  const char* timedTitle;
  double timedSeconds;
  const char* allDayTitle;
  int allDayDays;  // after the first day
};
// The titles are at most four characters: the buttons are narrow.
constexpr std::array<Duration, kDurationCount> kDurations{{
    {QT_TRANSLATE_NOOP("Duration", "0 m"), 0, QT_TRANSLATE_NOOP("Duration", "1 d"), 0},
    {QT_TRANSLATE_NOOP("Duration", "5 m"), 300, QT_TRANSLATE_NOOP("Duration", "2 d"), 1},
    {QT_TRANSLATE_NOOP("Duration", "15 m"), 900, QT_TRANSLATE_NOOP("Duration", "3 d"), 2},
    {QT_TRANSLATE_NOOP("Duration", "30 m"), 1800, QT_TRANSLATE_NOOP("Duration", "4 d"), 3},
    {QT_TRANSLATE_NOOP("Duration", "1 h"), 3600, QT_TRANSLATE_NOOP("Duration", "5 d"), 4},
    {QT_TRANSLATE_NOOP("Duration", "90 m"), 5400, QT_TRANSLATE_NOOP("Duration", "1 w"), 6},
    {QT_TRANSLATE_NOOP("Duration", "2 h"), 7200, QT_TRANSLATE_NOOP("Duration", "2 w"), 13},
}};

// Seconds from the start, negative before it: -2700 is 45 minutes before. Inserting a value moves
// the items after it.
constexpr std::array<double, 9> kTimedAlarms{0, -300, -600, -900, -1800, -2700, -3600, -7200, -86400};
// Whole days as seconds, to which alarmPresetOffsets adds the time of day.
constexpr std::array<double, 8> kAllDayAlarms{0,       -86400,  -172800, -259200,
                                              -345600, -432000, -604800, -1209600};

struct RepeatPreset {
  RecurrenceFrequency frequency;
  int interval;
};
// Items 2 to 8.
constexpr std::array<RepeatPreset, 7> kRepeats{{{RecurrenceFrequency::Daily, 1},
                                                {RecurrenceFrequency::Weekly, 1},
                                                {RecurrenceFrequency::Weekly, 2},
                                                {RecurrenceFrequency::Monthly, 1},
                                                {RecurrenceFrequency::Monthly, 3},
                                                {RecurrenceFrequency::Monthly, 6},
                                                {RecurrenceFrequency::Yearly, 1}}};

// Items 2 to 9.
constexpr std::array<double, 8> kTravelTimes{300, 600, 900, 1800, 2700, 3600, 5400, 7200};

}  // namespace

// Dates ----------------------------------------------------------------------------------------

QString durationTitle(int tag, bool allDay) {
  // Tags outside the table, such as the -1 of durationButtonFor, give an empty title.
  if (tag < 0 || tag >= kDurationCount) return {};
  const Duration& d = kDurations[std::size_t(tag)];
  return QCoreApplication::translate("Duration", allDay ? d.allDayTitle : d.timedTitle);
}

Date endForDuration(Date start, int tag, bool allDay) {
  if (tag < 0 || tag >= kDurationCount) return start;
  const Duration& d = kDurations[std::size_t(tag)];
  // Tag 5 is 90 minutes or a week: a timed start at 09:00 ends at 10:30, an all-day start on 3 May
  // ends on 9 May, six days on.
  return allDay ? dates::addingDays(start, d.allDayDays) : start + d.timedSeconds;
}

int durationButtonFor(Date start, Date end, bool allDay) {
  for (int tag = 0; tag < kDurationCount; ++tag) {
    const Duration& d = kDurations[std::size_t(tag)];
    // All-day ends are compared by day, so the time within the day does not matter: 3 May 00:00 to
    // 9 May 23:59:59 is six days on and gives tag 5. Timed lengths must match to the second; 40
    // minutes match no button and give -1.
    const bool matches = allDay
                             ? dates::daysTo(dates::startOfDay(start), dates::startOfDay(end)) == d.allDayDays
                             : end - start == d.timedSeconds;
    if (matches) return tag;
  }
  return -1;
}

// Repairs the end only when the new start has passed it. With a default of 60, a start moved to
// 14:00 turns an end of 11:00 into 15:00; an all-day event shrinks to its new first day.
Date endForNewStart(Date end, Date start, bool allDay, double defaultMinutes) {
  if (allDay) return dates::startOfDay(end) < dates::startOfDay(start) ? start : end;
  return end < start ? start + defaultMinutes * 60 : end;
}

// The mirror of endForNewStart: an end moved to 09:00 before a start of 10:00 pulls the start to
// 08:00 with a default of 60.
Date startForNewEnd(Date start, Date end, bool allDay, double defaultMinutes) {
  if (allDay) return dates::startOfDay(start) > dates::startOfDay(end) ? end : start;
  return start > end ? end - defaultMinutes * 60 : start;
}

std::optional<Date> earliestRepeatEnd(Date end, const RecurrenceRule& rule) {
  return reminderrules::firstEndAfter(end, rule);
}

// Alarms ---------------------------------------------------------------------------------------

int customAlarmItem(bool allDay) { return allDay ? 11 : 12; }

// With a time of day of 32400 seconds, 09:00, the preset -86400 becomes -54000, which is 09:00 on
// the day before. The timed presets ignore `timeOfDay`.
QList<double> alarmPresetOffsets(bool allDay, double timeOfDay) {
  QList<double> offsets;
  if (allDay)
    for (double offset : kAllDayAlarms) offsets.append(timeOfDay + offset);
  else
    for (double offset : kTimedAlarms) offsets.append(offset);
  return offsets;
}

int alarmItemFor(const Alarm& alarm, bool allDay, double timeOfDay) {
  // An alarm at a fixed date is always custom. A relative one has to equal a preset exactly: -600
  // in the timed form has index 2 and so is item 4. The timed presets fill items 2 to 10 and the
  // all-day ones 2 to 9, so the numbers in customAlarmItem have to move when a table grows.
  if (!alarm.absoluteDate) {
    const qsizetype preset = alarmPresetOffsets(allDay, timeOfDay).indexOf(alarm.relativeOffset);
    if (preset >= 0) return int(preset) + 2;
  }
  return customAlarmItem(allDay);
}

std::optional<Alarm> alarmForItem(int item, bool allDay, double timeOfDay) {
  const QList<double> offsets = alarmPresetOffsets(allDay, timeOfDay);
  // The custom item lies past the presets (12 - 2 is beyond the nine timed ones), so it gives no
  // alarm either.
  if (item < 2 || item - 2 >= offsets.size()) return std::nullopt;
  Alarm alarm;
  alarm.relativeOffset = offsets[item - 2];
  return alarm;
}

void sortAlarms(QList<Alarm>& alarms) {
  // Fixed dates come first, earliest first, then relative alarms with the greatest offset first:
  // -300 stands before -3600. Equal alarms keep their order.
  std::stable_sort(alarms.begin(), alarms.end(), [](const Alarm& a, const Alarm& b) {
    if (a.absoluteDate.has_value() != b.absoluteDate.has_value()) return a.absoluteDate.has_value();
    if (a.absoluteDate) return *a.absoluteDate < *b.absoluteDate;
    return a.relativeOffset > b.relativeOffset;
  });
}

bool containsAlarm(const QList<Alarm>& alarms, const Alarm& alarm) {
  return std::any_of(alarms.begin(), alarms.end(), [&](const Alarm& each) {
    if (each.absoluteDate.has_value() != alarm.absoluteDate.has_value()) return false;
    // Fixed dates are compared in whole seconds, so a difference in the fraction still counts as
    // the same alarm.
    if (alarm.absoluteDate)
      return qint64(dates::secondsSince1970(*each.absoluteDate)) ==
             qint64(dates::secondsSince1970(*alarm.absoluteDate));
    return each.relativeOffset == alarm.relativeOffset;
  });
}

// Repeat and travel time ---------------------------------------------------------------------

std::optional<std::pair<RecurrenceFrequency, int>> repeatPresetForItem(int item) {
  if (item < 2 || item - 2 >= int(kRepeats.size())) return std::nullopt;
  // Item 6 is index 4, monthly with an interval of 3.
  const RepeatPreset& preset = kRepeats[std::size_t(item - 2)];
  return std::pair{preset.frequency, preset.interval};
}

int repeatItemFor(const std::optional<RecurrenceRule>& rule) {
  if (!rule) return kNoRepeatItem;
  const RecurrenceRule& r = *rule;
  // A preset is a frequency and an interval alone: any BY part makes the rule another one.
  const bool plain = r.daysOfTheWeek.isEmpty() && r.daysOfTheMonth.isEmpty() && r.daysOfTheYear.isEmpty() &&
                     r.weeksOfTheYear.isEmpty() && r.monthsOfTheYear.isEmpty() && r.setPositions.isEmpty();
  // The rule's end is not compared, so a weekly rule with an end date still shows as the weekly
  // preset.
  for (std::size_t i = 0; plain && i < kRepeats.size(); ++i)
    if (kRepeats[i].frequency == r.frequency && kRepeats[i].interval == r.interval) return int(i) + 2;
  return kCustomRepeatItem;
}

std::optional<double> travelTimeForItem(int item) {
  if (item < 2 || item - 2 >= int(kTravelTimes.size())) return std::nullopt;
  return kTravelTimes[std::size_t(item - 2)];
}

int travelItemFor(double seconds, bool hasLocationItem) {
  // Item 0 stands for no travel time.
  if (seconds <= 0) return 0;
  for (std::size_t i = 0; i < kTravelTimes.size(); ++i)
    if (kTravelTimes[i] == seconds) return int(i) + 2;
  // A time outside the table, say 1260 seconds, shows as the location item where the menu has one,
  // and otherwise as item 0.
  return hasLocationItem ? kTravelLocationItem : 0;
}

}  // namespace eventrules
