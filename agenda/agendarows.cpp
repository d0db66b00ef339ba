#include "agenda/agendarows.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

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

// The texts of the times of a 24-hour day in one locale, zone and week rule, kept for the
// life of the program and shared by every thread: the items of a month show a few dozen
// different times thousands of times. Each is formatted once, by whichever thread needs it
// first; after that reading one takes no lock.
class TimesOfDay {
 public:
  explicit TimesOfDay(const foundation::DateFormatter& formatter) : formatter_(formatter) {}
  ~TimesOfDay() {
    for (auto& text : texts_) delete text.load();
  }
  TimesOfDay(const TimesOfDay&) = delete;
  TimesOfDay& operator=(const TimesOfDay&) = delete;

  static const TimesOfDay& of(const foundation::DateFormatter& formatter) {
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<TimesOfDay>> tables;
    std::lock_guard lock(mutex);
    std::unique_ptr<TimesOfDay>& table = tables[formatter.cacheKey()];
    if (!table) table = std::make_unique<TimesOfDay>(formatter);
    return *table;
  }

  // The text of `date`, which lies `minute` minutes into a day of 24 hours.
  const QString& at(int minute, Date date) const {
    std::atomic<const QString*>& slot = texts_[static_cast<size_t>(minute)];
    if (const QString* text = slot.load(std::memory_order_acquire)) return *text;
    auto made =
        std::make_unique<const QString>(formatter_.format(date, FormatStyle::None, FormatStyle::Short));
    const QString* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return *made.release();
    return *expected;
  }

 private:
  foundation::DateFormatter formatter_;
  mutable std::array<std::atomic<const QString*>, 24 * 60> texts_{};
};

// The texts one thread's rows show. Each part has its own: threads that copied the same
// strings would contend for their reference counts.
class RowTexts {
 public:
  explicit RowTexts(const foundation::Calendar& calendar)
      : formatter_(calendar), times_(TimesOfDay::of(formatter_)) {}

  const QString today = foundation::tr("Today");
  const QString allDay = foundation::tr("[all day]");
  const QString travelTime = foundation::tr(" travel time");

  // The kept text, or the text kept in `scratch`. Kept texts are lent, not copied.
  const QString& time(Date date, const Day& day, QString& scratch) {
    const int minute = day.minuteOf(date);
    if (minute >= 0) return times_.at(minute, date);
    // A day of a clock change, or a time outside its row's day.
    const qint64 key = static_cast<qint64>(std::floor(date / 60));
    auto kept = others_.constFind(key);
    if (kept == others_.constEnd())
      kept = others_.insert(key, format(date, FormatStyle::None, FormatStyle::Short));
    return scratch = *kept;
  }
  QString format(Date date, FormatStyle dateStyle, FormatStyle timeStyle) const {
    return formatter_.format(date, dateStyle, timeStyle);
  }

 private:
  foundation::DateFormatter formatter_;
  const TimesOfDay& times_;
  QHash<qint64, QString> others_;
};

// What the walk reads of one record, read out beforehand on several threads: the records
// of a month lie scattered over the heap, and the walk visits them in display order.
struct Placement {
  enum What : unsigned char { None, Event, Reminder };
  What what = None;
  bool overdue = false;      // a reminder of the overdue section
  bool storeAllDay = false;  // the store event's own flag
  double day = 0;            // the start of the day it is listed on
  Date dayDate = 0;          // the moment its header names
  double normalizedStart = 0, normalizedEnd = 0;
  Date start = 0, end = 0;  // the store event's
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
  return x.start == x.end ? EventRowKind::TimedPoint : EventRowKind::TimedOneDay;
}

QString eventRowText(const VMEvent& record, EventRowKind kind, const Day& day, double today,
                     RowTexts& texts) {
  const calendarstore::Event& e = *record.event;
  auto medium = [&](Date d, FormatStyle time) { return texts.format(d, FormatStyle::Medium, time); };
  QString start, end;
  switch (kind) {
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
      return range(medium(e.startDate, FormatStyle::Short), texts.time(e.endDate, day, end));
    case EventRowKind::TimedFirst:
      return range(texts.time(e.startDate, day, start), medium(e.endDate, FormatStyle::Short));
    case EventRowKind::TimedPoint:
      return texts.time(e.startDate, day, start);
    case EventRowKind::TimedOneDay:
      break;
  }
  return range(texts.time(e.startDate, day, start), texts.time(e.endDate, day, end));
}

// The row of an event listed under `day`.
TableEventsPtr eventRow(std::shared_ptr<VMEvent> record, EventRowKind kind, const Day& day, double today,
                        RowTexts& texts) {
  const calendarstore::Event& e = *record->event;
  QString text = eventRowText(*record, kind, day, today, texts);
  if (!record->isMultidayCopy && e.travelTime > 0)
    text += " (" + durationText(e.travelTime, false) + texts.travelTime + ")";
  auto row = std::make_shared<TableEvents>(std::move(record), std::move(text));
  row->middleAllDay = kind == EventRowKind::AllDaySpan || kind == EventRowKind::TimedMiddle;
  return row;
}

// The day a list shows from `start`, the start of a day.
Day listedDay(const foundation::Calendar& calendar, double start) {
  return {start, calendar.startOfDay(calendar.addingDays(start, 1))};
}

bool isDateHeader(const TableEventsPtr& row) { return row->tableType == TableType::Date; }

}  // namespace

namespace agenda {

QList<TableEventsPtr> tableEvents(const QList<std::shared_ptr<VMAppointment>>& appointments, Date from,
                                  Date windowEnd, bool showOverdue, const QString& todayString) {
  bool hide = PlistManager::shared().defaults().boolForKey("hidePastTodayEvents");
  QList<TableEventsPtr> overdue{
      std::make_shared<TableEvents>(foundation::tr("Overdue reminders"), true, nullptr)};
  QList<TableEventsPtr> rows;
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  const double first = calendar.startOfDay(from);
  const Date now = foundation::now();
  const double today = calendar.startOfDay(now);

  if (!appointments.isEmpty()) {
    hide = hide && first == today;
    // Every record's placement and row, made on several threads while the record is fresh in
    // the thread's memory. A row is made as if the record were listed on its own day, which in
    // display order it always is; the walk below remakes any other.
    std::vector<Placement> placements(static_cast<size_t>(appointments.size()));
    std::vector<TableEventsPtr> made(static_cast<size_t>(appointments.size()));
    foundation::dispatch::concurrentRanges(
        appointments.size(), 512, [&](size_t, qsizetype begin, qsizetype end) {
          RowTexts texts(calendar);
          Day day;
          for (qsizetype i = begin; i < end; ++i) {
            Placement& p = placements[static_cast<size_t>(i)];
            p = placementOf(appointments[i].get(), first, today);
            // The walk below ends at the first day from the window's end on.
            if (p.day >= windowEnd) continue;
            if (p.what == Placement::Reminder) {
              made[static_cast<size_t>(i)] = std::make_shared<TableEvents>(
                  std::static_pointer_cast<VMReminder>(appointments[i]), false, false);
            } else if (p.what == Placement::Event && p.day >= first) {
              if (day.start != p.day) day = listedDay(calendar, p.day);
              made[static_cast<size_t>(i)] = eventRow(std::static_pointer_cast<VMEvent>(appointments[i]),
                                                      eventRowKind(p, p.day), day, today, texts);
            }
          }
        });

    std::optional<RowTexts> texts;  // for rows remade here
    rows.reserve(appointments.size() + 64);
    double current = 0, lastHeader = 0;
    Date headerDate = from;
    const foundation::DateFormatter headers(calendar);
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
            current == today
                ? QString("%1, %2").arg(todayString,
                                        headers.format(headerDate, FormatStyle::Long, FormatStyle::None))
                : headers.format(headerDate, FormatStyle::Full, FormatStyle::None);
        auto header = std::make_shared<TableEvents>(text, current == today, nullptr);
        header->normalizedDate = calendar.startOfDay(headerDate);
        rows.append(std::move(header));
        lastHeader = current;
      }

      TableEventsPtr& row = made[static_cast<size_t>(i)];
      if (p.what == Placement::Reminder) {
        rows.append(std::move(row));
        continue;
      }
      const EventRowKind kind = eventRowKind(p, current);
      if (hideable(kind) && hide && now > p.end) continue;
      if (current != p.day) {
        if (!texts) texts.emplace(calendar);
        row = eventRow(std::static_pointer_cast<VMEvent>(appointments[i]), kind, listedDay(calendar, current),
                       today, *texts);
      }
      rows.append(std::move(row));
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

}  // namespace agenda
