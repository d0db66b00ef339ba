#pragma once

#include <QList>
#include <QRectF>
#include <vector>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/calendar.h"

// Placing the bars of the all-day strip as values: which items show (all-day items, and
// timed items on the days strictly between their first and last day), in which columns and
// rows, and how each bar is drawn. Days are counted as calendar days, so a daylight-saving
// day counts as one.
struct AllDayBar {
  enum class Style { plain, grey, hatched };
  QRectF rect;
  VMAppointment* item = nullptr;  // owned by the strip's appointments
  VMEvent* event = nullptr;       // one of the two
  VMReminder* reminder = nullptr;
  Style style = Style::plain;
  bool continuing = false;  // goes on from before the shown period: no stripe, no inset
  bool canceled = false;    // struck-through title
};

struct AllDayLayout {
  QList<VMAppointmentPtr> shown;  // the items that show, in list order
  std::vector<AllDayBar> bars;    // in drawing order
  double height = 0;              // content height; 0 without items
  bool hasEventsAndReminders = false;
};

inline constexpr double kAllDayRow = 21;  // a bar of 19 pt and a gap of 2
inline constexpr double kAllDayLabelWidth = 40;

// The week strip: seven columns from `weekStart`; rows so that no two bars overlap, longer
// bars placed first among those that start on the same day.
AllDayLayout layoutAllDayWeek(const QList<VMAppointmentPtr>& items, foundation::Date weekStart, double width,
                              const foundation::Calendar& calendar);
// The day strip: one row per item, events and reminders side by side when both show.
AllDayLayout layoutAllDayDay(const QList<VMAppointmentPtr>& items, foundation::Date day, double width,
                             const foundation::Calendar& calendar);
