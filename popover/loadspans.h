#pragma once

#include <QString>
#include <optional>

#include "model/viewtype.h"
#include "platform/foundation/date.h"

class VMEvent;
class VMReminder;

// How much of the calendar each layout loads, and the item link the views copy.
namespace popover {

// The days of items a layout needs loaded; 0 when "showEvents" is out of range for
// the two list layouts that depend on it.
int daysToLoad(ViewType type);

// What a layout fetches around the selected date. The list layout and the three
// cases that name no layout fetch nothing here.
struct EventWindow {
  foundation::Date from = 0;
  foundation::Date to = 0;
};
std::optional<EventWindow> eventWindow(ViewType layout, foundation::Date selected,
                                       foundation::Date agendaEnd);

// The events a load brought: its window, and whether a multi-day event is one record (the
// List layout's upcoming items) or one more record for every further day.
struct LoadedEvents {
  EventWindow window;
  bool singleCopies = false;
};
// Whether what is loaded shows a layout as a fresh load would. The List layout always
// loads; a layout that fetches nothing needs nothing.
bool covers(const std::optional<LoadedEvents>& loaded, ViewType layout, foundation::Date selected,
            foundation::Date agendaEnd);

// "qnby:///show?id=…&type=event&date=…" for an event occurrence (looked at first), or
// "…&type=reminder"; nothing without an external identifier. The identifier is
// percent-encoded, so identifiers with "&", "#" or "?" read back as written.
std::optional<QString> itemLink(const VMEvent* event, const VMReminder* reminder);
// Seconds since 1970 as the link writes them: plain decimals, at least one after the point.
QString linkSeconds(double seconds);
// The shortest text that reads back as the same number, in plain decimals (never "4e-05"),
// with at least one digit after the point.
QString plainDecimal(double value);

}  // namespace popover
