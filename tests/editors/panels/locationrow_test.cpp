/*
 * Follows a place through the location row, from typed text, a suggestion, a contact's address or
 * a click on the map to the text, coordinate and pin the row ends up with. The fixture supplies
 * the MapStandIn service and a fixed position of the computer, so the expected answers are known.
 * Searches answer later, so tests wait for a coordinate, a text or the end of isSearching. Text
 * and coordinate are held apart: typing drops the coordinate at once, and an answer that comes
 * later may fill in what is missing. Changes collects what the row tells its delegate.
 */
#include "editors/panels/locationrow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "editors/panels/mapservices.h"
#include "tests/editors/panels/mapstandin.h"
#include "tests/editors/panels/panelfixture.h"
#include "tests/support/typing.h"

namespace {

using panels::LocationRow;

// The flag of locationRowDidChange sorts the calls: true counts as a pick, false as an edit.
// mapShown keeps the last state told, not a count.
struct Changes : panels::LocationRowDelegate {
  void locationRowDidChange(bool collapseToolbar) override { (collapseToolbar ? picks : edits)++; }
  void locationRowMapShown(bool shown) override { mapShown = shown; }
  void locationRowOpenInMaps() override { ++opened; }
  void locationRowFoundTimeZone(const QString& zone) override { zones.append(zone); }
  int edits = 0, picks = 0, opened = 0;
  QStringList zones;
  bool mapShown = false;
};

class LocationRowTest : public panelstest::PanelTest {
 protected:
  // The surroundings are shared by the process, so the old ones are kept for TearDown. The first
  // function reads the member here at the time of the call, so a test could move the computer even
  // after its row is made.
  void SetUp() override {
    PanelTest::SetUp();
    saved = panels::Surroundings::shared();
    panels::Surroundings::shared() = {[this] { return here; }, [] { return true; }};
  }
  void TearDown() override {
    // The functions set in SetUp point into this fixture, so they must be gone before it is
    // destroyed.
    panels::Surroundings::shared() = saved;
    PanelTest::TearDown();
  }
  std::unique_ptr<LocationRow> row(maps::MapService& service) {
    auto made = std::make_unique<LocationRow>(service);
    made->delegate = &changes;
    made->resize(340, 240);
    return made;
  }

  panels::Surroundings saved;
  maps::Coordinate here{52.52, 13.405};
  // The cache is put under the test's own home folder, away from that of the user who runs the
  // tests.
  panelstest::MapStandIn maps{xdg.home() + "/cache"};
  Changes changes;
};

TEST_F(LocationRowTest, aChosenPlaceGivesItsTextAndPin) {
  struct Row {
    const char* name;
    maps::MapItem item;
    std::optional<QString> address;
    QString text;
  };
  maps::Placemark at;
  at.coordinate = {50.73, 7.1};
  at.formattedAddressLines = {"Gartenweg 3", "Bonn"};
  // A name already contained in the address is not repeated: Bonn with Gartenweg 3, Bonn gives the
  // address alone. With no address handed over, the lines of the placemark are joined with a comma
  // instead.
  const QList<Row> rows = {
      {"name and address", {"Cafe Blau", at}, QString("Gartenweg 3, Bonn"), "Cafe Blau, Gartenweg 3, Bonn"},
      {"address holding the name", {"Bonn", at}, QString("Gartenweg 3, Bonn"), "Gartenweg 3, Bonn"},
      {"no name", {"", at}, std::nullopt, "Gartenweg 3, Bonn"},
      {"name and an empty address", {"Cafe Blau", at}, QString(""), "Cafe Blau, "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new row for each case, so that no pin or text is left from the case before.
    auto place = row(*maps.service);
    place->locationsTableViewDidSelect(r.item, r.address);
    EXPECT_EQ(place->location->text(), r.text);
    EXPECT_EQ(place->currentLocation(), at.coordinate);
    EXPECT_EQ(place->map->annotations(), QList<maps::Coordinate>{at.coordinate});
    EXPECT_TRUE(place->mapShown());
    EXPECT_FALSE(place->openMap->isHidden());
  }
}

TEST_F(LocationRowTest, aContactAddressIsSearchedAndTheNearestAnswerGetsThePin) {
  auto place = row(*maps.service);
  // The empty placemark has no coordinate, so the address text must be searched before a pin can
  // be set.
  maps::MapItem contact{"Anna", {}};
  place->locationsTableViewDidSelect(contact, QString("cafe"));
  EXPECT_EQ(place->location->text(), "cafe");
  // The text is there at once, but the coordinate stays invalid until the search has answered.
  EXPECT_FALSE(maps::isValid(place->currentLocation()));
  QTRY_VERIFY_WITH_TIMEOUT(maps::isValid(place->currentLocation()), 10000);
  // The computer is at 52.52, so this cafe, 0.001 degrees further north, is roughly a hundred
  // metres away.
  EXPECT_EQ(place->currentLocation(), (maps::Coordinate{52.521, 13.405})) << "the near cafe";
  EXPECT_TRUE(place->mapSpinner->isHidden());
}

TEST_F(LocationRowTest, digitsStartNoSearchAndClearThePin) {
  auto place = row(*maps.service);
  // Gives the row a pin and a map first, so that there is something for the digits to clear.
  place->showPlace("Office", {52.5, 13.4});
  place->location->setText("123");
  place->textChanged();
  EXPECT_FALSE(maps::isValid(place->currentLocation()));
  EXPECT_TRUE(place->map->annotations().isEmpty());
  EXPECT_FALSE(place->mapShown());
  EXPECT_TRUE(place->eventLocationResults->isHidden());
  // With letters after the digits the same number does start a search, and the list shows without
  // waiting for an answer.
  place->location->setText("123 Main");
  place->textChanged();
  EXPECT_FALSE(place->eventLocationResults->isHidden());
}

TEST_F(LocationRowTest, aPickOnTheMapTakesTheAddressFoundAndKeepsTheTextWhenNoneIs) {
  auto place = row(*maps.service);
  place->showMap(true);
  place->location->setText("Somewhere");
  place->mapViewDidPick(52.52, 13.405);
  // The pick is reported at once, before the address of the point is known.
  EXPECT_EQ(changes.picks, 1);
  QTRY_COMPARE_WITH_TIMEOUT(place->location->text(), QString("Alexanderplatz 1, 10178 Berlin, Germany"),
                            10000);
  // The coordinate is the point that was clicked; the address found changes the text and nothing
  // else.
  EXPECT_EQ(place->currentLocation(), (maps::Coordinate{52.52, 13.405}));

  // Offline: the field keeps what it held, the point is still taken.
  maps::Settings nowhere = maps.settings;
  nowhere.searchAddress = "http://127.0.0.1:9";
  // Declared before the row that uses it, so it is destroyed after that row.
  maps::MapService offline(nowhere);
  auto other = row(offline);
  other->location->setText("On the lake");
  other->mapViewDidPick(52.43, 13.2);
  // A failed search has to end as well, or the row would go on searching for good.
  QTRY_VERIFY_WITH_TIMEOUT(!other->isSearching(), 10000);
  EXPECT_EQ(other->location->text(), "On the lake");
  EXPECT_EQ(other->currentLocation(), (maps::Coordinate{52.43, 13.2}));
}

TEST_F(LocationRowTest, aListWithoutPlacesClosesTheFieldAndKeepsWhatItHolds) {
  auto place = row(*maps.service);
  place->showPlace("Office", {52.5, 13.4});
  // Just the display is closed: the text and the coordinate stay inside the row, which is why
  // setSupported(true) below can bring the map back without a new search.
  place->setSupported(false, "Not supported by Exchange");
  EXPECT_FALSE(place->location->isEnabled());
  EXPECT_EQ(place->location->text(), "Office");
  EXPECT_FALSE(place->mapShown());
  EXPECT_TRUE(place->openMap->isHidden());
  place->setSupported(true, "Location");
  EXPECT_TRUE(place->mapShown());
  EXPECT_EQ(place->currentLocation(), (maps::Coordinate{52.5, 13.4}));
}

TEST_F(LocationRowTest, focusingTheFieldShowsTheMapAndASecondLaterCentresItOnTheComputer) {
  auto place = row(*maps.service);
  place->show();
  // The second argument tells whether editing begins or ends. The call is made directly, so the
  // test does not depend on real focus.
  place->textFieldEditingChanged(place->location, true);
  EXPECT_TRUE(place->mapShown());
  EXPECT_TRUE(changes.mapShown);
  // The map is centred after a delay of about a second, so three seconds leave room for a slow
  // machine.
  QTRY_VERIFY_WITH_TIMEOUT(maps::distance(place->map->region().center, here) < 50, 3000);
  // Editing ends with no place: the map goes again.
  place->textFieldEditingChanged(place->location, false);
  EXPECT_FALSE(place->mapShown());
  EXPECT_TRUE(place->openMap->isHidden());
}

TEST_F(LocationRowTest, aPlaceTellsItsZoneAndOnlyTheNewestOfTwoClicksApplies) {
  auto place = row(*maps.service);
  // A contact without a coordinate again, so the zone can come from nothing but the place that the
  // search finds.
  place->locationsTableViewDidSelect({"Anna", {}}, QString("tokyo"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !place->isSearching(); }, 5000));
  EXPECT_EQ(changes.zones, QStringList{"Asia/Tokyo"}) << "the found place's zone";
  EXPECT_EQ(place->location->text(), "tokyo") << "the contact's address stays the text";

  changes.zones.clear();
  // The first click is in Tokyo and the second in Berlin, sent before the first can be answered.
  // If both answers were applied, the text could end up in Tokyo and a zone would be reported.
  place->mapViewDidPick(35.68, 139.77);
  place->mapViewDidPick(52.52, 13.405);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !place->isSearching(); }, 5000));
  // isSearching may end with the newer search, so a late answer to the first click gets another
  // 200 ms to do harm.
  QTest::qWait(200);
  EXPECT_EQ(place->location->text(), "Alexanderplatz 1, 10178 Berlin, Germany");
  EXPECT_EQ(place->currentLocation(), (maps::Coordinate{52.52, 13.405}));
  EXPECT_TRUE(changes.zones.isEmpty()) << "the first click's answer is never applied";
}

}  // namespace

namespace {

// The row as a person uses it: keys one at a time to the focused field, a click on the text of
// a suggestion; what it then shows is the coordinate it holds.
TEST_F(LocationRowTest, aPlaceIsChosenByMouseOrKeysAndATextTypedOverItHasNoCoordinate) {
  struct Row {
    const char* name;
    QString typed;
    std::function<void(LocationRow&)> choose;  // none: no choice
    QString text;
    maps::Coordinate coordinate;
  };
  // Takes the index by value, because the returned function runs after clickRow has ended. The
  // click goes to the title label inside the cell, so the label must not swallow it.
  const auto clickRow = [](int index) {
    return [index](LocationRow& place) {
      auto* list = place.eventLocationResults->tableView;
      auto* cell = static_cast<panels::TableCellViewLocationResult*>(list->cellWidget(index, 0));
      QTest::mouseClick(cell->title, Qt::LeftButton, {}, cell->title->rect().center());
    };
  };
  const auto keys = [](QList<int> keys) { return [keys](LocationRow&) { testsupport::pressKeys(keys); }; };
  // The position of the first suggestion; mouse and keys must both arrive at it.
  const maps::Coordinate near{52.521, 13.405};
  const QList<Row> rows = {
      {"the mouse on the nearest suggestion", "cafe", clickRow(0), "Near Cafe, Mitte, Berlin", near},
      {"Down and Return", "cafe", keys({Qt::Key_Down, Qt::Key_Return}), "Near Cafe, Mitte, Berlin", near},
      {"typed over a chosen place", "Elsewhere", nullptr, "Elsewhere", maps::kInvalidCoordinate},
      {"not found", "none", nullptr, "none", maps::kInvalidCoordinate},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto place = row(*maps.service);
    place->show();
    place->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(place.get()));
    // All cases start with a chosen place, so the loss of its coordinate and pin can be seen.
    place->showPlace("Office", {52.5, 13.4});
    QTest::mouseClick(place->location, Qt::LeftButton, {}, place->location->rect().center());
    // With the whole text selected, the first key replaces Office and the rest follows it.
    place->location->selectAll();
    testsupport::typeText(r.typed);
    EXPECT_FALSE(maps::isValid(place->currentLocation())) << "a typed text is no chosen place";
    EXPECT_TRUE(place->map->annotations().isEmpty());
    if (r.choose) {
      // The suggestions arrive later. Without this wait the click would find no cell at its index
      // and Down no row to go to.
      QTRY_VERIFY_WITH_TIMEOUT(place->eventLocationResults->mapItems.size() == 3, 10000);
      r.choose(*place);
      QApplication::processEvents();
    } else {
      QTest::qWait(300);  // what the search answers changes nothing
    }
    EXPECT_EQ(place->location->text(), r.text);
    EXPECT_EQ(place->currentLocation(), r.coordinate);
    // Pin and coordinate go together: a text without a coordinate must not leave an old pin on the
    // map.
    EXPECT_EQ(place->map->annotations().isEmpty(), !maps::isValid(r.coordinate));
  }
}

}  // namespace
