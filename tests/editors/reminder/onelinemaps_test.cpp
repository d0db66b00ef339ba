#include "editors/reminder/onelinemaps.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/maps/mapservice.h"
#include "tests/support/environment.h"
#include "tests/support/httpstandin.h"

namespace {

TEST(OneLineMapSearchTest, typedPlacesAreSearchedWithoutRegionAndFailuresAnswerNothing) {
  testsupport::ScopedXdg xdg;
  testsupport::HttpStandIn server;
  server.setHandler([](const QString&, const QUrlQuery& query) -> testsupport::HttpStandIn::Answer {
    if (query.queryItemValue("q") == "broken") return {200, "not json"};
    return {200, R"([{"lat":"52.5","lon":"13.4","name":"Hardware store"},{"lat":"x","lon":"1"}])"};
  });
  maps::Settings settings;
  settings.searchAddress = server.address();
  settings.cacheFolder = xdg.home() + "/cache";
  settings.searchInterval = 0;
  maps::MapService service(settings);
  const oneline::MapSearch search = oneline::mapSearchOver(service);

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

}  // namespace
