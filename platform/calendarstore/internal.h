#pragma once
// The store's private parts: zones, the compact form of a parsed file, expansion.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/calendarstore/model.h"
#include "platform/foundation/zonetable.h"

struct icalrecurrencetype;

namespace calendarstore::detail {

// Offsets of one zone, resolved once and shared by every item that names it.
using Zone = foundation::ZoneTable;
using ZonePtr = std::shared_ptr<const Zone>;

// A zone from a file's own VTIMEZONE text, read by our own bounded reading of its observances
// (onsets, yearly rules, RDATEs; anything else ignored) over 1900–2100. nullptr when it names
// no offset.
ZonePtr zoneFromDefinition(const QByteArray& vtimezone);

// TZID → zone, once per name (and once per VTIMEZONE definition for names the system lacks).
class ZoneCache {
 public:
  static ZoneCache& shared();
  // nullptr when the name is unknown and the file brings no definition.
  ZonePtr resolve(const QByteArray& tzid, const std::function<QByteArray()>& definition);
  ZonePtr forQt(const QTimeZone& zone);
  static QTimeZone systemZoneFor(const QByteArray& tzid);

 private:
  std::mutex mutex_;
  QHash<QByteArray, ZonePtr> byName_;
  // Zones only files define, by what they mean (their offsets), not by their text; held only
  // while an item uses them.
  QHash<QByteArray, std::weak_ptr<const Zone>> byMeaning_;
  qsizetype pruneAt_ = 64;
};

// A DATE or DATE-TIME value as written: wall-clock seconds plus how to place them.
struct TimeValue {
  qint64 wall = 0;
  bool valid = false;
  bool isDate = false;
  bool isUtc = false;
  ZonePtr zone;  // null and not UTC: floating, placed in the user's zone
  qint64 utc(const Zone& userZone) const {
    return isUtc ? wall : (zone ? zone->toUtc(wall) : userZone.toUtc(wall));
  }
  bool isFloating() const { return !isUtc && !zone; }
};

// Later than any occurrence.
constexpr qint64 kNoEnd = std::numeric_limits<qint64>::max() / 4;

// How a rule is expanded: counted out directly (plain daily and weekly rules), by week numbers
// (our own, since the library mishandles them), or by the library.
enum class RuleKind : unsigned char { Fast, WeekNumbers, Library };

// A copy of a rule as the library reads it that owns its strings (the calendar scale), so that
// it outlives the component it was read from.
std::shared_ptr<const icalrecurrencetype> ownedRule(const icalrecurrencetype& rule);

struct RuleData {
  std::shared_ptr<const icalrecurrencetype> rule;
  RecurrenceRule publicRule;
  RuleKind kind = RuleKind::Library;
  qint64 lastWall = kNoEnd;  // a counted rule's last occurrence, worked out once at reading
  QByteArray text;           // the RRULE value as written, every part kept
};

// One VEVENT or VTODO in the compact form queries need.
struct ComponentData {
  bool isTodo = false;
  int sourceIndex = 0;  // place among the file's events and tasks, so a writer finds its lines
  QString title, location, notes;
  QUrl url;
  TimeValue start, end, due;
  qint64 duration = 0;  // exact seconds, or days for all-day
  bool hasDuration = false;
  std::vector<RuleData> rules;
  QList<RecurrenceRule> publicRules;  // the same, as handed out (shared, not copied per occurrence)
  std::vector<TimeValue> rdates, exdates;
  TimeValue recurrenceId;
  bool thisAndFuture = false;
  QList<Alarm> alarms;
  QList<Attachment> attachments;
  Availability availability = Availability::Busy;
  EventStatus status = EventStatus::None;
  std::optional<Date> created, lastModified;
  int privacyLevel = 0;

  // What few items carry, kept apart so that the many without it cost one pointer: a store
  // holds every item in memory.
  struct Rare {
    std::optional<Participant> organizer;
    QList<Participant> attendees;
    std::optional<StructuredLocation> structuredLocation, travelStart;
    double travelTime = 0;
    QString routing;
    int priority = 0;
    bool completed = false;
    std::optional<Date> completionDate;
    std::optional<DateComponents> startComponents, dueComponents;
  };
  const Rare& rare() const {
    static const Rare none;
    return rare_ ? *rare_ : none;
  }
  // While the component is read; shared by copies after.
  Rare& mutableRare() {
    if (!rare_) rare_ = std::make_shared<Rare>();
    return *rare_;
  }

  bool isRecurring() const { return !rules.empty() || !rdates.empty(); }

 private:
  std::shared_ptr<Rare> rare_;
};

// One .ics file: what a writer needs to find it again, and its components (master first).
struct FileRecord {
  FileStamp stamp;
  QString calendarIdentifier;
  QString itemIdentifier;
  size_t itemHash = 0;  // of itemIdentifier, for cheap stable ordering
  QString uid;
  bool isTodo = false;
  bool hasMaster = true;  // components[0] is the series (or single item) when set
  std::vector<ComponentData> components;
  // Bounds of every occurrence (UTC, widened for floating times); INT64_MAX when endless.
  qint64 spanStart = 0, spanEnd = 0;
  // Whether a query has logged that the expansion reached its bound: once per file read.
  mutable std::atomic<bool> boundLogged{false};
};
using RecordPtr = std::shared_ptr<const FileRecord>;

// What `fd` holds from where it stands to its end, `expected` bytes as its size says; at most
// `limit` + 1 bytes, so that more than `limit` means the file is longer. nullopt (errno set)
// when a read fails.
std::optional<QByteArray> readUpTo(int fd, qsizetype expected, qsizetype limit);

// Reads the file `name` of the open folder `folder` (its `path`); nullptr (after one log line)
// when it cannot be used.
RecordPtr parseFile(int folder, const char* name, const QString& path, const FileStamp& stamp,
                    const QString& calendarIdentifier);
// The same for a file already open on `fd`, which it closes.
RecordPtr parseOpenFile(int fd, const QString& path, const FileStamp& stamp,
                        const QString& calendarIdentifier);
RecordPtr parseData(QByteArray data, const QString& path, const FileStamp& stamp,
                    const QString& calendarIdentifier);

// Calls `emit` for each occurrence of the record overlapping [from, to).
struct Occurrence {
  const ComponentData* component;
  qint64 start, end, occurrence;
  bool detached;
};
void expand(const FileRecord& record, qint64 from, qint64 to, const Zone& userZone,
            const std::function<void(const Occurrence&)>& emit);
// Wall-clock starts of a series in [wFrom, wTo): DTSTART, its rules and RDATEs, before EXDATEs.
std::vector<qint64> seriesWalls(const ComponentData& master, qint64 wFrom, qint64 wTo);
// Gives each rule of a series its expansion and a counted rule its end, within what one file
// may cost; a series beyond that becomes a single item. What the log should say of the series
// is returned (that, or a rule that names no date).
const char* boundSeries(ComponentData& master);
// The span of all occurrences, for the time index.
void computeSpan(FileRecord& record);
// The first wall-clock start of the series after `after`, looked for only as far as needed and
// no further than a bound; none when the series has no date after it within that.
std::optional<qint64> nextWall(const ComponentData& master, qint64 after);
// The zone the user's wall-clock times are read in now (cached per thread).
const Zone& userZone();

// What one thread keeps while it makes a query's events: references of its own to the
// calendars and zones that the events share. Threads that copied the shared ones at once
// would all contend for the same reference counts.
class EventMaking {
 public:
  // `batch`: the events live and die as the query's batch (see foundation::makeChunked).
  explicit EventMaking(bool batch = false) : batch_(batch) {}
  bool batch() const { return batch_; }
  const CalendarPtr& calendar(const CalendarPtr& shared);
  const QTimeZone& zone(const ZonePtr& zone);
  const QTimeZone& utc();

 private:
  std::vector<std::pair<const Calendar*, CalendarPtr>> calendars_;
  bool batch_;
};

// The public objects for a record: one occurrence, the reminder, or the item itself (the series
// or a lone override) as lookups by identifier answer it.
EventPtr makeEvent(const FileRecord& record, const Occurrence& occurrence, const CalendarPtr& calendar,
                   EventMaking* making = nullptr);
ReminderPtr makeReminder(const FileRecord& record, const CalendarPtr& calendar);
CalendarItemPtr makeItem(const FileRecord& record, const CalendarPtr& calendar);

// A moment on the wall clock of a time value's kind (its zone, UTC, or the user's).
qint64 wallIn(const TimeValue& form, qint64 utc);
// The occurrence of the series (or an override) at an original start; none where it has none.
std::optional<Occurrence> findOccurrence(const FileRecord& record, qint64 occurrence);
// What the series alone makes of one of its occurrences, override or not.
Occurrence seriesOccurrence(const FileRecord& record, qint64 occurrence);
// The series of a record from one of its occurrences on (Store::seriesFrom).
std::optional<SeriesFrom> seriesFrom(const FileRecord& record, const CalendarPtr& calendar,
                                     qint64 occurrence);

QString itemIdentifierFor(const QString& calendarIdentifier, const QString& uid);
// A calendar's or source's identifier from its folder below the root ("source/calendar").
QString calendarIdentifierFor(const QString& relativePath);
qint64 wallOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace calendarstore::detail
