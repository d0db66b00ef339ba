#include "editors/reminder/oneline.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "model/eventstoremanager.h"
#include "model/locationmanager.h"
#include "model/plistmanager.h"
#include "model/vmreminder.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/textdetectors.h"

namespace oneline {

namespace {

using calendarstore::Alarm;
using calendarstore::CalendarPtr;
using calendarstore::Coordinate;
using calendarstore::StructuredLocation;
using foundation::Date;
using foundation::TextRange;

// The last moment of year 9999: ends and alarms beyond it are no dates.
constexpr Date kLatestDate = 253402300799.0;
constexpr qint64 kLatestDays = 3'700'000;

enum class Kind { Reminder, Event };

int priorityOf(qsizetype marks) {
  if (marks == 0) return 0;
  if (marks == 1) return 9;
  if (marks == 2) return 5;
  return 1;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimmedOfBlanks(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.sliced(begin, end - begin).toString();
}

// Each run of "!" goes; between two words it leaves one space, at either end of the line it
// takes its spaces on the line's side with it ("Fix roof !! tomorrow", "Call Bob !!").
QString withoutMarks(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    if (text[i] != u'!') {
      out += text[i++];
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && text[end] == u'!') ++end;
    qsizetype after = end;
    while (after < text.size() && text[after] == u' ') ++after;
    const bool spaceBefore = !out.isEmpty() && out.back() == u' ';
    if (after == text.size()) {
      while (!out.isEmpty() && out.back() == u' ') out.chop(1);
    } else if (after > end && !spaceBefore && !trimmedOfBlanks(out).isEmpty()) {
      out += u' ';
    }
    i = after;
  }
  return out;
}

// Takes a recognised token out of the line; a run of spaces it leaves between two words is
// one space again ("Email jane@example.com about" → "Email about").
void removeToken(QString& text, qsizetype at, qsizetype length) {
  text.remove(at, length);
  if (at <= 0 || at >= text.size() || text[at - 1] != u' ') return;
  qsizetype end = at;
  while (end < text.size() && text[end] == u' ') ++end;
  text.remove(at, end - at);
}

bool insideAny(qsizetype index, const QList<TextRange>& ranges) {
  for (const TextRange& range : ranges)
    if (range.contains(index)) return true;
  return false;
}

qsizetype wordEnd(const QString& text, qsizetype from) {
  while (from < text.size() && !text[from].isSpace()) ++from;
  return from;
}

bool startsAWord(const QString& text, qsizetype index) { return index == 0 || text[index - 1].isSpace(); }

// "/Name": one word starting with "/", outside every link ("example.org/a" is no list).
std::optional<QString> takeListToken(QString& text) {
  QList<TextRange> links;
  for (const foundation::LinkMatch& link : foundation::detectLinks(text)) links.append(link.range);
  for (qsizetype i = text.indexOf(u'/'); i >= 0; i = text.indexOf(u'/', i + 1)) {
    if (!startsAWord(text, i) || insideAny(i, links)) continue;
    if (i + 1 >= text.size() || text[i + 1].isSpace() || text[i + 1].isDigit()) continue;
    const qsizetype end = wordEnd(text, i);
    QString name = text.sliced(i, end - i).remove(u'/');
    if (name.isEmpty()) continue;
    removeToken(text, i, end - i);
    return name;
  }
  return std::nullopt;
}

// "-15" as a word of its own that no telephone number holds ("Call 555-0199" has none). Digits
// that do not read as a count of minutes that gives a date drop out with no effect.
qint64 takeMinutesToken(QString& text) {
  std::optional<QList<TextRange>> phones;  // found once a token is in sight
  for (qsizetype i = text.indexOf(u'-'); i >= 0; i = text.indexOf(u'-', i + 1)) {
    if (!startsAWord(text, i)) continue;
    qsizetype end = i + 1;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
    if (end == i + 1 || (end < text.size() && !text[end].isSpace())) continue;
    if (!phones) {
      phones.emplace();
      for (const foundation::PhoneMatch& phone :
           foundation::detectPhoneNumbers(text, foundation::currentLocale()))
        phones->append(phone.range);
    }
    if (insideAny(i, *phones)) continue;
    bool ok = false;
    const qint64 minutes = text.sliced(i + 1, end - i - 1).toLongLong(&ok);
    removeToken(text, i, end - i);
    return ok && minutes <= std::numeric_limits<qint64>::max() / 60 ? minutes : -1;
  }
  return -1;
}

const QRegularExpression& timePattern() {
  static const QRegularExpression pattern(
      "(([0-1]{0,1}[0-9]( )?(AM|am|aM|Am|PM|pm|pM|Pm|Uhr|uhr))|(([0]?[1-9]|1[0-2])(:|\\.)[0-5][0-9]( )?"
      "(AM|am|aM|Am|PM|pm|pM|Pm))|(([0]?[0-9]|1[0-9]|2[0-3])(:|\\.)[0-5][0-9]))",
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

int hourOf(Date date) { return foundation::Calendar::current().components(date).hour; }

// A one-digit hour typed without "am" or "pm" ("9:30", "9 Uhr") means the morning.
Date correctedForTwelveHours(Date start, const QString& typed) {
  const QString lower = typed.toLower();
  const QStringList pieces = typed.split(u':', Qt::SkipEmptyParts);
  if (typed.size() > 1 && !pieces.isEmpty() && pieces.first().size() == 1 && !lower.contains(u"am") &&
      !lower.contains(u"pm"))
    return hourOf(start) > 12 ? start - 43200 : start;
  if (lower.contains(u"uhr")) {
    QString hour = lower;
    hour.remove(QStringLiteral(" uhr")).remove(QStringLiteral("uhr"));
    if (hour.size() == 1 && hourOf(start) > 12) return start - 43200;
  }
  return start;
}

// "at 5", "at 5:30", "um 5": an hour from 1 to 12 with neither designator nor leading zero,
// and no day; the detector takes it for its next time of the whole day.
bool isBareHour(QStringView typed) {
  static const QRegularExpression pattern("^(?:(?:at|um|@)\\s*)?(?:[1-9]|1[0-2])(?:[:.][0-5][0-9])?$",
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(typed.toString()).hasMatch();
}

// A bare hour is the next such time within twelve hours, as date detectors read it: "Meet
// Anna at 5" typed at 14:20 is today at 17:00, not tomorrow at 05:00.
Date nextWithinTwelveHours(Date start, Date now) {
  const foundation::Calendar calendar = foundation::Calendar::current();
  const int hour = calendar.components(start).hour;
  foundation::DateComponents c = calendar.components(hour >= 12 ? start : calendar.addingDays(start, -1));
  c.hour = (hour + 12) % 24;
  const Date earlier = calendar.date(c);
  return earlier > now && earlier < start ? earlier : start;
}

// A place has a name: what holds no letter ("tomorrow 9") is none.
bool isPlace(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

Date noonOf(Date date) {
  const foundation::Calendar calendar = foundation::Calendar::current();
  foundation::DateComponents c = calendar.components(date);
  c.hour = 12;
  c.minute = c.second = 0;
  c.fraction = 0;
  return calendar.date(c);
}

// Start plus a count of days, when that gives a date.
std::optional<Date> addingDays(Date start, qint64 days) {
  if (days > kLatestDays) return std::nullopt;
  const Date end = foundation::Calendar::current().addingDays(start, int(days));
  return end <= kLatestDate ? std::optional(end) : std::nullopt;
}

// The steps shared by both kinds, in their fixed order: each removes what it recognised.
std::optional<Reading> read(const QString& line, Kind kind) {
  if (line.isEmpty() || line.size() > kMaximumLineLength) return std::nullopt;
  Reading r;
  QString text = line;
  if (kind == Kind::Reminder) {
    r.priority = priorityOf(text.count(u'!'));
    text = withoutMarks(text);
  }
  r.listName = takeListToken(text);
  r.minutes = takeMinutesToken(text);
  if (std::optional<foundation::LinkMatch> link = foundation::firstLink(text)) {
    r.link = link->url;
    removeToken(text, link->range.location, link->range.length);
  }
  if (std::optional<foundation::PhoneMatch> phone =
          foundation::firstPhoneNumber(text, foundation::currentLocale())) {
    r.phone = phone->number;
    removeToken(text, phone->range.location, phone->range.length);
  }
  const Date now = foundation::now();
  std::optional<foundation::DateMatch> date =
      foundation::firstDate(text, now, foundation::currentTimeZone(), foundation::currentLocale());
  if (!date) {
    r.title = text;
    return r;
  }
  Date start = date->date;
  const bool bareHour =
      date->hasTime && isBareHour(QStringView(text).sliced(date->range.location, date->range.length));
  if (bareHour) start = nextWithinTwelveHours(start, now);
  const QRegularExpressionMatch time = timePattern().match(text);
  // A time the detector read from words ("noon", "at 5", "in 2 hours") is typed as well.
  r.hasTime = time.hasMatch() || date->hasTime;
  // A bare hour has been put at its next time already: moving it to the morning again would
  // put "at 5:30", typed in the afternoon, in the past.
  if (time.hasMatch() && !date->eveningByContext && !bareHour)
    start = correctedForTwelveHours(start, time.captured());
  r.start = start;
  if (date->duration > 0) {
    r.end = start + date->duration;
  } else if (r.minutes >= 0) {
    if (start + double(r.minutes) * 60 <= kLatestDate)
      r.end = start + double(r.minutes) * 60;
    else
      r.minutes = -1;
  }
  const qsizetype e = date->range.end();
  QString titleSource = text;
  if (const QString rest = trimmedOfBlanks(QStringView(text).sliced(e)); e < text.size() && isPlace(rest)) {
    r.locationText = rest;
    titleSource = text.first(e);
  }
  titleSource.remove(date->range.location, date->range.length);
  static const QRegularExpression spaces("  +");
  r.title = trimmedOfBlanks(titleSource).replace(spaces, " ");
  r.allDay = !r.hasTime && *r.start == noonOf(*r.start);
  return r;
}

void completeEnd(Reading& r) {
  if (r.end && r.allDay && r.minutes > 0) r.end = addingDays(*r.start, r.minutes).value_or(*r.start);
}

CalendarPtr chooseCalendar(const std::optional<QString>& name, const Context& context) {
  if (name && !context.calendars.isEmpty()) {
    const QString lower = name->toLower();
    for (const CalendarPtr& calendar : context.calendars)
      if (calendar->title.toLower().startsWith(lower)) return calendar;
    for (const CalendarPtr& calendar : context.calendars)
      if (calendar->title.contains(*name, Qt::CaseInsensitive)) return calendar;
  }
  return context.defaultCalendar;
}

void applyLinkAndPhone(calendarstore::CalendarItem& item, const Reading& r) {
  if (r.link) {
    item.url = *r.link;
    item.notes = r.phone.value_or(QString());
  } else if (r.phone) {
    // Only what is dialled: brackets and spaces would make no address of "(212) 555-0199". And
    // "tel:" without "//": after "//" the digits would be read as a host, "5550199" as an IPv4
    // address.
    QString number;
    for (QChar c : *r.phone)
      if (c.isDigit() || c == u'+') number += c;
    const QUrl url(QStringLiteral("tel:") + number, QUrl::StrictMode);
    if (url.isValid() && !number.isEmpty()) item.url = url;
  }
}

double distance(const Coordinate& a, const Coordinate& b) {
  constexpr double kRadians = M_PI / 180, kEarthRadius = 6371000;
  const double dLat = (b.latitude - a.latitude) * kRadians, dLon = (b.longitude - a.longitude) * kRadians;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * kRadians) *
                                                                 std::cos(b.latitude * kRadians) *
                                                                 std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

// The first place, or with a known position the nearest of those with a location (the
// earlier on a tie); nothing when the chosen place has no location.
std::optional<Coordinate> chosenPlace(const QList<MapPlace>& places, const std::optional<Coordinate>& here) {
  if (places.isEmpty()) return std::nullopt;
  if (!here) return places.first().location;
  std::optional<Coordinate> best;
  double bestDistance = 0;
  for (const MapPlace& place : places) {
    if (!place.location) continue;
    const double d = distance(*here, *place.location);
    if (!best || d < bestDistance) {
      best = place.location;
      bestDistance = d;
    }
  }
  return best;
}

MapSearch& sharedMapSearch() {
  static MapSearch search;
  return search;
}

std::optional<Coordinate> currentCoordinate() {
  const location::Coordinate here = LocationManager::shared().currentLocation();
  if (!location::isValid(here)) return std::nullopt;
  return Coordinate{here.latitude, here.longitude};
}

Context sharedContext(calendarstore::EntityType type,
                      const EventStoreManager& manager = EventStoreManager::shared()) {
  Context context;
  context.calendars = manager.calendars(type, true, nullptr).value_or(QList<CalendarPtr>());
  context.defaultCalendar = manager.defaultCalendar(type, nullptr);
  context.currentLocation = currentCoordinate();
  context.mapSearch = sharedMapSearch();
  return context;
}

}  // namespace

void setMapSearch(MapSearch search) { sharedMapSearch() = std::move(search); }

Context reminderContext() { return sharedContext(calendarstore::EntityType::Reminder); }

Context reminderContext(const EventStoreManager& manager) {
  return sharedContext(calendarstore::EntityType::Reminder, manager);
}

Context eventContext() { return eventContext(EventStoreManager::shared()); }

Context eventContext(const EventStoreManager& manager) {
  Context context = sharedContext(calendarstore::EntityType::Event, manager);
  context.defaultDuration = PlistManager::shared().defaults().integerForKey("defaultDuration");
  return context;
}

std::optional<Reading> readReminderLine(const QString& line) {
  std::optional<Reading> r = read(line, Kind::Reminder);
  if (!r) return r;
  if (!r->end) r->end = r->start;
  completeEnd(*r);
  return r;
}

std::optional<Reading> readEventLine(const QString& line, Date start, qint64 defaultDuration) {
  std::optional<Reading> r = read(line, Kind::Event);
  if (!r) return r;
  // The caller's start is no typed date: it never makes the event all-day, even at noon.
  if (!r->start) r->start = start;
  if (!r->end) {
    const double seconds = double(defaultDuration) * 60;
    r->end = r->allDay || *r->start + seconds > kLatestDate ? *r->start : *r->start + seconds;
  } else {
    completeEnd(*r);
  }
  return r;
}

void parseReminder(const QString& line, ReminderCompletion completion) {
  if (line.isEmpty()) return completion(nullptr);
  parseReminder(line, reminderContext(), std::move(completion));
}

void parseReminder(const QString& line, const Context& context, ReminderCompletion completion) {
  std::optional<Reading> r = readReminderLine(line);
  if (!r) return completion(nullptr);
  CalendarPtr list = chooseCalendar(r->listName, context);
  if (!list) return completion(nullptr);

  auto reminder = std::make_shared<calendarstore::Reminder>();
  reminder->title = r->title;
  std::optional<Alarm> prepared;
  if (r->start && r->end) {
    reminders::setStartDate(*reminder, *r->start, r->allDay);
    reminders::setDueDate(*reminder, *r->end, r->allDay);
    if (!r->allDay) prepared = Alarm{.absoluteDate = *r->start};
  }
  reminder->calendar = list;
  reminder->priority = r->priority;
  applyLinkAndPhone(*reminder, *r);

  const QString place = r->locationText.value_or(QString());
  const bool exchange = list->source && list->source->sourceType == calendarstore::SourceType::Exchange;
  auto plain = [reminder, place, prepared, completion] {
    reminder->location = place;
    if (prepared) reminder->alarms.append(*prepared);
    completion(reminder);
  };
  if (place.isEmpty() || exchange || !context.mapSearch) return plain();
  context.mapSearch(place, [reminder, place, prepared, completion, plain,
                            here = context.currentLocation](std::optional<QList<MapPlace>> places) {
    const std::optional<Coordinate> found = places ? chosenPlace(*places, here) : std::nullopt;
    if (!found) return plain();
    Alarm alarm = prepared.value_or(Alarm{.relativeOffset = 0});
    alarm.structuredLocation = StructuredLocation{.title = place, .geoLocation = found};
    reminder->alarms.append(alarm);
    completion(reminder);
  });
}

void parseEvent(const QString& line, Date start, EventCompletion completion) {
  if (line.isEmpty()) return completion(nullptr);
  parseEvent(line, start, eventContext(), std::move(completion));
}

void parseEvent(const QString& line, Date start, const Context& context, EventCompletion completion) {
  std::optional<Reading> r = readEventLine(line, start, context.defaultDuration);
  if (!r) return completion(nullptr);
  CalendarPtr calendar = chooseCalendar(r->listName, context);
  if (!calendar) return completion(nullptr);

  auto event = std::make_shared<calendarstore::Event>();
  event->title = r->title;
  event->isAllDay = r->allDay;
  event->startDate = *r->start;
  event->endDate = *r->end;
  // A new item's zone is the user's, as the store gives one; all-day dates have none.
  if (!r->allDay) event->timeZone = foundation::currentTimeZone();
  event->calendar = calendar;
  applyLinkAndPhone(*event, *r);

  const QString place = r->locationText.value_or(QString());
  if (place.isEmpty() || !context.mapSearch) {
    event->location = place;
    return completion(event);
  }
  context.mapSearch(place, [event, place, completion,
                            here = context.currentLocation](std::optional<QList<MapPlace>> places) {
    const std::optional<Coordinate> found = places ? chosenPlace(*places, here) : std::nullopt;
    if (found)
      event->structuredLocation = StructuredLocation{.title = place, .geoLocation = found};
    else
      event->location = place;
    completion(event);
  });
}

}  // namespace oneline
