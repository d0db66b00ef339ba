/*
 * Takes text, coordinate and title for a map from the event or, without one, from the reminder;
 * hasMapPlace judges that same result.
 */
#include "model/mapplace.h"

std::optional<MapPlace> mapPlaceOf(const VMEventPtr& event, const VMReminderPtr& reminder) {
  // An event without a location still returns here, with an empty text, and the reminder is not
  // consulted.
  if (event && event->event) {
    const calendarstore::Event& e = *event->event;
    MapPlace place{e.location, std::nullopt, e.title};
    if (e.structuredLocation) place.coordinate = e.structuredLocation->geoLocation;
    return place;
  }
  if (reminder && reminder->reminder) {
    const calendarstore::Reminder& r = *reminder->reminder;
    MapPlace place{r.location, reminder->geoLocation, r.title};
    // The alarms as they are now: the record read them when it was made.
    for (const calendarstore::Alarm& alarm : r.alarms)
      if (!place.coordinate && alarm.structuredLocation)
        place.coordinate = alarm.structuredLocation->geoLocation;
    return place;
  }
  return std::nullopt;
}

bool hasMapPlace(const VMEventPtr& event, const VMReminderPtr& reminder) {
  const auto place = mapPlaceOf(event, reminder);
  // A text of spaces alone does not count, but a coordinate without text does.
  return place && (!place->text.trimmed().isEmpty() || place->coordinate);
}
