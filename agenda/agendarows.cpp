// The rows of the agenda day list (DataHelper::tableEvents).
#include <limits>

#include "agenda/datahelper.h"
#include "model/durationtexts.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"

using foundation::Date;
using foundation::FormatStyle;

namespace {

struct EventRowText {
  QString text;
  bool middleAllDay = false;
  bool hideable = false;  // left out of a list from today once it is over
};

// The time text of an event listed under day `day` (start of day, seconds). The
// store event's own all-day flag decides, so the middle days of a timed event
// show both ends with their dates.
EventRowText eventRowText(const VMEvent& x, double day, double today, const foundation::DateFormatter& f) {
  const calendarstore::Event& e = *x.event;
  const double ns = x.normalizedStartDateInterval.value_or(0), ne = x.normalizedEndDateInterval.value_or(0);
  auto range = [](const QString& a, const QString& b) { return a + " - " + b; };
  if (e.isAllDay) {
    if (ns == ne) return {foundation::tr("[all day]"), false, false};
    const QString first =
        ns == today ? foundation::tr("Today") : f.format(e.startDate, FormatStyle::Medium, FormatStyle::None);
    const QString last =
        ne == today ? foundation::tr("Today") : f.format(e.endDate, FormatStyle::Medium, FormatStyle::None);
    return {range(first, last), true, false};
  }
  if (ns < day && ne > day)
    return {range(f.format(e.startDate, FormatStyle::Short, FormatStyle::Short),
                  f.format(e.endDate, FormatStyle::Short, FormatStyle::Short)),
            true, false};
  if (ns < day)
    return {range(f.format(e.startDate, FormatStyle::Medium, FormatStyle::Short),
                  f.format(e.endDate, FormatStyle::None, FormatStyle::Short)),
            false, true};
  if (ne > day)
    return {range(f.format(e.startDate, FormatStyle::None, FormatStyle::Short),
                  f.format(e.endDate, FormatStyle::Medium, FormatStyle::Short)),
            false, false};
  // One day; also an end before the start, which no loaded record has.
  const QString start = f.format(e.startDate, FormatStyle::None, FormatStyle::Short);
  if (e.startDate == e.endDate) return {start, false, true};
  return {range(start, f.format(e.endDate, FormatStyle::None, FormatStyle::Short)), false, true};
}

bool hasPlacement(const VMAppointment& x) {
  return x.sortStartDate && x.sortStartDateInterval && x.startDateInterval && x.endDateInterval &&
         x.normalizedStartDateInterval && x.normalizedEndDateInterval;
}

bool isDateHeader(const TableEventsPtr& row) { return row->tableType == TableType::Date; }

}  // namespace

QList<TableEventsPtr> DataHelper::tableEvents(const QList<std::shared_ptr<VMAppointment>>& appointments,
                                              Date from, bool toDistantFuture, bool showOverdue) const {
  bool hide = PlistManager::shared().defaults().boolForKey("hidePastTodayEvents");
  const double windowEnd = toDistantFuture ? std::numeric_limits<double>::infinity() : endDate(from);
  QList<TableEventsPtr> overdue{
      std::make_shared<TableEvents>(foundation::tr("Overdue reminders"), true, nullptr)};
  QList<TableEventsPtr> rows;
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  const double first = calendar.startOfDay(from);
  const Date now = foundation::now();
  const double today = calendar.startOfDay(now);

  if (!appointments.isEmpty()) {
    hide = hide && first == today;
    const foundation::DateFormatter formatter(calendar);
    double current = 0, lastHeader = 0;
    Date headerDate = from;
    for (const std::shared_ptr<VMAppointment>& x : appointments) {
      if (!x || !hasPlacement(*x)) continue;
      auto event = std::dynamic_pointer_cast<VMEvent>(x);
      auto reminder = event ? nullptr : std::dynamic_pointer_cast<VMReminder>(x);
      double day = 0;
      Date dayDate = 0;
      if (event) {
        if (!event->event) continue;
        day = event->isMultidayCopy ? *x->sortStartDateInterval : *x->normalizedStartDateInterval;
        dayDate = event->isMultidayCopy ? *x->sortStartDate : event->event->startDate;
      } else if (reminder) {
        if (!reminder->startDate || !reminder->dueDate) continue;
        dayDate = *reminder->startDate;
        day = *x->normalizedStartDateInterval;
        if (first > *reminder->dueDate && *x->normalizedEndDateInterval < today)
          overdue.append(std::make_shared<TableEvents>(reminder, true, false));
      } else {
        continue;
      }
      if (day < first) continue;

      if (current == 0) {
        current = day == first ? first : day;
        headerDate = day == first ? from : dayDate;
      } else if (day > current) {
        current = day;
        headerDate = dayDate;
      }
      if (current >= windowEnd) break;

      if (current != lastHeader) {
        const QString text =
            current == today
                ? QString("%1, %2").arg(todayString_,
                                        formatter.format(headerDate, FormatStyle::Long, FormatStyle::None))
                : formatter.format(headerDate, FormatStyle::Full, FormatStyle::None);
        auto header = std::make_shared<TableEvents>(text, current == today, nullptr);
        header->normalizedDate = calendar.startOfDay(headerDate);
        rows.append(std::move(header));
        lastHeader = current;
      }

      if (reminder) {
        rows.append(std::make_shared<TableEvents>(reminder, false, false));
        continue;
      }
      EventRowText row = eventRowText(*event, current, today, formatter);
      if (row.hideable && hide && now > event->event->endDate) continue;
      if (!event->isMultidayCopy && event->event->travelTime > 0)
        row.text +=
            " (" + durationText(event->event->travelTime, false) + foundation::tr(" travel time") + ")";
      auto item = std::make_shared<TableEvents>(event, row.text);
      item->middleAllDay = row.middleAllDay;
      rows.append(std::move(item));
    }
  }

  if (rows.isEmpty()) {
    rows.append(std::make_shared<TableEvents>(foundation::tr("No upcoming events"), true, nullptr));
  } else {
    // A day whose items were all hidden leaves its header right before the next one.
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
      if (isDateHeader(rows[i]) && isDateHeader(rows[i + 1])) {
        rows.removeAt(i);
        break;
      }
    }
  }
  if (showOverdue && overdue.size() > 1) rows = overdue + rows;
  return rows;
}
