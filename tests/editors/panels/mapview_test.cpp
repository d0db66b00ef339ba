/*
 * Checks how the map panel handles clicks, drags and its default region, with tiles from a local
 * server. The fixture's helper returns a shown map after waiting for its first rendering, so the
 * tests start from a settled centre and zoom. Mouse events then go straight to the widget, and the
 * results are read from its pins, its centre and the delegate's recorded points.
 */
#include "editors/panels/mapview.h"

#include <QSignalSpy>
#include <QTest>

#include "tests/editors/panels/mapstandin.h"
#include "tests/editors/panels/panelfixture.h"

namespace {

using panels::MapView;

struct Picks : panels::MapViewDelegate {
  void mapViewDidPick(double latitude, double longitude) override {
    picks << maps::Coordinate{latitude, longitude};
  }
  QList<maps::Coordinate> picks;
};

class MapViewTest : public panelstest::PanelTest {
 protected:
  std::unique_ptr<MapView> map(maps::MapService* service) {
    auto view = std::make_unique<MapView>(service);
    view->resize(300, 160);
    view->setCenter({52.52, 13.405}, 15);
    view->show();
    // The wait runs the event loop, in which the tiles are fetched and the map is drawn.
    QSignalSpy rendered(view.get(), &maps::MapWidget::renderingFinished);
    rendered.wait(10000);
    return view;
  }
  panelstest::MapStandIn maps{xdg.home() + "/cache"};
  Picks picks;
};

TEST_F(MapViewTest, aClickReplacesThePinsAndReportsThePoint) {
  auto view = map(maps.service.get());
  view->customdelegate = &picks;
  view->addAnnotation({52.521, 13.406});
  view->addAnnotation({52.519, 13.404});
  // The map is 300 by 160, so its middle is (150, 80). This point lies 50 pixels right of it and
  // 40 above, hence a latitude north of the centre's 52.52.
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(200, 40));
  ASSERT_EQ(picks.picks.size(), 1);
  ASSERT_EQ(view->annotations().size(), 1);
  EXPECT_EQ(view->annotations()[0], picks.picks[0]);
  // Turning the coordinate back into a point must give the clicked pixel, which checks both
  // conversions against each other.
  const QPointF back = view->pointAt(picks.picks[0]);
  EXPECT_NEAR(back.x(), 200, 0.01);
  EXPECT_NEAR(back.y(), 40, 0.01);
  EXPECT_GT(picks.picks[0].latitude, 52.52);
}

TEST_F(MapViewTest, aDragPansAndReportsNothing) {
  auto view = map(maps.service.get());
  view->customdelegate = &picks;
  view->addAnnotation({52.521, 13.406});
  const maps::Coordinate before = view->centerCoordinate();
  QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(100, 80));
  // A move has no button of its own but lists the left one as held, which is what marks it as part
  // of a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(140, 90), view->mapToGlobal(QPointF(140, 90)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &move);
  QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(140, 90));
  EXPECT_TRUE(picks.picks.isEmpty());
  EXPECT_EQ(view->annotations().size(), 1);
  EXPECT_NE(view->centerCoordinate(), before);
}

TEST_F(MapViewTest, withoutADelegateClicksLeaveThePins) {
  auto view = map(maps.service.get());
  view->addAnnotation({52.521, 13.406});
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(view->annotations(), (QList<maps::Coordinate>{{52.521, 13.406}}));
}

TEST_F(MapViewTest, theDefaultRegionIsTheFirstRenderingsEvenOffline) {
  // Closed before the map is made, so no tile can come from the server and even the first
  // rendering is an offline one.
  maps.server.close();
  auto view = map(maps.service.get());
  EXPECT_TRUE(view->showsPlaceholder());
  ASSERT_TRUE(maps::isValid(view->defaultRegion.center));
  const maps::Region first = view->defaultRegion;
  // Moves the map elsewhere and lets it render again, to show that a later rendering leaves the
  // default region alone.
  view->setCenter({48.85, 2.35}, 12);
  QSignalSpy rendered(view.get(), &maps::MapWidget::renderingFinished);
  rendered.wait(10000);
  EXPECT_EQ(view->defaultRegion, first);
}

TEST_F(MapViewTest, renders) {
  for (bool online : {true, false}) {
    // The server is not opened again, so the online pass has to come first.
    if (!online) maps.server.close();
    auto view = map(maps.service.get());
    view->addAnnotation({52.52, 13.405});
    view->update();
    testsupport::renderAndSave(*view, QUENBY_RENDER_DIR, online ? "map-view-light" : "map-view-offline");
    if (online) {
      EXPECT_FALSE(view->showsPlaceholder());
      setTheme(Theme::Darkest);  // the map is the map in every theme
      testsupport::renderAndSave(*view, QUENBY_RENDER_DIR, "map-view-dark");
      setTheme(Theme::Light);
    }
  }
}

}  // namespace
