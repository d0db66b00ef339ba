// The rows of the agenda day list (DataHelper::tableEvents).
#include <QHash>
#include <array>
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

QString range(const QString& a, const QString& b) { return a + QStringLiteral(" - ") + b; }

struct EventRowText {
  QString text;
  bool middleAllDay = false;
  bool hideable = false;  // left out of a list from today once it is over
};

// The texts of one call. Most rows show times of day without a date, and the items of
// a month have a few dozen different ones, so each is formatted once per call: on a day
// of 24 hours, the minutes since its start name the time of day.
class RowTexts {
 public:
  explicit RowTexts(const foundation::Calendar& calendar) : calendar_(calendar), formatter_(calendar) {}

  const QString today = foundation::tr("Today");
  const QString allDay = foundation::tr("[all day]");

  void setDay(double dayStart) {
    if (dayStart == dayStart_) return;
    dayStart_ = dayStart;
    nextDay_ = calendar_.startOfDay(calendar_.addingDays(dayStart, 1));
    regular_ = nextDay_ - dayStart_ == 86400;
  }
  QString time(Date date) {
    const int minute = minuteOfDay(date);
    if (minute < 0) return format(date, FormatStyle::None, FormatStyle::Short);
    QString& text = times_[static_cast<size_t>(minute)];
    if (text.isNull()) text = format(date, FormatStyle::None, FormatStyle::Short);
    return text;
  }
  // "start - end", both times of day.
  QString timeRange(Date start, Date end) {
    const int first = minuteOfDay(start), last = minuteOfDay(end);
    if (first < 0 || last < 0) return range(time(start), time(end));
    QString& text = ranges_[first * 24 * 60 + last];
    if (text.isNull()) text = range(time(start), time(end));
    return text;
  }
  QString format(Date date, FormatStyle dateStyle, FormatStyle timeStyle) const {
    return formatter_.format(date, dateStyle, timeStyle);
  }

 private:
  foundation::Calendar calendar_;
  foundation::DateFormatter formatter_;
  double dayStart_ = -1, nextDay_ = -1;
  bool regular_ = false;
  std::array<QString, 24 * 60> times_;
  QHash<int, QString> ranges_;

  // The minute of the wall clock on the current day, when the day has 24 hours; else -1.
  int minuteOfDay(Date date) const {
    if (!regular_ || date < dayStart_ || date >= nextDay_) return -1;
    return static_cast<int>((date - dayStart_) / 60);
  }
};

// The time text of an event listed under day `day` (start of day, seconds). The
// store event's own all-day flag decides, so the middle days of a timed event
// show both ends with their dates.
EventRowText eventRowText(const VMEvent& x, double day, double today, RowTexts& texts) {
  const calendarstore::Event& e = *x.event;
  const double ns = x.normalizedStartDateInterval.value_or(0), ne = x.normalizedEndDateInterval.value_or(0);
  if (e.isAllDay) {
    if (ns == ne) return {texts.allDay, false, false};
    const QString first =
        ns == today ? texts.today : texts.format(e.startDate, FormatStyle::Medium, FormatStyle::None);
    const QString last =
        ne == today ? texts.today : texts.format(e.endDate, FormatStyle::Medium, FormatStyle::None);
    return {range(first, last), true, false};
  }
  if (ns < day && ne > day)
    return {range(texts.format(e.startDate, FormatStyle::Short, FormatStyle::Short),
                  texts.format(e.endDate, FormatStyle::Short, FormatStyle::Short)),
            true, false};
  if (ns < day)
    return {range(texts.format(e.startDate, FormatStyle::Medium, FormatStyle::Short), texts.time(e.endDate)),
            false, true};
  if (ne > day)
    return {range(texts.time(e.startDate), texts.format(e.endDate, FormatStyle::Medium, FormatStyle::Short)),
            false, false};
  // One day; also an end before the start, which no loaded record has.
  if (e.startDate == e.endDate) return {texts.time(e.startDate), false, true};
  return {texts.timeRange(e.startDate, e.endDate), false, true};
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
    RowTexts texts(calendar);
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
      texts.setDay(current);
      EventRowText row = eventRowText(*event, current, today, texts);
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
