#include "model/icalendarwriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUrl>
#include <cmath>

#include "model/recurrencetexts.h"
#include "model/vmcalendar.h"
#include "platform/calendarstore/icalendartext.h"
#include "platform/foundation/calendar.h"

using calendarstore::Alarm;
using calendarstore::Event;
using calendarstore::EventPtr;
using calendarstore::Participant;
using calendarstore::ParticipantStatus;
using foundation::Date;

namespace {

// Content lines, folded and ended as every iCalendar writer of the program does.
class ContentLines {
 public:
  void add(const QString& line) { out_ += calendarstore::foldLine(line.toUtf8()); }
  void add(const QStringList& lines) {
    for (const QString& line : lines) add(line);
  }
  void addFolded(const QByteArray& lines) { out_ += lines; }
  QString text() const { return QString::fromUtf8(out_); }

 private:
  QByteArray out_;
};

QString escapedText(const QString& text) { return QString::fromUtf8(calendarstore::escapeText(text)); }
QString parameterValue(const QString& value) {
  return QString::fromUtf8(calendarstore::quoteParameter(value));
}

// An address as a mailto URI: anything that could end the value or the line is percent-encoded.
QString mailto(const QString& address) {
  return QStringLiteral("MAILTO:") +
         QString::fromLatin1(QUrl::toPercentEncoding(address, "@!$&'()*+,;=:._~-"));
}

QString utcText(Date date) {
  return foundation::toDateTime(date, QTimeZone::utc()).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

bool isUtc(const QTimeZone& zone) { return zone.isValid() && zone == QTimeZone::utc(); }

// Whether the zone's clock shows the moment's wall time twice (the hour repeated when the
// clocks go back). Readers differ on which of the two such a time means, so it is written in UTC.
bool isAmbiguous(Date date, const QTimeZone& zone) {
  const qint64 moment = static_cast<qint64>(date);
  const auto offsetAt = [&](qint64 utc) {
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc()));
  };
  const qint64 wall = moment + offsetAt(moment);
  for (qint64 near : {moment - 86400, moment + 86400}) {
    const int offset = offsetAt(near);
    const qint64 other = wall - offset;
    if (other != moment && offsetAt(other) == offset) return true;
  }
  return false;
}

// DTSTART or DTEND in the kind of time the event has. `keepZone`: the start of a repeating
// event stays on the zone's clock even when ambiguous, as its occurrences must follow it.
QString dateLine(const char* name, const Event& e, Date date, bool keepZone = false) {
  const QString property = QLatin1String(name);
  if (e.isAllDay) {
    return property + QStringLiteral(";VALUE=DATE:") +
           foundation::toDateTime(date).toString(QStringLiteral("yyyyMMdd"));
  }
  if (isUtc(e.timeZone) || (e.timeZone.isValid() && !keepZone && isAmbiguous(date, e.timeZone)))
    return property + u':' + utcText(date);
  const QString wall = QStringLiteral("yyyyMMdd'T'HHmmss");
  if (e.timeZone.isValid()) {
    return property + QStringLiteral(";TZID=") + parameterValue(QString::fromUtf8(e.timeZone.id())) + u':' +
           foundation::toDateTime(date, e.timeZone).toString(wall);
  }
  return property + u':' + foundation::toDateTime(date).toString(wall);
}

UntilForm untilForm(const Event& e) {
  if (e.isAllDay) return UntilForm::Date;
  return e.timeZone.isValid() ? UntilForm::Utc : UntilForm::Floating;
}

QString partstat(ParticipantStatus status) {
  switch (status) {
    case ParticipantStatus::Pending:
      return QStringLiteral(";PARTSTAT=NEEDS-ACTION");
    case ParticipantStatus::Accepted:
      return QStringLiteral(";PARTSTAT=ACCEPTED");
    case ParticipantStatus::Declined:
      return QStringLiteral(";PARTSTAT=DECLINED");
    case ParticipantStatus::Tentative:
      return QStringLiteral(";PARTSTAT=TENTATIVE");
    case ParticipantStatus::Delegated:
      return QStringLiteral(";PARTSTAT=DELEGATED");
    case ParticipantStatus::Completed:
      return QStringLiteral(";PARTSTAT=COMPLETED");
    case ParticipantStatus::InProcess:
      return QStringLiteral(";PARTSTAT=IN-PROCESS");
    case ParticipantStatus::Unknown:
      break;
  }
  return {};
}

void addParticipants(const Event& e, ContentLines& lines) {
  const QString organizer = e.organizer ? e.organizer->emailAddress : QString();
  if (organizer.isEmpty()) return;
  lines.add(QStringLiteral("ORGANIZER;CN=") + parameterValue(e.organizer->name) + u':' + mailto(organizer));
  for (const Participant& p : e.attendees) {
    // The organizer is usually listed among the attendees too.
    if (p.emailAddress.isEmpty() || p.emailAddress == organizer) continue;
    lines.add(QStringLiteral("ATTENDEE") + partstat(p.participantStatus) + QStringLiteral(";CN=") +
              parameterValue(p.name) + u':' + mailto(p.emailAddress));
  }
}

// A relative trigger as a duration: "-PT15M" before the start, "PT9H" after it.
QString triggerDuration(double offset) {
  qint64 v = std::lround(static_cast<float>(-offset));
  if (v == 0) return QStringLiteral("PT0S");
  QString out = v > 0 ? QStringLiteral("-P") : QStringLiteral("P");
  v = std::llabs(v);
  const qint64 minutes = (v % 3600) / 60, seconds = v % 60;
  bool hours = false;
  if (v >= 86400) {
    out += QString::number(v / 86400) + QStringLiteral("DT") + QString::number((v % 86400) / 3600) + u'H';
    hours = true;
  } else if (v >= 3600) {
    out += u'T' + QString::number(v / 3600) + u'H';
    hours = true;
  } else {
    out += u'T';
  }
  // After hours, seconds need the minutes between them to be a valid duration.
  if (minutes > 0 || (hours && seconds > 0)) out += QString::number(minutes) + u'M';
  if (seconds > 0) out += QString::number(seconds) + u'S';
  return out;
}

QString triggerLine(const Event& e, const Alarm& alarm) {
  if (alarm.absoluteDate) return QStringLiteral("TRIGGER;VALUE=DATE-TIME:") + utcText(*alarm.absoluteDate);
  if (alarm.relativeOffset == 0) {
    // At the start of each occurrence; a fixed moment would ring for the first one only.
    if (e.hasRecurrenceRules()) return QStringLiteral("TRIGGER:PT0S");
    return QStringLiteral("TRIGGER;VALUE=DATE-TIME:") + utcText(e.startDate);
  }
  return QStringLiteral("TRIGGER:") + triggerDuration(alarm.relativeOffset);
}

// A rule as the file has it, its UNTIL in the form of the DTSTART written here (as `written`
// says it).
QString ruleText(const QByteArray& rule, const QString& written) {
  QString until;
  for (const QString& part : written.split(u';'))
    if (part.startsWith(QStringLiteral("UNTIL="), Qt::CaseInsensitive)) until = part;
  QStringList parts;
  for (const QString& part : QString::fromUtf8(rule).split(u';', Qt::SkipEmptyParts))
    parts << (!until.isEmpty() && part.trimmed().startsWith(QStringLiteral("UNTIL="), Qt::CaseInsensitive)
                  ? until
                  : part);
  return parts.join(u';');
}

QString coordinate(double value) { return QString::asprintf("%f", value); }

}  // namespace

QString applicationVersionText() {
  const QString version = QCoreApplication::applicationVersion();
  return version.isEmpty() ? QStringLiteral(QUENBY_VERSION) : version;
}

namespace {

// One VEVENT: the event alone or a series' first, with the series' exclusions; or, given
// `series`, one of its occurrences with fields of its own, named by its original date in the
// series' form (with no rule: it is one date).
void addEvent(ContentLines& lines, const Event& e, const QList<Date>& exclusions,
              const Event* series = nullptr, const QByteArray& rule = {}) {
  const bool repeats = !series && e.hasRecurrenceRules();
  lines.add(QStringLiteral("BEGIN:VEVENT"));
  Date end = e.endDate;
  if (e.isAllDay) end = VMCalendar::shared().autoupdatingCalendar().addingDays(e.endDate, 1);
  lines.add(dateLine("DTSTART", e, e.startDate, repeats));
  lines.add(dateLine("DTEND", e, end));
  lines.add(QStringLiteral("DTSTAMP:") + utcText(e.lastModifiedDate.value_or(foundation::now())));
  lines.add(QStringLiteral("UID:") + escapedText(e.calendarItemIdentifier));
  if (series) lines.add(dateLine("RECURRENCE-ID", *series, e.occurrenceDate, true));
  lines.add(QStringLiteral("SUMMARY:") + (e.title.isEmpty() ? QStringLiteral(" ") : escapedText(e.title)));
  if (!e.location.isEmpty()) lines.add(QStringLiteral("LOCATION:") + escapedText(e.location));
  if (e.structuredLocation && e.structuredLocation->geoLocation) {
    const calendarstore::Coordinate& c = *e.structuredLocation->geoLocation;
    QString title = e.structuredLocation->title;
    if (title.isEmpty()) title = e.location;
    if (title.isEmpty()) title = QStringLiteral("unknown");
    lines.add(QStringLiteral("GEO:") + coordinate(c.latitude) + u';' + coordinate(c.longitude));
    lines.add(
        QStringLiteral(
            "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-APPLE-RADIUS=0;X-APPLE-REFERENCEFRAME=1;X-TITLE=") +
        parameterValue(title) + QStringLiteral(":geo:") + coordinate(c.latitude) + u',' +
        coordinate(c.longitude));
  }
  const QString url = QString::fromLatin1(e.url.toEncoded());
  if (!url.isEmpty()) lines.add(QStringLiteral("URL:") + url);
  if (!e.notes.isEmpty()) lines.add(QStringLiteral("DESCRIPTION:") + escapedText(e.notes));
  if (e.availability == calendarstore::Availability::Busy) lines.add(QStringLiteral("TRANSP:OPAQUE"));
  if (e.availability == calendarstore::Availability::Free) lines.add(QStringLiteral("TRANSP:TRANSPARENT"));
  if (repeats) {
    const QString written = rruleString(e.recurrenceRules.first(), untilForm(e));
    lines.add(QStringLiteral("RRULE:") + (rule.isEmpty() ? written : ruleText(rule, written)));
    // In the form of DTSTART, which readers match them against.
    for (const Date excluded : exclusions) lines.add(dateLine("EXDATE", e, excluded, true));
  }
  addParticipants(e, lines);
  switch (e.status) {
    case calendarstore::EventStatus::Confirmed:
      lines.add(QStringLiteral("STATUS:CONFIRMED"));
      break;
    case calendarstore::EventStatus::Tentative:
      lines.add(QStringLiteral("STATUS:TENTATIVE"));
      break;
    case calendarstore::EventStatus::Canceled:
      lines.add(QStringLiteral("STATUS:CANCELLED"));
      break;
    case calendarstore::EventStatus::None:
      break;
  }
  for (qsizetype i = 0; i < e.alarms.size(); ++i) {
    lines.add(
        {QStringLiteral("BEGIN:VALARM"), QStringLiteral("ACTION:DISPLAY"),
         QStringLiteral("DESCRIPTION:event"), triggerLine(e, e.alarms[i]),
         QStringLiteral("X-WR-ALARMUID:") + escapedText(e.calendarItemIdentifier) + QString::number(i + 1),
         QStringLiteral("END:VALARM")});
  }
  lines.add({QStringLiteral("SEQUENCE:0"), QStringLiteral("END:VEVENT")});
}

QString calendarText(const Event& first, const QList<Date>& exclusions, const QList<EventPtr>& detached,
                     const QByteArray& rule = {}) {
  ContentLines lines;
  lines.add(
      {QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
       QStringLiteral("PRODID:-//Morvane/Quenby v") + applicationVersionText() + QStringLiteral("//EN")});
  QList<const Event*> events{&first};
  for (const EventPtr& d : detached) events.append(d.get());
  // A VTIMEZONE for each zone a time names, once.
  QList<QByteArray> zones;
  for (const Event* e : events) {
    if (e->isAllDay || !e->timeZone.isValid() || isUtc(e->timeZone) || zones.contains(e->timeZone.id()))
      continue;
    zones.append(e->timeZone.id());
    lines.addFolded(calendarstore::vtimezone(e->timeZone, e->startDate));
  }
  addEvent(lines, first, exclusions, nullptr, rule);
  for (const EventPtr& d : detached) addEvent(lines, *d, {}, &first);
  lines.add(QStringLiteral("END:VCALENDAR"));
  return lines.text();
}

}  // namespace

QString iCalendarText(const Event& e) { return calendarText(e, {}, {}); }

QString iCalendarText(const calendarstore::SeriesFrom& series) {
  return calendarText(*series.first, series.exclusions, series.detached, series.rule);
}
