/*
 * Drives the map service against local HTTP servers: place search, reverse geocoding, directions
 * and tiles, together with its caches, request spacing, timeouts and size limits. Requests return
 * at once and answer through a callback; a test lets the callback fill an optional and waitFor
 * runs the event loop until it is set. The fixture's server replies from a fixed table unless a
 * test installs its own handler. Further tests cover settings, map geometry, cache pruning and the
 * memory bound of the map widget.
 */
#include "platform/maps/mapservice.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/foundation/userdefaults.h"
#include "platform/maps/mapwidget.h"
#include "tests/support/environment.h"
#include "tests/support/httpstandin.h"
#include "tests/support/rawhttpserver.h"

namespace {

using maps::Error;
using maps::MapItem;
using maps::MapService;
using testsupport::HttpStandIn;

// Two usable places and one whose latitude is no number, so the answer also tests that a bad entry
// is dropped without losing the others. Only the first has a structured address.
const QByteArray kSearchAnswer = R"([
  {"lat":"51.5007","lon":"-0.1246","name":"Big Ben",
   "display_name":"Big Ben, Bridge Street, Westminster, London, SW1A 0AA, United Kingdom",
   "address":{"road":"Bridge Street","city":"London","state":"England","postcode":"SW1A 0AA","country":"United Kingdom"}},
  {"lat":"51.5014","lon":"-0.1419","name":"Buckingham Palace","display_name":"Buckingham Palace, London"},
  {"lat":"not a number","lon":"1","name":"Broken"}
])";

// Builds the PNG in memory. The side length can be raised to get a valid image that is too large
// for a tile.
QByteArray tilePng(QColor color, int side = 256) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(color);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

maps::Settings settingsFor(const HttpStandIn& server, const QString& cacheFolder) {
  maps::Settings settings;
  settings.searchAddress = server.address();
  // The trailing slash is deliberate variety: the handler expects paths beginning with "/route/",
  // so the service must not produce a double slash from it.
  settings.routeAddress = server.address() + "/";
  settings.tileAddress = server.address() + "/tiles/{z}/{x}/{y}.png";
  settings.cacheFolder = cacheFolder;
  settings.timeoutSeconds = 1;
  // Short enough for quick tests, yet long enough for the spacing test to measure; the cancel test
  // waits longer than this too.
  settings.searchInterval = 0.3;
  return settings;
}

// Chooses the reply by path. A few inputs select special cases: the query "garbage", a latitude
// starting with "0.0", and the route profiles "foot" and "slow". Unknown paths get 404.
HttpStandIn::Answer recorded(const QString& path, const QUrlQuery& query) {
  if (path == "/search") {
    if (query.queryItemValue("q") == "garbage") return {200, "<html>not json"};
    return {200, kSearchAnswer};
  }
  if (path == "/reverse") {
    // The service reports an unknown place with status 200 and an error field, so the status alone
    // does not show that nothing was found.
    if (query.queryItemValue("lat").startsWith("0.0")) return {200, R"({"error":"Unable to geocode"})"};
    return {200, R"({"lat":"48.8584","lon":"2.2945","name":"Tour Eiffel",
                     "display_name":"Tour Eiffel, Avenue Gustave Eiffel, Paris, France"})"};
  }
  if (path.startsWith("/route/v1/driving/"))
    return {200, R"({"code":"Ok","routes":[{"duration":1259.7,"distance":9000}]})"};
  if (path.startsWith("/route/v1/foot/"))
    return {400, R"({"code":"InvalidService","message":"profile not found"})"};
  if (path.startsWith("/route/v1/slow/")) return {200, {}, {}, true};
  if (path.startsWith("/tiles/")) return {200, tilePng(Qt::green), "image/png"};
  return {404, "{}"};
}

template <typename T>
T waitFor(std::optional<T>& slot) {
  // Runs the event loop in short steps until the callback has filled the slot, for at most 20
  // seconds. On expiry it records a failure and returns a default value. For std::expected that is
  // an empty success, so the checks after it can still pass, but the test has failed already.
  QElapsedTimer timer;
  timer.start();
  while (!slot && timer.elapsed() < 20000) QTest::qWait(10);
  EXPECT_TRUE(slot.has_value());
  return slot.value_or(T{});
}

class MapServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { server.setHandler(recorded); }
  // The order of the members matters: the service is built from the server's address and the
  // folder below, and being declared last it is destroyed first.
  testsupport::ScopedXdg xdg;
  HttpStandIn server;
  MapService service{settingsFor(server, xdg.home() + "/cache")};
};

TEST_F(MapServiceTest, searchReadsPlacesWithTheirAddressesAndSendsTheProgramsName) {
  std::optional<std::expected<QList<MapItem>, Error>> answer;
  service.search("big ben", maps::regionAround({51.5, -0.12}, 500, 500),
                 [&](auto result) { answer = result; });
  const auto result = waitFor(answer);
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->size(), 2);  // the place without a position is left out
  const MapItem& ben = result->at(0);
  EXPECT_EQ(ben.name, "Big Ben");
  EXPECT_DOUBLE_EQ(ben.placemark.coordinate.latitude, 51.5007);
  // The lines come from the display name without its leading "Big Ben", which would only repeat
  // the item's name.
  EXPECT_EQ(ben.placemark.formattedAddressLines.join(", "),
            "Bridge Street, Westminster, London, SW1A 0AA, United Kingdom");
  EXPECT_EQ(ben.placemark.postalAddress->postalCode, "SW1A 0AA");
  EXPECT_TRUE(server.lastUserAgent().startsWith("Quenby/"));
  const QUrlQuery sent(server.requests().last());
  EXPECT_EQ(sent.queryItemValue("q"), "big ben");
  EXPECT_FALSE(sent.queryItemValue("viewbox").isEmpty());
}

TEST_F(MapServiceTest, searchWithoutUsableRegionSendsNoViewboxAndIsReadFromTheCacheAfter) {
  for (int round = 0; round < 2; ++round) {
    std::optional<std::expected<QList<MapItem>, Error>> answer;
    service.search("cafe", maps::Region{}, [&](auto result) { answer = result; });
    EXPECT_EQ(waitFor(answer)->size(), 2);
  }
  // Two equal searches but one request: the second was answered from the cache. An unusable region
  // must leave the viewbox out, not send an empty one.
  EXPECT_EQ(server.hits("/search"), 1);
  EXPECT_FALSE(QUrlQuery(server.requests().last()).hasQueryItem("viewbox"));
}

TEST_F(MapServiceTest, searchesAreSpacedByTheServicesInterval) {
  QList<qint64> arrivals;
  QElapsedTimer clock;
  clock.start();
  std::optional<int> done;
  int count = 0;
  // Three different queries, as equal ones could be answered from the cache without any spacing.
  for (const char* query : {"a", "b", "c"})
    service.search(query, {}, [&](auto) {
      arrivals << clock.elapsed();
      if (++count == 3) done = count;
    });
  waitFor(done);
  ASSERT_EQ(arrivals.size(), 3);
  // The first search may leave at once, so the third waits two intervals of 300 ms. The 50 ms
  // taken off allow for timer inaccuracy, which leaves 550 ms as the lower bound.
  EXPECT_GE(arrivals[2], 2 * 300 - 50);
}

TEST_F(MapServiceTest, malformedAnswerIsRefusedAsBadAnswer) {
  std::optional<std::expected<QList<MapItem>, Error>> answer;
  service.search("garbage", {}, [&](auto result) { answer = result; });
  const auto result = waitFor(answer);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Error::Kind::BadAnswer);
}

TEST_F(MapServiceTest, cancelledSearchNeverAnswers) {
  bool answered = false;
  const auto ticket = service.search("cafe", {}, [&](auto) { answered = true; });
  service.cancel(ticket);
  // Longer than the 300 ms search interval, so a search that was merely held back would have been
  // sent and answered by now.
  QTest::qWait(500);
  EXPECT_FALSE(answered);
}

TEST_F(MapServiceTest, reverseGeocodingGivesThePlaceOrNothing) {
  std::optional<std::expected<QList<MapItem>, Error>> found, nothing;
  service.reverseGeocode({48.8584, 2.2945}, [&](auto result) { found = result; });
  EXPECT_EQ(waitFor(found)->value(0).placemark.formattedAddressLines.join(", "),
            "Avenue Gustave Eiffel, Paris, France");
  // The handler recognises this place by a latitude beginning with "0.0", so the coordinate must
  // be sent in plain decimals and not as an exponent.
  service.reverseGeocode({0.0001, 0.0001}, [&](auto result) { nothing = result; });
  const auto empty = waitFor(nothing);
  // Finding nothing is a success with an empty list, which callers can tell from a failed request.
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->isEmpty());
}

TEST_F(MapServiceTest, directionsGiveTheRoutesTimeAndAnUnservedModeIsNoRoute) {
  std::optional<std::expected<maps::Route, Error>> car, walk;
  service.directions({51.5, -0.12}, {51.51, -0.1}, maps::TransportType::Automobile, 0,
                     [&](auto r) { car = r; });
  service.directions({51.5, -0.12}, {51.51, -0.1}, maps::TransportType::Walking, 0,
                     [&](auto r) { walk = r; });
  EXPECT_DOUBLE_EQ(waitFor(car)->expectedTravelTime, 1259.7);
  const auto walking = waitFor(walk);
  ASSERT_FALSE(walking.has_value());
  // The router's status 400 for a profile it does not serve becomes NoRoute, not a general
  // failure.
  EXPECT_EQ(walking.error().kind, Error::Kind::NoRoute);
  // The path has longitude before latitude, the reverse of the arguments, with six decimals. Both
  // requests carry the same points, and the check accepts either one.
  EXPECT_TRUE(server.requests().last().path().contains("-0.120000,51.500000;-0.100000,51.510000") ||
              server.requests().first().path().contains("-0.120000,51.500000;-0.100000,51.510000"));
}

TEST_F(MapServiceTest, aSilentRouterTimesOut) {
  maps::Settings settings = service.settings();
  // Leads the car route to the handler's "slow" path, which gives no answer, so the one-second
  // timeout has to end the request.
  settings.carProfile = "slow";
  MapService slow(settings);
  std::optional<std::expected<maps::Route, Error>> answer;
  slow.directions({1, 1}, {2, 2}, maps::TransportType::Automobile, 0, [&](auto r) { answer = r; });
  const auto result = waitFor(answer);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Error::Kind::Timeout);
}

TEST_F(MapServiceTest, aTileIsFetchedOnceThenReadFromTheDiskCache) {
  for (int round = 0; round < 2; ++round) {
    // Leaving out the old object also leaves out whatever it held in memory, so the second round
    // can be served only from disk.
    MapService fresh(service.settings());  // a new process would find the disk cache too
    std::optional<std::expected<QImage, Error>> tile;
    fresh.tile(3, 4, 2, [&](auto t) { tile = t; });
    const auto image = waitFor(tile);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixelColor(10, 10), QColor(Qt::green));
  }
  // One request for two rounds, and the path shows the order of the arguments: zoom, x, y.
  EXPECT_EQ(server.hits("/tiles/3/4/2.png"), 1);
  int files = 0;
  for (QDirIterator it(xdg.home() + "/cache", QDir::Files, QDirIterator::Subdirectories); it.hasNext();
       it.next())
    ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(MapServiceTest, offlineEveryRequestAnswersAnErrorPromptly) {
  // Nothing listens on the address any more. Both kinds of request must still call back, or a
  // caller would wait without end.
  server.close();
  std::optional<std::expected<QList<MapItem>, Error>> search;
  std::optional<std::expected<QImage, Error>> tile;
  service.search("x", {}, [&](auto r) { search = r; });
  service.tile(1, 0, 0, [&](auto t) { tile = t; });
  EXPECT_FALSE(waitFor(search).has_value());
  EXPECT_FALSE(waitFor(tile).has_value());
}

TEST(MapSettingsTest, addressesComeFromTheSettingsAndOnlyHttpIsTaken) {
  testsupport::ScopedXdg xdg;
  auto& defaults = foundation::UserDefaults::suite("maps-settings-test");
  defaults.set(QString("https://tiles.example.org/{z}/{x}/{y}.png"), maps::Settings::kTileAddressKey);
  // A file address must not be taken over: the search address falls back to the built-in one, just
  // like the route address, which was not set at all.
  defaults.set(QString("file:///etc/passwd"), maps::Settings::kSearchAddressKey);
  const maps::Settings settings = maps::Settings::fromDefaults(defaults);
  EXPECT_EQ(settings.tileAddress, "https://tiles.example.org/{z}/{x}/{y}.png");
  EXPECT_EQ(settings.searchAddress, maps::Settings().searchAddress);
  EXPECT_EQ(settings.routeAddress, maps::Settings().routeAddress);
  // Suites are shared by name within the process, so the values would otherwise still be there for
  // whoever opens this suite next.
  defaults.removeObject(maps::Settings::kTileAddressKey);
  defaults.removeObject(maps::Settings::kSearchAddressKey);
}

TEST(MapGeometryTest, mercatorRoundTripsAndRegionsAroundInvalidCentresAreNone) {
  const maps::Coordinate paris{48.8566, 2.3522};
  const maps::Coordinate back = maps::coordinateAt(maps::worldPixel(paris, 15), 15);
  EXPECT_NEAR(back.latitude, paris.latitude, 1e-9);
  EXPECT_NEAR(back.longitude, paris.longitude, 1e-9);
  EXPECT_FALSE(maps::regionAround(maps::kInvalidCoordinate, 500, 500).isUsable());
  const maps::Region region = maps::regionAround(paris, 500, 500);
  // A degree of latitude is about 111195 metres, so 500 metres give roughly 0.0045 degrees.
  EXPECT_NEAR(region.latitudeDelta * 111195, 500, 1);
  // Degrees of longitude shrink with the cosine of the latitude, about 0.658 here, so the
  // longitude span must be wider, near 0.0068 degrees. Measuring the distance back shows that this
  // was taken into account.
  EXPECT_NEAR(maps::distance(paris, {48.8566, 2.3522 + region.longitudeDelta}), 500, 2);
}

// Like settingsFor, but takes a bare address for the raw servers and has no pause between
// searches, so the timing checks measure the answer alone.
maps::Settings settingsOver(const QString& address, const QString& cacheFolder) {
  maps::Settings settings;
  settings.searchAddress = address;
  settings.routeAddress = address;
  settings.tileAddress = address + "/tiles/{z}/{x}/{y}.png";
  settings.cacheFolder = cacheFolder;
  settings.timeoutSeconds = 1;
  settings.searchInterval = 0;
  return settings;
}

TEST(MapServiceLimitsTest, anAnswerThatDripsEndsByTheDeadline) {
  testsupport::ScopedXdg xdg;
  // The server keeps sending small pieces. A timeout that restarts with each piece would not fire,
  // so the limit must cover the whole answer.
  testsupport::RawHttpServer drip(500, testsupport::RawHttpServer::drip());
  MapService service(settingsOver(drip.address(), xdg.home() + "/cache"));
  QElapsedTimer clock;
  clock.start();
  std::optional<std::expected<QList<MapItem>, Error>> answer;
  service.search("cafe", {}, [&](auto result) { answer = result; });
  const auto result = waitFor(answer);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Error::Kind::Timeout);
  // The deadline is one second; the rest is room for a slow machine.
  EXPECT_LT(clock.elapsed(), 3000);
}

TEST(MapServiceLimitsTest, anEndlessAnswerIsCutAtItsCapAndSaysSo) {
  testsupport::ScopedXdg xdg;
  testsupport::RawHttpServer endless(1, testsupport::RawHttpServer::endless());
  maps::Settings settings = settingsOver(endless.address(), xdg.home() + "/cache");
  // The deadline is moved far out so that the size cap ends the request first; with one second the
  // result could be Timeout.
  settings.timeoutSeconds = 20;
  MapService service(settings);
  std::optional<std::expected<QImage, Error>> tile;
  std::optional<std::expected<QList<MapItem>, Error>> search;
  service.tile(3, 1, 1, [&](auto t) { tile = t; });
  service.search("cafe", {}, [&](auto r) { search = r; });
  const auto tileAnswer = waitFor(tile);
  const auto searchAnswer = waitFor(search);
  ASSERT_FALSE(tileAnswer.has_value());
  ASSERT_FALSE(searchAnswer.has_value());
  for (const Error& error : {tileAnswer.error(), searchAnswer.error()}) {
    EXPECT_EQ(error.kind, Error::Kind::TooLarge);
    EXPECT_EQ(error.message, "The map service's answer is too large.");
  }
}

// Gives a valid answer with numbered places of about 50 bytes each: 12000 make roughly 0.6 MB and
// 60000 roughly 3 MB. The first must pass the size limit and the second exceed it.
QByteArray placesAnswer(int count) {
  QByteArray body = "[";
  for (int i = 0; i < count; ++i)
    body += (i ? "," : "") + QByteArray(R"({"lat":"51.5","lon":"-0.12","name":"Place )") +
            QByteArray::number(i) + "\"}";
  return body + "]";
}

int cacheFiles(const QString& folder) {
  int files = 0;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++files;
  return files;
}

TEST_F(MapServiceTest, aCrowdedAnswerGivesTheFirstPlacesOnlyAndAnOversizedOneIsRefused) {
  server.setHandler([](const QString&, const QUrlQuery& query) -> HttpStandIn::Answer {
    return {200, placesAnswer(query.queryItemValue("q") == "crowd" ? 12000 : 60000)};
  });
  std::optional<std::expected<QList<MapItem>, Error>> crowd, huge;
  service.search("crowd", {}, [&](auto r) { crowd = r; });
  service.search("huge", {}, [&](auto r) { huge = r; });
  const auto crowded = waitFor(crowd);
  ASSERT_TRUE(crowded.has_value());
  // The surplus is cut off without an error, and the places kept are the first ones in the
  // service's order.
  EXPECT_EQ(crowded->size(), MapService::kMaxPlaces);
  EXPECT_EQ(crowded->first().name, "Place 0");
  const auto refused = waitFor(huge);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, Error::Kind::TooLarge);
}

// A captive portal answers 200 with its own page; a tile far larger than a tile is no tile.
TEST_F(MapServiceTest, answersThatAreNotWhatWasAskedForAreRefusedAndNeverCached) {
  // A correct PNG, so it can be refused only for its dimensions and not for failing to decode.
  const QByteArray giantPng = tilePng(Qt::red, 4096);
  server.setHandler([&](const QString& path, const QUrlQuery&) -> HttpStandIn::Answer {
    if (path.startsWith("/tiles/1/")) return {200, giantPng, "image/png"};
    return {200, "<html><body>Please log in to the hotel's network</body></html>", "text/html"};
  });
  // The second round repeats the same requests. Two hits for each path below show that no refused
  // answer was kept, in memory or on disk.
  for (int round = 0; round < 2; ++round) {
    std::optional<std::expected<QList<MapItem>, Error>> search;
    std::optional<std::expected<QImage, Error>> portalTile, giantTile;
    service.search("cafe", {}, [&](auto r) { search = r; });
    service.tile(2, 0, 0, [&](auto t) { portalTile = t; });
    service.tile(1, 0, 0, [&](auto t) { giantTile = t; });
    EXPECT_FALSE(waitFor(search).has_value());
    EXPECT_FALSE(waitFor(portalTile).has_value());
    const auto giantAnswer = waitFor(giantTile);
    ASSERT_FALSE(giantAnswer.has_value());
    EXPECT_EQ(giantAnswer.error().kind, Error::Kind::BadAnswer);
  }
  EXPECT_EQ(server.hits("/search"), 2);
  EXPECT_EQ(server.hits("/tiles/2/0/0.png"), 2);
  EXPECT_EQ(server.hits("/tiles/1/0/0.png"), 2);
  EXPECT_EQ(cacheFiles(xdg.home() + "/cache"), 0);
}

TEST(MapCacheTest, isPrunedByAgeThenOldestFirstToItsSize) {
  QTemporaryDir folder;
  const QDateTime now = QDateTime::currentDateTime();
  // Makes a file of the given size and age. The flush comes before the time is set because data
  // written later, on closing, would set the time to now again.
  auto file = [&](const QString& name, int kilobytes, int daysOld) {
    const QString path = folder.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(kilobytes * 1024, 'x'));
    out.flush();
    out.setFileTime(now.addDays(-daysOld), QFileDevice::FileModificationTime);
  };
  file("aa/expired", 1, 8);
  file("ab/old", 40, 5);
  file("ac/middle", 40, 3);
  file("ad/new", 40, 1);
  // The limits are seven days and 100 KiB. The file of eight days goes by age. The other three
  // hold 120 KiB, so the oldest goes next, and with 80 KiB left the pruning stops.
  maps::pruneCache(folder.path(), 7 * 86400.0, 100 * 1024);
  EXPECT_FALSE(QFile::exists(folder.filePath("aa/expired")));
  EXPECT_FALSE(QFile::exists(folder.filePath("ab/old")));
  EXPECT_TRUE(QFile::exists(folder.filePath("ac/middle")));
  EXPECT_TRUE(QFile::exists(folder.filePath("ad/new")));
}

// Panning across a large map keeps what it holds bounded by bytes: tiles of 512 pixels a
// side take a megabyte each once decoded.
TEST_F(MapServiceTest, aPannedMapKeepsItsTilesWithinItsByteBound) {
  const QByteArray png = tilePng(Qt::green, 512);
  server.setHandler([&](const QString&, const QUrlQuery&) -> HttpStandIn::Answer {
    return {200, png, "image/png"};
  });
  maps::MapWidget map(&service);
  map.resize(256, 256);
  map.show();
  for (int step = 0; step < 60; ++step) {
    // The spy is made before the move, so a signal sent during setCenter itself is caught as well;
    // the second half of the assertion accepts that case.
    QSignalSpy rendered(&map, &maps::MapWidget::renderingFinished);
    // The new centre lies 256 pixels to the right of the old one, a full width of the widget, so
    // each step brings a fresh view and 60 steps load many more tiles than the view shows.
    map.setCenter(map.coordinateAt(QPointF(128 + 256, 128)), 12);
    ASSERT_TRUE(rendered.wait(5000) || !rendered.isEmpty()) << step;
  }
  EXPECT_GT(map.tileCacheBytes(), 0);
  // The extra 4 MiB allow for four decoded tiles of 512 by 512 pixels at 4 bytes each.
  EXPECT_LE(map.tileCacheBytes(), maps::MapWidget::kMaxTileBytes + 4 * 1024 * 1024);
}

}  // namespace
