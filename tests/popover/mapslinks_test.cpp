#include "popover/mapslinks.h"

#include <gtest/gtest.h>

namespace {

using calendarstore::Coordinate;
using popover::Place;

TEST(MapsLinks, eachServiceWithAndWithoutACoordinate) {
  const Place both{"Café Zentral 5", Coordinate{48.2102, 16.3656}, "Coffee"};
  const Place textOnly{"Café Zentral 5", std::nullopt, "Coffee"};
  const Place pointOnly{"", Coordinate{48.0, -16.5}, "Coffee"};
  struct Row {
    int service;
    Place place;
    const char* link;  // nullptr: nothing opens
  };
  const Row rows[] = {
      {0, both, "geo:48.2102,16.3656"},
      {0, pointOnly, "geo:48.0,-16.5"},
      {0, textOnly, "geo:0,0?q=Caf%C3%A9%20Zentral%205"},
      {1, both, "https://www.google.com/maps/place/Caf%C3%A9%20Zentral%205/@48.2102,16.3656"},
      {1, textOnly, "https://www.google.com/maps?q=Caf%C3%A9%20Zentral%205"},
      {1, pointOnly, nullptr},
      {2, both, "https://wego.here.com/directions/mix/Caf%C3%A9%20Zentral%205?map=48.2102,16.3656,15,normal"},
      {2, textOnly, "https://wego.here.com/search/Caf%C3%A9%20Zentral%205"},
      {2, pointOnly, nullptr},
      {3, both, nullptr},
      {-1, both, nullptr},
      {0, Place{}, nullptr},
  };
  for (const Row& row : rows) {
    const auto link = popover::mapLink(row.service, row.place);
    if (!row.link) {
      EXPECT_FALSE(link) << row.service << " " << row.place.text.toStdString();
      continue;
    }
    ASSERT_TRUE(link) << row.link;
    EXPECT_EQ(link->toString(QUrl::FullyEncoded).toStdString(), row.link);
  }
}

TEST(MapsLinks, aSlashOrQuestionMarkInThePlaceStaysInsideTheLink) {
  const Place place{"a/b?c#d", Coordinate{1, 2}, ""};
  EXPECT_EQ(popover::mapLink(1, place)->path(QUrl::FullyEncoded), "/maps/place/a%2Fb%3Fc%23d/@1.0,2.0");
}

TEST(MapsLinks, coordinatesAreTheShortestTextThatReadsBack) {
  EXPECT_EQ(popover::coordinateText(52.0), "52.0");
  EXPECT_EQ(popover::coordinateText(0.1), "0.1");
  EXPECT_EQ(popover::coordinateText(-13.404954), "-13.404954");
}

}  // namespace
