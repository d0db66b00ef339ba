#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <memory>
#include <optional>

#include "platform/foundation/date.h"

namespace calendarstore {

using foundation::Date;

// Numbering as the platform's calendar interface has it, since callers compare raw values.
enum class EntityType { Event = 0, Reminder = 1 };
enum class SourceType { Local = 0, Exchange = 1, CalDAV = 2, MobileMe = 3, Subscribed = 4, Birthdays = 5 };
enum class CalendarType { Local = 0, CalDAV = 1, Exchange = 2, Subscription = 3, Birthday = 4 };
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
enum class Availability { NotSupported = -1, Busy = 0, Free = 1, Tentative = 2, Unavailable = 3 };
// Bit mask of the availabilities a calendar offers.
enum AvailabilityMask {
  AvailabilityMaskBusy = 1,
  AvailabilityMaskFree = 2,
  AvailabilityMaskTentative = 4,
  AvailabilityMaskUnavailable = 8
};
enum class EventStatus { None = 0, Confirmed = 1, Tentative = 2, Canceled = 3 };
enum class ParticipantStatus {
  Unknown = 0,
  Pending = 1,
  Accepted = 2,
  Declined = 3,
  Tentative = 4,
  Delegated = 5,
  Completed = 6,
  InProcess = 7
};
enum class ParticipantRole { Unknown = 0, Required = 1, Optional = 2, Chair = 3, NonParticipant = 4 };
enum class ParticipantType { Unknown = 0, Person = 1, Room = 2, Resource = 3, Group = 4 };
enum class AlarmProximity { None = 0, Enter = 1, Leave = 2 };
enum class RecurrenceFrequency { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };
enum class Span { ThisEvent = 0, FutureEvents = 1 };

// A calendar date with optional time of day; unset fields are nullopt.
struct DateComponents {
  std::optional<int> year, month, day, hour, minute, second;
  QTimeZone timeZone;  // invalid: floating
  bool hasTime() const { return hour.has_value(); }
  bool operator==(const DateComponents&) const = default;
};

struct Coordinate {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const Coordinate&) const = default;
};

struct StructuredLocation {
  QString title;
  std::optional<Coordinate> geoLocation;
  double radius = 0;  // metres; 0 = the system's default
  bool operator==(const StructuredLocation&) const = default;
};

struct Alarm {
  double relativeOffset = 0;         // seconds from the item's start (negative = before)
  std::optional<Date> absoluteDate;  // set for alarms at a fixed moment
  std::optional<StructuredLocation> structuredLocation;
  AlarmProximity proximity = AlarmProximity::None;
  // A reminder's alarm whose offset counts from its due date ("15 minutes before it is due").
  bool relativeToDue = false;
  bool operator==(const Alarm&) const = default;
};

// 1 = Sunday … 7 = Saturday; weekNumber 0 = every such day, ±n = the n-th from the start or end.
struct RecurrenceDayOfWeek {
  int dayOfTheWeek = 1;
  int weekNumber = 0;
  bool operator==(const RecurrenceDayOfWeek&) const = default;
};

struct RecurrenceEnd {
  std::optional<Date> endDate;
  int occurrenceCount = 0;  // 0 when the end is a date
  bool operator==(const RecurrenceEnd&) const = default;
};

struct RecurrenceRule {
  RecurrenceFrequency frequency = RecurrenceFrequency::Daily;
  int interval = 1;
  int firstDayOfTheWeek = 0;  // 0 = not given
  QList<RecurrenceDayOfWeek> daysOfTheWeek;
  QList<int> daysOfTheMonth, daysOfTheYear, weeksOfTheYear, monthsOfTheYear, setPositions;
  std::optional<RecurrenceEnd> recurrenceEnd;

  RecurrenceRule() = default;
  RecurrenceRule(RecurrenceFrequency frequency, int interval, QList<RecurrenceDayOfWeek> daysOfTheWeek,
                 QList<int> daysOfTheMonth, QList<int> monthsOfTheYear, QList<int> weeksOfTheYear,
                 QList<int> daysOfTheYear, QList<int> setPositions, std::optional<RecurrenceEnd> end);

  // Reads an RRULE value; nullopt when it does not parse or has no frequency we keep.
  // UNTIL given as a date or a floating time is read in `zone` (the user's when invalid).
  static std::optional<RecurrenceRule> fromRRule(const QString& rrule, const QTimeZone& zone = {});
  QString toRRule() const;
  bool operator==(const RecurrenceRule&) const = default;
};

class Source;
class Calendar;
using SourcePtr = std::shared_ptr<const Source>;
using CalendarPtr = std::shared_ptr<const Calendar>;

class Source {
 public:
  QString sourceIdentifier;
  QString title;
  SourceType sourceType = SourceType::Local;
  QString folder;            // absolute path
  QStringList ownAddresses;  // the user's e-mail addresses in this account (lower case)
  bool readOnly = false;
  QString defaultCalendarFolder;  // folder name of the default calendar for new events, if named
  QString defaultReminderFolder;  // and for new reminders
  bool isOwnAddress(const QString& email) const;
};

class Calendar {
 public:
  QString calendarIdentifier;
  QString title;
  QColor color;
  CalendarType type = CalendarType::Local;
  SourcePtr source;
  QString folder;  // absolute path
  bool allowsContentModifications = true;
  bool isSubscribed = false;
  bool isImmutable = false;
  bool holdsEvents = true;
  bool holdsReminders = true;
  int supportedEventAvailabilities = AvailabilityMaskBusy | AvailabilityMaskFree;

  bool allowsEntityType(EntityType type) const {
    return type == EntityType::Event ? holdsEvents : holdsReminders;
  }
  // Whether events here may carry invitees: a writable calendar does (checked without any test write).
  bool acceptsAttendees() const { return allowsContentModifications; }
};

struct Participant {
  QString name;
  QString emailAddress;
  QUrl url;
  ParticipantType participantType = ParticipantType::Person;
  ParticipantRole participantRole = ParticipantRole::Required;
  ParticipantStatus participantStatus = ParticipantStatus::Pending;
  bool isCurrentUser = false;
  bool operator==(const Participant&) const = default;
};

// A file the item carries in the store itself: an ATTACH in URI form (one given inline
// stays in the file, untouched, but is not listed).
struct Attachment {
  QUrl url;
  // The attachment's file on this machine: the path of a file: link; none for a link
  // elsewhere, which nothing here has fetched.
  std::optional<QString> urlOnDisk() const {
    if (!url.isLocalFile()) return std::nullopt;
    return url.toLocalFile();
  }
  bool operator==(const Attachment&) const = default;
};

// Where an item was read from, so that a write can find it and tell whether the file changed since.
struct FileStamp {
  QString path;
  qint64 mtimeNs = 0;
  qint64 size = 0;
  quint64 inode = 0;
  qint64 ctimeNs = 0;  // changes with every write, also one that restores the old mtime
  bool operator==(const FileStamp&) const = default;
};

class CalendarItem {
 public:
  virtual ~CalendarItem() = default;
  virtual EntityType entityType() const = 0;

  QString calendarItemIdentifier;
  QString calendarItemExternalIdentifier;  // the UID
  QString title;
  QString location;
  QString notes;
  QUrl url;
  CalendarPtr calendar;
  QList<Alarm> alarms;
  QList<RecurrenceRule> recurrenceRules;
  QList<Attachment> attachments;  // the store's own; a write keeps them as they are in the file
  std::optional<Date> creationDate;
  std::optional<Date> lastModifiedDate;
  FileStamp file;

  bool hasAlarms() const { return !alarms.isEmpty(); }
  bool hasRecurrenceRules() const { return !recurrenceRules.isEmpty(); }
};

// One occurrence of an event (a single event is its own only occurrence).
class Event : public CalendarItem {
 public:
  EntityType entityType() const override { return EntityType::Event; }

  QString eventIdentifier;  // shared by the occurrences of a series
  Date startDate = 0;
  Date endDate = 0;  // all-day: one second before the exclusive end
  bool isAllDay = false;
  QTimeZone timeZone;  // invalid for floating times and all-day events
  Date occurrenceDate = 0;
  bool isDetached = false;
  std::optional<StructuredLocation> structuredLocation;
  Availability availability = Availability::Busy;
  EventStatus status = EventStatus::None;
  std::optional<Participant> organizer;
  QList<Participant> attendees;
  // Values kept as private attributes on the platform.
  double travelTime = 0;  // seconds
  std::optional<StructuredLocation> travelStartLocation;
  QString travelRouting;  // "CAR", "WALKING", "TRANSIT" or empty
  int privacyLevel = 0;   // 0 public, 2 confidential, 3 private

  bool hasAttendees() const { return !attendees.isEmpty(); }
};

class Reminder : public CalendarItem {
 public:
  EntityType entityType() const override { return EntityType::Reminder; }

  int priority = 0;  // 0 none, 1 highest … 9 lowest
  bool isCompleted = false;
  std::optional<Date> completionDate;
  std::optional<DateComponents> startDateComponents;
  std::optional<DateComponents> dueDateComponents;
};

using CalendarItemPtr = std::shared_ptr<CalendarItem>;
using EventPtr = std::shared_ptr<Event>;
using ReminderPtr = std::shared_ptr<Reminder>;

// A repeating event from one of its occurrences on, as a text of it must say it for a reader to
// get the same dates from there: the series' own fields at that occurrence's original date, its
// first rule counting only the occurrences left; the dates from then on that the series leaves
// out; the occurrences from then on with fields of their own (the first among them when it was
// moved), each with its original date as occurrenceDate. An occurrence that is no date of the
// first rule (an RDATE, another rule's), or of a series whose first rule adds no dates, is
// `first` alone, without rules. `rule` is the first rule's value as the file has it, every part
// kept, with COUNT lowered to the occurrences left: the public rule says only some of them.
struct SeriesFrom {
  EventPtr first;
  QByteArray rule;
  QList<Date> exclusions;
  QList<EventPtr> detached;
};

}  // namespace calendarstore
