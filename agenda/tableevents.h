#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/foundation/date.h"

class VMEvent;
class VMReminder;

// The kinds of list row; the raw values are fixed, since rows are built and
// compared by number.
enum class TableType : unsigned {
  Date = 0,      // day header, the overdue header, or a one-line message
  Calendar = 1,  // header of one reminder list
  Event = 2,
  EventWithLocation = 3,
  EventAllday = 4,
  EventAlldayWithLocation = 5,
  Reminder = 6,
  ReminderAllday = 7,
  ReminderAlldayWithLocation = 8,
  ReminderWithDate = 9,
  ReminderWithLocation = 10,
  ReminderWithDateAndLocation = 11,
};

// The kind of a raw value; none for 12 and above.
std::optional<TableType> tableTypeFromRawValue(unsigned rawValue);
constexpr unsigned rawValue(TableType type) { return static_cast<unsigned>(type); }
// The cell layout that shows a row of the kind ("date" for both headers).
QString tableIdentifier(TableType type);

// Whether a location text is worth showing: present, not empty and not "null".
bool locationCounts(const std::optional<QString>& location);
bool locationCounts(const QString& location);

// One row of a list: a header (a day, a reminder list, a message) or one event
// or reminder with the texts its cell shows. Built and read on the main thread.
class TableEvents {
 public:
  // A header: a Calendar header when a reminder is given (its list's first
  // reminder, whose colour the header takes), else a Date header.
  TableEvents(const QString& date, bool today, std::shared_ptr<VMReminder> reminder);
  // An event row; the kind follows the store event's all-day flag, not the
  // record's, so middle days of a timed event stay timed rows.
  TableEvents(std::shared_ptr<VMEvent> event, std::optional<QString> startEndDate);
  // A reminder row. showDate: a timed start is shown with its date and the
  // one-day all-day kinds are not used; relativeToday: with showDate, a start
  // today reads "Today" in place of its date.
  TableEvents(std::shared_ptr<VMReminder> reminder, bool showDate, bool relativeToday);

  void setType(TableType type);

  std::optional<QString> date;
  std::optional<foundation::Date> normalizedDate;
  bool today = false;
  bool middleAllDay = false;
  std::shared_ptr<VMEvent> event;
  std::optional<QString> startEndDate;
  std::shared_ptr<VMReminder> reminder;
  std::optional<QString> location;
  std::optional<TableType> tableType;
  std::optional<QString> tableIdentifier;
};

using TableEventsPtr = std::shared_ptr<TableEvents>;
