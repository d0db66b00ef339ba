#include "platform/maps/mapservice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QtMath>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/userdefaults.h"

namespace maps {
namespace {

// Answers past this size are not what these services send.
constexpr qint64 kMaxAnswerSize = 8 * 1024 * 1024;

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
  QStringList lines = place["display_name"].toString().split(", ", Qt::SkipEmptyParts);
  QString name = place["name"].toString();
  if (!name.isEmpty() && !lines.isEmpty() && lines.first() == name) lines.removeFirst();
  const QJsonObject address = place["address"].toObject();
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
  Placemark placemark{name, coordinate, lines, postal};
  return MapItem{name, placemark};
}

std::expected<QList<MapItem>, Error> placesFrom(const QByteArray& body) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return std::unexpected(Error{Error::Kind::BadAnswer, "The map service's answer is not JSON."});
  QList<MapItem> items;
  if (document.isArray()) {
    for (const QJsonValue& value : document.array())
      if (auto item = placeFrom(value.toObject())) items << *item;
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
  const auto duration = routes.isEmpty() ? std::nullopt : number(routes.first().toObject()["duration"]);
  if (answer["code"].toString() != "Ok" || !duration || *duration < 0)
    return std::unexpected(Error{Error::Kind::NoRoute, answer["message"].toString()});
  return Route{*duration, number(routes.first().toObject()["distance"]).value_or(0)};
}

}  // namespace

struct MapService::Pending {
  QUrl url;
  bool cached = false;
  QNetworkReply* reply = nullptr;
  std::function<void(std::expected<QByteArray, Error>)> done;
};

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
}

MapService::~MapService() {
  for (const auto& pending : std::as_const(pending_))
    if (pending->reply) pending->reply->abort();
}

QString MapService::userAgent() { return QString("Quenby/%1 (desktop calendar)").arg(QUENBY_VERSION); }

MapService::Ticket MapService::search(const QString& query, const Region& region, ItemsAnswer answer) {
  QUrl url = endpoint(settings_.searchAddress, "/search");
  QUrlQuery parameters;
  parameters.addQueryItem("q", query);
  parameters.addQueryItem("format", "jsonv2");
  parameters.addQueryItem("addressdetails", "1");
  parameters.addQueryItem("limit", "10");
  if (region.isUsable()) {
    const Coordinate c = region.center;
    const double dLat = region.latitudeDelta / 2, dLon = region.longitudeDelta / 2;
    parameters.addQueryItem("viewbox", QString("%1,%2,%3,%4")
                                           .arg(c.longitude - dLon, 0, 'f', 6)
                                           .arg(c.latitude + dLat, 0, 'f', 6)
                                           .arg(c.longitude + dLon, 0, 'f', 6)
                                           .arg(c.latitude - dLat, 0, 'f', 6));
  }
  url.setQuery(parameters);
  return start(url, true, true, [answer = std::move(answer)](std::expected<QByteArray, Error> body) {
    answer(body ? placesFrom(*body) : std::unexpected(body.error()));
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
  parameters.addQueryItem("lat", QString::number(coordinate.latitude, 'f', 6));
  parameters.addQueryItem("lon", QString::number(coordinate.longitude, 'f', 6));
  parameters.addQueryItem("format", "jsonv2");
  parameters.addQueryItem("addressdetails", "1");
  url.setQuery(parameters);
  return start(url, true, true, [answer = std::move(answer)](std::expected<QByteArray, Error> body) {
    answer(body ? placesFrom(*body) : std::unexpected(body.error()));
  });
}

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
  return start(url, false, false, [answer = std::move(answer)](std::expected<QByteArray, Error> body) {
    if (body) return answer(routeFrom(*body));
    // A router asked for a profile it does not serve answers 400 with its code.
    if (body.error().kind == Error::Kind::BadAnswer && body.error().message.startsWith('{'))
      return answer(routeFrom(body.error().message.toUtf8()));
    answer(std::unexpected(body.error()));
  });
}

MapService::Ticket MapService::tile(int zoom, int x, int y, TileAnswer answer) {
  QString address = settings_.tileAddress;
  address.replace("{z}", QString::number(zoom))
      .replace("{x}", QString::number(x))
      .replace("{y}", QString::number(y));
  return start(QUrl(address), false, true,
               [answer = std::move(answer)](std::expected<QByteArray, Error> body) {
                 if (!body) return answer(std::unexpected(body.error()));
                 QImage image;
                 if (!image.loadFromData(*body))
                   return answer(std::unexpected(Error{Error::Kind::BadAnswer, "The tile is not an image."}));
                 answer(image);
               });
}

void MapService::cancel(Ticket ticket) {
  const auto pending = pending_.take(ticket);
  if (!pending) return;
  std::erase(searchQueue_, ticket);
  if (pending->reply) {
    pending->reply->disconnect(this);
    pending->reply->abort();
    pending->reply->deleteLater();
  }
}

MapService::Ticket MapService::start(QUrl url, bool rateLimited, bool cached,
                                     std::function<void(std::expected<QByteArray, Error>)> done) {
  const Ticket ticket = nextTicket_++;
  auto pending = std::make_shared<Pending>(Pending{url, cached, nullptr, std::move(done)});
  pending_.insert(ticket, pending);
  if (cached) {
    const QFileInfo file(cachePath(url));
    if (file.exists() && file.lastModified().secsTo(QDateTime::currentDateTime()) < settings_.cacheLifetime) {
      QFile cache(file.filePath());
      if (cache.open(QIODevice::ReadOnly)) {
        const QByteArray body = cache.readAll();
        foundation::dispatch::mainAsync([this, ticket, body, guard = QPointer(this)] {
          if (!guard) return;
          if (auto taken = pending_.take(ticket)) taken->done(body);
        });
        return ticket;
      }
    }
  }
  if (!rateLimited) {
    send(ticket);
  } else {
    searchQueue_.push_back(ticket);
    sendNextSearch();
  }
  return ticket;
}

void MapService::sendNextSearch() {
  if (searchQueue_.empty() || searchTimer_.isActive()) return;
  const qint64 intervalMs = qint64(settings_.searchInterval * 1000);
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
  QNetworkRequest request(pending->url);
  request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
  request.setTransferTimeout(int(settings_.timeoutSeconds * 1000));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = network_->get(request);
  pending->reply = reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
    if (received > kMaxAnswerSize) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, ticket, reply] {
    reply->deleteLater();
    const auto taken = pending_.take(ticket);
    if (!taken) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body =
        reply->isOpen() && reply->bytesAvailable() <= kMaxAnswerSize ? reply->readAll() : QByteArray();
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
      return taken->done(
          std::unexpected(Error{Error::Kind::Timeout, "The map service did not answer in time."}));
    if (status >= 400 && status < 500)  // kept for callers that read a service's own refusal
      return taken->done(std::unexpected(Error{Error::Kind::BadAnswer, QString::fromUtf8(body.left(4096))}));
    if (reply->error() != QNetworkReply::NoError)
      return taken->done(std::unexpected(Error{Error::Kind::Offline, reply->errorString()}));
    if (taken->cached) {
      const QString path = cachePath(taken->url);
      QDir().mkpath(QFileInfo(path).path());
      QSaveFile file(path);
      if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size()) file.commit();
    }
    taken->done(body);
  });
}

QString MapService::cachePath(const QUrl& url) const {
  const QByteArray key = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex();
  return settings_.cacheFolder + "/" + key.left(2) + "/" + key.mid(2);
}

QPointF worldPixel(Coordinate coordinate, int zoom) {
  const double size = 256.0 * std::pow(2.0, zoom);
  const double latitude = std::clamp(coordinate.latitude, -85.05112878, 85.05112878);
  const double sine = std::sin(qDegreesToRadians(latitude));
  const double x = (coordinate.longitude + 180.0) / 360.0 * size;
  const double y = (0.5 - std::log((1 + sine) / (1 - sine)) / (4 * M_PI)) * size;
  return {x, y};
}

Coordinate coordinateAt(QPointF pixel, int zoom) {
  const double size = 256.0 * std::pow(2.0, zoom);
  const double longitude = pixel.x() / size * 360.0 - 180.0;
  const double n = M_PI - 2.0 * M_PI * pixel.y() / size;
  return {qRadiansToDegrees(std::atan(std::sinh(n))), std::remainder(longitude, 360.0)};
}

}  // namespace maps
