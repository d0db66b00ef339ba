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

// "qnby:///show?id=…&type=event&date=…" for an event occurrence (looked at first), or
// "…&type=reminder"; nothing without an external identifier. The identifier is
// percent-encoded, so identifiers with "&", "#" or "?" read back as written.
std::optional<QString> itemLink(const VMEvent* event, const VMReminder* reminder);
// Seconds since 1970 as the link writes them: plain decimals, at least one after the point.
QString linkSeconds(double seconds);

}  // namespace popover
