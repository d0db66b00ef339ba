// Pictures of the event page: a new event, an existing one and an invitation, in the light and
// the darkest theme.
#include <gtest/gtest.h>

#include "model/colorhelpers.h"
#include "tests/editors/event/eventpagefixture.h"
#include "tests/support/render.h"

namespace {

using eventpagetest::at;
using eventpagetest::EventPageTest;

class Renders : public EventPageTest {
 protected:
  // The page as opened by `open`, in both themes; checks each picture.
  template <typename Open, typename Check>
  void renderBoth(const QString& name, Open open, Check check) {
    for (Theme theme : {Theme::Light, Theme::Darkest}) {
      setTheme(theme);
      controller.reset();
      EventViewControllerMac* page = open();
      ASSERT_TRUE(page) << name.toStdString();
      // The presentation's slide ends before the picture.
      modeltest::waitUntil([] { return false; }, 100);
      // A widget drawn by itself leaves out what a graphics effect (the push's shadow) would draw.
      page->setGraphicsEffect(nullptr);
      const bool dark = theme == Theme::Darkest;
      const QImage image = testsupport::renderAndSave(*page, QUENBY_RENDER_DIR,
                                                      "eventpage-" + name + (dark ? "-dark" : "-light"));
      const QColor rowColor = dark ? darkBackgroundColor() : QColor(Qt::white);
      // The right end of the title row is the row colour.
      const QRect title = page->theTitleView->geometry().translated(page->scrollView->geometry().topLeft());
      EXPECT_EQ(testsupport::pixelAt(image, title.right() - 4, title.center().y()), rowColor)
          << name.toStdString();
      check(*page, image, dark);
    }
  }
  static QPoint onPage(EventViewControllerMac& page, QWidget* widget) {
    return widget->mapTo(&page, widget->rect().center());
  }
};

TEST_F(Renders, aNewEvent) {
  renderBoth(
      "new", [&] { return openNew(std::nullopt); },
      [](EventViewControllerMac& page, const QImage& image, bool) {
        EXPECT_EQ(page.toolbarHeight, 41);
        // The colour mark shows the calendar's colour.
        const QPoint lamp = onPage(page, page.colorView->colorLamp);
        EXPECT_EQ(testsupport::pixelAt(image, lamp.x(), lamp.y()), QColor(0x1B, 0xAD, 0xF8));
      });
}

TEST_F(Renders, anExistingEvent) {
  renderBoth(
      "existing", [&] { return openExisting("Standup"); },
      [](EventViewControllerMac& page, const QImage& image, bool) {
        const QPoint lamp = onPage(page, page.colorView->colorLamp);
        EXPECT_EQ(testsupport::pixelAt(image, lamp.x(), lamp.y()), QColor(0xFF, 0x80, 0x00))
            << "its own colour";
      });
}

TEST_F(Renders, anInvitation) {
  renderBoth(
      "invitation", [&] { return openExisting("Review"); },
      [](EventViewControllerMac& page, const QImage& image, bool dark) {
        // The current reply is filled: accent red in the light theme, white in the others.
        const QPoint accept = onPage(page, page.toolbarView->acceptButton);
        const QColor fill = testsupport::pixelAt(image, accept.x() - 20, accept.y() - 6);
        EXPECT_EQ(fill, dark ? QColor(Qt::white) : QColor(221, 31, 41));
      });
}

TEST_F(Renders, aPlaceWithItsMapALinkAndAttachments) {
  storetest::writeFile(dir.path() + "/files/slides for the meeting.pdf", "%PDF");
  renderBoth(
      "place",
      [&] {
        EventViewControllerMac* page = openExisting("Standup");
        if (!page) return page;
        maps::Placemark at;
        at.coordinate = {52.52, 13.405};
        page->locationRow->locationsTableViewDidSelect({"Alexanderplatz", at}, QString("Berlin"));
        page->linkRow->setText("example.org/standup?week=13");
        page->attachmentsRow->setFiles({dir.path() + "/files/slides for the meeting.pdf"});
        page->relayout();
        return page;
      },
      [](EventViewControllerMac& page, const QImage& image, bool dark) {
        EXPECT_TRUE(page.locationRow->mapShown());
        EXPECT_FALSE(page.openMap->isHidden());
        EXPECT_FALSE(page.openURL->isHidden());
        // The map's pin stands in the middle of the map, in the pin's red.
        const QPoint pin = onPage(page, page.locationRow->map);
        const QColor mark = testsupport::pixelAt(image, pin.x(), pin.y() - 12);
        EXPECT_GT(mark.red(), mark.blue() + 60) << "the pin";
        // The bars: the page's background in Light, the dark bar colour in Darkest.
        const QColor bar = testsupport::pixelAt(image, 200, 2);
        EXPECT_EQ(bar, dark ? darkBackgroundColor() : ThemeManager::shared().backgroundColor());
      });
}

}  // namespace
