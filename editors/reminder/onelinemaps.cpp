#include "editors/reminder/onelinemaps.h"

#include <QPointer>

#include "platform/foundation/dispatch.h"
#include "platform/maps/mapservice.h"

namespace oneline {

MapSearch mapSearchOver(maps::MapService& service) {
  QPointer<maps::MapService> guarded(&service);
  return [guarded](const QString& query, MapSearchCompletion completion) {
    foundation::dispatch::mainAsync([guarded, query, completion = std::move(completion)] {
      if (!guarded) return completion(std::nullopt);
      guarded->search(query, maps::Region{},
                      [completion](std::expected<QList<maps::MapItem>, maps::Error> answer) {
                        if (!answer) return completion(std::nullopt);
                        QList<MapPlace> places;
                        for (const maps::MapItem& item : *answer) {
                          MapPlace place;
                          if (maps::isValid(item.placemark.coordinate))
                            place.location = calendarstore::Coordinate{item.placemark.coordinate.latitude,
                                                                       item.placemark.coordinate.longitude};
                          places << place;
                        }
                        completion(places);
                      });
    });
  };
}

}  // namespace oneline
