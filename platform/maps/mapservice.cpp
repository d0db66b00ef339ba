/*
 * Runs place searches, reverse geocoding, directions and tile loads as numbered requests over one
 * network manager. Each request reaches start() as a URL and a reader, and is answered from the
 * disk cache, queued behind the search interval or sent at once. Whichever of finished(), fail()
 * or the cached answer comes first takes the ticket out of pending_ before running the reader, so
 * the others find nothing left to answer. A reader that returns true lets a cacheable body be
 * stored under its URL. The Mercator functions at the end keep no state.
 */
#include "platform/maps/mapservice.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUrlQuery>
#include <QtMath>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/userdefaults.h"

namespace maps {
namespace {

// Answers past these sizes are not what these services send: ten places with their addresses
// are a few KB, a route without its geometry less, a tile some tens of KB.
constexpr qint64 kMaxPlacesAnswer = 1024 * 1024;
constexpr qint64 kMaxRouteAnswer = 256 * 1024;
constexpr qint64 kMaxTileAnswer = 1024 * 1024;
// Qt's own buffer of a reply; the rest waits in the socket until it is read.
constexpr qint64 kReadBuffer = 64 * 1024;

// An unset or empty setting falls back silently; one that is set but has another scheme or no host
// also leaves a warning, as the user's choice is being ignored.
QString checkedAddress(const foundation::UserDefaults& defaults, const char* key, const QString& fallback) {
  const auto value = defaults.stringForKey(key);
  if (!value || value->isEmpty()) return fallback;
  const QUrl url(*value);
  if (url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty())
    return *value;
  qWarning("maps: the setting %s is not an http or https address; the default is used", key);
  return fallback;
}

QUrl endpoint(const QString& base, const QString& path) {
  QString text = base;
  while (text.endsWith('/')) text.chop(1);
  return QUrl(text + path);
}

// Takes a JSON number or a number written as a string, since coordinates may come as "48.85". Text
// that does not parse, or parses to infinity or NaN, gives nothing; so does a missing value, which
// reads as an empty string.
std::optional<double> number(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  bool ok = false;
  const double parsed = value.toString().toDouble(&ok);
  return ok && std::isfinite(parsed) ? std::optional(parsed) : std::nullopt;
}

// One place of a Nominatim-compatible answer; nothing when it has no usable position.
std::optional<MapItem> placeFrom(const QJsonObject& place) {
  const auto lat = number(place["lat"]), lon = number(place["lon"]);
  if (!lat || !lon) return std::nullopt;
  const Coordinate coordinate{*lat, *lon};
  if (!isValid(coordinate)) return std::nullopt;
  // The full address becomes lines, and a first line equal to the name is dropped so that the name
  // is not shown twice: "Louvre, Rue de Rivoli, Paris" named "Louvre" keeps "Rue de Rivoli" and
  // "Paris".
  QStringList lines = place["display_name"].toString().split(", ", Qt::SkipEmptyParts);
  QString name = place["name"].toString();
  if (!name.isEmpty() && !lines.isEmpty() && lines.first() == name) lines.removeFirst();
  const QJsonObject address = place["address"].toObject();
  // Gives the first key with a non-empty text, so the order of the keys is the order of
  // preference: a place with both "city" and "village" gets its city.
  auto first = [&](std::initializer_list<const char*> keys) {
    for (const char* key : keys)
      if (const QString value = address[key].toString(); !value.isEmpty()) return value;
    return QString();
  };
  PostalAddress postal;
  postal.street = QStringList{first({"road", "pedestrian", "footway"}), first({"house_number"})}
                      .filter(QRegularExpression("\\S"))
                      .join(' ');
  postal.city = first({"city", "town", "village", "hamlet", "municipality"});
  postal.state = first({"state", "county"});
  postal.postalCode = first({"postcode"});
  postal.country = first({"country"});
  // OpenStreetMap tags some places with their zone; only a name the zone database knows counts.
  QString zone = place["extratags"].toObject()["timezone"].toString();
  if (!QTimeZone::isTimeZoneIdAvailable(zone.toUtf8())) zone.clear();
  Placemark placemark{name, coordinate, lines, postal, zone};
  return MapItem{name, placemark};
}

// Reads a list of places or a single one. Entries without a usable position are skipped, not
// treated as errors, so an empty list is a valid answer; only a body that is not JSON, or holds
// neither an array nor an object, fails.
std::expected<QList<MapItem>, Error> placesFrom(const QByteArray& body) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return std::unexpected(Error{Error::Kind::BadAnswer, "The map service's answer is not JSON."});
  QList<MapItem> items;
  if (document.isArray()) {
    const QJsonArray places = document.array();
    // The cap counts the places kept, not the entries read, so skipped entries do not use it up.
    for (qsizetype i = 0; i < places.size() && items.size() < MapService::kMaxPlaces; ++i)
      if (auto item = placeFrom(places[i].toObject())) items << *item;
  } else if (document.isObject()) {
    // A reverse answer is one object, or {"error": …} where nothing is there.
    if (document.object().contains("error")) return items;
    if (auto item = placeFrom(document.object())) items << *item;
  } else {
    return std::unexpected(Error{Error::Kind::BadAnswer, "The map service's answer has no places."});
  }
  return items;
}

std::expected<Route, Error> routeFrom(const QByteArray& body) {
  QJsonParseError parseError;
  const QJsonObject answer = QJsonDocument::fromJson(body, &parseError).object();
  if (parseError.error != QJsonParseError::NoError || !answer.contains("code"))
    return std::unexpected(Error{Error::Kind::BadAnswer, "The router's answer is not understood."});
  const QJsonArray routes = answer["routes"].toArray();
  // -1 stands for a missing route or duration, so the check below turns both into NoRoute. A
  // missing distance does not fail the route; it reads as 0.
  const double duration = routes.isEmpty() ? -1 : number(routes.first().toObject()["duration"]).value_or(-1);
  if (answer["code"].toString() != "Ok" || duration < 0)
    return std::unexpected(Error{Error::Kind::NoRoute, answer["message"].toString()});
  return Route{duration, number(routes.first().toObject()["distance"]).value_or(0)};
}

// A tile decoded only when its size is that of a tile: a 4096-pixel "tile" would take 64 MB.
std::expected<QImage, Error> tileFrom(const QByteArray& body) {
  QBuffer buffer;
  buffer.setData(body);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size is asked for before read() so that an oversized image is refused without allocating
  // its pixels. A format that cannot tell its size gives an invalid one and is refused too.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > MapService::kMaxTileSide || size.height() > MapService::kMaxTileSide)
    return std::unexpected(Error{Error::Kind::BadAnswer, "The tile is not an image of a tile's size."});
  QImage image = reader.read();
  if (image.isNull()) return std::unexpected(Error{Error::Kind::BadAnswer, "The tile is not an image."});
  return image;
}

Error tooLarge() { return Error{Error::Kind::TooLarge, "The map service's answer is too large."}; }

}  // namespace

// What a request holds from start() until take(). It is shared so that a caller of take() can
// still use the reader and the body after the table has let go of them. The reply stays null while
// the request is queued or answered from the cache.
struct MapService::Pending {
  Request request;
  QNetworkReply* reply = nullptr;
  QTimer* deadline = nullptr;
  QByteArray body;
  Reader done;
};

// Works in two passes: expired files go during the walk and the rest are listed; only if those
// exceed the limit are they sorted by age and removed from the oldest on. With a limit of 64 MB
// and 70 MB kept, removal stops once at least 6 MB are gone.
void pruneCache(const QString& folder, double lifetime, qint64 maxBytes) {
  struct Entry {
    QString path;
    QDateTime modified;
    qint64 size;
  };
  QList<Entry> kept;
  const QDateTime now = QDateTime::currentDateTime();
  for (QDirIterator it(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
       it.hasNext();) {
    const QFileInfo info = it.nextFileInfo();
    if (info.lastModified().secsTo(now) >= lifetime)
      QFile::remove(info.filePath());
    else
      kept.append({info.filePath(), info.lastModified(), info.size()});
  }
  qint64 total = 0;
  for (const Entry& entry : kept) total += entry.size;
  if (total <= maxBytes) return;
  std::sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
  for (const Entry& entry : kept) {
    if (total <= maxBytes) break;
    // A file that could not be removed still counts, so the loop goes on to the next one instead
    // of stopping too early.
    if (QFile::remove(entry.path)) total -= entry.size;
  }
}

// Starts from the built-in values and replaces only what the user has set to something usable.
// Empty settings count as unset, so the attribution cannot be blanked this way.
Settings Settings::fromDefaults(const foundation::UserDefaults& defaults) {
  Settings settings;
  settings.tileAddress = checkedAddress(defaults, kTileAddressKey, settings.tileAddress);
  settings.searchAddress = checkedAddress(defaults, kSearchAddressKey, settings.searchAddress);
  settings.routeAddress = checkedAddress(defaults, kRouteAddressKey, settings.routeAddress);
  if (auto attribution = defaults.stringForKey(kAttributionKey); attribution && !attribution->isEmpty())
    settings.attribution = *attribution;
  return settings;
}

MapService::MapService(Settings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), network_(new QNetworkAccessManager(this)) {
  if (settings_.cacheFolder.isEmpty())
    settings_.cacheFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/quenby/maps";
  searchTimer_.setSingleShot(true);
  connect(&searchTimer_, &QTimer::timeout, this, [this] { sendNextSearch(); });
  // writtenSincePrune_ starts at zero in each service, so what earlier runs left on disk is
  // brought within the limits here.
  pruneCacheLater();
}

MapService::~MapService() {
  // keys() is a copy, which the loop needs because take() removes entries from pending_. The
  // readers are dropped without being run.
  for (Ticket ticket : pending_.keys()) take(ticket);
}

QString MapService::userAgent() { return QString("Quenby/%1 (desktop calendar)").arg(QUENBY_VERSION); }

MapService::Ticket MapService::search(const QString& query, const Region& region, ItemsAnswer answer) {
  QUrl url = endpoint(settings_.searchAddress, "/search");
  QUrlQuery parameters;
  parameters.addQueryItem("q", query);
  parameters.addQueryItem("format", "jsonv2");
  parameters.addQueryItem("addressdetails", "1");
  parameters.addQueryItem("extratags", "1");
  parameters.addQueryItem("limit", "10");
  if (region.isUsable()) {
    const Coordinate c = region.center;
    // The span is halved to each side of the centre and sent as left, top, right, bottom. A centre
    // at 48° N, 2° E with spans of 1° and 2° gives "1.000000,48.500000,3.000000,47.500000".
    const double dLat = region.latitudeDelta / 2, dLon = region.longitudeDelta / 2;
    parameters.addQueryItem("viewbox", QString("%1,%2,%3,%4")
                                           .arg(c.longitude - dLon, 0, 'f', 6)
                                           .arg(c.latitude + dLat, 0, 'f', 6)
                                           .arg(c.longitude + dLon, 0, 'f', 6)
                                           .arg(c.latitude - dLat, 0, 'f', 6));
  }
  url.setQuery(parameters);
  // The reader's result decides about the cache: an empty list of places is kept like any other
  // answer, a body that could not be read is not.
  return start({url, true, true, kMaxPlacesAnswer}, [answer = std::move(answer)](auto body) {
    const auto places = body ? placesFrom(*body) : std::unexpected(body.error());
    answer(places);
    return places.has_value();
  });
}

MapService::Ticket MapService::reverseGeocode(Coordinate coordinate, ItemsAnswer answer) {
  if (!isValid(coordinate)) {
    const Ticket ticket = nextTicket_++;
    foundation::dispatch::mainAsync([answer = std::move(answer)] { answer(QList<MapItem>{}); });
    return ticket;
  }
  QUrl url = endpoint(settings_.searchAddress, "/reverse");
  QUrlQuery parameters;
  // Six fixed decimals are about 0.1 m on the ground. Nearby points that round to the same text
  // share one URL and so one cached answer.
  parameters.addQueryItem("lat", QString::number(coordinate.latitude, 'f', 6));
  parameters.addQueryItem("lon", QString::number(coordinate.longitude, 'f', 6));
  parameters.addQueryItem("format", "jsonv2");
  parameters.addQueryItem("addressdetails", "1");
  parameters.addQueryItem("extratags", "1");
  url.setQuery(parameters);
  return start({url, true, true, kMaxPlacesAnswer}, [answer = std::move(answer)](auto body) {
    const auto places = body ? placesFrom(*body) : std::unexpected(body.error());
    answer(places);
    return places.has_value();
  });
}

// Asks for the route between two points in the profile that the settings give for the transport
// type. OSRM takes longitude before latitude, the reverse of Coordinate: 48° N, 2° E is written
// "2.000000,48.000000".
MapService::Ticket MapService::directions(Coordinate from, Coordinate to, TransportType type,
                                          foundation::Date, RouteAnswer answer) {
  const QString profile = type == TransportType::Automobile ? settings_.carProfile : settings_.walkingProfile;
  if (!isValid(from) || !isValid(to)) {
    const Ticket ticket = nextTicket_++;
    foundation::dispatch::mainAsync([answer = std::move(answer)] {
      answer(std::unexpected(Error{Error::Kind::NoRoute, "No place to route."}));
    });
    return ticket;
  }
  // The router has no arrival time; the time of day does not change its answer.
  const QString path = QString("/route/v1/%1/%2,%3;%4,%5")
                           .arg(QString::fromLatin1(QUrl::toPercentEncoding(profile)))
                           .arg(from.longitude, 0, 'f', 6)
                           .arg(from.latitude, 0, 'f', 6)
                           .arg(to.longitude, 0, 'f', 6)
                           .arg(to.latitude, 0, 'f', 6);
  QUrl url = endpoint(settings_.routeAddress, path);
  url.setQuery("overview=false");
  // Routes are not cached, so the reader returns false whatever the answer. A refusal with a 4xx
  // status arrives from finished() as a BadAnswer whose message is the body, which is why a
  // message starting with '{' is read as a router's answer.
  return start({url, false, false, kMaxRouteAnswer}, [answer = std::move(answer)](auto body) {
    if (body) {
      answer(routeFrom(*body));
    } else if (body.error().kind == Error::Kind::BadAnswer && body.error().message.startsWith('{')) {
      // A router asked for a profile it does not serve answers 400 with its code.
      answer(routeFrom(body.error().message.toUtf8()));
    } else {
      answer(std::unexpected(body.error()));
    }
    return false;
  });
}

// Fills the address pattern from the settings; the numbers go in as given, so a caller wraps x
// into the range of the zoom level first. Tiles do not wait behind the search interval, but they
// are cached, and only once they have decoded.
MapService::Ticket MapService::tile(int zoom, int x, int y, TileAnswer answer) {
  QString address = settings_.tileAddress;
  address.replace("{z}", QString::number(zoom))
      .replace("{x}", QString::number(x))
      .replace("{y}", QString::number(y));
  return start({QUrl(address), false, true, kMaxTileAnswer}, [answer = std::move(answer)](auto body) {
    const auto image = body ? tileFrom(*body) : std::unexpected(body.error());
    answer(image);
    return image.has_value();
  });
}

void MapService::cancel(Ticket ticket) { take(ticket); }

// The one way out of pending_, used for answers, failures, cancelling and destruction. An unknown
// or already taken ticket gives null, so a second caller knows that there is nothing left to do.
std::shared_ptr<MapService::Pending> MapService::take(Ticket ticket) {
  const auto pending = pending_.take(ticket);
  if (!pending) return pending;
  std::erase(searchQueue_, ticket);
  delete pending->deadline;
  pending->deadline = nullptr;
  // The order matters: abort() emits finished() at once, so the reply is disconnected first or it
  // would come back into this service. deleteLater() is needed because this can run inside one of
  // the reply's own signals.
  if (QNetworkReply* reply = std::exchange(pending->reply, nullptr)) {
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
  return pending;
}

void MapService::fail(Ticket ticket, Error error) {
  // The ticket is taken before the reader runs, so a reader that cancels it or starts another
  // request finds the tables already in order.
  if (const auto pending = take(ticket)) pending->done(std::unexpected(error));
}

// Registers the request and its deadline first, then tries the cache, the search queue or the
// network. The deadline therefore runs in all three cases, and cancel() works in each of them.
MapService::Ticket MapService::start(const Request& request, Reader done) {
  const Ticket ticket = nextTicket_++;
  auto pending = std::make_shared<Pending>(Pending{request, nullptr, nullptr, {}, std::move(done)});
  pending_.insert(ticket, pending);
  // One deadline for the whole request, waiting in the queue and a slow answer included: a
  // server that sends a byte now and then must not hold it open.
  pending->deadline = new QTimer(this);
  pending->deadline->setSingleShot(true);
  connect(pending->deadline, &QTimer::timeout, this, [this, ticket] {
    fail(ticket, Error{Error::Kind::Timeout, "The map service did not answer in time."});
  });
  pending->deadline->start(int(settings_.timeoutSeconds * 1000));
  if (request.cached) {
    const QFileInfo file(cachePath(request.url));
    // A cached file must fit the cap of this kind of answer and be younger than the cache life;
    // otherwise the request goes on to the network, and a good answer replaces the file.
    if (file.exists() && file.size() <= request.maxBytes &&
        file.lastModified().secsTo(QDateTime::currentDateTime()) < settings_.cacheLifetime) {
      QFile cache(file.filePath());
      if (cache.open(QIODevice::ReadOnly)) {
        QByteArray body = cache.read(request.maxBytes);
        // The answer is posted, not given here, so that the caller has its ticket before the
        // callback runs. Until then the ticket stays in pending_: if it is cancelled or times out
        // meanwhile, take() gives null and the body is dropped. The guard is checked before any
        // member is touched.
        foundation::dispatch::mainAsync([this, ticket, body, path = file.filePath(), guard = QPointer(this)] {
          if (!guard) return;
          const auto taken = take(ticket);
          // What an earlier version kept without reading it is not kept any longer.
          if (taken && !taken->done(body)) QFile::remove(path);
        });
        return ticket;
      }
    }
  }
  if (!request.rateLimited) {
    send(ticket);
  } else {
    searchQueue_.push_back(ticket);
    sendNextSearch();
  }
  return ticket;
}

// Sends at most one queued search per interval. With an interval of 1000 ms, searches asked for at
// 0, 100 and 200 ms leave at about 0, 1000 and 2000 ms. A running timer means that the next send
// is already planned. A cancelled search has left the queue and uses up no turn.
void MapService::sendNextSearch() {
  if (searchQueue_.empty() || searchTimer_.isActive()) return;
  const qint64 intervalMs = qint64(settings_.searchInterval * 1000);
  // Waits only for the rest of the interval: 300 ms after the last search, 700 ms more. A timer
  // that fires a little early lands here again and waits out the difference.
  if (lastSearchSent_.isValid() && lastSearchSent_.elapsed() < intervalMs) {
    searchTimer_.start(int(intervalMs - lastSearchSent_.elapsed()));
    return;
  }
  const Ticket ticket = searchQueue_.front();
  searchQueue_.pop_front();
  lastSearchSent_.start();
  send(ticket);
  if (!searchQueue_.empty()) searchTimer_.start(int(intervalMs));
}

void MapService::send(Ticket ticket) {
  const auto pending = pending_.value(ticket);
  if (!pending) return;
  QNetworkRequest request(pending->request.url);
  request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = network_->get(request);
  // With a bounded buffer the reply must be drained while it arrives; without the readyRead
  // handler below, a longer answer would stall.
  reply->setReadBufferSize(kReadBuffer);
  pending->reply = reply;
  // Read as it comes, so what is kept is bounded by the answer's cap, not by the sender.
  connect(reply, &QNetworkReply::readyRead, this, [this, ticket, reply] {
    const auto pending = pending_.value(ticket);
    if (!pending || pending->reply != reply) return;
    // Reads up to one byte past the cap: that extra byte is what tells an answer that is too large
    // from one that just fits, and the body never grows beyond it.
    pending->body += reply->read(pending->request.maxBytes + 1 - pending->body.size());
    if (pending->body.size() > pending->request.maxBytes) fail(ticket, tooLarge());
  });
  connect(reply, &QNetworkReply::finished, this, [this, ticket] { finished(ticket); });
}

// Ends a request whose reply is complete, whether it succeeded or not. Status, error and text are
// copied out before take(), which aborts the reply and clears the pointer to it.
void MapService::finished(Ticket ticket) {
  const auto pending = pending_.value(ticket);
  if (!pending || !pending->reply) return;
  QNetworkReply* reply = pending->reply;
  // Picks up what arrived since the last readyRead, under the same cap. A reply that is no longer
  // open has nothing to read.
  if (reply->isOpen()) pending->body += reply->read(pending->request.maxBytes + 1 - pending->body.size());
  if (pending->body.size() > pending->request.maxBytes) return fail(ticket, tooLarge());
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply->error();
  const QString errorText = reply->errorString();
  take(ticket);
  // Checked before the network error, because Qt reports a 4xx status as an error as well and the
  // body would be lost. Server errors of 500 and up go on to the next check and end as Offline.
  if (status >= 400 && status < 500) {  // kept for callers that read a service's own refusal
    pending->done(
        std::unexpected(Error{Error::Kind::BadAnswer, QString::fromUtf8(pending->body.left(4096))}));
    return;
  }
  if (error != QNetworkReply::NoError) {
    pending->done(std::unexpected(Error{Error::Kind::Offline, errorText}));
    return;
  }
  // The callback may destroy the service, so the guard is read after done() and before store().
  // The local shared pointer keeps the request and its body alive meanwhile.
  const QPointer guard(this);
  if (pending->done(pending->body) && pending->request.cached && guard)
    store(pending->request.url, pending->body);
}

// Writes an answer to the cache. QSaveFile puts it in place only on commit, so a reader does not
// meet half a file. A failed write is dropped quietly, as the cost is just another download.
void MapService::store(const QUrl& url, const QByteArray& body) {
  const QString path = cachePath(url);
  QDir().mkpath(QFileInfo(path).path());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) return;
  writtenSincePrune_ += body.size();
  // Walking the whole cache for each file would be wasteful, so it is pruned after every eighth of
  // its limit written: 8 MB for 64 MB. In between, the folder can grow past the limit.
  if (writtenSincePrune_ < settings_.cacheBytes / 8) return;
  writtenSincePrune_ = 0;
  pruneCacheLater();
}

void MapService::pruneCacheLater() const {
  // The job gets copies of the settings and not the service, which may be gone by the time it
  // runs.
  foundation::dispatch::globalAsync([folder = settings_.cacheFolder, lifetime = settings_.cacheLifetime,
                                     bytes = settings_.cacheBytes] { pruneCache(folder, lifetime, bytes); });
}

// The name is the SHA-1 of the full URL, so another server or other parameters never share a file.
// The first two of its 40 hex digits name a subfolder and the other 38 the file, which spreads the
// files over up to 256 folders.
QString MapService::cachePath(const QUrl& url) const {
  const QByteArray key = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex();
  return settings_.cacheFolder + "/" + key.left(2) + "/" + key.mid(2);
}

// The world is a square of 256 · 2^zoom pixels with its origin at the north-west corner: at zoom 1
// it is 512 wide, and 0°, 0° lies at (256, 256). The latitude is clamped to where the square ends,
// because the projection runs to infinity at the poles.
QPointF worldPixel(Coordinate coordinate, int zoom) {
  const double size = 256.0 * std::pow(2.0, zoom);
  const double latitude = std::clamp(coordinate.latitude, -85.05112878, 85.05112878);
  const double sine = std::sin(qDegreesToRadians(latitude));
  const double x = (coordinate.longitude + 180.0) / 360.0 * size;
  const double y = (0.5 - std::log((1 + sine) / (1 - sine)) / (4 * M_PI)) * size;
  return {x, y};
}

// The inverse of worldPixel(). An x outside the world is allowed and its longitude wraps: at zoom
// 1, x = 600 gives 241.875°, which becomes -118.125°.
Coordinate coordinateAt(QPointF pixel, int zoom) {
  const double size = 256.0 * std::pow(2.0, zoom);
  const double longitude = pixel.x() / size * 360.0 - 180.0;
  const double n = M_PI - 2.0 * M_PI * pixel.y() / size;
  return {qRadiansToDegrees(std::atan(std::sinh(n))), std::remainder(longitude, 360.0)};
}

}  // namespace maps
