/*
 * Gives tests a real map service whose search, route and tile requests all go to a local server.
 * The constructor installs the answering function, fills in the settings from the server's address
 * and builds the service last, from the finished settings. Replies are chosen by path and then by
 * query, and the public fields are read at each request, so a test can change them between
 * requests.
 */
#pragma once
// The map services answered from recordings by a local server, for the panels' tests.

#include <QBuffer>
#include <QImage>

#include "platform/maps/mapservice.h"
#include "tests/support/httpstandin.h"

namespace panelstest {

// Draws white lines every 32 pixels, at 0, 32 and so on up to 224, in both directions. Having
// lines at 0 but none at 255 lets neighbouring tiles join into one even grid.
inline QByteArray tilePng() {
  QImage image(256, 256, QImage::Format_RGB32);
  image.fill(QColor(170, 211, 223));
  for (int i = 0; i < 256; i += 32) {
    for (int j = 0; j < 256; ++j) {
      image.setPixelColor(i, j, QColor(255, 255, 255));
      image.setPixelColor(j, i, QColor(255, 255, 255));
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Places: "cafe" finds three (far, near, middle from 52.52/13.405), "none" finds nothing,
// anything else finds one. Routes: driving 25 min 40 s, walking by the `walking` seconds.
class MapStandIn {
 public:
  explicit MapStandIn(const QString& cacheFolder) {
    server.setHandler([this](const QString& path, const QUrlQuery& query) { return answer(path, query); });
    settings.searchAddress = server.address();
    settings.routeAddress = server.address();
    settings.tileAddress = server.address() + "/tiles/{z}/{x}/{y}.png";
    settings.cacheFolder = cacheFolder;
    settings.searchInterval = 0;
    settings.timeoutSeconds = 2;
    service = std::make_unique<maps::MapService>(settings);
  }

  testsupport::HttpStandIn::Answer answer(const QString& path, const QUrlQuery& query) {
    if (path == "/search") {
      const QString q = query.queryItemValue("q");
      if (q == "none") return {200, "[]"};
      if (q == "tokyo")
        return {
            200,
            R"([{"lat":"35.68","lon":"139.77","name":"Tokyo Station","display_name":"Tokyo Station, Marunouchi, Tokyo",
                          "extratags":{"timezone":"Asia/Tokyo"}}])"};
      // The farthest place comes first, so sorting by distance visibly changes the order. The last
      // has address fields in place of a display name, which exercises the other way of building
      // its second line.
      if (q == "cafe")
        return {
            200,
            R"([{"lat":"52.60","lon":"13.405","name":"Far Cafe","display_name":"Far Cafe, Nordweg 1, Berlin"},
                        {"lat":"52.521","lon":"13.405","name":"Near Cafe","display_name":"Near Cafe, Mitte, Berlin"},
                        {"lat":"52.55","lon":"13.405","name":"Mid Cafe","address":{"road":"Mittelweg","city":"Berlin"}}])"};
      return {200, QByteArray(R"([{"lat":"52.5","lon":"13.4","name":")") + q.toUtf8() +
                       R"(","display_name":")" + q.toUtf8() + R"(, Somewhere 1, Berlin"}])"};
    }
    // Must come before the general reverse case, which would otherwise answer for Tokyo too.
    // Matching a prefix accepts a latitude sent with more digits.
    if (path == "/reverse" && query.queryItemValue("lat").startsWith("35.68"))
      return {200, R"({"lat":"35.68","lon":"139.77","name":"","display_name":"Marunouchi 1, Tokyo, Japan",
                       "extratags":{"timezone":"Asia/Tokyo"}})"};
    if (path == "/reverse")
      return {
          200,
          R"({"lat":"52.52","lon":"13.405","name":"","display_name":"Alexanderplatz 1, 10178 Berlin, Germany"})"};
    if (path.startsWith("/route/v1/driving/")) {
      // Counted before the hold is checked, so held requests count as well.
      ++drivingRequests;
      if (holdDriving) return {200, {}, {}, true};
      return {200, R"({"code":"Ok","routes":[{"duration":1540.0}]})"};
    }
    if (path.startsWith("/route/v1/foot/"))
      return {200,
              QByteArray(R"({"code":"Ok","routes":[{"duration":)") + QByteArray::number(walking) + "}]}"};
    if (path.startsWith("/tiles/")) return {200, tilePng(), "image/png"};
    return {404, "{}"};
  }

  testsupport::HttpStandIn server;
  maps::Settings settings;
  std::unique_ptr<maps::MapService> service;
  // One second short of an hour, 59 min 59 s, to test rounding at that edge.
  double walking = 3599.0;
  bool holdDriving = false;
  int drivingRequests = 0;
};

}  // namespace panelstest
