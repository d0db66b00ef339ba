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

// What the walk reads of one record, read out beforehand on several threads: the records
// of a month lie scattered over the heap, and the walk visits them in display order.
struct Placement {
  enum What : unsigned char { None, Event, Reminder };
  What what = None;
  bool overdue = false;        // a reminder of the overdue section
  bool storeAllDay = false;    // the store event's own flag
  bool point = false;          // an event that starts when it ends
  double day = 0;              // the start of the day it is listed on
  Date dayDate = 0;            // the moment its header names
  double normalizedStart = 0, normalizedEnd = 0;
  Date start = 0, end = 0;     // the store event's
};

Placement placementOf(const VMAppointment* x, double first, double today) {
  Placement p;
  if (!x || !x->sortStartDate || !x->sortStartDateInterval || !x->startDateInterval || !x->endDateInterval ||
      !x->normalizedStartDateInterval || !x->normalizedEndDateInterval)
    return p;
  if (const auto* event = dynamic_cast<const VMEvent*>(x)) {
    if (!event->event) return p;
    const calendarstore::Event& e = *event->event;
    p.what = Placement::Event;
    p.day = event->isMultidayCopy ? *x->sortStartDateInterval : *x->normalizedStartDateInterval;
    p.dayDate = event->isMultidayCopy ? *x->sortStartDate : e.startDate;
    p.storeAllDay = e.isAllDay;
    p.point = e.startDate == e.endDate;
    p.start = e.startDate;
    p.end = e.endDate;
  } else if (const auto* reminder = dynamic_cast<const VMReminder*>(x)) {
    if (!reminder->startDate || !reminder->dueDate) return p;
    p.what = Placement::Reminder;
    p.dayDate = *reminder->startDate;
    p.day = *x->normalizedStartDateInterval;
    p.overdue = first > *reminder->dueDate && *x->normalizedEndDateInterval < today;
  }
  p.normalizedStart = *x->normalizedStartDateInterval;
  p.normalizedEnd = *x->normalizedEndDateInterval;
  return p;
}

EventRowKind eventRowKind(const Placement& x, double day) {
  const double ns = x.normalizedStart, ne = x.normalizedEnd;
  if (x.storeAllDay) return ns == ne ? EventRowKind::AllDayOneDay : EventRowKind::AllDaySpan;
  if (ns < day) return ne > day ? EventRowKind::TimedMiddle : EventRowKind::TimedLast;
  if (ne > day) return EventRowKind::TimedFirst;
  // One day; also an end before the start, which no loaded record has.
  return x.point ? EventRowKind::TimedPoint : EventRowKind::TimedOneDay;
}

// Splits [0, count) into parts of at least `least` items for concurrentPerform.
template <typename Work>
void inParts(qsizetype count, qsizetype least, const Work& work) {
  const auto parts = static_cast<size_t>(
      std::clamp<qsizetype>(count / least, 1, static_cast<qsizetype>(foundation::dispatch::concurrentWidth())));
  foundation::dispatch::concurrentPerform(parts, [&](size_t part) {
    work(count * qsizetype(part) / qsizetype(parts), count * qsizetype(part + 1) / qsizetype(parts));
  });
}

// A row to be made once the walk has placed it: an item of `appointments`.
struct ItemRow {
  qsizetype row;
  qsizetype item;
  bool reminder;
  EventRowKind kind;
  Day day;
};

QString eventRowText(const VMEvent& record, const ItemRow& job, double today, const RowTexts& texts) {
  const calendarstore::Event& e = *record.event;
  auto medium = [&](Date d, FormatStyle time) { return texts.format(d, FormatStyle::Medium, time); };
  QString start, end;
  switch (job.kind) {
    case EventRowKind::AllDayOneDay:
      return texts.allDay;
    case EventRowKind::AllDaySpan:
      return range(
          record.normalizedStartDateInterval == today ? texts.today : medium(e.startDate, FormatStyle::None),
          record.normalizedEndDateInterval == today ? texts.today : medium(e.endDate, FormatStyle::None));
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

// A month holds thousands of item rows; they are made on several threads.
void makeItemRows(const QList<ItemRow>& jobs, const QList<std::shared_ptr<VMAppointment>>& appointments,
                  double today, const RowTexts& texts, TableEventsPtr* rows) {
  inParts(jobs.size(), 512, [&](qsizetype first, qsizetype last) {
    for (qsizetype i = first; i < last; ++i) {
      const ItemRow& job = jobs[i];
      const std::shared_ptr<VMAppointment>& x = appointments[job.item];
      if (job.reminder) {
        rows[job.row] = std::make_shared<TableEvents>(std::static_pointer_cast<VMReminder>(x), false, false);
        continue;
      }
      auto record = std::static_pointer_cast<VMEvent>(x);
      QString text = eventRowText(*record, job, today, texts);
      const calendarstore::Event& e = *record->event;
      if (!record->isMultidayCopy && e.travelTime > 0)
        text += " (" + durationText(e.travelTime, false) + texts.travelTime + ")";
      auto item = std::make_shared<TableEvents>(std::move(record), std::move(text));
      item->middleAllDay = job.kind == EventRowKind::AllDaySpan || job.kind == EventRowKind::TimedMiddle;
      rows[job.row] = std::move(item);
    }
  });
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
    std::vector<Placement> placements(static_cast<size_t>(appointments.size()));
    inParts(appointments.size(), 1024, [&](qsizetype begin, qsizetype end) {
      for (qsizetype i = begin; i < end; ++i)
        placements[static_cast<size_t>(i)] = placementOf(appointments[i].get(), first, today);
    });

    RowTexts texts(calendar);
    QList<ItemRow> itemRows;
    itemRows.reserve(appointments.size());
    rows.reserve(appointments.size() + 64);
    Day listedDay;
    double current = 0, lastHeader = 0;
    Date headerDate = from;
    for (qsizetype i = 0; i < appointments.size(); ++i) {
      const Placement& p = placements[static_cast<size_t>(i)];
      if (p.what == Placement::None) continue;
      if (p.overdue)
        overdue.append(std::make_shared<TableEvents>(std::static_pointer_cast<VMReminder>(appointments[i]),
                                                     true, false));
      if (p.day < first) continue;

      if (current == 0) {
        current = p.day == first ? first : p.day;
        headerDate = p.day == first ? from : p.dayDate;
      } else if (p.day > current) {
        current = p.day;
        headerDate = p.dayDate;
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

      if (p.what == Placement::Reminder) {
        itemRows.append({rows.size(), i, true, EventRowKind::TimedPoint, {}});
        rows.append(nullptr);
        continue;
      }
      const EventRowKind kind = eventRowKind(p, current);
      if (hideable(kind) && hide && now > p.end) continue;
      if (listedDay.start != current)
        listedDay = {current, calendar.startOfDay(calendar.addingDays(current, 1))};
      texts.prepareTime(p.start, listedDay);
      texts.prepareTime(p.end, listedDay);
      itemRows.append({rows.size(), i, false, kind, listedDay});
      rows.append(nullptr);
    }
    makeItemRows(itemRows, appointments, today, texts, rows.data());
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
