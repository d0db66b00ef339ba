#include "editors/reminder/onelinemaps.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "platform/foundation/dispatch.h"
#include "platform/maps/mapservice.h"

namespace oneline {
namespace {

// Past the service's own deadline: for a service that goes away before it answers.
constexpr int kGraceMs = 1000;

QList<MapPlace> placesOf(const QList<maps::MapItem>& items) {
  QList<MapPlace> places;
  for (const maps::MapItem& item : items) {
    MapPlace place;
    if (maps::isValid(item.placemark.coordinate))
      place.location =
          calendarstore::Coordinate{item.placemark.coordinate.latitude, item.placemark.coordinate.longitude};
    places << place;
  }
  return places;
}

}  // namespace

MapSearch mapSearchOver(maps::MapService& service) {
  QPointer<maps::MapService> guarded(&service);
  return [guarded](const QString& query, MapSearchCompletion completion) {
    foundation::dispatch::mainAsync([guarded, query, completion = std::move(completion)] {
      if (!guarded) return completion(std::nullopt);
      // The typed item is made once, with the place or without it, and by the deadline.
      auto pending = std::make_shared<MapSearchCompletion>(completion);
      auto once = [pending](std::optional<QList<MapPlace>> places) {
        if (MapSearchCompletion done = std::exchange(*pending, nullptr)) done(std::move(places));
      };
      const int deadlineMs = int(guarded->settings().timeoutSeconds * 1000) + kGraceMs;
      QTimer::singleShot(deadlineMs, QCoreApplication::instance(), [once] { once(std::nullopt); });
      guarded->search(query, maps::Region{}, [once](std::expected<QList<maps::MapItem>, maps::Error> answer) {
        once(answer ? std::optional(placesOf(*answer)) : std::nullopt);
      });
    });
  };
}

}  // namespace oneline
