#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "editors/panels/mapservices.h"
#include "editors/panels/traveltimeviewcontroller.h"
#include "platform/foundation/dispatch.h"
#include "tests/editors/panels/mapstandin.h"
#include "tests/editors/panels/panelfixture.h"
#include "tests/support/typing.h"

namespace {

using panels::TravelTimeViewController;

// Keeps the answers in order, so a test can also show that a click gave none.
struct Results : panels::TravelTimeViewControllerDelegate {
  struct Result {
    std::optional<calendarstore::StructuredLocation> start;
    std::optional<QString> routing;
    double time;
  };
  void travelTimeViewDidFinish(const std::optional<calendarstore::StructuredLocation>& start,
                               const std::optional<QString>& routing, double time) override {
    results << Result{start, routing, time};
  }
  QList<Result> results;
};

class TravelTimeTest : public panelstest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    saved = panels::Surroundings::shared();
    // The position is read from the fixture at each call, so a test can move the computer after
    // the panel is open. The function captures this fixture, which is why TearDown has to put the
    // saved one back before the fixture is gone.
    panels::Surroundings::shared() = {[this] { return here; }, [] { return true; }};
  }
  void TearDown() override {
    panels::Surroundings::shared() = saved;
    PanelTest::TearDown();
  }
  std::unique_ptr<TravelTimeViewController> open(
      std::optional<calendarstore::StructuredLocation> start = {}) {
    // The panel keeps plain pointers to the fixture's results and popover. They outlive it because
    // the tests hold the panel in a local variable.
    auto panel = std::make_unique<TravelTimeViewController>(*maps.service);
    panel->delegate = &results;
    panel->popover = &popover;
    panel->destinationLocation = {52.5, 13.4};
    panel->currentStartLocation = start;
    panel->resize(320, 200);
    // Comes after the fields above are set: a stored start is shown and computed from here on
    // without a further call.
    panel->viewDidLoad();
    // Shown so that a test can see whether the panel closes it.
    popover.show();
    return panel;
  }
  static void waitForTimes(TravelTimeViewController& panel) {
    // Waits for both fields to leave 0, so a failed request, which gives -1, ends the wait too. A
    // start has to be chosen first, or nothing would be computed.
    QTRY_VERIFY_WITH_TIMEOUT(panel.carTravelTime != 0 && panel.walkingTravelTime != 0, 10000);
  }
  static maps::MapItem place(const QString& name, maps::Coordinate at) {
    maps::Placemark placemark;
    placemark.name = name;
    placemark.coordinate = at;
    // With kInvalidCoordinate the place has no usable position and the panel must look its address
    // up first.
    return {name, placemark};
  }

  panels::Surroundings saved;
  maps::Coordinate here = maps::kInvalidCoordinate;
  panelstest::MapStandIn maps{xdg.home() + "/cache"};
  QWidget popover;
  Results results;
};

TEST_F(TravelTimeTest, aChosenPlaceComputesBothTimesTruncatedToMinutes) {
  auto panel = open();
  panel->locationsTableViewDidSelect(place("Office", {52.53, 13.41}), QString("Hauptstr. 1, Berlin"));
  EXPECT_EQ(panel->location->text(), "Office, Hauptstr. 1, Berlin");
  EXPECT_EQ(panel->carTravelTime, 0);
  // isHidden reports the spinner's own state. isVisible would be false here in either state, as
  // the test does not show the panel.
  EXPECT_FALSE(panel->carSpinner->isHidden());
  waitForTimes(*panel);
  EXPECT_EQ(panel->carButton->text(), "25 minutes");
  EXPECT_EQ(panel->walkButton->text(), "59 minutes");
  EXPECT_TRUE(panel->carSpinner->isHidden());
  panel->carButton->click();
  ASSERT_EQ(results.results.size(), 1);
  // The delegate receives seconds: 25 minutes are 1500.
  EXPECT_EQ(results.results[0].time, 1500);
  EXPECT_EQ(results.results[0].routing, "CAR");
  EXPECT_EQ(results.results[0].start->title, "Office, Hauptstr. 1, Berlin");
  EXPECT_FALSE(popover.isVisible());
}

TEST_F(TravelTimeTest, durationsReadAsTheirFormats) {
  // Whole hours leave out the minutes, and 3599 seconds, one short of an hour, are cut to 59
  // minutes and not rounded up.
  for (auto [seconds, text] :
       {std::pair{7200.0, "2 hours"}, {3900.0, "1 hour, 5 minutes"}, {3599.0, "59 minutes"}}) {
    maps.walking = seconds;
    auto panel = open();
    panel->locationsTableViewDidSelect(place("A", {52.53, 13.41}), QString());
    // The separator stays when the address is empty.
    EXPECT_EQ(panel->location->text(), "A, ");
    waitForTimes(*panel);
    EXPECT_EQ(panel->walkButton->text(), text);
  }
}

TEST_F(TravelTimeTest, anOlderStartsAnswerNeverWins) {
  maps.holdDriving = true;  // the first start's driving answer never comes in time
  auto panel = open();
  panel->locationsTableViewDidSelect(place("First", {52.53, 13.41}), QString("x"));
  QTRY_VERIFY_WITH_TIMEOUT(maps.drivingRequests == 1, 10000);
  maps.holdDriving = false;
  panel->locationsTableViewDidSelect(place("Second", {52.54, 13.42}), QString("y"));
  waitForTimes(*panel);
  EXPECT_EQ(panel->carTravelTime, 1500);
  // The held answer times out later; it belongs to the first start and changes nothing.
  QTest::qWait(2500);
  EXPECT_EQ(panel->carTravelTime, 1500);
  EXPECT_EQ(panel->location->text(), "Second, y");
}

// A search for a new start that finds nothing changes nothing, so the times being computed
// for the start that stands still arrive; none of the spinners is left spinning.
TEST_F(TravelTimeTest, aStartSearchThatFindsNothingLeavesTheRunningComputation) {
  maps.holdDriving = true;  // its answer never comes: the request's deadline ends it
  auto panel = open();
  panel->locationsTableViewDidSelect(place("Office", {52.53, 13.41}), QString("z"));
  // This place has no position and its search finds nothing, so Office stays the start.
  panel->locationsTableViewDidSelect(place("Nobody", maps::kInvalidCoordinate), QString("none"));
  here = {52.52, 13.405};
  maps.server.setHandler(
      [&](const QString& path, const QUrlQuery& query) -> testsupport::HttpStandIn::Answer {
        if (path == "/reverse") return {200, R"({"lat":"52.52","lon":"13.405","display_name":""})"};
        return maps.answer(path, query);
      });
  panel->useCurrentLocation();
  waitForTimes(*panel);
  // 3540 seconds are the 59 whole minutes of the walking route from Office, untouched by the two
  // searches.
  EXPECT_EQ(panel->walkingTravelTime, 3540);
  QTRY_VERIFY_WITH_TIMEOUT(panel->carTravelTime == -1, 10000);
  EXPECT_TRUE(panel->carSpinner->isHidden() && panel->walkSpinner->isHidden());
  EXPECT_EQ(panel->location->text(), "Office, z");
}

TEST_F(TravelTimeTest, emptyingTheFieldForgetsTheStartAndCarDoesNothing) {
  auto panel = open();
  panel->locationsTableViewDidSelect(place("Office", {52.53, 13.41}), QString("z"));
  waitForTimes(*panel);
  panel->location->clear();
  // Emptying the field drops the start at once and sets the time to -1, not 0, because nothing is
  // being computed any more.
  EXPECT_FALSE(panel->currentStartLocation.has_value());
  EXPECT_EQ(panel->carTravelTime, -1);
  EXPECT_EQ(panel->carButton->text(), "");
  EXPECT_TRUE(panel->carSpinner->isHidden() && panel->walkSpinner->isHidden());
  panel->carButton->click();
  EXPECT_TRUE(results.results.isEmpty());
  EXPECT_TRUE(popover.isVisible());
}

TEST_F(TravelTimeTest, blanksTypedOverTheStartListNothingAndKeepTheStartAndBothTimes) {
  auto panel = open();
  panel->show();
  panel->activateWindow();
  // The keys below go to the active window, so the test cannot go on without it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  panel->locationsTableViewDidSelect(place("Office", {52.53, 13.41}), QString("z"));
  waitForTimes(*panel);
  QTest::mouseClick(panel->location, Qt::LeftButton, {}, panel->location->rect().center());
  // Selects the whole text, so the first blank replaces it. The field must not pass through an
  // empty text on the way, as that would drop the start.
  testsupport::pressKeys({Qt::Key_A}, Qt::ControlModifier);
  testsupport::typeText("   ");
  EXPECT_EQ(panel->location->text(), "   ") << "the blanks stay as typed";
  EXPECT_FALSE(panel->eventLocationResults->isHidden());
  EXPECT_EQ(panel->eventLocationResults->tableView->rowCount(), 0);
  EXPECT_EQ(panel->carButton->text(), "25 minutes");
  panel->carButton->click();
  ASSERT_EQ(results.results.size(), 1);
  EXPECT_EQ(results.results[0].time, 1500);
  // The result names the start that was kept, although the field shows blanks.
  EXPECT_EQ(results.results[0].start->title, "Office, z");
}

TEST_F(TravelTimeTest, aContactAddressIsFoundFirstWithoutARegion) {
  auto panel = open();
  maps::MapItem contact = place(QString::fromUtf8("\U0001F464 Ada Lovelace"), maps::kInvalidCoordinate);
  panel->locationsTableViewDidSelect(contact, QString("12 St James Square, London"));
  QTRY_VERIFY_WITH_TIMEOUT(panel->currentStartLocation.has_value(), 10000);
  // The title is the address alone; the contact's name is left out of it.
  EXPECT_EQ(panel->currentStartLocation->title, "12 St James Square, London");
  EXPECT_EQ(panel->location->text(), "12 St James Square, London");
  // The address search has to be the first request, since a route needs the position it finds.
  const QUrl search = maps.server.requests().first();
  EXPECT_EQ(search.path(), "/search");
  EXPECT_FALSE(QUrlQuery(search).hasQueryItem("viewbox"));
  waitForTimes(*panel);
}

TEST_F(TravelTimeTest, theComputersPositionIsReverseGeocodedAndCancelAnswersNothing) {
  auto panel = open();
  EXPECT_FALSE(panel->myLocationButton->isEnabled());
  here = {52.52, 13.405};
  // Changing the position does not tell the panel; updateView reads it again and enables the
  // button.
  panel->updateView();
  EXPECT_TRUE(panel->myLocationButton->isEnabled());
  panel->myLocationButton->click();
  QTRY_COMPARE_WITH_TIMEOUT(panel->location->text(), QString("Alexanderplatz 1, 10178 Berlin, Germany"),
                            10000);
  waitForTimes(*panel);
  panel->cancel();
  ASSERT_EQ(results.results.size(), 1);
  // Cancelling still calls the delegate once, but with no start, no routing and a time of 0,
  // although both times had been computed.
  EXPECT_FALSE(results.results[0].start || results.results[0].routing);
  EXPECT_EQ(results.results[0].time, 0);
  EXPECT_FALSE(popover.isVisible());
}

TEST_F(TravelTimeTest, aStoredStartWithATitleShowsAtOnceAndComputes) {
  // This start brings its own position, so its title can be shown and its routes requested without
  // a search.
  calendarstore::StructuredLocation start{"Home", calendarstore::Coordinate{52.51, 13.39}};
  auto panel = open(start);
  EXPECT_EQ(panel->location->text(), "Home");
  waitForTimes(*panel);
  EXPECT_EQ(panel->carTravelTime, 1500);
}

TEST_F(TravelTimeTest, theCarAndWalkingButtonsShowTheirImagesBeforeAnyTime) {
  renderBoth(
      "travel-time-empty", [&] { return open(); },
      [](const TravelTimeViewController& panel, const QImage& image, bool) {
        for (const QPushButton* button : {panel.carButton, panel.walkButton}) {
          // Without text, whatever is drawn on the button has to come from its image.
          EXPECT_TRUE(button->text().isEmpty());
          EXPECT_GT(inkOf(panel, *button, image, {4, button->height() / 2.0}), 30) << "its image shows";
        }
      });
}

TEST_F(TravelTimeTest, renders) {
  renderBoth(
      "travel-time",
      [&] {
        auto panel = open();
        panel->locationsTableViewDidSelect(place("Office", {52.53, 13.41}), QString("Hauptstr. 1, Berlin"));
        // The picture is taken after the times have arrived, so that it shows them and not the
        // spinners.
        waitForTimes(*panel);
        return panel;
      },
      [](const TravelTimeViewController& panel, const QImage& image, bool) {
        // Both buttons show their times once computed.
        for (const QWidget* button : {panel.carButton, panel.walkButton}) {
          EXPECT_GT(inkOf(panel, *button, image, {4, button->height() / 2.0}), 30);
        }
      });
}

}  // namespace

namespace {

// The user types another start while the first start's route is still on its way: the late
// answer belongs to the start the user left, and the field keeps what is typed.
TEST_F(TravelTimeTest, aLateAnswerLeavesTheStartBeingTyped) {
  maps.holdDriving = true;
  auto panel = open();
  panel->show();
  panel->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  panel->locationsTableViewDidSelect(place("First", {52.53, 13.41}), QString("x"));
  QTRY_VERIFY_WITH_TIMEOUT(maps.drivingRequests == 1, 10000);
  QTest::mouseClick(panel->location, Qt::LeftButton, {}, panel->location->rect().center());
  panel->location->selectAll();
  testsupport::typeText("Bahnhof");
  QTest::qWait(2500);  // the held answer ends at its deadline
  EXPECT_EQ(panel->location->text(), "Bahnhof");
  // Typing real text drops the old start, unlike typing blanks, so the late answer has no start to
  // belong to and the car button has nothing to answer.
  EXPECT_FALSE(panel->currentStartLocation.has_value());
  panel->carButton->click();
  EXPECT_TRUE(results.results.isEmpty()) << "no time for a start not chosen";
}

}  // namespace
