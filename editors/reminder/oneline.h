#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

// The one-line entry of new items: a typed line ("Buy paint tomorrow 5pm Hardware store -15
// /Home !!") read into an unsaved reminder or event. The reminder page, the event page and
// the "/add" link call it; nothing here saves.
class EventStoreManager;

namespace oneline {

// A place a map search found; no location when its placemark carries none.
struct MapPlace {
  std::optional<calendarstore::Coordinate> location;
};

// Searches places for a query and answers exactly once, on the main queue, with the places
// found in the service's order, or nothing when the search failed or gave no answer.
using MapSearchCompletion = std::function<void(std::optional<QList<MapPlace>>)>;
using MapSearch = std::function<void(const QString& query, MapSearchCompletion completion)>;

// The search the shared parsers use (the maps layer sets it); without one a typed location
// stays plain text. Main thread.
void setMapSearch(MapSearch search);

// What a parse needs from outside, beside the clock, zone and locale of foundation.
struct Context {
  QList<calendarstore::CalendarPtr> calendars;  // writable, of the item's type, in the store's order
  calendarstore::CalendarPtr defaultCalendar;
  qint64 defaultDuration = 60;                               // minutes, for events
  std::optional<calendarstore::Coordinate> currentLocation;  // only a valid one
  MapSearch mapSearch;                                       // none: offline
};

// From the shared store manager (the active calendar set), the settings and the location.
Context reminderContext();
// The same over another store manager than the shared one.
Context reminderContext(const EventStoreManager& manager);
Context eventContext();
// The same over another store manager than the shared one.
Context eventContext(const EventStoreManager& manager);

// Longer lines are refused: nobody types them, and a pasted text is no one-line entry.
inline constexpr qsizetype kMaximumLineLength = 1000;

// The line as the grammar reads it, before a list or calendar is chosen.
struct Reading {
  int priority = 0;  // 0 none, 1 high, 5 medium, 9 low
  std::optional<QString> listName;
  qint64 minutes = -1;  // of the "-15" token (days for an all-day item); -1 without one
  std::optional<QUrl> link;
  std::optional<QString> phone;
  std::optional<foundation::Date> start, end;
  bool hasTime = false;
  bool allDay = false;
  QString title;
  std::optional<QString> locationText;
};

// Nothing for an empty line or one over kMaximumLineLength.
std::optional<Reading> readReminderLine(const QString& line);
// `start` stands in when the line gives no date; the end is always present in the result.
std::optional<Reading> readEventLine(const QString& line, foundation::Date start, qint64 defaultDuration);

using ReminderCompletion = std::function<void(calendarstore::ReminderPtr)>;
using EventCompletion = std::function<void(calendarstore::EventPtr)>;

// Each calls its completion exactly once: before returning, or from the map search's answer
// on the main queue when a typed location is searched. Nothing (a null item) for an empty or
// too long line, or when no list or calendar can take the item.
void parseReminder(const QString& line, ReminderCompletion completion);
void parseReminder(const QString& line, const Context& context, ReminderCompletion completion);
void parseEvent(const QString& line, foundation::Date start, EventCompletion completion);
void parseEvent(const QString& line, foundation::Date start, const Context& context,
                EventCompletion completion);

}  // namespace oneline
