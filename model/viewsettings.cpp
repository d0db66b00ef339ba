/*
 * Gathers the settings a view needs into one ViewSettings value. The store is read once per call
 * of read(), while clock and theme are handed in by the caller, so the result does not follow
 * later changes.
 */
#include "model/viewsettings.h"

#include "model/vmcalendar.h"
#include "platform/foundation/userdefaults.h"

namespace {

// An absent key gives nullopt, which keeps "never set" apart from a stored 0.
std::optional<double> optionalDouble(const foundation::UserDefaults& store, const char* key) {
  return store.hasKey(key) ? std::optional<double>(store.doubleForKey(key)) : std::nullopt;
}

std::optional<qint64> optionalInteger(const foundation::UserDefaults& store, const char* key) {
  return store.hasKey(key) ? std::optional<qint64>(store.integerForKey(key)) : std::nullopt;
}

}  // namespace

// Both fields come from the same instant, so the day cannot disagree with the time when midnight
// passes between two readings.
ViewClock ViewClock::at(foundation::Date now) { return {now, dates::startOfDay(now)}; }

ViewClock ViewClock::current() { return at(foundation::now()); }

ViewSettings ViewSettings::read(const foundation::UserDefaults& store, ViewClock clock, Theme theme) {
  ViewSettings s;
  s.clock = clock;
  s.theme = theme;
  s.showCalendarWeeks = store.boolForKey("showCalendarWeeks");
  s.highlightWeekend = store.boolForKey("highlightWeekend");
  s.hidePastTodayEvents = store.boolForKey("hidePastTodayEvents");
  s.showOnADayRemindersWithEvents = store.boolForKey("showOnADayRemindersWithEvents");
  s.highlightAllDay = store.boolForKey("highlightAllDay");
  s.dayWeekTime = store.boolForKey("dayWeekTime");
  s.showDotsMicroTime = store.integerForKey("showDotsMicroTime");
  s.reminderCompleting = store.integerForKey("reminderCompleting");
  s.dayStartsAt = store.integerForKey("dayStartsAt");
  s.dayEndsAt = store.integerForKey("dayEndsAt");
  s.fontAgenda = store.integerForKey("fontAgenda");
  s.fontMonth = store.integerForKey("fontMonth");
  s.fontWeek = store.integerForKey("fontWeek");
  s.fontDay = store.integerForKey("fontDay");
  s.fontLists = store.integerForKey("fontLists");
  // Zooms and layouts stay optional, so the reader of the settings decides what an unset one
  // means.
  s.weekZoom = optionalDouble(store, "weekZoom");
  s.dayZoom = optionalDouble(store, "dayZoom");
  // The portrait layout is stored under the plain "viewMode" key; only the landscape key names its
  // orientation.
  s.portraitLayout = optionalInteger(store, "viewMode");
  s.landscapeLayout = optionalInteger(store, "viewModeLandscape");
  return s;
}
