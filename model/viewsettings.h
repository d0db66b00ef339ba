#pragma once

#include <QtGlobal>
#include <optional>

#include "model/theme.h"
#include "platform/foundation/date.h"

namespace foundation {
class UserDefaults;
}

// The one clock the pages show by: the moment their owner last ticked (each whole minute while
// the popover is shown) and the start of that moment's day in the user's calendar.
struct ViewClock {
  foundation::Date now = 0;
  foundation::Date today = 0;

  static ViewClock at(foundation::Date now);
  static ViewClock current();  // at the program's clock now

  bool operator==(const ViewClock&) const = default;
};

// The settings the calendar pages, the day list and the layout switcher show by, read from
// the store in one place by their owner whenever a setting, the theme or the day may have
// changed, and handed down with the dates and records. A key missing from the store reads
// as false, 0 or none, as the store itself reads it.
struct ViewSettings {
  bool showCalendarWeeks = false;              // "showCalendarWeeks"
  bool highlightWeekend = false;               // "highlightWeekend"
  bool hidePastTodayEvents = false;            // "hidePastTodayEvents"
  bool showOnADayRemindersWithEvents = false;  // "showOnADayRemindersWithEvents"
  bool highlightAllDay = false;                // "highlightAllDay" (the day list)
  bool dayWeekTime = false;                    // "dayWeekTime": times on the grids' items
  qint64 showDotsMicroTime = 0;                // "showDotsMicroTime": 0 draws dots on the week strip
  qint64 reminderCompleting = 0;               // "reminderCompleting": seconds before a checked row goes
  qint64 dayStartsAt = 0;                      // "dayStartsAt", "dayEndsAt": the grids' hours in view
  qint64 dayEndsAt = 0;
  // Text size steps of each layout family.
  qint64 fontAgenda = 0;  // "fontAgenda"
  qint64 fontMonth = 0;   // "fontMonth"
  qint64 fontWeek = 0;    // "fontWeek"
  qint64 fontDay = 0;     // "fontDay"
  qint64 fontLists = 0;   // "fontLists"
  // The time grids' zoom as a ratio of the visible height, when one was chosen.
  std::optional<double> weekZoom;  // "weekZoom"
  std::optional<double> dayZoom;   // "dayZoom"
  // The layout last shown in each orientation, as a raw layout value, when one is stored.
  std::optional<qint64> portraitLayout;   // "viewMode"
  std::optional<qint64> landscapeLayout;  // "viewModeLandscape"

  // The clock and the theme in force are no settings of their own, but they change the pages as
  // the settings do and travel with them.
  ViewClock clock;
  Theme theme = Theme::Light;

  bool light() const { return rawValue(theme) < 3; }
  bool darkest() const { return rawValue(theme) >= 6; }

  static ViewSettings read(const foundation::UserDefaults& store, ViewClock clock, Theme theme);

  bool operator==(const ViewSettings&) const = default;
  // Whether a page shows alike under both: the layouts remembered are the switcher's alone.
  bool showsAlike(const ViewSettings& other) const {
    ViewSettings same = other;
    same.portraitLayout = portraitLayout;
    same.landscapeLayout = landscapeLayout;
    return same == *this;
  }
};
