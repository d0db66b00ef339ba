/*
 * Carries the difference between two versions of an event or reminder into its iCalendar
 * component. The two field writers compare before with after and rewrite the properties behind the
 * fields that differ, so what the model does not know stays in the component. Times pass through a
 * TimeForm, which chooses between date, UTC, zoned and floating notation, and each named zone used
 * is collected in the shared EditContext. addMissingZones turns that collection into VTIMEZONE
 * blocks, so it has to run after the writers. RuleParts edits a recurrence rule as text, keeping
 * the order of its parts and those it does not understand.
 */
#include "platform/calendarstore/edit.h"

#include <algorithm>
#include <cmath>

#include "platform/calendarstore/internal.h"

namespace calendarstore::detail {

namespace {

// Works down from days to seconds, leaving out units that are zero: 5400 gives PT1H30M, 90000
// gives P1DT1H, -900 gives -PT15M. Zero has a case of its own, since a bare P is not a valid
// duration.
QByteArray durationText(qint64 seconds) {
  QByteArray out = seconds < 0 ? "-P" : "P";
  qint64 s = std::abs(seconds);
  if (s == 0) return "PT0S";
  // Whole days return here because a T with no time part after it would be invalid: 172800 must
  // give P2D, not P2DT.
  if (s >= 86400 && s % 86400 == 0) return out + QByteArray::number(s / 86400) + "D";
  if (s >= 86400) {
    out += QByteArray::number(s / 86400) + "D";
    s %= 86400;
  }
  out += "T";
  if (s >= 3600) out += QByteArray::number(s / 3600) + "H";
  if (s % 3600 >= 60) out += QByteArray::number((s % 3600) / 60) + "M";
  if (s % 60) out += QByteArray::number(s % 60) + "S";
  return out;
}

// Extra parameters must bring their own leading semicolon, as they are put straight after the
// name. The title is quoted because it may hold a colon, semicolon or comma, which would otherwise
// end the parameter. Without a coordinate the value after the colon stays empty.
QByteArray geoLine(const QByteArray& name, const StructuredLocation& loc, const QByteArray& extra = {}) {
  QByteArray line = name + extra + ";VALUE=URI";
  if (loc.radius > 0) line += ";X-APPLE-RADIUS=" + QByteArray::number(loc.radius);
  line += ";X-TITLE=" + quoteParameter(loc.title) + ":";
  if (loc.geoLocation) {
    line += "geo:" + QByteArray::number(loc.geoLocation->latitude, 'g', 10) + "," +
            QByteArray::number(loc.geoLocation->longitude, 'g', 10);
  }
  return line;
}

// A single-valued property with a new value; the parameters it had stay (LANGUAGE=de and all).
void setValue(IcsComponent& c, const QByteArray& name, const QByteArray& value) {
  // An empty value removes the property, so clearing a field in the model leaves no empty line
  // behind.
  if (value.isEmpty()) {
    c.remove(name);
    return;
  }
  const ContentLine* had = c.first(name);
  c.set(name, QList<ContentLine>{had ? had->withValue(value) : ContentLine(name + ":" + value)});
}

// For free text only: commas, semicolons and line breaks in it need escaping. Values such as URLs
// go to setValue directly.
void setText(IcsComponent& c, const QByteArray& name, const QString& value) {
  setValue(c, name, escapeText(value));
}

// A status without a case of its own becomes NEEDS-ACTION, which is also the standard's default
// for an attendee who has not answered.
QByteArray partstat(ParticipantStatus s) {
  switch (s) {
    case ParticipantStatus::Accepted:
      return "ACCEPTED";
    case ParticipantStatus::Declined:
      return "DECLINED";
    case ParticipantStatus::Tentative:
      return "TENTATIVE";
    case ParticipantStatus::Delegated:
      return "DELEGATED";
    case ParticipantStatus::Completed:
      return "COMPLETED";
    case ParticipantStatus::InProcess:
      return "IN-PROCESS";
    default:
      return "NEEDS-ACTION";
  }
}

QByteArray role(ParticipantRole r) {
  switch (r) {
    case ParticipantRole::Chair:
      return "CHAIR";
    case ParticipantRole::Optional:
      return "OPT-PARTICIPANT";
    case ParticipantRole::NonParticipant:
      return "NON-PARTICIPANT";
    default:
      return "REQ-PARTICIPANT";
  }
}

QByteArray cutype(ParticipantType t) {
  switch (t) {
    case ParticipantType::Room:
      return "ROOM";
    case ParticipantType::Resource:
      return "RESOURCE";
    case ParticipantType::Group:
      return "GROUP";
    case ParticipantType::Unknown:
      return "UNKNOWN";
    default:
      return "INDIVIDUAL";
  }
}

// A participant without an e-mail address is written with their URL as the address.
QByteArray addressOf(const Participant& p) {
  if (!p.emailAddress.isEmpty()) return "mailto:" + p.emailAddress.toUtf8();
  return p.url.toString().toUtf8();
}

// Lower-cased and freed of the mailto prefix, so that addresses can be compared with a lower-cased
// model address whatever case the line used.
QString emailOfLine(const ContentLine& l) {
  QString v = QString::fromUtf8(l.value()).trimmed();
  if (v.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) v = v.mid(7);
  return v.toLower();
}

// A participant's line: the line it had (other parameters kept) with its own values set.
ContentLine participantLine(const QByteArray& name, const Participant& p, const ContentLine* had,
                            bool attendee) {
  ContentLine line = had ? *had : ContentLine(name + ":" + addressOf(p));
  // A line with another address belongs to someone else, so its parameters are dropped with it.
  // This matters for the organizer, whose old line is passed in without being matched first.
  if (!had || emailOfLine(*had) != p.emailAddress.toLower()) line = ContentLine(name + ":" + addressOf(p));
  line = line.withParameter("CN", p.name.isEmpty() ? QByteArray() : quoteParameter(p.name));
  if (attendee) {
    // A plain person on a line without CUTYPE gets an empty value here, as INDIVIDUAL is the
    // default anyway. A line that already names a type is given the current one, so a stale ROOM
    // cannot remain.
    const bool defaultType = p.participantType == ParticipantType::Person && !line.parameter("CUTYPE");
    line = line.withParameter("CUTYPE", defaultType ? QByteArray() : cutype(p.participantType));
    // Required is the default role, so it is spelled out only where the line already has a ROLE
    // that might say otherwise.
    if (line.parameter("ROLE") || p.participantRole != ParticipantRole::Required)
      line = line.withParameter("ROLE", role(p.participantRole));
    line = line.withParameter("PARTSTAT", partstat(p.participantStatus));
  }
  return line;
}

// Builds the whole ATTENDEE list anew in the order of the new participants; whoever is missing
// from it loses their line. The old lines are copied into the list before set replaces them,
// because the pointers in had refer to the component's own lines.
void writeParticipants(IcsComponent& c, const QList<Participant>& before, const QList<Participant>& after) {
  if (before == after) return;
  const QList<const ContentLine*> had = c.all("ATTENDEE");
  QList<ContentLine> lines;
  for (const Participant& p : after) {
    const ContentLine* match = nullptr;
    for (const ContentLine* l : had) {
      // The search goes on after a hit, so of several lines with the same address the last one
      // counts. Participants without an e-mail address match no line and are written from the
      // model.
      if (!p.emailAddress.isEmpty() && emailOfLine(*l) == p.emailAddress.toLower()) match = l;
    }
    if (match && std::find(before.begin(), before.end(), p) != before.end()) {
      lines.append(*match);  // unchanged: as it was, byte for byte
    } else {
      lines.append(participantLine("ATTENDEE", p, match, true));
    }
  }
  c.set("ATTENDEE", lines);
}

// Gives a complete VALARM, which writeAlarms parses back to get a component. An absolute date wins
// over a relative offset, and fractions of a second in the offset are cut off: -90.5 becomes
// -PT1M30S.
QByteArray alarmText(const Alarm& a) {
  QByteArray out = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\n";
  if (a.absoluteDate)
    out += "TRIGGER;VALUE=DATE-TIME:" + utcStamp(*a.absoluteDate) + "\r\n";
  else
    out += QByteArray(a.relativeToDue ? "TRIGGER;RELATED=END:" : "TRIGGER:") +
           durationText(static_cast<qint64>(a.relativeOffset)) + "\r\n";
  if (a.proximity != AlarmProximity::None)
    out += QByteArray("X-APPLE-PROXIMITY:") + (a.proximity == AlarmProximity::Enter ? "ARRIVE" : "DEPART") +
           "\r\n";
  if (a.structuredLocation) out += foldLine(geoLine("X-APPLE-STRUCTURED-LOCATION", *a.structuredLocation));
  return out + "END:VALARM\r\n";
}

// Alarms that stay keep their VALARM as it was (sounds, attachments, own properties). A changed
// alarm keeps the VALARM of the one it replaces, the gone alarm of its kind nearest in time, with
// only its time and place rewritten, so that what other clients put in it (a sound) survives the
// user moving it.
void writeAlarms(IcsComponent& c, const QList<Alarm>& before, const QList<Alarm>& after) {
  if (before == after) return;
  // Alarms without a TRIGGER are not collected, so they are neither matched nor removed below.
  std::vector<std::shared_ptr<IcsComponent>> triggered;
  for (const auto& a : c.children("VALARM")) {
    if (a->first("TRIGGER")) triggered.push_back(a);
  }
  // Model alarms and VALARMs are paired by position, which can hold only when there are equally
  // many. Otherwise nothing is paired: all the new alarms are written fresh and all the collected
  // VALARMs are removed.
  const bool mapped = triggered.size() == static_cast<size_t>(before.size());
  std::vector<bool> kept(triggered.size(), false);
  QList<Alarm> added;
  for (const Alarm& a : after) {
    bool found = false;
    for (size_t i = 0; mapped && i < triggered.size(); ++i) {
      // A VALARM already claimed is skipped, so two equal alarms need two equal VALARMs.
      if (!kept[i] && before[static_cast<qsizetype>(i)] == a) {
        kept[i] = found = true;
        break;
      }
    }
    if (!found) added.append(a);
  }
  // Alarms at a place, at a fixed date and relative to the item do not stand in for each other, as
  // a date in seconds and an offset in seconds cannot be compared.
  const auto kind = [](const Alarm& a) { return a.structuredLocation ? 2 : a.absoluteDate ? 1 : 0; };
  const auto when = [](const Alarm& a) {
    return a.absoluteDate ? double(*a.absoluteDate) : a.relativeOffset;
  };
  for (const Alarm& a : added) {
    auto doc = parseIcs("BEGIN:VCALENDAR\r\n" + alarmText(a) + "END:VCALENDAR\r\n");
    if (!doc || doc->children().empty()) continue;
    const std::shared_ptr<IcsComponent> fresh = doc->children().front();
    std::optional<size_t> replaced;
    for (size_t i = 0; mapped && i < triggered.size(); ++i) {
      const Alarm& gone = before[static_cast<qsizetype>(i)];
      // Offsets from the start and from the end are measured from different points, so they are
      // not matched with each other either.
      if (kept[i] || kind(gone) != kind(a) || gone.relativeToDue != a.relativeToDue) continue;
      // With gone alarms at -900 and -3600 and a new one at -1800, the distances are 900 and 1800,
      // so the VALARM of the first is reused. On a tie the earlier one stays chosen.
      if (!replaced || qAbs(when(gone) - when(a)) < qAbs(when(before[qsizetype(*replaced)]) - when(a)))
        replaced = i;
    }
    if (!replaced) {
      c.addChild(fresh);
      continue;
    }
    // Marking it keeps a later added alarm from taking the same VALARM and the last loop from
    // removing it.
    kept[*replaced] = true;
    IcsComponent& valarm = *triggered[*replaced];
    for (const QByteArray name : {QByteArray("TRIGGER"), QByteArray("X-APPLE-PROXIMITY"),
                                  QByteArray("X-APPLE-STRUCTURED-LOCATION")}) {
      // The list stays empty for a property the new alarm lacks, which clears the old line: an
      // alarm that no longer has a proximity must not keep ARRIVE.
      QList<ContentLine> lines;
      for (const ContentLine* l : fresh->all(name)) lines.append(*l);
      valarm.set(name, lines);
    }
    // Said of the old time: the new one is neither acknowledged nor a default.
    valarm.remove("ACKNOWLEDGED");
    valarm.remove("X-APPLE-DEFAULT-ALARM");
  }
  for (size_t i = 0; i < triggered.size(); ++i) {
    if (!kept[i]) c.removeChild(triggered[i].get());
  }
}

// Rounds down where C++ division rounds toward zero. One second before the epoch is day -1, not
// day 0, so dates before 1970 fall on the right day.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Splits the rule into name and value pairs in their written order. A part without an equals sign
// is kept with an empty value, and text() then writes it with the sign.
RuleParts::RuleParts(const QByteArray& value) {
  for (const QByteArray& part : value.trimmed().split(';')) {
    if (part.isEmpty()) continue;
    const qsizetype eq = part.indexOf('=');
    parts_.append(eq < 0 ? std::pair{part, QByteArray()} : std::pair{part.left(eq), part.mid(eq + 1)});
  }
}

std::optional<QByteArray> RuleParts::value(const QByteArray& name) const {
  for (const auto& [n, v] : parts_) {
    if (n.trimmed().compare(name, Qt::CaseInsensitive) == 0) return v;
  }
  return std::nullopt;
}

// Gives nullopt both when COUNT is missing and when it is not a whole number, because toInt fails
// on an empty text too.
std::optional<int> RuleParts::count() const {
  bool ok = false;
  const int n = value("COUNT").value_or(QByteArray()).trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

// Replaces the value where it stands and keeps the name as it was spelled; a name not found is
// added at the end.
void RuleParts::set(const QByteArray& name, const QByteArray& v) {
  for (auto& [n, old] : parts_) {
    if (n.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
      old = v;
      return;
    }
  }
  parts_.append({name, v});
}

void RuleParts::remove(const QByteArray& name) {
  parts_.removeIf([&](const auto& p) { return p.first.trimmed().compare(name, Qt::CaseInsensitive) == 0; });
}

// The standard forbids COUNT and UNTIL in one rule, so each of the two end setters removes the
// other part first.
void RuleParts::endAfter(int n) {
  remove("UNTIL");
  set("COUNT", QByteArray::number(n));
}

// FREQ=DAILY;COUNT=5;INTERVAL=2 becomes FREQ=DAILY;INTERVAL=2;UNTIL=u for a given end u. The
// caller must pass it in the form that fits the start.
void RuleParts::endAt(const QByteArray& until) {
  remove("COUNT");
  set("UNTIL", until);
}

QByteArray RuleParts::text() const {
  QByteArrayList out;
  for (const auto& [n, v] : parts_) out.append(n + '=' + v);
  return out.join(';');
}

// When neither a flag nor a zone is set, the time is floating. An all-day event ignores its time
// zone, since a date has none.
TimeForm TimeForm::of(const Event& e) {
  TimeForm f;
  f.isDate = e.isAllDay;
  if (!e.isAllDay && e.timeZone.isValid()) {
    if (e.timeZone == QTimeZone::utc() || e.timeZone.id() == "UTC")
      f.isUtc = true;
    else
      f.zone = e.timeZone;
  }
  return f;
}

TimeForm TimeForm::of(const DateComponents& d) {
  TimeForm f;
  f.isDate = !d.hasTime();
  if (!f.isDate && d.timeZone.isValid()) {
    if (d.timeZone.id() == "UTC")
      f.isUtc = true;
    else
      f.zone = d.timeZone;
  }
  return f;
}

// Dates and floating times carry no zone, so they are read off the user's clock. A named zone is
// also noted in the context, because a TZID needs a VTIMEZONE in the same calendar.
QByteArray timeLine(const QByteArray& name, Date utc, const TimeForm& form, EditContext& ctx) {
  // Rounds down rather than toward zero, so a fraction before 1970 does not move to the next
  // second.
  const qint64 t = static_cast<qint64>(std::floor(utc));
  if (form.isUtc) return name + ":" + utcStamp(utc);
  if (form.zone.isValid()) {
    ctx.zones.insert(form.zone.id());
    return name + ";TZID=" + form.zone.id() + ":" +
           wallStamp(ZoneCache::shared().forQt(form.zone)->toWall(t), false);
  }
  const qint64 wall = userZone().toWall(t);
  return name + (form.isDate ? ";VALUE=DATE:" : ":") + wallStamp(wall, form.isDate);
}

QByteArray ruleLine(const RecurrenceRule& rule, const TimeForm& form) {
  QByteArray text = rule.toRRule().toUtf8();
  // A count takes precedence over an end date. For UTC and zoned starts until stays empty, and the
  // text from toRRule stands as it is.
  if (rule.recurrenceEnd && rule.recurrenceEnd->occurrenceCount <= 0 && rule.recurrenceEnd->endDate) {
    // UNTIL takes the form of the start: a date for all-day items, floating for floating ones.
    QByteArray until;
    const qint64 t = static_cast<qint64>(*rule.recurrenceEnd->endDate);
    if (form.isDate)
      until = wallStamp(userZone().toWall(t), true);
    else if (!form.isUtc && !form.zone.isValid())
      until = wallStamp(userZone().toWall(t), false);
    if (!until.isEmpty()) {
      RuleParts parts(text);
      parts.endAt(until);
      text = parts.text();
    }
  }
  return "RRULE:" + text;
}

void writeEventFields(IcsComponent& c, const Event& before, const Event& after, EditContext& ctx) {
  if (before.title != after.title) setText(c, "SUMMARY", after.title);
  // A place without a location text lends its title to LOCATION, so clients that do not read the
  // Apple property still show something.
  if (before.location != after.location || (after.structuredLocation != before.structuredLocation &&
                                            after.location.isEmpty() && after.structuredLocation)) {
    setText(c, "LOCATION",
            after.location.isEmpty() && after.structuredLocation ? after.structuredLocation->title
                                                                 : after.location);
  }
  if (before.notes != after.notes) setText(c, "DESCRIPTION", after.notes);
  if (before.url != after.url) {
    setValue(c, "URL", after.url.toEncoded());
  }
  // Start and end are rewritten together even if one changed, so both have the same form. DURATION
  // has to go because an event may not have it beside DTEND.
  if (before.startDate != after.startDate || before.endDate != after.endDate ||
      before.isAllDay != after.isAllDay || before.timeZone != after.timeZone) {
    const TimeForm form = TimeForm::of(after);
    c.set("DTSTART", {timeLine("DTSTART", after.startDate, form, ctx)});
    c.remove("DURATION");
    Date end = after.isAllDay ? after.endDate + 1 : after.endDate;
    if (after.isAllDay) {
      // An exclusive end at least a day after the start.
      const qint64 startDay = floorDiv(userZone().toWall(static_cast<qint64>(after.startDate)), 86400);
      // Adding 86399 before the division rounds up to the next midnight. For an event on day 100,
      // an end at its midnight or at its last second, plus the one second added above, both give
      // day 101, the exclusive end.
      qint64 endDay = floorDiv(userZone().toWall(static_cast<qint64>(std::ceil(end))) + 86399, 86400);
      endDay = std::max(endDay, startDay + 1);
      end = static_cast<Date>(userZone().toUtc(endDay * 86400));
    }
    // An end before the start is raised to the start, so DTEND does not precede DTSTART.
    c.set("DTEND", {timeLine("DTEND", std::max(end, after.startDate), form, ctx)});
  }
  if (before.structuredLocation != after.structuredLocation) {
    c.set("X-APPLE-STRUCTURED-LOCATION",
          after.structuredLocation
              ? QList<QByteArray>{geoLine("X-APPLE-STRUCTURED-LOCATION", *after.structuredLocation)}
              : QList<QByteArray>{});
    // The coordinate as every client reads it too; none where the place has none now.
    auto coordinate = after.structuredLocation ? after.structuredLocation->geoLocation : std::nullopt;
    // Written as a negated range test so that NaN is rejected too, as every comparison with it is
    // false.
    if (coordinate && !(std::abs(coordinate->latitude) <= 90 && std::abs(coordinate->longitude) <= 180))
      coordinate.reset();
    // Fixed notation with six decimals avoids exponents, which GEO does not allow. GEO separates
    // its numbers with a semicolon, the geo URI with a comma.
    c.set("GEO", coordinate ? QList<QByteArray>{"GEO:" + QByteArray::number(coordinate->latitude, 'f', 6) +
                                                ";" + QByteArray::number(coordinate->longitude, 'f', 6)}
                            : QList<QByteArray>{});
  }
  if (before.availability != after.availability) {
    c.set("TRANSP", {after.availability == Availability::Free ? "TRANSP:TRANSPARENT" : "TRANSP:OPAQUE"});
    const bool special =
        after.availability == Availability::Tentative || after.availability == Availability::Unavailable;
    // TRANSP knows only free and busy, so tentative and unavailable need this second property.
    // Where it already exists it is rewritten for the other states too, or it would contradict
    // TRANSP.
    if (special || c.first("X-MICROSOFT-CDO-BUSYSTATUS")) {
      const char* v = after.availability == Availability::Free          ? "FREE"
                      : after.availability == Availability::Tentative   ? "TENTATIVE"
                      : after.availability == Availability::Unavailable ? "OOF"
                                                                        : "BUSY";
      c.set("X-MICROSOFT-CDO-BUSYSTATUS", {QByteArray("X-MICROSOFT-CDO-BUSYSTATUS:") + v});
    }
  }
  if (before.status != after.status) {
    // Indexed by the enum's numeric value, so the order here must follow the enum, and a new
    // status needs an entry. The null at 0 removes the property.
    static const char* const names[] = {nullptr, "CONFIRMED", "TENTATIVE", "CANCELLED"};
    const char* v = names[static_cast<int>(after.status)];
    c.set("STATUS", v ? QList<QByteArray>{QByteArray("STATUS:") + v} : QList<QByteArray>{});
  }
  if (before.privacyLevel != after.privacyLevel) {
    // Every level other than 2 and 3 counts as public. As that is the default, the line is written
    // only where a CLASS already stood.
    const int p = after.privacyLevel;
    if (p == 3)
      c.set("CLASS", {"CLASS:PRIVATE"});
    else if (p == 2)
      c.set("CLASS", {"CLASS:CONFIDENTIAL"});
    else
      c.set("CLASS", c.first("CLASS") ? QList<QByteArray>{"CLASS:PUBLIC"} : QList<QByteArray>{});
  }
  if (before.organizer != after.organizer) {
    c.set("ORGANIZER", after.organizer ? QList<ContentLine>{participantLine("ORGANIZER", *after.organizer,
                                                                            c.first("ORGANIZER"), false)}
                                       : QList<ContentLine>{});
  }
  writeParticipants(c, before.attendees, after.attendees);
  if (before.travelTime != after.travelTime) {
    // Rounded to whole minutes: 100 seconds become PT2M, while 20 seconds round to 0 and remove
    // the property.
    const qint64 minutes = static_cast<qint64>(std::round(after.travelTime / 60));
    c.set("X-APPLE-TRAVEL-DURATION",
          minutes > 0
              ? QList<QByteArray>{"X-APPLE-TRAVEL-DURATION;VALUE=DURATION:" + durationText(minutes * 60)}
              : QList<QByteArray>{});
  }
  if (before.travelStartLocation != after.travelStartLocation ||
      before.travelRouting != after.travelRouting) {
    // The routing is a parameter of the start location's line, so a change to either rewrites it,
    // and without a start location the routing is not written.
    QList<QByteArray> lines;
    if (after.travelStartLocation) {
      const QByteArray routing =
          after.travelRouting.isEmpty() ? QByteArray() : ";ROUTING=" + after.travelRouting.toUpper().toUtf8();
      lines.append(geoLine("X-APPLE-TRAVEL-START", *after.travelStartLocation, routing));
    }
    c.set("X-APPLE-TRAVEL-START", lines);
  }
  writeAlarms(c, before.alarms, after.alarms);
}

void writeReminderFields(IcsComponent& c, const Reminder& before, const Reminder& after, EditContext& ctx) {
  if (before.title != after.title) setText(c, "SUMMARY", after.title);
  if (before.location != after.location) setText(c, "LOCATION", after.location);
  if (before.notes != after.notes) setText(c, "DESCRIPTION", after.notes);
  if (before.url != after.url) {
    setValue(c, "URL", after.url.toEncoded());
  }
  if (before.priority != after.priority) {
    // Zero means undefined in the standard, so it is expressed by having no PRIORITY line.
    c.set("PRIORITY", after.priority > 0 ? QList<QByteArray>{"PRIORITY:" + QByteArray::number(after.priority)}
                                         : QList<QByteArray>{});
  }
  // The components are already clock readings in their own zone, so they are written without the
  // conversion through UTC that timeLine does. A missing hour, minute or second counts as 0.
  auto components = [&](const QByteArray& name, const std::optional<DateComponents>& was,
                        const std::optional<DateComponents>& now) {
    if (was == now) return;
    // Without a full year, month and day no valid date can be written, so the property is removed.
    if (!now || !now->year || !now->month || !now->day) {
      c.remove(name);
      return;
    }
    const qint64 wall = wallOf(*now->year, *now->month, *now->day, now->hour.value_or(0),
                               now->minute.value_or(0), now->second.value_or(0));
    const TimeForm form = TimeForm::of(*now);
    QByteArray line;
    if (form.isDate) {
      line = name + ";VALUE=DATE:" + wallStamp(wall, true);
    } else if (form.isUtc) {
      line = name + ":" + wallStamp(wall, false) + "Z";
    } else if (form.zone.isValid()) {
      ctx.zones.insert(form.zone.id());
      line = name + ";TZID=" + form.zone.id() + ":" + wallStamp(wall, false);
    } else {
      line = name + ":" + wallStamp(wall, false);
    }
    c.set(name, {line});
  };
  components("DTSTART", before.startDateComponents, after.startDateComponents);
  components("DUE", before.dueDateComponents, after.dueDateComponents);
  // The completion date counts only while the reminder is completed; a change to it on an open one
  // writes nothing.
  if (before.isCompleted != after.isCompleted ||
      (after.isCompleted && before.completionDate != after.completionDate)) {
    if (after.isCompleted) {
      c.set("STATUS", {"STATUS:COMPLETED"});
      // A reminder completed without a date is taken as completed at the time of this edit.
      c.set("COMPLETED", {"COMPLETED:" + utcStamp(after.completionDate.value_or(ctx.now))});
      c.set("PERCENT-COMPLETE", {"PERCENT-COMPLETE:100"});
    } else {
      c.set("STATUS", {"STATUS:NEEDS-ACTION"});
      c.remove("COMPLETED");
      c.remove("PERCENT-COMPLETE");
    }
  }
  writeAlarms(c, before.alarms, after.alarms);
}

// True when someone else organizes the event and the user is among the attendees under an address
// other than the organizer's. An event without an organizer is the user's own.
bool isInviteesCopy(const Event& event) {
  if (!event.organizer || event.organizer->isCurrentUser) return false;
  return std::any_of(event.attendees.begin(), event.attendees.end(), [&](const Participant& p) {
    return p.isCurrentUser && p.emailAddress != event.organizer->emailAddress;
  });
}

void markEdited(IcsComponent& c, EditContext& ctx, bool bumpSequence) {
  if (bumpSequence) {
    const ContentLine* seq = c.first("SEQUENCE");
    // A missing or unreadable SEQUENCE counts as 0 and becomes 1; 4 becomes 5.
    const int next = seq ? seq->value().trimmed().toInt() + 1 : 1;
    c.set("SEQUENCE", {"SEQUENCE:" + QByteArray::number(next)});
  }
  c.set("LAST-MODIFIED", {"LAST-MODIFIED:" + utcStamp(ctx.now)});
  c.set("DTSTAMP", {"DTSTAMP:" + utcStamp(ctx.now)});
}

// Looks only at the zones noted in the context. A zone the calendar already defines keeps its own
// VTIMEZONE, and an identifier Qt does not know is skipped.
void addMissingZones(IcsComponent& calendar, const EditContext& ctx, Date at) {
  QSet<QByteArray> have;
  for (const auto& z : calendar.children("VTIMEZONE")) {
    if (const ContentLine* id = z->first("TZID")) have.insert(id->value().trimmed());
  }
  for (const QByteArray& id : ctx.zones) {
    if (have.contains(id)) continue;
    const QTimeZone zone(id);
    if (!zone.isValid()) continue;
    auto doc = parseIcs("BEGIN:VCALENDAR\r\n" + vtimezone(zone, at) + "END:VCALENDAR\r\n");
    if (!doc) continue;
    // Zones go before the items, where readers look for them first.
    auto child = doc->children().front();
    // Entries hold property lines and child components in one sequence. The zone goes in front of
    // the first child, which keeps it behind the leading properties; with no child it goes to the
    // end.
    size_t at = calendar.entries.size();
    for (size_t i = 0; i < calendar.entries.size(); ++i) {
      if (calendar.entries[i].child) {
        at = i;
        break;
      }
    }
    calendar.entries.insert(calendar.entries.begin() + static_cast<std::ptrdiff_t>(at),
                            IcsComponent::Entry{std::nullopt, child});
  }
}

}  // namespace calendarstore::detail
