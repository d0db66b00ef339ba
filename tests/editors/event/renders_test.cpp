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

}  // namespace
