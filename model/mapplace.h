#pragma once

#include <QString>
#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/calendarstore/model.h"

// The place of an event or reminder that a map can show.
struct MapPlace {
  QString text;  // the item's location
  std::optional<calendarstore::Coordinate> coordinate;
  QString title;  // the item's title
};

// An event's location with the coordinate of its structured location; a reminder's location
// with the coordinate of its location alarm. The event wins when both are given.
std::optional<MapPlace> mapPlaceOf(const VMEventPtr& event, const VMReminderPtr& reminder);

// Whether the item has a place for the "Maps" command: a location text or a coordinate.
bool hasMapPlace(const VMEventPtr& event, const VMReminderPtr& reminder);
