/*
 * Checks the link that mapLink builds for a place in each of three map services, numbered 0 to 2,
 * and when there is a place to show at all. A place may have a text, a coordinate or both, and the
 * form of the link depends on which it has. Most tests run a table of places against the full
 * encoded link. The rest cover how coordinates are written as text and what hasMapPlace tells the
 * menus.
 */
#include "popover/mapslinks.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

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
  // With both parts, service 0 keeps only the point, while 1 and 2 put text and point into the
  // link. For a point alone, service 1 writes six decimals where the others write the short form.
  // A number outside 0 to 2 or an empty place gives no link, and the title "Coffee" shows up in
  // none.
  const Row rows[] = {
      {0, both, "geo:48.2102,16.3656"},
      {0, pointOnly, "geo:48.0,-16.5"},
      {0, textOnly, "geo:0,0?q=Caf%C3%A9%20Zentral%205"},
      {1, both, "https://www.google.com/maps/place/Caf%C3%A9%20Zentral%205/@48.2102,16.3656"},
      {1, textOnly, "https://www.google.com/maps?q=Caf%C3%A9%20Zentral%205"},
      {1, pointOnly, "https://www.google.com/maps?q=48.000000,-16.500000"},
      {2, both, "https://wego.here.com/directions/mix/Caf%C3%A9%20Zentral%205?map=48.2102,16.3656,15,normal"},
      {2, textOnly, "https://wego.here.com/search/Caf%C3%A9%20Zentral%205"},
      {2, pointOnly, "https://wego.here.com/?map=48.0,-16.5,15,normal"},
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
    // The fully encoded form is compared because the default text form of QUrl shows some escapes
    // decoded, which would hide a missing one.
    EXPECT_EQ(link->toString(QUrl::FullyEncoded).toStdString(), row.link);
  }
}

TEST(MapsLinks, aSlashOrQuestionMarkInThePlaceStaysInsideTheLink) {
  const Place place{"a/b?c#d", Coordinate{1, 2}, ""};
  // The path is read encoded as well: decoded, "%2F" would look like a slash that parts the path.
  // The whole numbers 1 and 2 are written "1.0" and "2.0".
  EXPECT_EQ(popover::mapLink(1, place)->path(QUrl::FullyEncoded), "/maps/place/a%2Fb%3Fc%23d/@1.0,2.0");
}

// A place given only as text is searched for as one query value: "&", "+", "=" and "#" are
// part of the place, not of the link.
TEST(MapsLinks, aPlaceTextIsSearchedForWhole) {
  struct Row {
    const char* text;
    int service;
    const char* link;
  };
  const Row rows[] = {
      {"Smith & Wesson, Main St", 0, "geo:0,0?q=Smith%20%26%20Wesson%2C%20Main%20St"},
      {"Smith & Wesson, Main St", 1, "https://www.google.com/maps?q=Smith%20%26%20Wesson%2C%20Main%20St"},
      {"Smith & Wesson, Main St", 2, "https://wego.here.com/search/Smith%20%26%20Wesson%2C%20Main%20St"},
      {"C++ meetup", 1, "https://www.google.com/maps?q=C%2B%2B%20meetup"},
      {"a=b #3", 1, "https://www.google.com/maps?q=a%3Db%20%233"},
      {"a/b?c", 2, "https://wego.here.com/search/a%2Fb%3Fc"},
  };
  for (const Row& row : rows) {
    const auto link = popover::mapLink(row.service, Place{row.text, std::nullopt, "Title"});
    ASSERT_TRUE(link) << row.text;
    EXPECT_EQ(link->toString(QUrl::FullyEncoded).toStdString(), row.link) << row.text;
    // Reads the value back as the receiver of the link would. A bare "&" would cut "Smith &
    // Wesson" short, and a bare "#" would end the query of "a=b #3" early.
    const QUrlQuery query(link->query());
    if (row.service == 1) {
      EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), row.text);
    }
  }
}

TEST(MapsLinks, coordinatesAreTheShortestTextThatReadsBackInPlainDecimals) {
  struct Row {
    double value;
    const char* text;
  };
  // A whole number keeps one decimal, and a small one is written out: -4e-05 becomes "-0.00004",
  // since its shortest form would have an exponent.
  for (const Row& row :
       {Row{52.0, "52.0"}, Row{0.1, "0.1"}, Row{-13.404954, "-13.404954"}, Row{-4e-05, "-0.00004"},
        Row{1.5e-7, "0.00000015"}, Row{0.0, "0.0"}, Row{-180.0, "-180.0"}})
    EXPECT_EQ(popover::coordinateText(row.value), row.text) << row.value;
  // Both numbers would be written with an exponent by default, so this shows that the links use
  // the plain form too.
  const Place nearNullIsland{"Buoy", Coordinate{-4e-05, 1e-05}, ""};
  EXPECT_EQ(popover::mapLink(0, nearNullIsland)->toString(), "geo:-0.00004,0.00001");
  EXPECT_EQ(popover::mapLink(2, nearNullIsland)->toString(),
            "https://wego.here.com/directions/mix/Buoy?map=-0.00004,0.00001,15,normal");
}

// Every menu that offers the map offers it for a place given as text too.
TEST(MapsLinks, aPlaceTextAloneIsAPlaceForTheMenus) {
  auto textOnly = std::make_shared<calendarstore::Event>();
  textOnly->location = "Main St 5";
  auto nowhere = std::make_shared<calendarstore::Event>();
  // A location of nothing but spaces counts as no place.
  nowhere->location = "  ";
  auto pinned = std::make_shared<calendarstore::Event>();
  // This event has no location text, so the coordinate alone must be enough.
  pinned->structuredLocation = calendarstore::StructuredLocation{};
  pinned->structuredLocation->geoLocation = Coordinate{1, 2};
  EXPECT_TRUE(hasMapPlace(std::make_shared<VMEvent>(textOnly), nullptr));
  EXPECT_TRUE(hasMapPlace(std::make_shared<VMEvent>(pinned), nullptr));
  EXPECT_FALSE(hasMapPlace(std::make_shared<VMEvent>(nowhere), nullptr));
  auto reminder = std::make_shared<calendarstore::Reminder>();
  reminder->location = "Pharmacy";
  EXPECT_TRUE(hasMapPlace(nullptr, std::make_shared<VMReminder>(reminder)));
  EXPECT_FALSE(hasMapPlace(nullptr, nullptr));
}

}  // namespace
