#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <expected>
#include <functional>

#include "platform/foundation/date.h"
#include "platform/maps/mapitem.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace foundation {
class UserDefaults;
}

namespace maps {

enum class TransportType { Automobile, Walking };

struct Error {
  enum class Kind { Offline, Timeout, BadAnswer, NoRoute, Cancelled, TooLarge };
  Kind kind = Kind::Offline;
  QString message;
};

struct Route {
  double expectedTravelTime = 0;  // seconds
  double distance = 0;            // metres
};

// Where the services live and how they are used. Every address is a setting; the defaults
// are the public services, whose rules set the search interval and the cache life.
struct Settings {
  static constexpr const char* kTileAddressKey = "mapTileAddress";
  static constexpr const char* kSearchAddressKey = "mapSearchAddress";
  static constexpr const char* kRouteAddressKey = "mapRouteAddress";
  static constexpr const char* kAttributionKey = "mapAttribution";

  QString tileAddress = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
  QString searchAddress = "https://nominatim.openstreetmap.org";
  QString routeAddress = "https://router.project-osrm.org";
  QString attribution = QString::fromUtf8("© OpenStreetMap contributors");
  QString carProfile = "driving";
  QString walkingProfile = "foot";
  double timeoutSeconds = 10;              // for the whole of each request, from when it is asked
  double searchInterval = 1.0;             // at most one search request a second
  double cacheLifetime = 7 * 24 * 3600.0;  // answers and tiles read from disk this long
  qint64 cacheBytes = 64 * 1024 * 1024;    // the disk cache is pruned to this size
  QString cacheFolder;                     // empty: $XDG_CACHE_HOME/quenby/maps

  // The addresses from the settings; one that is not http or https keeps its default.
  static Settings fromDefaults(const foundation::UserDefaults& defaults);
};

// The map web services: place search, reverse geocoding, directions and tiles. Main thread
// only; every answer arrives later on the main queue, exactly once, also when offline, and
// at the latest when the request's deadline has passed. A service that is destroyed gives
// none of its pending answers.
class MapService : public QObject {
  Q_OBJECT

 public:
  using Ticket = quint64;
  using ItemsAnswer = std::function<void(std::expected<QList<MapItem>, Error>)>;
  using RouteAnswer = std::function<void(std::expected<Route, Error>)>;
  using TileAnswer = std::function<void(std::expected<QImage, Error>)>;

  explicit MapService(Settings settings = {}, QObject* parent = nullptr);
  ~MapService() override;

  const Settings& settings() const { return settings_; }
  static QString userAgent();

  // The most places an answer gives (the services are asked for ten).
  static constexpr qsizetype kMaxPlaces = 50;
  // The largest tile that is decoded, in pixels a side (the services' are 256 or 512).
  static constexpr int kMaxTileSide = 512;

  // Places for a typed text; an unusable region searches without one.
  Ticket search(const QString& query, const Region& region, ItemsAnswer answer);
  // The places at a coordinate (at most one with the public service).
  Ticket reverseGeocode(Coordinate coordinate, ItemsAnswer answer);
  Ticket directions(Coordinate from, Coordinate to, TransportType type, foundation::Date arrival,
                    RouteAnswer answer);
  Ticket tile(int zoom, int x, int y, TileAnswer answer);
  // The answer of a cancelled request is never given.
  void cancel(Ticket ticket);

 private:
  struct Pending;
  // Reads an answer; says whether it was what was asked for, and only such answers are cached.
  using Reader = std::function<bool(std::expected<QByteArray, Error>)>;
  struct Request {
    QUrl url;
    bool rateLimited = false;
    bool cached = false;
    qint64 maxBytes = 0;
  };
  Ticket start(const Request& request, Reader done);
  void send(Ticket ticket);
  void sendNextSearch();
  void finished(Ticket ticket);
  // Takes a request out of every queue; its reply, if any, is let go without an answer.
  std::shared_ptr<Pending> take(Ticket ticket);
  void fail(Ticket ticket, Error error);
  QString cachePath(const QUrl& url) const;
  void store(const QUrl& url, const QByteArray& body);
  void pruneCacheLater() const;

  Settings settings_;
  QNetworkAccessManager* network_;
  Ticket nextTicket_ = 1;
  QHash<Ticket, std::shared_ptr<Pending>> pending_;
  std::deque<Ticket> searchQueue_;
  QElapsedTimer lastSearchSent_;
  QTimer searchTimer_;
  qint64 writtenSincePrune_ = 0;
};

// Removes the cache's files older than `lifetime` seconds, then the oldest until the rest
// take at most `maxBytes`. Any thread.
void pruneCache(const QString& folder, double lifetime, qint64 maxBytes);

// Web Mercator tile arithmetic at a zoom level.
QPointF worldPixel(Coordinate coordinate, int zoom);
Coordinate coordinateAt(QPointF worldPixel, int zoom);

}  // namespace maps
