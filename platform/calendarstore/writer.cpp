/*
 * Plans changes to calendar files in memory and carries them out on commit. Each save or removal
 * loads the item's file, or its text as already planned, edits the parsed lines and stores the new
 * text per path in files_, while calendar folders get deferred operations in folderOps_. The
 * commit runs the folder operations, applies the file changes, hands the touched names to takeIn_
 * and posts the notification. A failed plan is rolled back to what was pending before it. Items
 * get their new identifiers while being planned, so kept_ holds copies to restore them and moved_
 * lists those that need a fresh stamp after the commit.
 */
#include "platform/calendarstore/writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/calendarstore/commit.h"
#include "platform/calendarstore/edit.h"
#include "platform/calendarstore/ics.h"
#include "platform/calendarstore/internal.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/notificationcenter.h"

namespace calendarstore::detail {

namespace {

// A split point beyond real dates: given this, keepDates keeps the whole list, which is how
// editSeries shifts the exclusions of a series without dropping one.
constexpr qint64 kFar = std::numeric_limits<qint64>::max() / 8;

Error error(const char* english, const QString& arg = {}) { return storeError(english, arg); }

QString newUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// A file name for a UID: the UID itself when it is plainly safe, else a hash of it.
QString fileNameFor(const QString& uid) {
  // The first character may not be a dot, which would make a hidden file that the folder watcher
  // ignores, and a slash does not match at all. A UID such as "a/b" therefore becomes 40 hex
  // digits plus ".ics", the same name each time for the same UID.
  static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_@-][A-Za-z0-9_@.-]{0,100}$"));
  if (safe.match(uid).hasMatch() && !uid.contains(QLatin1String(".."))) return uid + QLatin1String(".ics");
  return QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex()) +
         QLatin1String(".ics");
}

// A folder name for a calendar title: letters, digits, spaces, dashes and underscores only.
QString folderNameFor(const QString& title) {
  QString out;
  // "Work/Home" becomes "Work_Home". A title that is blank after trimming ends as "calendar", so
  // the result is not empty; making it unique is left to saveCalendar.
  for (const QChar c : title.trimmed()) {
    out += c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_')
               ? c
               : QLatin1Char('_');
  }
  out = out.trimmed().left(60);
  return out.isEmpty() ? QStringLiteral("calendar") : out;
}

// Copies by the concrete type, since a copy through the base class would cut off the fields of the
// event or reminder. Together with assign it lets restoreKept put an item back as it was.
CalendarItemPtr copyOf(const CalendarItem& item) {
  if (item.entityType() == EntityType::Event) return std::make_shared<Event>(static_cast<const Event&>(item));
  return std::make_shared<Reminder>(static_cast<const Reminder&>(item));
}

// Both items must be of the same kind: the casts are unchecked, and only the type of `to` is
// looked at.
void assign(CalendarItem& to, const CalendarItem& from) {
  if (to.entityType() == EntityType::Event)
    static_cast<Event&>(to) = static_cast<const Event&>(from);
  else
    static_cast<Reminder&>(to) = static_cast<const Reminder&>(from);
}

// The colour is rebuilt from its three channels, which drops transparency; 27, 173, 248 gives
// "#1BADF8".
QByteArray colorText(const QColor& c) {
  return QColor(c.red(), c.green(), c.blue()).name(QColor::HexRgb).toUpper().toLatin1();
}

}  // namespace

qint64 wallIn(const TimeValue& form, qint64 utc) {
  // A UTC form keeps the moment as it is, a form with a zone uses that zone, and a floating time
  // or plain date is read in the user's zone.
  if (form.isUtc) return utc;
  return form.zone ? form.zone->toWall(utc) : userZone().toWall(utc);
}

namespace {

// A time property in the exact form of another (its TZID text and VALUE kept), at a moment.
QByteArray lineLike(const QByteArray& name, const ContentLine& model, const TimeValue& form, qint64 utc) {
  // The parameters are the text between the name and the colon: from
  // "DTSTART;TZID=Europe/Berlin:20240610T090000" they are ";TZID=Europe/Berlin". The moment is
  // then written as wall time in `form`, so `form` has to describe the same zone as the model
  // line.
  QByteArray params;
  const QByteArray text = model.text;
  const qsizetype colon = text.indexOf(':', model.name().size());
  if (colon > model.name().size()) params = text.mid(model.name().size(), colon - model.name().size());
  return name + params + ":" + wallStamp(wallIn(form, utc), form.isDate) + (form.isUtc ? "Z" : "");
}

// Rounds down for times before 1970 as well: -1 gives day -1, where plain division would give 0
// and put two days into one.
qint64 floorDay(qint64 wall) { return wall >= 0 ? wall / 86400 : (wall - 86399) / 86400; }

}  // namespace

// The occurrence of the series (or the override) at an original start.
std::optional<Occurrence> findOccurrence(const FileRecord& r, qint64 occurrence) {
  const Zone& user = userZone();
  // Components with lines of their own are tried before the rules are expanded, so an override
  // wins over what the series would give for the same original start. Without a master the loop
  // begins at 0, as then each component stands for itself.
  for (size_t i = r.hasMaster ? 1 : 0; i < r.components.size(); ++i) {
    const ComponentData& c = r.components[i];
    const qint64 key = c.recurrenceId.valid ? c.recurrenceId.utc(user) : c.start.utc(user);
    if (key != occurrence) continue;
    const qint64 start = c.start.utc(user);
    const qint64 end =
        c.start.isDate ? (c.start.isFloating() ? user.toUtc(c.start.wall + c.duration) : start + c.duration)
                       : start + c.duration;
    return Occurrence{&c, start, end, occurrence, true};
  }
  if (!r.hasMaster) {
    // With a single component there is just one candidate, so it is returned even when its start
    // is not the one asked for.
    if (r.components.size() == 1) {
      const ComponentData& c = r.components[0];
      const qint64 start = c.start.utc(user);
      return Occurrence{&c, start, start + c.duration, occurrence, true};
    }
    return std::nullopt;
  }
  std::optional<Occurrence> found;
  // The rules are expanded in a window around the moment, the event's length plus two days each
  // way: 176400 seconds for a one-hour event. Within it only an exact match of the original start
  // counts.
  const qint64 reach = std::abs(r.components[0].duration) + 2 * 86400;
  // This record holds the series' own component and none of the overrides, so the expansion shows
  // what the rules alone yield.
  FileRecord master;
  master.hasMaster = true;
  master.components.push_back(r.components[0]);
  expand(master, occurrence - reach, occurrence + reach + 1, user, [&](const Occurrence& o) {
    if (o.occurrence == occurrence && !found) found = o;
  });
  // The match points into the local record, which is gone on return; it has to be turned to the
  // caller's record, which holds the same component.
  if (found) found->component = &r.components[0];
  return found;
}

// What the series alone makes of one of its occurrences.
Occurrence seriesOccurrence(const FileRecord& r, qint64 occurrence) {
  // Needs a record whose first component is the series. Whether the rules really produce this
  // moment is not checked here.
  const ComponentData& m = r.components[0];
  const Zone& user = userZone();
  // Null stands for UTC, where wall time and moment are the same; a floating start falls back to
  // the user's zone.
  const Zone* zone = m.start.isUtc ? nullptr : m.start.zone ? m.start.zone.get() : &user;
  // The length of an all-day event is added in wall time. On a day when clocks go forward by an
  // hour, 86400 wall seconds span 82800 real ones, and adding to the moment itself would end the
  // event at one in the morning.
  const qint64 end =
      m.start.isDate && zone ? zone->toUtc(zone->toWall(occurrence) + m.duration) : occurrence + m.duration;
  return Occurrence{&m, occurrence, end, occurrence, false};
}

namespace {

// Ends every rule of the series before `split`; returns, per rule, the occurrences left for a
// continuation when the rule counts (0 for a rule with an end date or none).
QList<int> endSeriesBefore(IcsComponent& master, const ComponentData& data, qint64 split) {
  QList<int> remaining;
  QList<ContentLine> rules;
  const qint64 splitWall = wallIn(data.start, split);
  for (const ContentLine* line : master.all("RRULE")) {
    RuleParts rule(line->value());
    if (const auto count = rule.count()) {
      // A counted rule is cut by the number of dates before the split: with COUNT=10 and three
      // such dates it ends after 3, and 7 are reported as left. At least one is kept, so a rule
      // does not end with a count of zero.
      const auto before = seriesWalls(data, data.start.wall, splitWall);
      const int kept = std::max<int>(1, static_cast<int>(before.size()));
      remaining.append(std::max(0, *count - kept));
      rule.endAfter(kept);
    } else {
      // The zero holds the place of this rule, because splitSeries looks up the remaining count by
      // the rule's index.
      remaining.append(0);
      // The end date of a rule is inclusive in iCalendar, so it must lie before the split: the
      // previous day for all-day events, one second earlier for timed ones. A split on 10 June
      // ends an all-day series on 9 June.
      if (data.start.isDate)
        rule.endAt(wallStamp((floorDay(splitWall) - 1) * 86400, true));
      else if (data.start.isFloating())
        rule.endAt(wallStamp(splitWall - 1, false));
      else
        rule.endAt(utcStamp(static_cast<Date>(split - 1)));
    }
    rules.append(line->withValue(rule.text()));
  }
  master.set("RRULE", rules);
  return remaining;
}

// Keeps the EXDATE and RDATE values on one side of `split` (before it, or from it on).
void keepDates(IcsComponent& master, const ComponentData& data, const QByteArray& name, qint64 split,
               bool before, qint64 shift = 0) {
  // The values come from the parsed data and not from the lines, so one line listing three dates
  // is written back as three lines, with the parameters of the first line of that name.
  const std::vector<TimeValue>& values = name == "EXDATE" ? data.exdates : data.rdates;
  const ContentLine* model = master.first(name);
  if (!model) return;
  const ContentLine modelCopy = *model;
  QList<QByteArray> lines;
  for (const TimeValue& v : values) {
    const qint64 utc = v.utc(userZone());
    // A value exactly at the split belongs to the later side. The side is decided by the old time,
    // and `shift` is added afterwards, so a moved series does not lose or gain exclusions near the
    // split.
    if ((utc < split) != before) continue;
    lines.append(lineLike(name, modelCopy, v, utc + shift));
  }
  master.set(name, lines);
}

// The result shares the components with the tree, so editing one edits the document. Other
// children, such as time zones, are left out, and the order must stay that of the file because
// sourceIndex counts in it.
std::vector<std::shared_ptr<IcsComponent>> itemsOf(const IcsComponent& root) {
  std::vector<std::shared_ptr<IcsComponent>> out;
  for (const auto& c : root.children()) {
    if (c->kind == "VEVENT" || c->kind == "VTODO") out.push_back(c);
  }
  return out;
}

QByteArray newCalendarText() {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Morvane//Quenby//EN\r\nEND:VCALENDAR\r\n";
}

// Rules in the form of the item's start.
QList<QByteArray> ruleLines(const QList<RecurrenceRule>& rules, const TimeForm& form) {
  QList<QByteArray> out;
  for (const RecurrenceRule& r : rules) out.append(ruleLine(r, form));
  return out;
}

// A weekly rule on named weekdays moves with a start that moved by whole days; otherwise a
// Monday meeting dragged to Tuesday would start on a Tuesday and go on on Mondays.
void moveWeekdays(IcsComponent& lines, const Event& before, const Event& after) {
  const Zone& zone = after.timeZone.isValid() ? *ZoneCache::shared().forQt(after.timeZone) : userZone();
  // Calendar days are compared in one zone, the new one of the event. A move from Monday 23:00 to
  // Tuesday 01:00 thus counts as one day although just two hours passed.
  const qint64 days = floorDay(zone.toWall(static_cast<qint64>(after.startDate))) -
                      floorDay(zone.toWall(static_cast<qint64>(before.startDate)));
  // A move within the day or by whole weeks leaves the weekdays as they are.
  if (days % 7 == 0) return;
  static const QByteArrayList codes{"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  QList<ContentLine> rules;
  bool moved = false;
  for (const ContentLine* line : lines.all("RRULE")) {
    RuleParts rule(line->value());
    const QByteArrayList byDay = rule.value("BYDAY").value_or(QByteArray()).toUpper().split(',');
    // Only weekly rules with bare day codes are shifted. An entry such as "2MO" or a missing BYDAY
    // is not in the code list, and that rule is copied unchanged.
    const bool plainWeekdays = rule.value("FREQ").value_or(QByteArray()).trimmed().toUpper() == "WEEKLY" &&
                               std::all_of(byDay.begin(), byDay.end(),
                                           [](const QByteArray& d) { return codes.contains(d.trimmed()); });
    if (!plainWeekdays) {
      rules.append(*line);
      continue;
    }
    // Indexes wrap around the week in both directions: MO moved by 1 gives TU, and SU moved by -1
    // gives (-1 + 7) % 7 = 6, which is SA.
    QByteArrayList shifted;
    for (const QByteArray& d : byDay)
      shifted.append(codes[static_cast<qsizetype>(((codes.indexOf(d.trimmed()) + days) % 7 + 7) % 7)]);
    rule.set("BYDAY", shifted.join(','));
    rules.append(line->withValue(rule.text()));
    moved = true;
  }
  if (moved) lines.set("RRULE", rules);
}

}  // namespace

struct Writer::Loaded {
  QString path;
  CalendarPtr calendar;
  RecordPtr record;
  RecordPtr base;  // the file as the item was read from it: the same, unless the store wrote it since
  std::shared_ptr<IcsComponent> doc;
  std::vector<std::shared_ptr<IcsComponent>> items;  // the doc's events and tasks, in file order
  std::optional<FileStamp> stamp;                    // none for a file not yet written

  // Ties a parsed component to its editable lines. Null means the two parses do not match; load
  // turns such a file away, which is why the planning code uses the result without a test.
  std::shared_ptr<IcsComponent> linesOf(const ComponentData& c) const {
    return c.sourceIndex < static_cast<int>(items.size()) ? items[static_cast<size_t>(c.sourceIndex)]
                                                          : nullptr;
  }
};

struct Writer::Located {
  Loaded loaded;
  qint64 occurrence = 0;
  Occurrence found;  // points into loaded.record, which the move keeps alive
};

Writer::Writer(const Store& store, TakeIn takeIn) : store_(store), takeIn_(std::move(takeIn)) {}

// Folder operations planned earlier keep the file system they captured; the new one serves what is
// planned from now on and the file changes of the next commit.
void Writer::setFileSystem(FileSystem* fs) { fs_ = fs ? fs : &FileSystem::system(); }

std::expected<Writer::Located, Error> Writer::locate(const Event& e) const {
  auto loaded = load(e);
  if (!loaded) return std::unexpected(loaded.error());
  // This tests the calendar the file is in now. The event's own calendar may already be the target
  // of a move, and planEvent tests that one separately.
  if (auto ok = writable(loaded->calendar, EntityType::Event); !ok) return std::unexpected(ok.error());
  const qint64 occurrence = static_cast<qint64>(e.occurrenceDate);
  const auto found = findOccurrence(*loaded->record, occurrence);
  if (!found) return std::unexpected(error("This occurrence of “%1” no longer exists.", e.title));
  return Located{std::move(*loaded), occurrence, *found};
}

Result Writer::writable(const CalendarPtr& calendar, EntityType type) const {
  if (!calendar) return std::unexpected(error("The item has no calendar."));
  if (!calendar->allowsContentModifications)
    return std::unexpected(error("The calendar “%1” is read-only.", calendar->title));
  if (!calendar->allowsEntityType(type)) {
    return std::unexpected(type == EntityType::Event
                               ? error("The calendar “%1” does not hold events.", calendar->title)
                               : error("The list “%1” does not hold reminders.", calendar->title));
  }
  return {};
}

std::expected<Writer::Loaded, Error> Writer::load(const CalendarItem& item) const {
  Loaded l;
  l.path = item.file.path;
  if (l.path.isEmpty()) return std::unexpected(error("The item has not been saved yet."));
  QByteArray data;
  // A file with a pending change is read from the plan, so a second edit before the commit builds
  // on the first instead of replacing it. Empty content there means a planned removal.
  const auto planned = files_.constFind(l.path);
  if (planned != files_.constEnd()) {
    if (!planned->content) return std::unexpected(error("The item was removed."));
    // The item must stem from the same file version the first pending change was based on. A new
    // file has no version on disk yet, so it skips the comparison.
    if (!planned->isNew && planned->expected != item.file)
      return std::unexpected(
          error("“%1” was changed by another program. Reopen it and try again.", item.title));
    data = *planned->content;
    l.stamp = planned->expected;
  } else {
    l.stamp = stampAt(l.path);
    if (!l.stamp) return std::unexpected(error("“%1” was removed by another program.", item.title));
    if (*l.stamp != item.file) {
      // A differing stamp is accepted in one case: the disk holds the store's own last write, and
      // the item was read from a text remembered before it. If the item was read at version A and
      // the store then wrote B, the edit goes into B while `base` is parsed from A, so only what
      // the caller changed since A counts as changed.
      const auto own = own_.constFind(l.path);
      const QByteArray* read = nullptr;
      if (own != own_.constEnd() && own->written == *l.stamp) {
        for (const auto& [stamp, text] : own->earlier) {
          if (stamp == item.file) read = &text;
        }
      }
      if (!read)
        return std::unexpected(
            error("“%1” was changed by another program. Reopen it and try again.", item.title));
      l.base =
          parseData(*read, l.path, item.file, item.calendarItemIdentifier.section(QLatin1Char('-'), 0, 0));
      if (!l.base) return std::unexpected(error("“%1” cannot be read.", item.title));
    }
    // The stamp was taken before this read. If the file changes between the two, the plan carries
    // the older stamp and not one that would vouch for the newer text.
    QFile f(l.path);
    if (!f.open(QIODevice::ReadOnly)) return std::unexpected(error("“%1” cannot be read.", item.title));
    data = f.readAll();
  }
  // The part of an item identifier before the first dash is the calendar's identifier.
  const QString calendarId = item.calendarItemIdentifier.section(QLatin1Char('-'), 0, 0);
  l.calendar = store_.calendar(calendarId);
  if (!l.calendar) l.calendar = item.calendar;
  l.record = parseData(data, l.path, item.file, calendarId);
  l.doc = parseIcs(data);
  if (l.doc) l.items = itemsOf(*l.doc);
  if (!l.base) l.base = l.record;
  // Each parsed component must have lines to edit. Without this check a later step could follow a
  // null pointer or leave a component out of the edit.
  bool mapped = l.record && l.doc;
  for (size_t i = 0; mapped && i < l.record->components.size(); ++i) {
    mapped = l.linesOf(l.record->components[i]) != nullptr;
  }
  if (!mapped)
    return std::unexpected(error("“%1” is stored in a form that cannot be edited safely.", item.title));
  return l;
}

// Changes `uid` when its file name is taken, by a pending change or on disk, so callers must write
// the UID into the lines after this call. With a free name the UID stays as it came.
QString Writer::newItemPath(const QString& folder, QString& uid) const {
  for (;;) {
    const QString path = folder + QLatin1Char('/') + fileNameFor(uid);
    if (!files_.contains(path) && !QFileInfo::exists(path)) return path;
    uid = newUid();
  }
}

void Writer::plan(const QString& path, std::optional<QByteArray> content, std::optional<FileStamp> expected,
                  bool isNew) {
  // The first plan for a path fixes its expected stamp and whether it is new; later ones replace
  // only the content. The commit therefore compares against the file as it was before the whole
  // batch.
  auto it = files_.find(path);
  if (it == files_.end()) {
    files_.insert(path, Planned{std::move(content), std::move(expected), isNew});
  } else if (it->isNew && !content) {
    files_.erase(it);  // made and dropped before any commit: nothing to do
  } else {
    it->content = std::move(content);
  }
}

void Writer::planRemoval(const Loaded& l) { plan(l.path, std::nullopt, l.stamp, false); }

Result Writer::finish(Result planned, bool commit, const QMap<QString, Planned>& before, size_t folderOps,
                      size_t moved, size_t kept) {
  // A refused plan takes back its own traces and leaves earlier pending changes in place. With
  // `commit` set, a good plan carries out everything that is pending, not just this one change.
  if (!planned) {
    files_ = before;
    folderOps_.resize(folderOps);
    moved_.resize(moved);
    restoreKept(kept);
    return planned;
  }
  return commit ? this->commit() : Result{};
}

Result Writer::planNewItem(const std::shared_ptr<CalendarItem>& item) {
  const bool isEvent = item->entityType() == EntityType::Event;
  if (auto ok = writable(item->calendar, item->entityType()); !ok) return ok;
  EditContext ctx{foundation::now(), {}};
  auto doc = parseIcs(newCalendarText());
  auto comp = std::make_shared<IcsComponent>(isEvent ? "VEVENT" : "VTODO");
  QString uid =
      item->calendarItemExternalIdentifier.isEmpty() ? newUid() : item->calendarItemExternalIdentifier;
  // The path is chosen before the UID line is written, because a name clash gives the item another
  // UID.
  const QString path = newItemPath(item->calendar->folder, uid);
  comp->set("UID", {"UID:" + escapeText(uid)});
  comp->set("DTSTAMP", {"DTSTAMP:" + utcStamp(ctx.now)});
  comp->set("CREATED", {"CREATED:" + utcStamp(ctx.now)});
  Date zonesAt = ctx.now;
  if (isEvent) {
    const auto& e = static_cast<const Event&>(*item);
    Event blank;
    blank.startDate = std::numeric_limits<Date>::quiet_NaN();  // so the times are always written
    writeEventFields(*comp, blank, e, ctx);
    comp->set("RRULE", ruleLines(e.recurrenceRules, TimeForm::of(e)));
    zonesAt = e.startDate;
  } else {
    const auto& r = static_cast<const Reminder&>(*item);
    writeReminderFields(*comp, Reminder{}, r, ctx);
    if (r.isCompleted && !r.completionDate) static_cast<Reminder&>(*item).completionDate = ctx.now;
    // Rules are written in the form of the first date. A reminder with neither start nor due date
    // has nothing to repeat from and gets no rule.
    const auto& anchor = r.startDateComponents ? r.startDateComponents : r.dueDateComponents;
    comp->set("RRULE", anchor ? ruleLines(r.recurrenceRules, TimeForm::of(*anchor)) : QList<QByteArray>{});
  }
  doc->addChild(comp);
  addMissingZones(*doc, ctx, zonesAt);
  plan(path, doc->serialize(), std::nullopt, true);
  item->calendarItemExternalIdentifier = uid;
  item->calendarItemIdentifier = itemIdentifierFor(item->calendar->calendarIdentifier, uid);
  // The path marks the item as planned, so another save edits it instead of making a second file.
  // The zeros are no real stamp: load skips the comparison for a new file, and the commit fills in
  // the true one through moved_.
  item->file = FileStamp{path, 0, 0, 0};
  item->creationDate = item->lastModifiedDate = ctx.now;
  if (isEvent) {
    auto& e = static_cast<Event&>(*item);
    e.eventIdentifier = e.calendarItemIdentifier;
    e.occurrenceDate = e.startDate;
  }
  moved_.emplace_back(item, path);
  return {};
}

// One save of an event: the file as loaded, the occurrence the event stands for, its fields as
// the caller read them, and where the item ends up.
struct Writer::EventEdit {
  // A reference to the caller's pointer, so an edit must not outlive the planEvent call that made
  // it.
  const EventPtr& event;
  Located located;
  Event before;
  EditContext ctx;
  bool rulesChanged = false, moving = false;
  QString resultPath, resultUid;

  Loaded& loaded() { return located.loaded; }
  const FileRecord& record() const { return *located.loaded.record; }
  const ComponentData& master() const { return record().components[0]; }
  const Occurrence& found() const { return located.found; }
  qint64 occurrence() const { return located.occurrence; }

  // The series as the caller read it (which may predate the store's own last write).
  Event seriesAsRead() const {
    // An older text that held no series cannot describe one, so the current record is used then.
    const Loaded& l = located.loaded;
    const FileRecord& read = l.base->hasMaster ? *l.base : *l.record;
    return *makeEvent(read, seriesOccurrence(read, occurrence()), l.calendar);
  }
  void editIn(IcsComponent& lines, const Event& was, bool withRules) {
    // The old fields serve as the measure of what changed. Callers that need the times written in
    // any case pass a NaN start, which equals nothing. Rules go only into lines that carry the
    // series, hence `withRules`.
    writeEventFields(lines, was, *event, ctx);
    if (withRules && rulesChanged)
      lines.set("RRULE", ruleLines(event->recurrenceRules, TimeForm::of(*event)));
    markEdited(lines, ctx, !isInviteesCopy(*event));
  }
  QByteArray finishFile(IcsComponent& doc) {
    // Zones are added last, when the lines are final, since an edit may have brought in a zone the
    // file did not define.
    addMissingZones(doc, ctx, event->startDate);
    return doc.serialize();
  }
};

Result Writer::planEvent(const EventPtr& e, Span span) {
  if (e->file.path.isEmpty()) return planNewItem(e);
  // This is the calendar the event is to end up in; locate tests the one it comes from. A move
  // needs both to be writable.
  if (auto ok = writable(e->calendar, EntityType::Event); !ok) return ok;
  auto located = locate(*e);
  if (!located) return std::unexpected(located.error());
  const Loaded& l = located->loaded;
  const FileRecord& r = *l.record;
  // The fields as the caller read them.
  const auto foundRead = findOccurrence(*l.base, located->occurrence);
  Event before =
      foundRead ? *makeEvent(*l.base, *foundRead, l.calendar) : *makeEvent(r, located->found, l.calendar);
  // After this move `l` names an emptied value, so the file is reached through `edit` from here
  // on. `r` stays valid, as its record is now owned by `edit`.
  EventEdit edit{e, std::move(*located), std::move(before), EditContext{foundation::now(), {}}};
  edit.rulesChanged = edit.before.recurrenceRules != e->recurrenceRules;
  edit.moving = e->calendar->calendarIdentifier != edit.loaded().calendar->calendarIdentifier;
  edit.resultPath = edit.loaded().path;
  edit.resultUid = r.uid;

  // A change to one occurrence edits its override or makes one. New rules or another calendar
  // cannot apply to a single occurrence of a series, so they take the series path even for
  // ThisEvent. There, an occurrence at or before the first start, or a move, changes the whole
  // series; a later one splits it.
  const bool series = r.hasMaster && r.components[0].isRecurring();
  if (!series || (span == Span::ThisEvent && !edit.rulesChanged && !edit.moving && edit.found().detached))
    editSingleItem(edit);
  else if (span == Span::ThisEvent && !edit.rulesChanged && !edit.moving)
    detachOccurrence(edit);
  else if (edit.occurrence() <= r.components[0].start.utc(userZone()) || edit.moving)
    editSeries(edit);
  else
    splitSeries(edit);
  // Needed after a split too: the new series is planned already, but the old file with its
  // shortened rules is not.
  placeEditedFile(edit);

  const QString calendarId = e->calendar->calendarIdentifier;
  e->calendarItemExternalIdentifier = edit.resultUid;
  e->calendarItemIdentifier = e->eventIdentifier = itemIdentifierFor(calendarId, edit.resultUid);
  if (edit.resultPath != edit.loaded().path) {
    e->occurrenceDate = e->startDate;
    e->isDetached = false;
  } else if (!e->isDetached) {
    // locate finds an occurrence by its original date, so that date follows a moved start. A
    // detached one keeps its own, since its RECURRENCE-ID still names the old time.
    e->occurrenceDate = e->startDate;
  }
  e->lastModifiedDate = edit.ctx.now;
  moved_.emplace_back(e, edit.resultPath);
  return {};
}

void Writer::editSingleItem(EventEdit& edit) {
  // A lone item, or an occurrence that already has lines of its own: only its lines change.
  const FileRecord& r = edit.record();
  // Changed rules belong in the main lines only; this is also how a single event turns into a
  // series.
  const bool isMaster = r.hasMaster && edit.found().component == &r.components[0];
  edit.editIn(*edit.loaded().linesOf(*edit.found().component), edit.before, isMaster);
}

void Writer::detachOccurrence(EventEdit& edit) {
  // The occurrence becomes an override of its own: the series' lines at this time.
  Loaded& l = edit.loaded();
  const ComponentData& master = edit.master();
  auto lines = l.linesOf(master)->clone();
  // An override stands for one date. Left in place, the cloned rules would make it repeat by
  // itself.
  for (const char* name : {"RRULE", "RDATE", "EXDATE", "RECURRENCE-ID", "EXRULE"}) lines->remove(name);
  // The original time is written in the form of the series' DTSTART, with the same TZID or as a
  // plain date, so that it names exactly the occurrence it replaces.
  lines->set("RECURRENCE-ID", {lineLike("RECURRENCE-ID", *l.linesOf(master)->first("DTSTART"), master.start,
                                        edit.occurrence())});
  // The cloned DTSTART is the first date of the series and not that of this occurrence, so the
  // times must be written even if the caller left them alone.
  Event forced = edit.before;
  forced.startDate = std::numeric_limits<Date>::quiet_NaN();  // so the times are always written
  writeEventFields(*lines, forced, *edit.event, edit.ctx);
  markEdited(*lines, edit.ctx);
  l.doc->addChild(lines);
  edit.event->isDetached = true;
}

void Writer::editSeries(EventEdit& edit) {
  Loaded& l = edit.loaded();
  const FileRecord& r = edit.record();
  const ComponentData& master = edit.master();
  const Event& e = *edit.event;
  IcsComponent& lines = *l.linesOf(master);
  const Event seriesBefore = edit.seriesAsRead();
  edit.editIn(lines, seriesBefore, true);
  // Rules the caller set are taken as they are; only untouched ones are adapted to a new weekday.
  if (!edit.rulesChanged) moveWeekdays(lines, seriesBefore, e);
  const Occurrence& found = edit.found();
  // An override hides the series on its date, so the same change goes into its lines as well;
  // otherwise the edited occurrence itself would look unchanged.
  if (found.detached && found.component != &master)
    edit.editIn(*l.linesOf(*found.component), edit.before, false);
  // Moving an event from 10:00 to 11:00 gives 3600, and each original time below moves by as much.
  // Left behind, overrides and exclusions would name times at which the series no longer occurs.
  const qint64 shift = static_cast<qint64>(e.startDate - seriesBefore.startDate);
  if (shift == 0 || e.recurrenceRules.isEmpty()) return;
  // Overrides and exclusions follow the series' new times.
  const ContentLine model = *lines.first("DTSTART");
  TimeValue newForm = master.start;
  newForm.isDate = e.isAllDay;
  for (size_t i = 1; i < r.components.size(); ++i) {
    const ComponentData& o = r.components[i];
    if (!o.recurrenceId.valid) continue;
    l.linesOf(o)->set("RECURRENCE-ID",
                      {lineLike("RECURRENCE-ID", model, newForm, o.recurrenceId.utc(userZone()) + shift)});
  }
  // `master` still holds the dates as parsed before the edit, which is what keepDates needs, as it
  // adds the shift itself.
  keepDates(lines, master, "EXDATE", kFar, true, shift);
}

void Writer::splitSeries(EventEdit& edit) {
  // This and the following occurrences become a series of their own, in a file of its own.
  Loaded& l = edit.loaded();
  const FileRecord& r = edit.record();
  const ComponentData& master = edit.master();
  const qint64 occ = edit.occurrence();
  const Event seriesBefore = edit.seriesAsRead();
  auto masterLines = l.linesOf(master);
  // Cloned before the old series is cut, so the continuation starts from the full rules.
  auto newMaster = masterLines->clone();
  const QList<int> remaining = endSeriesBefore(*masterLines, master, occ);
  keepDates(*masterLines, master, "EXDATE", occ, true);
  keepDates(*masterLines, master, "RDATE", occ, true);
  markEdited(*masterLines, edit.ctx);

  edit.resultUid = newUid();
  edit.resultPath = newItemPath(l.calendar->folder, edit.resultUid);
  // The whole document is cloned and its items taken out, which carries time zones and other
  // calendar lines over to the new file.
  auto newDoc = l.doc->clone();
  for (const auto& c : itemsOf(*newDoc)) newDoc->removeChild(c.get());
  newMaster->set("UID", {"UID:" + escapeText(edit.resultUid)});
  newMaster->remove("RECURRENCE-ID");
  const qint64 shift = static_cast<qint64>(edit.event->startDate - seriesBefore.startDate);
  keepDates(*newMaster, master, "EXDATE", occ, false, shift);
  keepDates(*newMaster, master, "RDATE", occ, false, shift);
  if (!edit.rulesChanged) {
    // A counted rule keeps the count that was left.
    QList<ContentLine> rules;
    const QList<const ContentLine*> had = newMaster->all("RRULE");
    for (qsizetype i = 0; i < had.size(); ++i) {
      RuleParts rule(had[i]->value());
      // With COUNT=10 and three dates kept in the old series, the new one gets COUNT=7. A zero
      // means the rule had no count or none is left, and the cloned rule is then not recounted.
      if (remaining.value(i) > 0) rule.endAfter(remaining[i]);
      rules.append(had[i]->withValue(rule.text()));
    }
    newMaster->set("RRULE", rules);
  }
  Event forced = seriesBefore;
  // NaN forces the times out again: the clone still starts on the old series' first date.
  forced.startDate = std::numeric_limits<Date>::quiet_NaN();
  edit.editIn(*newMaster, forced, true);
  if (!edit.rulesChanged) moveWeekdays(*newMaster, seriesBefore, *edit.event);
  // Set after editIn, so the new UID starts at 0 whatever the edit did to the cloned number.
  newMaster->set("SEQUENCE", {"SEQUENCE:0"});
  newDoc->addChild(newMaster);
  // Overrides from the split on go with the new series.
  const ContentLine model = *newMaster->first("DTSTART");
  for (size_t i = 1; i < r.components.size(); ++i) {
    const ComponentData& o = r.components[i];
    // Overrides before the split stay in the old file, and so do components without an original
    // time.
    if (!o.recurrenceId.valid || o.recurrenceId.utc(userZone()) < occ) continue;
    auto lines = l.linesOf(o);
    // The local pointer keeps the lines alive between leaving the old document and joining the new
    // one.
    l.doc->removeChild(lines.get());
    lines->set("UID", {"UID:" + escapeText(edit.resultUid)});
    lines->set("RECURRENCE-ID",
               {lineLike("RECURRENCE-ID", model, master.start, o.recurrenceId.utc(userZone()) + shift)});
    if (&o == edit.found().component) edit.editIn(*lines, edit.before, false);
    newDoc->addChild(lines);
  }
  // Both files go into the same commit: this one as new, the shortened series through
  // placeEditedFile.
  plan(edit.resultPath, edit.finishFile(*newDoc), std::nullopt, true);
}

void Writer::placeEditedFile(EventEdit& edit) {
  Loaded& l = edit.loaded();
  if (!edit.moving) {
    plan(l.path, edit.finishFile(*l.doc), l.stamp, false);
    return;
  }
  // Into the other calendar under a name of its own there; then out of this one.
  const auto [target, uid] = renameInto(l, edit.event->calendar->folder, edit.record().uid);
  // The edited text is planned under the new path and the old path as a removal, so one commit
  // makes both changes. The event then takes the path and UID it has in the other calendar.
  plan(target, edit.finishFile(*l.doc), std::nullopt, true);
  planRemoval(l);
  edit.resultPath = target;
  edit.resultUid = uid;
}

Result Writer::planEventRemoval(const EventPtr& e, Span span) {
  auto located = locate(*e);
  if (!located) return std::unexpected(located.error());
  Loaded& l = located->loaded;
  const FileRecord& r = *l.record;
  const Zone& user = userZone();
  const qint64 occ = located->occurrence;
  const Occurrence* found = &located->found;
  EditContext ctx{foundation::now(), {}};
  const bool series = r.hasMaster && r.components[0].isRecurring();
  if (!series) {
    // The item is all the file holds, so the file goes. A file of several overrides without their
    // series loses just the one component.
    if (r.hasMaster || r.components.size() == 1) {
      planRemoval(l);
      return {};
    }
    l.doc->removeChild(l.linesOf(*found->component).get());
    plan(l.path, l.doc->serialize(), l.stamp, false);
    return {};
  }
  const ComponentData& master = r.components[0];
  auto masterLines = l.linesOf(master);
  // From the first occurrence on means the whole series, so no file with a rule cut to nothing is
  // left behind.
  if (span == Span::FutureEvents && occ <= master.start.utc(user)) {
    planRemoval(l);
    return {};
  }
  if (span == Span::ThisEvent) {
    // Dropping the override alone would bring back the series' own occurrence at that time, so the
    // exclusion below is added in both cases.
    if (found->detached) l.doc->removeChild(l.linesOf(*found->component).get());
    QList<QByteArray> exdates;
    // Existing exclusions are carried over as text, because set replaces the lines of that name.
    for (const ContentLine* x : masterLines->all("EXDATE")) exdates.append(x->text);
    exdates.append(lineLike("EXDATE", *masterLines->first("DTSTART"), master.start, occ));
    masterLines->set("EXDATE", exdates);
  } else {
    // The counts returned are of no use here, since no continuation follows.
    endSeriesBefore(*masterLines, master, occ);
    keepDates(*masterLines, master, "EXDATE", occ, true);
    keepDates(*masterLines, master, "RDATE", occ, true);
    for (size_t i = 1; i < r.components.size(); ++i) {
      const ComponentData& o = r.components[i];
      if (o.recurrenceId.valid && o.recurrenceId.utc(user) >= occ) l.doc->removeChild(l.linesOf(o).get());
    }
  }
  markEdited(*masterLines, ctx);
  plan(l.path, l.doc->serialize(), l.stamp, false);
  return {};
}

// One save of a reminder: the file as loaded, the fields as the caller read them, and where
// the item ends up.
struct Writer::ReminderEdit {
  const ReminderPtr& reminder;
  Loaded loaded;
  Reminder before;
  EditContext ctx;
  bool rulesChanged = false, moving = false;
  bool doneApart = false;  // the item saved is the done occurrence, in a file of its own
  QString resultPath, resultUid;

  const FileRecord& record() const { return *loaded.record; }
  const ComponentData& data() const { return record().components[0]; }
  IcsComponent& lines() const { return *loaded.linesOf(data()); }
  // The series' first date, as the start or, without one, the due.
  const TimeValue& anchor() const { return data().start.valid ? data().start : data().due; }
};

Result Writer::planReminder(const ReminderPtr& m) {
  if (m->file.path.isEmpty()) return planNewItem(m);
  // Both calendars have to accept reminders: the one named by the item here, and after loading,
  // the one the file lies in.
  if (auto ok = writable(m->calendar, EntityType::Reminder); !ok) return ok;
  auto loaded = load(*m);
  if (!loaded) return std::unexpected(loaded.error());
  if (auto ok = writable(loaded->calendar, EntityType::Reminder); !ok) return ok;
  Reminder before = *makeReminder(*loaded->base, loaded->calendar);
  ReminderEdit edit{m, std::move(*loaded), std::move(before), EditContext{foundation::now(), {}}};
  edit.rulesChanged = edit.before.recurrenceRules != m->recurrenceRules;
  edit.moving = m->calendar->calendarIdentifier != edit.loaded.calendar->calendarIdentifier;
  edit.resultPath = edit.loaded.path;
  edit.resultUid = edit.record().uid;
  // Into a list the store knows, or not at all.
  QString targetFolder = edit.loaded.calendar->folder;
  if (edit.moving) {
    const CalendarPtr target = store_.calendar(m->calendar->calendarIdentifier);
    if (!target) return std::unexpected(error("The list “%1” no longer exists.", m->calendar->title));
    targetFolder = target->folder;
  }
  // Set before the two ways part, so the done copy and a plainly edited reminder both get a
  // completion date.
  if (m->isCompleted && !m->completionDate) m->completionDate = edit.ctx.now;

  // A next date means one occurrence is done and the series goes on. In other cases, an ordinary
  // edit or the last date of a series among them, the reminder is changed in its own file.
  if (const std::optional<qint64> next = nextDate(edit))
    completeOccurrence(edit, *next, targetFolder);
  else
    editReminder(edit);
  placeReminderFile(edit, targetFolder);

  m->calendarItemExternalIdentifier = edit.resultUid;
  m->calendarItemIdentifier = itemIdentifierFor(m->calendar->calendarIdentifier, edit.resultUid);
  m->lastModifiedDate = edit.ctx.now;
  moved_.emplace_back(m, edit.resultPath);
  return {};
}

std::optional<qint64> Writer::nextDate(const ReminderEdit& edit) const {
  // Only completing a repeating reminder whose rules stay moves it on; none when its rules
  // have no date after this one, and then the whole series is done.
  const ComponentData& data = edit.data();
  if (edit.before.isCompleted || !edit.reminder->isCompleted || edit.rulesChanged || !data.isRecurring() ||
      !edit.anchor().valid)
    return std::nullopt;
  // The rules step from a start, but a reminder may have only a due date. The copy gets the anchor
  // as its start so both kinds work alike, and the result is wall time in the anchor's form.
  ComponentData series = data;
  series.start = edit.anchor();
  return detail::nextWall(series, edit.anchor().wall);
}

void Writer::editReminder(ReminderEdit& edit) {
  const Reminder& m = *edit.reminder;
  IcsComponent& lines = edit.lines();
  writeReminderFields(lines, edit.before, m, edit.ctx);
  if (edit.rulesChanged) {
    // The new dates decide the form of the rules; if the caller removed both, the rules go too.
    const auto& anchor = m.startDateComponents ? m.startDateComponents : m.dueDateComponents;
    lines.set("RRULE", anchor ? ruleLines(m.recurrenceRules, TimeForm::of(*anchor)) : QList<QByteArray>{});
  }
  markEdited(lines, edit.ctx);
}

void Writer::completeOccurrence(ReminderEdit& edit, qint64 nextWall, const QString& folder) {
  // The done occurrence stays as an item of its own, where the reminder is saved to...
  Loaded& l = edit.loaded;
  IcsComponent& lines = edit.lines();
  auto done = lines.clone();
  // Without its rules the copy is a plain reminder that stays done and does not repeat.
  for (const char* name : {"RRULE", "RDATE", "EXDATE", "EXRULE"}) done->remove(name);
  // The done copy gets the new UID while the series keeps its own. The caller's object stands for
  // the done copy from now on.
  edit.resultUid = newUid();
  edit.resultPath = newItemPath(folder, edit.resultUid);
  edit.doneApart = true;
  done->set("UID", {"UID:" + escapeText(edit.resultUid)});
  writeReminderFields(*done, edit.before, *edit.reminder, edit.ctx);
  markEdited(*done, edit.ctx);
  auto doneDoc = l.doc->clone();
  for (const auto& c : itemsOf(*doneDoc)) doneDoc->removeChild(c.get());
  doneDoc->addChild(done);
  addMissingZones(*doneDoc, edit.ctx, edit.ctx.now);
  plan(edit.resultPath, doneDoc->serialize(), std::nullopt, true);

  // ...and the series moves on to its next date, a counted rule with one date fewer.
  const ComponentData& data = edit.data();
  // Both dates move by the same wall time, so their distance stays. A daily reminder starting at
  // 09:00 and due at 17:00 gets 86400 added to each, and keeps these hours when the clocks change
  // overnight.
  const qint64 shift = nextWall - edit.anchor().wall;
  for (const char* name : {"DTSTART", "DUE"}) {
    const ContentLine* had = lines.first(name);
    const TimeValue& v = QByteArray(name) == "DTSTART" ? data.start : data.due;
    if (!had || !v.valid) continue;
    const ContentLine model = *had;
    const qint64 utc = v.isUtc ? v.wall + shift
                               : (v.zone ? v.zone->toUtc(v.wall + shift) : userZone().toUtc(v.wall + shift));
    lines.set(name, {lineLike(name, model, v, utc)});
  }
  QList<ContentLine> rules;
  for (const ContentLine* line : lines.all("RRULE")) {
    RuleParts rule(line->value());
    // COUNT=5 becomes COUNT=4, as the start has moved on by one date; the count does not fall
    // below 1.
    if (const auto count = rule.count()) rule.endAfter(std::max(1, *count - 1));
    rules.append(line->withValue(rule.text()));
  }
  lines.set("RRULE", rules);
  markEdited(lines, edit.ctx);
}

void Writer::placeReminderFile(ReminderEdit& edit, const QString& folder) {
  Loaded& l = edit.loaded;
  addMissingZones(*l.doc, edit.ctx, edit.ctx.now);
  if (!edit.moving) {
    plan(l.path, l.doc->serialize(), l.stamp, false);
    return;
  }
  const auto [target, uid] = renameInto(l, folder, edit.record().uid);
  plan(target, l.doc->serialize(), std::nullopt, true);
  planRemoval(l);
  // With a done copy the caller's object already has its path and UID; the file moved here is the
  // rest of the series.
  if (!edit.doneApart) {
    edit.resultPath = target;
    edit.resultUid = uid;
  }
}

std::pair<QString, QString> Writer::renameInto(Loaded& l, const QString& folder, const QString& uid) const {
  QString newUidText = uid;
  const QString target = newItemPath(folder, newUidText);
  // The UID changes only if its file name is taken in the target folder. Then each item in the
  // file gets the new one, since overrides belong to their series by a shared UID.
  if (newUidText != uid) {
    for (const auto& c : l.items) c->set("UID", {"UID:" + escapeText(newUidText)});
  }
  return {target, newUidText};
}

Result Writer::planned(bool commit, const std::function<Result()>& plan, const CalendarItemPtr& item) {
  // What was pending before, so that a failed plan leaves exactly that behind.
  const auto files = files_;
  // The sizes are taken before the item's copy is added, so a rollback to `kept` restores this
  // item too.
  const size_t ops = folderOps_.size(), moved = moved_.size(), kept = kept_.size();
  // A plan gives the item the identifiers it will have once written (a move's new calendar, a
  // split's new UID); until then the store knows it only by the old ones.
  if (item) kept_.emplace_back(item, copyOf(*item));
  return finish(plan(), commit, files, ops, moved, kept);
}

void Writer::restoreKept(size_t from) {
  // Latest first, so that an item planned twice ends as it was before the first plan.
  while (kept_.size() > from) {
    // Items are held weakly: one the caller has let go of needs no restoring.
    if (const CalendarItemPtr item = kept_.back().first.lock()) assign(*item, *kept_.back().second);
    kept_.pop_back();
  }
}

bool Writer::forgetUnwritten(const QString& path) {
  // Made and removed before any commit: nothing was written.
  if (auto it = files_.find(path); it != files_.end() && it->isNew) {
    files_.erase(it);
    return true;
  }
  return false;
}

Result Writer::saveEvent(const EventPtr& event, Span span, bool commit) {
  if (!event) return std::unexpected(error("There is no event to save."));
  return planned(
      commit, [&] { return planEvent(event, span); }, event);
}

Result Writer::removeEvent(const EventPtr& event, Span span, bool commit) {
  if (!event) return std::unexpected(error("There is no event to remove."));
  // No item is passed for keeping, since planning a removal does not change the event's fields.
  return planned(commit, [&]() -> Result {
    if (event->file.path.isEmpty()) return std::unexpected(error("The item has not been saved yet."));
    if (forgetUnwritten(event->file.path)) return {};
    return planEventRemoval(event, span);
  });
}

Result Writer::saveReminder(const ReminderPtr& reminder, bool commit) {
  if (!reminder) return std::unexpected(error("There is no reminder to save."));
  return planned(
      commit, [&] { return planReminder(reminder); }, reminder);
}

Result Writer::removeReminder(const ReminderPtr& reminder, bool commit) {
  if (!reminder) return std::unexpected(error("There is no reminder to remove."));
  return planned(commit, [&]() -> Result {
    if (reminder->file.path.isEmpty()) return std::unexpected(error("The item has not been saved yet."));
    if (forgetUnwritten(reminder->file.path)) return {};
    auto loaded = load(*reminder);
    if (!loaded) return std::unexpected(loaded.error());
    if (auto ok = writable(loaded->calendar, EntityType::Reminder); !ok) return ok;
    planRemoval(*loaded);
    return {};
  });
}

Result Writer::saveCalendar(const std::shared_ptr<Calendar>& calendar, bool commit) {
  if (!calendar) return std::unexpected(error("There is no calendar to save."));
  // Planning a calendar adds at most one folder operation, so this size is enough to roll back to.
  const size_t ops = folderOps_.size();
  Result planned = [&]() -> Result {
    if (calendar->folder.isEmpty()) {
      const SourcePtr source = calendar->source;
      if (!source || source->readOnly || source->sourceType == SourceType::Subscribed ||
          source->sourceType == SourceType::Birthdays) {
        return std::unexpected(error("This account does not take new calendars."));
      }
      const QString base = folderNameFor(calendar->title);
      QString folder;
      // Tries "Work", then "Work-2", "Work-3" and so on. Pending operations are searched too,
      // because a folder planned but not committed does not exist on disk yet.
      for (int n = 1;; ++n) {
        folder = source->folder + QLatin1Char('/') +
                 (n == 1 ? base : base + QLatin1Char('-') + QString::number(n));
        const bool taken =
            QFileInfo::exists(folder) || std::any_of(folderOps_.begin(), folderOps_.end(),
                                                     [&](const auto& op) { return op.first == folder; });
        if (!taken) break;
      }
      calendar->folder = folder;
      calendar->calendarIdentifier = calendarIdentifierFor(QDir(store_.root()).relativeFilePath(folder));
      const QByteArray entities = calendar->holdsEvents && calendar->holdsReminders ? "events,reminders"
                                  : calendar->holdsReminders                        ? "reminders"
                                                                                    : "events";
      const QByteArray title = calendar->title.toUtf8();
      const QByteArray color = colorText(calendar->color.isValid() ? calendar->color : QColor(27, 173, 248));
      // The operation runs at commit time and holds copies of its values, so later changes to the
      // calendar object do not reach it.
      folderOps_.emplace_back(folder, [fs = fs_, folder, title, color, entities]() -> Result {
        if (fs->mkdir(QFile::encodeName(folder), 0755) != 0)
          return std::unexpected(systemError("The calendar could not be made: %1", errno));
        for (const auto& [name, text] : {std::pair{"displayname", title}, std::pair{"color", color},
                                         std::pair{".quenby-calendar", "entities=" + entities + "\n"}}) {
          if (auto ok = replaceFile(*fs, folder + QLatin1Char('/') + QLatin1String(name), text); !ok) {
            // A folder with some of its files missing would be a half-made calendar, so it is
            // taken away again.
            QDir(folder).removeRecursively();
            return ok;
          }
        }
        return {};
      });
      return {};
    }
    const CalendarPtr stored = store_.calendar(calendar->calendarIdentifier);
    if (!stored) return std::unexpected(error("The calendar “%1” no longer exists.", calendar->title));
    if (::access(QFile::encodeName(stored->folder).constData(), W_OK) != 0 || stored->source->readOnly ||
        stored->isSubscribed || stored->isImmutable) {
      return std::unexpected(error("The calendar “%1” is read-only.", stored->title));
    }
    const QString folder = stored->folder;
    const QByteArray title = calendar->title.toUtf8();
    const QByteArray color = colorText(calendar->color);
    // Compared with the stored calendar at planning time, so a change of colour does not rewrite
    // the name file.
    const bool titleChanged = calendar->title != stored->title,
               colorChanged = calendar->color != stored->color;
    folderOps_.emplace_back(folder, [=, fs = fs_]() -> Result {
      if (titleChanged) {
        if (auto ok = replaceFile(*fs, folder + QLatin1String("/displayname"), title); !ok) return ok;
      }
      if (colorChanged) return replaceFile(*fs, folder + QLatin1String("/color"), color);
      return {};
    });
    return {};
  }();
  if (!planned) {
    folderOps_.resize(ops);
    return planned;
  }
  return commit ? this->commit() : Result{};
}

Result Writer::removeCalendar(const CalendarPtr& calendar, bool commit) {
  if (!calendar) return std::unexpected(error("There is no calendar to remove."));
  const CalendarPtr stored = store_.calendar(calendar->calendarIdentifier);
  if (!stored) return std::unexpected(error("The calendar “%1” no longer exists.", calendar->title));
  // The folder that holds the calendar's: its account's, or the root's for a vdir storage's.
  if (stored->source->readOnly || stored->isImmutable ||
      ::access(QFile::encodeName(QFileInfo(stored->folder).path()).constData(), W_OK) != 0) {
    return std::unexpected(error("The calendar “%1” cannot be removed.", stored->title));
  }
  const QString folder = stored->folder;
  folderOps_.emplace_back(folder, [fs = fs_, folder]() { return removeCalendarFolder(*fs, folder); });
  // Pending changes to items of this calendar are dropped: folder operations run first in a
  // commit, and these files would then have no folder to go to.
  for (auto it = files_.begin(); it != files_.end();) {
    it = QFileInfo(it.key()).path() == folder ? files_.erase(it) : std::next(it);
  }
  return commit ? this->commit() : Result{};
}

Result Writer::commit() {
  QHash<QString, QSet<QString>> touched;
  // Each way out of the commit passes here. Failure puts the items back, and takeIn_ still learns
  // of folders that did change. On success it runs before the notification, so whoever queries in
  // response sees the new state.
  auto finishWith = [&](Result result) {
    if (!result) restoreKept(0);
    kept_.clear();
    files_.clear();
    folderOps_.clear();
    moved_.clear();
    if (result || !touched.isEmpty()) takeIn_(touched);
    if (result)
      foundation::NotificationCenter::shared().post(QString::fromLatin1(Store::changedNotification));
    return result;
  };
  // Folders come before files, because a new item may lie in a calendar made in the same commit.
  // The empty name stands for the folder as a whole.
  for (const auto& [folder, op] : folderOps_) {
    // What ran before stays; the index learns of it.
    if (auto ok = op(); !ok) return finishWith(ok);
    touched[folder].insert(QString());
  }
  folderOps_.clear();
  std::vector<FileChange> changes;
  for (auto it = files_.cbegin(); it != files_.cend(); ++it)
    changes.push_back({it.key(), it->content, it->expected, it->isNew});
  auto originals = applyChanges(*fs_, changes);
  if (!originals) return finishWith(std::unexpected(originals.error()));
  if (own_.size() > 256) own_.clear();  // an old read is rare; the memory stays small
  for (auto it = files_.cbegin(); it != files_.cend(); ++it) {
    const QFileInfo info(it.key());
    touched[info.path()].insert(info.fileName());
    const auto written = it->content ? stampAt(it.key()) : std::nullopt;
    // A file that was removed, or is gone again already, has no history worth keeping.
    if (!written) {
      own_.remove(it.key());
      continue;
    }
    OwnWrite& own = own_[it.key()];
    if (own.written != it->expected) own.earlier.clear();  // someone else wrote in between
    // The replaced text is remembered under the stamp it had, which lets load accept an item read
    // before this write. Beyond four texts the oldest is dropped, and items read from it are then
    // refused as changed.
    if (originals->contains(it.key()) && it->expected)
      own.earlier.append({*it->expected, originals->value(it.key())});
    while (own.earlier.size() > 4) own.earlier.removeFirst();
    own.written = *written;
  }
  // Items saved in this batch take the stamp of the file just written; with the old one the next
  // save would take the file for a changed one.
  for (const auto& [weak, path] : moved_) {
    if (auto item = weak.lock()) {
      if (auto stamp = stampAt(path)) item->file = *stamp;
    }
  }
  return finishWith({});
}

void Writer::reset() {
  // Nothing planned has touched the disk yet, so restoring the items and emptying the lists undoes
  // it.
  restoreKept(0);
  files_.clear();
  folderOps_.clear();
  moved_.clear();
}

}  // namespace calendarstore::detail
