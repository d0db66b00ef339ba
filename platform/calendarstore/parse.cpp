#include <fcntl.h>
#include <libical/ical.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/calendarstore/internal.h"
#include "platform/calendarstore/logging.h"

namespace calendarstore::detail {

namespace {

// Larger files are not calendar items a person keeps; reading them would only stall the store.
constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;
// Real items nest three deep (calendar, event, alarm); the library frees and copies nested
// components recursively, so files nested much deeper would exhaust the stack.
constexpr int kMaxDepth = 16;
// One content line longer than this is no calendar text. The library's time on a line grows
// faster than its length, and faster still on one unfolded line or one with many parameters.
constexpr qsizetype kMaxLine = 1024 * 1024;
constexpr qsizetype kMaxPhysicalLine = 128 * 1024;
constexpr int kMaxParameters = 64;

struct ComponentDeleter {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentHandle = std::unique_ptr<icalcomponent, ComponentDeleter>;

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

QByteArray paramValue(icalproperty* prop, const char* name) {
  for (icalparameter* p = icalproperty_get_first_parameter(prop, ICAL_ANY_PARAMETER); p;
       p = icalproperty_get_next_parameter(prop, ICAL_ANY_PARAMETER)) {
    const icalparameter_kind kind = icalparameter_isa(p);
    if (kind == ICAL_X_PARAMETER) {
      if (qstricmp(icalparameter_get_xname(p), name) == 0) return icalparameter_get_xvalue(p);
    } else if (kind == ICAL_IANA_PARAMETER) {
      if (qstricmp(icalparameter_get_iana_name(p), name) == 0) return icalparameter_get_iana_value(p);
    }
  }
  return {};
}

QByteArray valueString(icalproperty* prop) {
  char* s = icalproperty_get_value_as_string_r(prop);
  QByteArray out(s ? s : "");
  free(s);
  return out;
}

// The library's form of a rule with its calendar scale kept alive beside it: the library's own
// copy of that text belongs to the parsed component, which is freed long before the rule is
// expanded.
struct OwnedRule {
  icalrecurrencetype rule;
  QByteArray rscale;
};

// Series that repeat alike share one copy of their rule (the library's form takes 2.9 KB), as
// long as one of them uses it; the same text always reads as the same rule.
std::shared_ptr<const icalrecurrencetype> sharedRule(const QByteArray& text, const icalrecurrencetype& rule) {
  static std::mutex mutex;
  static QHash<QByteArray, std::weak_ptr<const icalrecurrencetype>> rules;
  static qsizetype pruneAt = 64;
  const std::lock_guard lock(mutex);
  std::weak_ptr<const icalrecurrencetype>& slot = rules[text];
  if (auto kept = slot.lock()) return kept;
  auto made = ownedRule(rule);
  slot = made;
  if (rules.size() >= pruneAt) {
    rules.removeIf([](const auto& entry) { return entry.value().expired(); });
    pruneAt = std::max<qsizetype>(64, rules.size() * 2);
  }
  return made;
}

icalproperty* findX(icalcomponent* comp, const char* name) {
  for (icalproperty* p = icalcomponent_get_first_property(comp, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(comp, ICAL_X_PROPERTY)) {
    if (qstricmp(icalproperty_get_x_name(p), name) == 0) return p;
  }
  return nullptr;
}

// The library's own conversion overflows an int: -P99999999D came out as a long positive span.
qint64 secondsOf(const icaldurationtype& d) {
  const qint64 s = ((static_cast<qint64>(d.weeks) * 7 + d.days) * 24 + d.hours) * 3600 +
                   static_cast<qint64>(d.minutes) * 60 + d.seconds;
  return d.is_neg ? -s : s;
}

qint64 wallOfTime(const icaltimetype& t) {
  return wallOf(t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                t.is_date ? 0 : t.second);
}

// libical drops parameters it does not know unless they start with "X-", so the few we read
// from such parameters are taken from the raw text, in the order the properties appear.
bool containsIgnoringCase(const QByteArray& data, const QByteArray& what) {
  if (what.isEmpty()) return true;
  // Every file is asked for a property few carry: only places that start like it are compared.
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  const char* const end = data.constData() + data.size() - what.size() + 1;
  for (const char* p = data.constData(); p < end; ++p) {
    if ((*p == lower || *p == upper) && qstrnicmp(p, what.constData(), static_cast<size_t>(what.size())) == 0)
      return true;
  }
  return false;
}

QList<QByteArray> rawParameters(const QByteArray& data, const QByteArray& property,
                                const QByteArray& parameter) {
  QList<QByteArray> out;
  if (!containsIgnoringCase(data, property)) return out;
  const QByteArray needle = "\n" + property.toUpper() + ";";
  QByteArray unfolded = data;
  unfolded.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
  const QByteArray upper = unfolded.toUpper();
  for (qsizetype at = upper.indexOf(needle); at >= 0; at = upper.indexOf(needle, at + 1)) {
    const qsizetype lineEnd = upper.indexOf('\n', at + 1);
    const QByteArray line = unfolded.mid(at + 1, lineEnd < 0 ? -1 : lineEnd - at - 1);
    const qsizetype colon = line.indexOf(':');
    QByteArray found;
    for (const QByteArray& param : line.left(colon).split(';')) {
      if (param.toUpper().startsWith(parameter + "=")) found = param.mid(parameter.size() + 1).trimmed();
    }
    out.append(found);
  }
  return out;
}

// A file's own VTIMEZONE blocks, looked into only for a name the system lacks.
struct ZoneDefinitions {
  QByteArray text;                                      // the file as read
  std::vector<std::pair<qsizetype, qsizetype>> blocks;  // [from, to) in `text`

  // The block that defines `tzid` (the last, where several do), or nothing.
  QByteArray definitionOf(const QByteArray& tzid) const {
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
      const QByteArray block = text.mid(it->first, it->second - it->first);
      const qsizetype id = block.indexOf("\nTZID:");
      if (id < 0) continue;
      const qsizetype eol = block.indexOf('\n', id + 1);
      if (block.mid(id + 6, eol < 0 ? -1 : eol - id - 6).trimmed() == tzid) return block;
    }
    return {};
  }
};

// Cuts the VTIMEZONE blocks out of the text before parsing: zones are resolved by name from the
// system's data, so a file's own definitions are needed only for names the system lacks, and
// parsing them in every file would be most of the work. Returns where the definitions were.
ZoneDefinitions takeZoneDefinitions(QByteArray& data) {
  ZoneDefinitions zones;
  static const QByteArray begin = "BEGIN:VTIMEZONE", end = "END:VTIMEZONE";
  if (!data.contains(begin)) return zones;
  QByteArray kept;  // built in one pass: removing blocks in place costs a move of the rest each
  kept.reserve(data.size());
  qsizetype copied = 0;
  for (qsizetype from = data.indexOf(begin); from >= 0; from = data.indexOf(begin, from)) {
    if (from > 0 && data.at(from - 1) != '\n') {  // not a line of its own (inside a text value)
      ++from;
      continue;
    }
    const qsizetype stop = data.indexOf(end, from);
    if (stop < 0) break;
    qsizetype after = stop + end.size();
    while (after < data.size() && (data.at(after) == '\r' || data.at(after) == '\n')) ++after;
    zones.blocks.emplace_back(from, after);
    kept.append(data.constData() + copied, from - copied);
    copied = after;
    from = after;
  }
  kept.append(data.constData() + copied, data.size() - copied);
  zones.text = std::exchange(data, std::move(kept));
  return zones;
}

// A GEO value as RFC 5545 writes it: two decimals, "latitude;longitude". The library reads
// "1;2;3" as 1;2; anything else is not read at all.
bool isPlainGeo(const QByteArray& line) {
  const char* const lineEnd = line.constData() + line.size();
  const char* p = static_cast<const char*>(memchr(line.constData(), ':', static_cast<size_t>(line.size())));
  if (!p) return false;
  ++p;
  auto decimal = [&] {
    if (p < lineEnd && (*p == '+' || *p == '-')) ++p;
    const char* digits = p;
    while (p < lineEnd && std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (p == digits) return false;
    if (p < lineEnd && *p == '.') {
      const char* fraction = ++p;
      while (p < lineEnd && std::isdigit(static_cast<unsigned char>(*p))) ++p;
      if (p == fraction) return false;
    }
    return true;
  };
  return decimal() && p < lineEnd && *p++ == ';' && decimal() && p == lineEnd;
}

// A content line as the library reads it: its physical lines joined, each line end and the
// one space or tab that continues it taken away.
QByteArray unfolded(const char* line, const char* end) {
  QByteArray out;
  for (const char* p = line; p < end && (p == line || *p == ' ' || *p == '\t');) {
    const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = eol ? eol : end;
    const char* from = p == line ? p : p + 1;
    if (stop > from && stop[-1] == '\r') --stop;
    out.append(from, stop - from);
    if (!eol) break;
    p = eol + 1;
  }
  return out;
}

// Drops the lines nothing here reads, with their continuation lines, before the library sees
// the text: it builds a property for every line, and these are a third of a plain item's. An
// alarm keeps only its trigger and its X- properties; a GEO that is not two decimals goes too.
void dropUnreadLines(QByteArray& data) {
  static constexpr std::string_view kUnread[] = {"DTSTAMP", "SEQUENCE", "VERSION",
                                                 "PRODID",  "CALSCALE", "METHOD"};
  const char* p = data.constData();
  const char* const end = p + data.size();
  QByteArray kept;
  kept.reserve(data.size());
  int alarmDepth = 0;
  bool dropping = false;
  while (p < end) {
    const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* const next = eol ? eol + 1 : end;
    if (*p != ' ' && *p != '\t') {
      const char* nameEnd = p;
      while (nameEnd < next && *nameEnd != ':' && *nameEnd != ';' && *nameEnd != '\r' && *nameEnd != '\n')
        ++nameEnd;
      const std::string_view name(p, static_cast<size_t>(nameEnd - p));
      auto is = [&](std::string_view what) {
        return name.size() == what.size() && qstrnicmp(name.data(), what.data(), name.size()) == 0;
      };
      auto namesAlarm = [&] { return next - nameEnd > 6 && qstrnicmp(nameEnd + 1, "VALARM", 6) == 0; };
      dropping = false;
      if (nameEnd < next && (*nameEnd == ':' || *nameEnd == ';')) {
        if (is("BEGIN")) {
          alarmDepth += namesAlarm();
        } else if (is("END")) {
          alarmDepth -= namesAlarm();
        } else {
          dropping = std::any_of(std::begin(kUnread), std::end(kUnread), is) ||
                     (alarmDepth > 0 && !is("TRIGGER") &&
                      !(name.size() > 2 && qstrnicmp(name.data(), "X-", 2) == 0)) ||
                     (is("GEO") && !isPlainGeo(unfolded(p, end)));
        }
      }
    }
    if (!dropping) kept.append(p, next - p);
    p = next;
  }
  data = std::move(kept);
}

// Why the text must not reach the library, or nullptr. One pass over the bytes.
const char* refusal(const QByteArray& data) {
  int depth = 0;
  qsizetype lineLength = 0;
  int parameters = 0;
  bool inValue = false, inQuotes = false;  // of the current content line
  const char* p = data.constData();
  const char* const end = p + data.size();
  while (p < end) {
    const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!eol) eol = end;
    const qsizetype length = eol - p;
    const bool continued = length > 0 && (*p == ' ' || *p == '\t');
    if (!continued) {
      lineLength = 0;
      parameters = 0;
      inValue = inQuotes = false;
    }
    lineLength += length;
    if (length > kMaxPhysicalLine || lineLength > kMaxLine) return "a line too long";
    for (const char* c = p; c < eol && !inValue; ++c) {
      if (*c == '"') inQuotes = !inQuotes;
      if (inQuotes) continue;
      if (*c == ':') inValue = true;
      if (*c == ';' && ++parameters > kMaxParameters) return "a line with too many parameters";
    }
    if (!continued && length >= 4) {
      if (length >= 6 && qstrnicmp(p, "BEGIN:", 6) == 0) {
        if (++depth > kMaxDepth) return "components nested too deep";
      } else if (qstrnicmp(p, "END:", 4) == 0) {
        --depth;
      }
    }
    p = eol + 1;
  }
  return nullptr;
}

// The value of a DATE or DATE-TIME property as written. The library's own getters look a TZID
// up in its process-wide zone table, which is not safe from several threads at once; the
// zone is resolved here instead.
icaltimetype writtenTime(icalproperty* prop) {
  const icalvalue* value = icalproperty_get_value(prop);
  if (!value) return icaltime_null_time();
  switch (icalvalue_isa(value)) {
    case ICAL_DATE_VALUE:
    case ICAL_DATETIME_VALUE:
      return icalvalue_get_datetime(value);
    case ICAL_DATETIMEPERIOD_VALUE: {
      const icaldatetimeperiodtype r = icalvalue_get_datetimeperiod(value);
      return icaltime_is_null_time(r.time) ? r.period.start : r.time;
    }
    case ICAL_PERIOD_VALUE:
      return icalvalue_get_period(value).start;
    default:
      return icaltime_null_time();
  }
}

class FileParser {
 public:
  FileParser(const QString& path, QList<QByteArray> routings, ZoneDefinitions zones)
      : path_(path), routings_(std::move(routings)), zones_(std::move(zones)) {}

  TimeValue timeOf(icalproperty* prop, icaltimetype t) {
    TimeValue v;
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t) || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > 31) {
      return v;
    }
    v.valid = true;
    v.isDate = t.is_date;
    v.wall = wallOfTime(t);
    v.isUtc = !t.is_date && icaltime_is_utc(t);
    if (v.isUtc || v.isDate) return v;
    if (icalparameter* p = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER)) {
      const QByteArray tzid = icalparameter_get_tzid(p);
      // Once per name and file: a file may name its own zone in every line (files name one or two).
      auto known =
          std::find_if(fileZones_.begin(), fileZones_.end(), [&](const auto& z) { return z.first == tzid; });
      if (known == fileZones_.end())
        known = fileZones_.insert(
            known, {tzid, ZoneCache::shared().resolve(tzid, [&] { return zones_.definitionOf(tzid); })});
      v.zone = known->second;
      if (!v.zone && !warnedZone_) {
        warnedZone_ = true;
        qCWarning(lcCalendarStore) << "unknown time zone" << tzid << "in" << path_
                                   << "- read as floating time";
      }
    }
    return v;
  }

  std::optional<StructuredLocation> structuredLocation(icalproperty* prop) {
    if (!prop) return std::nullopt;
    StructuredLocation loc;
    loc.title = QString::fromUtf8(paramValue(prop, "X-TITLE"));
    loc.radius = paramValue(prop, "X-APPLE-RADIUS").toDouble();
    const QByteArray value = valueString(prop);
    if (value.startsWith("geo:")) {
      const QList<QByteArray> parts = value.mid(4).split(';').first().split(',');
      bool okLat = false, okLon = false;
      if (parts.size() >= 2) {
        Coordinate c{parts[0].toDouble(&okLat), parts[1].toDouble(&okLon)};
        if (okLat && okLon && qAbs(c.latitude) <= 90 && qAbs(c.longitude) <= 180) loc.geoLocation = c;
      }
    }
    return loc;
  }

  Participant participant(icalproperty* prop) {
    Participant p;
    const QString value = QString::fromUtf8(valueString(prop));
    p.url = QUrl(value);
    if (value.startsWith("mailto:", Qt::CaseInsensitive)) p.emailAddress = value.mid(7);
    if (icalparameter* cn = icalproperty_get_first_parameter(prop, ICAL_CN_PARAMETER)) {
      p.name = text(icalparameter_get_cn(cn));
    }
    if (icalparameter* cu = icalproperty_get_first_parameter(prop, ICAL_CUTYPE_PARAMETER)) {
      switch (icalparameter_get_cutype(cu)) {
        case ICAL_CUTYPE_INDIVIDUAL:
          p.participantType = ParticipantType::Person;
          break;
        case ICAL_CUTYPE_ROOM:
          p.participantType = ParticipantType::Room;
          break;
        case ICAL_CUTYPE_RESOURCE:
          p.participantType = ParticipantType::Resource;
          break;
        case ICAL_CUTYPE_GROUP:
          p.participantType = ParticipantType::Group;
          break;
        default:
          p.participantType = ParticipantType::Unknown;
      }
    }
    if (icalparameter* role = icalproperty_get_first_parameter(prop, ICAL_ROLE_PARAMETER)) {
      switch (icalparameter_get_role(role)) {
        case ICAL_ROLE_CHAIR:
          p.participantRole = ParticipantRole::Chair;
          break;
        case ICAL_ROLE_REQPARTICIPANT:
          p.participantRole = ParticipantRole::Required;
          break;
        case ICAL_ROLE_OPTPARTICIPANT:
          p.participantRole = ParticipantRole::Optional;
          break;
        case ICAL_ROLE_NONPARTICIPANT:
          p.participantRole = ParticipantRole::NonParticipant;
          break;
        default:
          p.participantRole = ParticipantRole::Unknown;
      }
    }
    if (icalparameter* st = icalproperty_get_first_parameter(prop, ICAL_PARTSTAT_PARAMETER)) {
      switch (icalparameter_get_partstat(st)) {
        case ICAL_PARTSTAT_NEEDSACTION:
          p.participantStatus = ParticipantStatus::Pending;
          break;
        case ICAL_PARTSTAT_ACCEPTED:
          p.participantStatus = ParticipantStatus::Accepted;
          break;
        case ICAL_PARTSTAT_DECLINED:
          p.participantStatus = ParticipantStatus::Declined;
          break;
        case ICAL_PARTSTAT_TENTATIVE:
          p.participantStatus = ParticipantStatus::Tentative;
          break;
        case ICAL_PARTSTAT_DELEGATED:
          p.participantStatus = ParticipantStatus::Delegated;
          break;
        case ICAL_PARTSTAT_COMPLETED:
          p.participantStatus = ParticipantStatus::Completed;
          break;
        case ICAL_PARTSTAT_INPROCESS:
          p.participantStatus = ParticipantStatus::InProcess;
          break;
        default:
          p.participantStatus = ParticipantStatus::Unknown;
      }
    }
    return p;
  }

  std::optional<Date> utcDate(icalproperty* prop, icaltimetype t) {
    const TimeValue v = timeOf(prop, t);
    if (!v.valid) return std::nullopt;
    return static_cast<Date>(v.utc(*userZone()));
  }

  // An offset related to the end counts from an event's end; a task keeps it as an offset
  // from its due date, which the task's dates may move apart from the start.
  QList<Alarm> alarms(icalcomponent* comp, const ComponentData& d) {
    QList<Alarm> out;
    for (icalcomponent* a = icalcomponent_get_first_component(comp, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(comp, ICAL_VALARM_COMPONENT)) {
      icalproperty* trig = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
      if (!trig) continue;
      const icaltriggertype t = icalproperty_get_trigger(trig);
      Alarm alarm;
      if (!icaltime_is_null_time(t.time)) {
        alarm.absoluteDate = utcDate(trig, t.time);
        if (!alarm.absoluteDate) continue;
      } else {
        alarm.relativeOffset = static_cast<double>(secondsOf(t.duration));
        icalparameter* rel = icalproperty_get_first_parameter(trig, ICAL_RELATED_PARAMETER);
        if (rel && icalparameter_get_related(rel) == ICAL_RELATED_END) {
          if (d.isTodo && d.due.valid)
            alarm.relativeToDue = true;
          else
            alarm.relativeOffset += d.duration;
        }
      }
      if (icalproperty* prox = findX(a, "X-APPLE-PROXIMITY")) {
        const QByteArray v = valueString(prox).toUpper();
        alarm.proximity = v == "ARRIVE"   ? AlarmProximity::Enter
                          : v == "DEPART" ? AlarmProximity::Leave
                                          : AlarmProximity::None;
      }
      alarm.structuredLocation = structuredLocation(findX(a, "X-APPLE-STRUCTURED-LOCATION"));
      out.append(alarm);
    }
    return out;
  }

  std::optional<DateComponents> components(icalproperty* prop, icaltimetype t) {
    const TimeValue v = timeOf(prop, t);
    if (!v.valid) return std::nullopt;
    DateComponents c;
    icaltimetype shown = t;
    if (v.isUtc || (v.zone && !v.zone->qtZone().isValid())) {
      // A UTC due time is shown in the user's zone; so is one in a zone that only the file
      // defines, which the components could not name.
      const qint64 wall = userZone()->toWall(v.isUtc ? v.wall : v.zone->toUtc(v.wall));
      shown = icaltime_from_timet_with_zone(static_cast<time_t>(wall), 0, nullptr);
      c.timeZone = userZone()->qtZone();
    } else if (v.zone) {
      c.timeZone = v.zone->qtZone();
    }
    c.year = shown.year;
    c.month = shown.month;
    c.day = shown.day;
    if (!t.is_date) {
      c.hour = shown.hour;
      c.minute = shown.minute;
      c.second = shown.second;
    }
    return c;
  }

  bool component(icalcomponent* comp, ComponentData& d) {
    d.isTodo = icalcomponent_isa(comp) == ICAL_VTODO_COMPONENT;
    icalproperty* startProp = icalcomponent_get_first_property(comp, ICAL_DTSTART_PROPERTY);
    if (startProp) d.start = timeOf(startProp, writtenTime(startProp));
    if (!d.isTodo && !d.start.valid) {
      warn("missing or invalid DTSTART");
      return false;
    }
    std::optional<Coordinate> geo;
    for (icalproperty* p = icalcomponent_get_first_property(comp, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_ANY_PROPERTY)) {
      switch (icalproperty_isa(p)) {
        case ICAL_SUMMARY_PROPERTY:
          d.title = text(icalproperty_get_summary(p));
          break;
        case ICAL_LOCATION_PROPERTY:
          d.location = text(icalproperty_get_location(p));
          break;
        case ICAL_GEO_PROPERTY: {
          const icalgeotype g = icalproperty_get_geo(p);
          if (std::abs(g.lat) <= 90 && std::abs(g.lon) <= 180) geo = Coordinate{g.lat, g.lon};
          break;
        }
        case ICAL_DESCRIPTION_PROPERTY:
          d.notes = text(icalproperty_get_description(p));
          break;
        case ICAL_URL_PROPERTY:
          d.url = QUrl(text(icalproperty_get_url(p)));
          break;
        case ICAL_ATTACH_PROPERTY:
          // Inline (binary) values are not listed; the file keeps them all the same.
          if (icalattach* attach = icalproperty_get_attach(p); attach && icalattach_get_is_url(attach)) {
            const QUrl url(QString::fromUtf8(icalattach_get_url(attach)).trimmed(), QUrl::StrictMode);
            if (url.isValid() && !url.isRelative()) d.attachments.append(Attachment{url});
          }
          break;
        case ICAL_DTEND_PROPERTY:
          d.end = timeOf(p, writtenTime(p));
          break;
        case ICAL_DUE_PROPERTY:
          d.due = timeOf(p, writtenTime(p));
          d.mutableRare().dueComponents = components(p, writtenTime(p));
          break;
        case ICAL_DURATION_PROPERTY: {
          const icaldurationtype dur = icalproperty_get_duration(p);
          if (!icaldurationtype_is_bad_duration(dur)) {
            d.duration = secondsOf(dur);
            d.hasDuration = true;
          }
          break;
        }
        case ICAL_RRULE_PROPERTY: {
          const icalrecurrencetype r = icalproperty_get_rrule(p);
          const QByteArray text = valueString(p);
          auto rule = RecurrenceRule::fromRRule(QString::fromUtf8(text),
                                                d.start.zone ? d.start.zone->qtZone() : QTimeZone());
          if (r.freq == ICAL_NO_RECURRENCE || !rule) {
            warn("invalid RRULE, read as a single item");
            break;
          }
          d.rules.push_back({sharedRule(text, r), *rule, RuleKind::Library, kNoEnd, text});
          d.publicRules.append(*rule);
          break;
        }
        case ICAL_RDATE_PROPERTY: {
          const TimeValue v = timeOf(p, writtenTime(p));
          if (v.valid) d.rdates.push_back(v);
          break;
        }
        case ICAL_EXDATE_PROPERTY: {
          const TimeValue v = timeOf(p, writtenTime(p));
          if (v.valid) d.exdates.push_back(v);
          break;
        }
        case ICAL_RECURRENCEID_PROPERTY: {
          d.recurrenceId = timeOf(p, writtenTime(p));
          icalparameter* range = icalproperty_get_first_parameter(p, ICAL_RANGE_PARAMETER);
          d.thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
          break;
        }
        case ICAL_TRANSP_PROPERTY:
          if (icalproperty_get_transp(p) == ICAL_TRANSP_TRANSPARENT && d.availability == Availability::Busy) {
            d.availability = Availability::Free;
          }
          break;
        case ICAL_STATUS_PROPERTY:
          switch (icalproperty_get_status(p)) {
            case ICAL_STATUS_CONFIRMED:
              d.status = EventStatus::Confirmed;
              break;
            case ICAL_STATUS_TENTATIVE:
              d.status = EventStatus::Tentative;
              break;
            case ICAL_STATUS_CANCELLED:
              d.status = EventStatus::Canceled;
              break;
            case ICAL_STATUS_COMPLETED:
              d.mutableRare().completed = true;
              break;
            default:
              break;
          }
          break;
        case ICAL_ORGANIZER_PROPERTY:
          d.mutableRare().organizer = participant(p);
          break;
        case ICAL_ATTENDEE_PROPERTY:
          d.mutableRare().attendees.append(participant(p));
          break;
        case ICAL_CREATED_PROPERTY:
          d.created = utcDate(p, writtenTime(p));
          break;
        case ICAL_LASTMODIFIED_PROPERTY:
          d.lastModified = utcDate(p, writtenTime(p));
          break;
        case ICAL_CLASS_PROPERTY: {
          const icalproperty_class c = icalproperty_get_class(p);
          d.privacyLevel = c == ICAL_CLASS_PRIVATE ? 3 : c == ICAL_CLASS_CONFIDENTIAL ? 2 : 0;
          break;
        }
        case ICAL_PRIORITY_PROPERTY:
          d.mutableRare().priority = qBound(0, icalproperty_get_priority(p), 9);
          break;
        case ICAL_COMPLETED_PROPERTY:
          d.mutableRare().completionDate = utcDate(p, writtenTime(p));
          d.mutableRare().completed = true;
          break;
        case ICAL_X_PROPERTY: {
          const char* name = icalproperty_get_x_name(p);
          if (qstricmp(name, "X-APPLE-STRUCTURED-LOCATION") == 0) {
            d.mutableRare().structuredLocation = structuredLocation(p);
          } else if (qstricmp(name, "X-APPLE-TRAVEL-START") == 0) {
            d.mutableRare().travelStart = structuredLocation(p);
            QByteArray routing = paramValue(p, "X-APPLE-ROUTING");
            if (routing.isEmpty() && nextRouting_ < routings_.size()) routing = routings_[nextRouting_];
            ++nextRouting_;
            d.mutableRare().routing = QString::fromUtf8(routing).toUpper();
          } else if (qstricmp(name, "X-APPLE-TRAVEL-DURATION") == 0) {
            const icaldurationtype dur = icaldurationtype_from_string(valueString(p).constData());
            if (!icaldurationtype_is_bad_duration(dur))
              d.mutableRare().travelTime = static_cast<double>(std::max<qint64>(0, secondsOf(dur)));
          } else if (qstricmp(name, "X-MICROSOFT-CDO-BUSYSTATUS") == 0) {
            const QByteArray v = valueString(p).toUpper();
            if (v == "FREE")
              d.availability = Availability::Free;
            else if (v == "TENTATIVE")
              d.availability = Availability::Tentative;
            else if (v == "OOF")
              d.availability = Availability::Unavailable;
            else if (v == "BUSY")
              d.availability = Availability::Busy;
          }
          break;
        }
        default:
          break;
      }
    }
    // Other clients give a place its coordinate in GEO; the structured location's own wins.
    if (geo && !d.isTodo) {
      auto& place = d.mutableRare().structuredLocation;
      if (!place) place = StructuredLocation{d.location, std::nullopt, 0};
      if (!place->geoLocation) place->geoLocation = geo;
    }
    if (!d.isTodo) normaliseEventTimes(d);
    if (d.isTodo && startProp)
      d.mutableRare().startComponents = components(startProp, writtenTime(startProp));
    d.alarms = alarms(comp, d);
    return true;
  }

  void normaliseEventTimes(ComponentData& d) {
    const bool allDay = d.start.isDate;
    if (d.end.valid && d.end.isDate == allDay) {
      d.duration = allDay ? d.end.wall - d.start.wall : d.end.utc(*userZone()) - d.start.utc(*userZone());
      if (d.start.isFloating() && d.end.isFloating()) d.duration = d.end.wall - d.start.wall;
    } else if (!d.hasDuration) {
      d.duration = allDay ? 86400 : 0;
    }
    if (allDay) d.duration = (d.duration / 86400) * 86400;
    if (d.duration < 0 || (allDay && d.duration == 0)) {
      warn("end before start");
      d.duration = allDay ? 86400 : 0;
    }
  }

  void warn(const char* what) {
    if (warned_.contains(what)) return;
    warned_.insert(what);
    qCWarning(lcCalendarStore) << what << "in" << path_;
  }

  static const Zone* userZone() { return &detail::userZone(); }

 private:
  QString path_;
  QList<QByteArray> routings_;
  ZoneDefinitions zones_;
  std::vector<std::pair<QByteArray, ZonePtr>> fileZones_;
  qsizetype nextRouting_ = 0;
  bool warnedZone_ = false;
  QSet<QByteArray> warned_;
};

QByteArray hashHex(const QString& s, int length) {
  return QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex().left(length);
}

}  // namespace

std::shared_ptr<const icalrecurrencetype> ownedRule(const icalrecurrencetype& rule) {
  auto owned =
      std::make_shared<OwnedRule>(OwnedRule{rule, rule.rscale ? QByteArray(rule.rscale) : QByteArray()});
  owned->rule.rscale = rule.rscale ? owned->rscale.data() : nullptr;
  return {owned, &owned->rule};
}

qint64 wallOf(int year, int month, int day, int hour, int minute, int second) {
  // Days from the civil date (proleptic Gregorian), as in the well-known algorithm.
  year -= month <= 2;
  const qint64 era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const qint64 days = era * 146097 + static_cast<qint64>(doe) - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

QString itemIdentifierFor(const QString& calendarIdentifier, const QString& uid) {
  return calendarIdentifier + QLatin1Char('-') + QString::fromLatin1(hashHex(uid, 24));
}

namespace {

bool tooLarge(const FileStamp& stamp, const QString& path) {
  if (stamp.size <= kMaxFileSize) return false;
  qCWarning(lcCalendarStore) << "skipped" << path << "- too large for a calendar item";
  return true;
}

}  // namespace

RecordPtr parseFile(int folder, const char* name, const QString& path, const FileStamp& stamp,
                    const QString& calendarIdentifier) {
  if (tooLarge(stamp, path)) return nullptr;
  // Plain calls on the folder's descriptor: a store is tens of thousands of small files, and a
  // QFile costs more calls (and path walks) per file than the reading itself.
  const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    qCWarning(lcCalendarStore) << "cannot read" << path << qt_error_string(errno);
    return nullptr;
  }
  return parseOpenFile(fd, path, stamp, calendarIdentifier);
}

std::optional<QByteArray> readUpTo(int fd, qsizetype expected, qsizetype limit) {
  QByteArray data(std::clamp<qsizetype>(expected, 0, limit) + 1, Qt::Uninitialized);
  qsizetype got = 0;
  for (;;) {
    if (got == data.size()) {
      if (got > limit) break;
      data.resize(std::min<qsizetype>(got * 2, limit + 1));
    }
    const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += n;
  }
  data.truncate(got);
  return data;
}

RecordPtr parseOpenFile(int fd, const QString& path, const FileStamp& stamp,
                        const QString& calendarIdentifier) {
  if (tooLarge(stamp, path)) {
    ::close(fd);
    return nullptr;
  }
  std::optional<QByteArray> data = readUpTo(fd, static_cast<qsizetype>(stamp.size), kMaxFileSize);
  const int err = errno;
  ::close(fd);
  if (!data) {
    qCWarning(lcCalendarStore) << "cannot read" << path << qt_error_string(err);
    return nullptr;
  }
  if (data->size() > kMaxFileSize) {
    qCWarning(lcCalendarStore) << "skipped" << path << "- too large for a calendar item";
    return nullptr;
  }
  return parseData(std::move(*data), path, stamp, calendarIdentifier);
}

RecordPtr parseData(QByteArray data, const QString& path, const FileStamp& stamp,
                    const QString& calendarIdentifier) {
  if (data.contains('\0')) {
    qCWarning(lcCalendarStore) << "skipped" << path << "- not a text file";
    return nullptr;
  }
  if (const char* why = refusal(data)) {
    qCWarning(lcCalendarStore) << "skipped" << path << "-" << why;
    return nullptr;
  }
  // The library fills its zone table on first use; done once here, before files are read on
  // several threads, and never asked by name after.
  static const bool zonesReady = icaltimezone_get_utc_timezone() != nullptr;
  Q_UNUSED(zonesReady);
  const QList<QByteArray> routings = rawParameters(data, "X-APPLE-TRAVEL-START", "ROUTING");
  ZoneDefinitions zones = takeZoneDefinitions(data);
  dropUnreadLines(data);
  ComponentHandle root(icalparser_parse_string(data.constData()));
  if (!root) {
    qCWarning(lcCalendarStore) << "skipped" << path << "- does not parse as iCalendar";
    return nullptr;
  }
  auto record = std::make_shared<FileRecord>();
  record->stamp = stamp;
  record->calendarIdentifier = calendarIdentifier;

  std::vector<icalcomponent*> items;
  auto collect = [&](icalcomponent* c) {
    const icalcomponent_kind k = icalcomponent_isa(c);
    if (k == ICAL_VEVENT_COMPONENT || k == ICAL_VTODO_COMPONENT) items.push_back(c);
  };
  collect(root.get());
  for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT)) {
    collect(c);
  }
  if (items.empty()) {
    qCWarning(lcCalendarStore) << "skipped" << path << "- no event or task in it";
    return nullptr;
  }
  record->uid = text(icalcomponent_get_uid(items.front()));
  if (std::any_of(items.begin() + 1, items.end(),
                  [&](icalcomponent* c) { return text(icalcomponent_get_uid(c)) != record->uid; })) {
    QSet<QString> uids;
    for (icalcomponent* c : items) uids.insert(text(icalcomponent_get_uid(c)));
    qCWarning(lcCalendarStore) << "skipped" << path << "- holds" << uids.size() << "different UIDs";
    return nullptr;
  }
  record->isTodo = icalcomponent_isa(items.front()) == ICAL_VTODO_COMPONENT;
  // Without a UID the item is still shown, known by its file name.
  record->itemIdentifier = itemIdentifierFor(
      calendarIdentifier, record->uid.isEmpty() ? QLatin1String("file:") + path : record->uid);

  record->itemHash = qHash(record->itemIdentifier);
  FileParser parser(path, routings, std::move(zones));
  record->components.reserve(items.size());
  bool haveMaster = false;
  for (size_t index = 0; index < items.size(); ++index) {
    icalcomponent* c = items[index];
    if ((icalcomponent_isa(c) == ICAL_VTODO_COMPONENT) != record->isTodo) continue;
    ComponentData d;
    d.sourceIndex = static_cast<int>(index);
    if (!parser.component(c, d)) continue;
    const bool isMaster = !d.recurrenceId.valid;
    if (isMaster && haveMaster) {
      parser.warn("second master component ignored");
      continue;
    }
    if (isMaster) {
      haveMaster = true;
      record->components.insert(record->components.begin(), std::move(d));
    } else {
      record->components.push_back(std::move(d));
    }
  }
  if (record->components.empty()) return nullptr;
  record->hasMaster = haveMaster;
  if (haveMaster) {
    if (const char* why = boundSeries(record->components[0])) parser.warn(why);
  }
  computeSpan(*record);
  return record;
}

}  // namespace calendarstore::detail
