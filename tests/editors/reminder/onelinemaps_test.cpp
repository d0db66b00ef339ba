/*
 * Exercises the map search behind the one-line reminder entry against local HTTP servers instead
 * of a real map service. mapSearchOver wraps a maps::MapService in a callback-style search, which
 * answers with a list of places or with nothing when the search failed. Answers come through the
 * event loop, so the tests start a search, capture its result and wait for it.
 */
#include "editors/reminder/onelinemaps.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/foundation/dispatch.h"
#include "platform/maps/mapservice.h"
#include "tests/support/environment.h"
#include "tests/support/httpstandin.h"
#include "tests/support/rawhttpserver.h"

namespace {

TEST(OneLineMapSearchTest, typedPlacesAreSearchedWithoutRegionAndFailuresAnswerNothing) {
  testsupport::ScopedXdg xdg;
  testsupport::HttpStandIn server;
  server.setHandler([](const QString&, const QUrlQuery& query) -> testsupport::HttpStandIn::Answer {
    if (query.queryItemValue("q") == "broken") return {200, "not json"};
    // The second entry has a latitude that is no number, so one place is expected from two
    // entries.
    return {200, R"([{"lat":"52.5","lon":"13.4","name":"Hardware store"},{"lat":"x","lon":"1"}])"};
  });
  maps::Settings settings;
  settings.searchAddress = server.address();
  settings.cacheFolder = xdg.home() + "/cache";
  settings.searchInterval = 0;
  maps::MapService service(settings);
  const oneline::MapSearch search = oneline::mapSearchOver(service);

  // The outer optional tells whether the callback has run, the inner one whether it brought a
  // list. A failed search therefore sets the outer and leaves the inner empty.
  std::optional<std::optional<QList<oneline::MapPlace>>> found, failed;
  search("Hardware store", [&](auto places) { found = places; });
  search("broken", [&](auto places) { failed = places; });
  QTRY_VERIFY_WITH_TIMEOUT(found && failed, 10000);
  ASSERT_TRUE(found->has_value());
  ASSERT_EQ((*found)->size(), 1);
  EXPECT_DOUBLE_EQ((*found)->at(0).location->latitude, 52.5);
  EXPECT_FALSE(failed->has_value());
  EXPECT_FALSE(QUrlQuery(server.requests().first()).hasQueryItem("viewbox"));
}

// A typed place whose search never ends is no lost item: by the deadline the item is made
// without the place, also when the map service goes away meanwhile.
TEST(OneLineMapSearchTest, aSearchThatDripsEndsByTheDeadlineAndTheItemIsMadeWithoutThePlace) {
  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::RawHttpServer drip(500, testsupport::RawHttpServer::drip());
  maps::Settings settings;
  settings.searchAddress = drip.address();
  settings.cacheFolder = xdg.home() + "/cache";
  settings.searchInterval = 0;
  // The dripping answer never completes by itself, so this one second has to end the search well
  // within the five seconds waited below.
  settings.timeoutSeconds = 1;
  auto service = std::make_unique<maps::MapService>(settings);

  oneline::Context context;
  auto list = std::make_shared<calendarstore::Calendar>();
  list->title = "Reminders";
  list->source = std::make_shared<calendarstore::Source>();
  context.calendars = {list};
  context.defaultCalendar = list;
  context.mapSearch = oneline::mapSearchOver(*service);
  calendarstore::ReminderPtr made;
  oneline::parseReminder("Buy paint tomorrow 5pm Hardware store", context,
                         [&](calendarstore::ReminderPtr r) { made = r; });
  QTRY_VERIFY_WITH_TIMEOUT(made, 5000);
  EXPECT_EQ(made->location, "Hardware store");
  ASSERT_EQ(made->alarms.size(), 1);
  EXPECT_FALSE(made->alarms[0].structuredLocation);

  std::optional<std::optional<QList<oneline::MapPlace>>> orphaned;
  context.mapSearch("Hardware store", [&](auto places) { orphaned = places; });
  foundation::dispatch::runMainUntilIdle();
  // Destroys the service after a search was handed to it. The callback must still run, with
  // nothing, or a parse waiting for it would never finish.
  service.reset();
  QTRY_VERIFY_WITH_TIMEOUT(orphaned, 5000);
  EXPECT_FALSE(orphaned->has_value());
}

}  // namespace
