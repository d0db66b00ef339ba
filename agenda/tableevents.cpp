/*
 * Turns events, reminders and headers into list rows, settling each row's kind, cell layout name,
 * location and time text at construction. Each constructor picks a kind from the record's flags
 * and passes it to setType, which also looks up the layout name. The location is settled before
 * the kind, because most kinds come in a pair with and without one. Reminder rows build their own
 * time text here, while event rows receive theirs ready-made from the caller.
 */
#include "agenda/tableevents.h"

#include <array>

#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"

namespace {

using foundation::FormatStyle;

QString range(const QString& first, const QString& second) { return first + " - " + second; }

// The location a reminder row shows: the title of its first location alarm,
// else its own location text.
std::optional<QString> reminderLocation(const calendarstore::Reminder& reminder) {
  // The reminder's own text is the starting value; a null alarm title clears it, whereas an empty
  // title leaves it standing.
  std::optional<QString> location = reminder.location;
  for (const calendarstore::Alarm& alarm : reminder.alarms) {
    if (!alarm.structuredLocation) continue;
    const QString& title = alarm.structuredLocation->title;
    if (title.isNull())
      location.reset();
    else if (!title.isEmpty())
      location = title;
    // Later alarms are not consulted, even when this one's title was empty.
    break;
  }
  return location;
}

// Needs a start date, which is dereferenced unchecked; the reminder constructor tests for it
// before calling. The two flags affect timed reminders only, as the all-day part says "Today"
// regardless.
QString reminderTimeText(const VMReminder& r, bool showDate, bool relativeToday) {
  const foundation::DateFormatter formatter;
  auto format = [&](foundation::Date date, FormatStyle dateStyle, FormatStyle timeStyle) {
    return formatter.format(date, dateStyle, timeStyle);
  };
  const QString today = foundation::tr("Today");
  const foundation::Date start = *r.startDate;
  const foundation::Date due = r.dueDate.value_or(start);
  if (!r.allDay) {
    QString startPart;
    if (!showDate)
      startPart = format(start, FormatStyle::None, FormatStyle::Short);
    else if (relativeToday && dates::isToday(start))
      startPart = today + ", " + format(start, FormatStyle::None, FormatStyle::Short);
    else
      startPart = format(start, FormatStyle::Medium, FormatStyle::Short);
    // Ending on another day, the due side carries its date even if showDate is off, so the start
    // may be a bare time.
    if (r.normalizedStartDateInterval != r.normalizedEndDateInterval)
      return range(startPart, format(due, FormatStyle::Medium, FormatStyle::Short));
    if (r.startDateInterval == r.endDateInterval) return startPart;
    // Same day, different times: the date is not repeated, as in "9:00 - 10:30".
    return range(startPart, format(due, FormatStyle::None, FormatStyle::Short));
  }
  const double t = dates::today();
  const auto& s = r.normalizedStartDateInterval;
  const auto& e = r.normalizedEndDateInterval;
  auto day = [&](foundation::Date date) { return format(date, FormatStyle::Medium, FormatStyle::None); };
  // The order of these tests matters. With today as day 10: 10 to 10 gives "Today", 10 to 12
  // "Today - day 12", 8 to 10 "day 8 - Today", 8 to 8 just day 8, and 8 to 12 both days.
  if (s && e && *s == *e && *e == t) return today;
  if (s == t) return range(today, day(due));
  if (e == t) return range(day(start), today);
  if (s && e && *s == *e) return t > *s ? day(due) : day(start);
  return range(day(start), day(due));
}

}  // namespace

// The bound is the last enumerator, so the cast relies on the values running from 0 without gaps;
// a kind added at the end must replace it here.
std::optional<TableType> tableTypeFromRawValue(unsigned rawValue) {
  if (rawValue > static_cast<unsigned>(TableType::ReminderWithDateAndLocation)) return std::nullopt;
  return static_cast<TableType>(rawValue);
}

// The array is indexed by raw value, so its entries must keep the enum's order and number.
QString tableIdentifier(TableType type) {
  static const std::array<QString, 12> kIdentifiers = {QStringLiteral("date"),
                                                       QStringLiteral("date"),
                                                       QStringLiteral("event"),
                                                       QStringLiteral("eventLocation"),
                                                       QStringLiteral("eventAllday"),
                                                       QStringLiteral("eventAlldayLocation"),
                                                       QStringLiteral("reminder"),
                                                       QStringLiteral("reminderAllday"),
                                                       QStringLiteral("reminderAlldayLocation"),
                                                       QStringLiteral("reminderDate"),
                                                       QStringLiteral("reminderLocation"),
                                                       QStringLiteral("reminderDateLocation")};
  return kIdentifiers[rawValue(type)];
}

bool locationCounts(const QString& location) {
  return !location.isEmpty() && location != QLatin1String("null");
}

bool locationCounts(const std::optional<QString>& location) { return location && locationCounts(*location); }

TableEvents::TableEvents(const QString& date, bool today, std::shared_ptr<VMReminder> reminder)
    : date(date), today(today), reminder(std::move(reminder)) {
  // The parameter of the same name has been moved from by now, so the member is read through
  // this->.
  setType(this->reminder ? TableType::Calendar : TableType::Date);
}

TableEvents::TableEvents(std::shared_ptr<VMEvent> event, std::optional<QString> startEndDate)
    : event(std::move(event)), startEndDate(std::move(startEndDate)) {
  const calendarstore::Event* item = this->event ? this->event->event.get() : nullptr;
  // Read in place: the occurrences of a series share one location text, and rows are made on
  // several threads at once.
  const bool withLocation = item && locationCounts(item->location);
  // An all-day event whose record is not oneDay falls through to the plain event kinds.
  if (item && item->isAllDay && this->event->oneDay)
    setType(withLocation ? TableType::EventAlldayWithLocation : TableType::EventAllday);
  else
    setType(withLocation ? TableType::EventWithLocation : TableType::Event);
  if (withLocation) location = item->location;
}

TableEvents::TableEvents(std::shared_ptr<VMReminder> reminder, bool showDate, bool relativeToday)
    : reminder(std::move(reminder)) {
  const VMReminder* r = this->reminder.get();
  const std::optional<QString> place =
      r && r->reminder ? reminderLocation(*r->reminder) : std::optional<QString>();
  const bool withLocation = locationCounts(place);
  // Tested first, since such a reminder usually has a start date too and would otherwise become a
  // dated row. With showDate on, an all-day reminder with a start and a location gets kind 11
  // instead of 8.
  if (r && !showDate && r->allDay && r->isOneDay)
    setType(withLocation ? TableType::ReminderAlldayWithLocation : TableType::ReminderAllday);
  else if (r && r->startDate)
    setType(withLocation ? TableType::ReminderWithDateAndLocation : TableType::ReminderWithDate);
  else
    setType(withLocation ? TableType::ReminderWithLocation : TableType::Reminder);
  if (withLocation) location = place;
  if (r && r->startDate) startEndDate = reminderTimeText(*r, showDate, relativeToday);
}

// Sets kind and layout name together; assigning tableType directly would leave the old name
// behind. The :: reaches the free function, which the member of the same name hides.
void TableEvents::setType(TableType type) {
  tableType = type;
  tableIdentifier = ::tableIdentifier(type);
}
