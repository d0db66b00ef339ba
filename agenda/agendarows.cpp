// The rows of the agenda day list (DataHelper::tableEvents).
#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "agenda/datahelper.h"
#include "model/durationtexts.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"

using foundation::Date;
using foundation::FormatStyle;

namespace {

// In one allocation: thousands of rows show a range.
QString range(const QString& a, const QString& b) {
  QString text;
  text.reserve(a.size() + 3 + b.size());
  text.append(a).append(u" - ").append(b);
  return text;
}

// Which time text an event row shows, by the store event's own all-day flag: the
// middle days of a timed event show both ends with their dates.
enum class EventRowKind {
  AllDayOneDay,
  AllDaySpan,
  TimedPoint,
  TimedOneDay,
  TimedMiddle,
  TimedLast,
  TimedFirst
};

EventRowKind eventRowKind(const VMEvent& x, double day) {
  const double ns = x.normalizedStartDateInterval.value_or(0), ne = x.normalizedEndDateInterval.value_or(0);
  if (x.event->isAllDay) return ns == ne ? EventRowKind::AllDayOneDay : EventRowKind::AllDaySpan;
  if (ns < day) return ne > day ? EventRowKind::TimedMiddle : EventRowKind::TimedLast;
  if (ne > day) return EventRowKind::TimedFirst;
  // One day; also an end before the start, which no loaded record has.
  return x.event->startDate == x.event->endDate ? EventRowKind::TimedPoint : EventRowKind::TimedOneDay;
}

// Left out of a list from today once it is over.
bool hideable(EventRowKind kind) {
  return kind == EventRowKind::TimedPoint || kind == EventRowKind::TimedOneDay ||
         kind == EventRowKind::TimedLast;
}

// One day of the list: on a day of 24 hours the minutes since its start name the
// time of day, whichever day it is.
struct Day {
  double start = 0, next = 0;
  int minuteOf(Date date) const {
    if (next - start != 86400 || date < start || date >= next) return -1;
    return static_cast<int>((date - start) / 60);
  }
};

// The texts of one call. Most rows show times of day, and the items of a month have
// a few dozen different ones, so each is formatted once: all of them by one thread
// before the rows are built, which then only read them, on several threads.
class RowTexts {
 public:
  explicit RowTexts(const foundation::Calendar& calendar) : formatter_(calendar) {}

  const QString today = foundation::tr("Today");
  const QString allDay = foundation::tr("[all day]");
  const QString travelTime = foundation::tr(" travel time");

  void prepareTime(Date date, const Day& day) {
    const int minute = day.minuteOf(date);
    if (minute < 0) {
      const qint64 key = minuteSince1970(date);
      if (!others_.contains(key)) others_.insert(key, format(date, FormatStyle::None, FormatStyle::Short));
    } else if (times_[static_cast<size_t>(minute)].isNull()) {
      times_[static_cast<size_t>(minute)] = format(date, FormatStyle::None, FormatStyle::Short);
    }
  }
  // The kept text, or the text formatted into `scratch`. Kept texts are lent, not
  // copied: threads copying the same few strings would contend for their counts.
  const QString& time(Date date, const Day& day, QString& scratch) const {
    const int minute = day.minuteOf(date);
    if (minute >= 0 && !times_[static_cast<size_t>(minute)].isNull())
      return times_[static_cast<size_t>(minute)];
    if (minute < 0) {
      const auto kept = others_.constFind(minuteSince1970(date));
      if (kept != others_.constEnd()) return *kept;
    }
    return scratch = format(date, FormatStyle::None, FormatStyle::Short);
  }
  QString format(Date date, FormatStyle dateStyle, FormatStyle timeStyle) const {
    return formatter_.format(date, dateStyle, timeStyle);
  }

 private:
  foundation::DateFormatter formatter_;
  std::array<QString, 24 * 60> times_;
  // Times on the days of a clock change, and times outside their row's day.
  QHash<qint64, QString> others_;

  static qint64 minuteSince1970(Date date) { return static_cast<qint64>(std::floor(date / 60)); }
};

// An event row to be made once the walk has placed it.
struct EventRow {
  qsizetype row;
  std::shared_ptr<VMEvent> event;
  EventRowKind kind;
  Day day;
};

QString eventRowText(const EventRow& job, double today, const RowTexts& texts) {
  const calendarstore::Event& e = *job.event->event;
  auto medium = [&](Date d, FormatStyle time) { return texts.format(d, FormatStyle::Medium, time); };
  QString start, end;
  switch (job.kind) {
    case EventRowKind::AllDayOneDay:
      return texts.allDay;
    case EventRowKind::AllDaySpan:
      return range(
          job.event->normalizedStartDateInterval == today ? texts.today
                                                          : medium(e.startDate, FormatStyle::None),
          job.event->normalizedEndDateInterval == today ? texts.today : medium(e.endDate, FormatStyle::None));
    case EventRowKind::TimedMiddle:
      return range(texts.format(e.startDate, FormatStyle::Short, FormatStyle::Short),
                   texts.format(e.endDate, FormatStyle::Short, FormatStyle::Short));
    case EventRowKind::TimedLast:
      return range(medium(e.startDate, FormatStyle::Short), texts.time(e.endDate, job.day, end));
    case EventRowKind::TimedFirst:
      return range(texts.time(e.startDate, job.day, start), medium(e.endDate, FormatStyle::Short));
    case EventRowKind::TimedPoint:
      return texts.time(e.startDate, job.day, start);
    case EventRowKind::TimedOneDay:
      break;
  }
  return range(texts.time(e.startDate, job.day, start), texts.time(e.endDate, job.day, end));
}

// A month holds thousands of event rows; they are made on several threads.
void makeEventRows(const QList<EventRow>& jobs, double today, const RowTexts& texts, TableEventsPtr* rows) {
  constexpr qsizetype kRowsPerPart = 512;
  const auto parts = static_cast<size_t>(std::clamp<qsizetype>(
      jobs.size() / kRowsPerPart, 1, static_cast<qsizetype>(foundation::dispatch::concurrentWidth())));
  foundation::dispatch::concurrentPerform(parts, [&](size_t part) {
    const qsizetype first = jobs.size() * qsizetype(part) / qsizetype(parts);
    const qsizetype last = jobs.size() * qsizetype(part + 1) / qsizetype(parts);
    for (qsizetype i = first; i < last; ++i) {
      const EventRow& job = jobs[i];
      QString text = eventRowText(job, today, texts);
      const calendarstore::Event& e = *job.event->event;
      if (!job.event->isMultidayCopy && e.travelTime > 0)
        text += " (" + durationText(e.travelTime, false) + texts.travelTime + ")";
      auto item = std::make_shared<TableEvents>(job.event, std::move(text));
      item->middleAllDay = job.kind == EventRowKind::AllDaySpan || job.kind == EventRowKind::TimedMiddle;
      rows[job.row] = std::move(item);
    }
  });
}

bool hasPlacement(const VMAppointment& x) {
  return x.sortStartDate && x.sortStartDateInterval && x.startDateInterval && x.endDateInterval &&
         x.normalizedStartDateInterval && x.normalizedEndDateInterval;
}

// The records of a month lie scattered over the heap, in the order they were built, and
// the walk reads them in display order: without asking for them ahead, it waits on memory
// at nearly every record.
constexpr qsizetype kPrefetchAhead = 8;

void prefetchPlacement(const VMAppointment* x) {
  if (!x) return;
  __builtin_prefetch(x);
  __builtin_prefetch(&x->sortStartDate);
  __builtin_prefetch(&x->normalizedEndDateInterval);
}

// … and the store event behind a record, once the record itself has arrived.
void prefetchItem(const VMAppointment* x) {
  if (const auto* record = dynamic_cast<const VMEvent*>(x); record && record->event)
    __builtin_prefetch(&record->event->startDate);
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
    RowTexts texts(calendar);
    QList<EventRow> eventRows;
    eventRows.reserve(appointments.size());
    rows.reserve(appointments.size() + 64);
    Day listedDay;
    double current = 0, lastHeader = 0;
    Date headerDate = from;
    for (qsizetype i = 0; i < appointments.size(); ++i) {
      if (i + kPrefetchAhead < appointments.size()) prefetchPlacement(appointments[i + kPrefetchAhead].get());
      if (i + kPrefetchAhead / 2 < appointments.size())
        prefetchItem(appointments[i + kPrefetchAhead / 2].get());
      const std::shared_ptr<VMAppointment>& x = appointments[i];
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
            current == today ? QString("%1, %2").arg(todayString_, texts.format(headerDate, FormatStyle::Long,
                                                                                FormatStyle::None))
                             : texts.format(headerDate, FormatStyle::Full, FormatStyle::None);
        auto header = std::make_shared<TableEvents>(text, current == today, nullptr);
        header->normalizedDate = calendar.startOfDay(headerDate);
        rows.append(std::move(header));
        lastHeader = current;
      }

      if (reminder) {
        rows.append(std::make_shared<TableEvents>(reminder, false, false));
        continue;
      }
      const EventRowKind kind = eventRowKind(*event, current);
      if (hideable(kind) && hide && now > event->event->endDate) continue;
      if (listedDay.start != current)
        listedDay = {current, calendar.startOfDay(calendar.addingDays(current, 1))};
      texts.prepareTime(event->event->startDate, listedDay);
      texts.prepareTime(event->event->endDate, listedDay);
      eventRows.append({rows.size(), std::move(event), kind, listedDay});
      rows.append(nullptr);
    }
    makeEventRows(eventRows, today, texts, rows.data());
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
