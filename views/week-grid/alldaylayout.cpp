/*
 * Turns a list of appointments into placed bars for the all-day strip of a week or of a single
 * day. Both layouts first filter the items by dates and kind into `shown`, then build a bar for
 * each and give it a rectangle. The week layout packs bars into shared rows, while the day layout
 * stacks them in one or two columns. The calendar is passed in and nothing is kept between calls.
 */
#include "views/week-grid/alldaylayout.h"

#include <algorithm>

using foundation::Date;

namespace {

// The layouts dereference these optionals without further checks, so an item lacking one of them
// must be dropped here first.
bool hasAllDates(const VMAppointment& a) {
  return a.sortStartDate && a.sortStartDateInterval && a.startDateInterval && a.endDateInterval &&
         a.normalizedStartDateInterval && a.normalizedEndDateInterval;
}

// The style follows the invitation status: declined or canceled gives grey, another status short
// of accepted gives hatched. An event without a status stays plain even when canceled, and only
// its `canceled` flag tells.
AllDayBar barFor(const VMAppointmentPtr& ptr) {
  AllDayBar bar;
  bar.item = ptr.get();
  bar.event = dynamic_cast<VMEvent*>(ptr.get());
  bar.reminder = dynamic_cast<VMReminder*>(ptr.get());
  if (bar.event && bar.event->event) {
    using calendarstore::ParticipantStatus;
    const bool canceled = bar.event->event->status == calendarstore::EventStatus::Canceled;
    bar.canceled = canceled;
    if (const auto s = bar.event->invitationStatus) {
      if (*s == ParticipantStatus::Declined || canceled)
        bar.style = AllDayBar::Style::grey;
      else if (*s != ParticipantStatus::Accepted)
        bar.style = AllDayBar::Style::hatched;
    }
  }
  return bar;
}

// Whole calendar days from the item's first day to its last.
int spanDays(const VMAppointment& a, const foundation::Calendar& calendar) {
  return calendar.daysBetween(*a.normalizedStartDateInterval, *a.normalizedEndDateInterval);
}

}  // namespace

// `weekStart` is compared as given, so it should be the start of a day, as `weekEnd` is made to
// be.
AllDayLayout layoutAllDayWeek(const QList<VMAppointmentPtr>& items, Date weekStart, double width,
                              const foundation::Calendar& calendar) {
  AllDayLayout layout;
  const Date weekEnd = calendar.startOfDay(calendar.addingWeeks(weekStart, 1));
  struct Range {
    qsizetype index;
    int first, count;
    bool continuing;
  };
  std::vector<Range> ranges;
  for (const VMAppointmentPtr& ptr : items) {
    const VMAppointment* a = ptr.get();
    if (!a || a->isMultidayCopy || !hasAllDates(*a)) continue;
    // The week first: most items of a loaded window lie outside it.
    if (!(*a->endDateInterval > weekStart && *a->startDateInterval < weekEnd)) continue;
    if (!dynamic_cast<const VMEvent*>(a) && !dynamic_cast<const VMReminder*>(a)) continue;
    // A timed item within one day shows in the grid only; no zone lookups for the many.
    if (!a->allDay && *a->normalizedStartDateInterval == *a->normalizedEndDateInterval) continue;
    const int n = spanDays(*a, calendar);
    // Negative when the item begins before the week; its size is then the number of days cut off
    // at the left.
    const int d = calendar.daysBetween(weekStart, *a->normalizedStartDateInterval);
    int c = 0, k = 0;
    bool continuing = true;
    if (a->allDay) {
      continuing = d < 0;
      c = d < 0 ? 0 : d;
      // An all-day item covers n + 1 days. With five days (n = 4) starting two days before the
      // week (d = -2), 4 - 2 + 1 = 3 remain, in columns 0 to 2.
      k = d < 0 ? n + d + 1 : n + 1;
    } else {
      // A timed item shows on the days strictly between its first and last day.
      if (n < 2) continue;
      // The bar starts a day after the item does, so d = -1 still begins at column 0 with nothing
      // cut off. For d = -3 and n = 5 the inner days are -2 to 1, of which n + d = 2 lie in the
      // week.
      c = d < -1 ? 0 : d + 1;
      k = d < -1 ? n + d : n - 1;
    }
    if (k <= 0 || c >= 7) continue;
    // The index is read before the append, so it names the place `ptr` is about to take in
    // `shown`. The count is clipped at the week's last column.
    ranges.push_back({layout.shown.size(), c, std::min(k, 7 - c), continuing});
    layout.shown.append(ptr);
  }
  // Earlier first, longer first: every bar then finds the lowest row free over all its days.
  std::vector<Range> order = ranges;
  std::stable_sort(order.begin(), order.end(), [](const Range& a, const Range& b) {
    return a.first != b.first ? a.first < b.first : a.count > b.count;
  });
  std::vector<int> rowEnds;  // the first free column of each row
  const double x0 = kAllDayLabelWidth, cw = (width - x0) / 7;
  for (const Range& r : order) {
    // Bars come in order of first column, so one end per row is enough to tell whether a row is
    // free. A row ending at column 3 can take a bar that starts at 3.
    size_t row = 0;
    while (row < rowEnds.size() && rowEnds[row] > r.first) ++row;
    if (row == rowEnds.size()) rowEnds.push_back(0);
    rowEnds[row] = r.first + r.count;
    AllDayBar bar = barFor(layout.shown[r.index]);
    bar.continuing = r.continuing;
    bar.rect = QRectF(x0 + 0.5 + r.first * cw, 2 + row * kAllDayRow, r.count * cw - 1, kAllDayRow - 2);
    layout.bars.push_back(bar);
  }
  layout.height = rowEnds.empty() ? 0 : rowEnds.size() * kAllDayRow + 2;
  return layout;
}

// Works in two passes, because the width of every bar depends on whether both events and reminders
// show, which is known only after all items are filtered.
AllDayLayout layoutAllDayDay(const QList<VMAppointmentPtr>& items, Date day, double width,
                             const foundation::Calendar& calendar) {
  AllDayLayout layout;
  const Date start = calendar.startOfDay(day);
  const Date next = calendar.startOfDay(calendar.addingDays(start, 1));
  int events = 0, reminders = 0;
  for (const VMAppointmentPtr& ptr : items) {
    const VMAppointment* a = ptr.get();
    if (!a || a->isMultidayCopy || !hasAllDates(*a)) continue;
    if (!(*a->endDateInterval > start && *a->startDateInterval < next)) continue;
    const bool between = spanDays(*a, calendar) >= 2 && *a->normalizedStartDateInterval != start &&
                         *a->normalizedEndDateInterval != start;
    if (!a->allDay && !between) continue;
    if (dynamic_cast<const VMEvent*>(a))
      ++events;
    else if (dynamic_cast<const VMReminder*>(a))
      ++reminders;
    else
      continue;
    layout.shown.append(ptr);
  }
  if (layout.shown.isEmpty()) return layout;
  layout.hasEventsAndReminders = events > 0 && reminders > 0;
  // The taller of the two columns decides: three events and one reminder give 3 * 21 + 2 = 65.
  // With a single kind the other count is 0.
  layout.height = std::max(events, reminders) * kAllDayRow + 2;
  const double x0 = kAllDayLabelWidth;
  const double half = (width - x0) / 2;
  const double barWidth = layout.hasEventsAndReminders ? half - 2 : width - x0 - 2;
  double eventY = 2, reminderY = 2;
  for (const VMAppointmentPtr& ptr : layout.shown) {
    AllDayBar bar = barFor(ptr);
    const VMAppointment& a = *ptr;
    bar.continuing = spanDays(a, calendar) >= 2 && *a.normalizedStartDateInterval != start &&
                     *a.normalizedEndDateInterval != start;
    const bool right = layout.hasEventsAndReminders && bar.reminder;
    // Each kind advances its own y, so events and reminders both start at the top of their column.
    double& y = bar.reminder ? reminderY : eventY;
    bar.rect = QRectF(x0 + 1 + (right ? half : 0), y, barWidth, kAllDayRow - 2);
    y += kAllDayRow;
    layout.bars.push_back(bar);
  }
  return layout;
}
