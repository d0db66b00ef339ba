// Pictures of the event page: a new event, an existing one and an invitation, in the light and
// the darkest theme.
#include <gtest/gtest.h>

#include <QScrollBar>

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
      // The right end of the title row, left of any scroll bar, is the row colour.
      const QRect title = page->theTitleView->geometry().translated(page->scrollView->geometry().topLeft());
      EXPECT_EQ(testsupport::pixelAt(image, title.right() - 24, title.center().y()), rowColor)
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
      [](EventViewControllerMac& page, const QImage& image, bool dark) {
        const QPoint lamp = onPage(page, page.colorView->colorLamp);
        EXPECT_EQ(testsupport::pixelAt(image, lamp.x(), lamp.y()), QColor(0xFF, 0x80, 0x00))
            << "its own colour";
        // The chevron joins the start and end rows across the gap between them, its line drawn
        // over the block up to its tip.
        const QColor rowColor = dark ? darkBackgroundColor() : QColor(Qt::white);
        const QPoint gap = page.dateEndView->mapTo(&page, QPoint(2, -1));
        EXPECT_EQ(testsupport::pixelAt(image, gap.x(), gap.y()), rowColor);
        const QPoint tip = page.dateMiddleView->mapTo(
            &page, QPoint(page.dateMiddleView->width() - 1, page.dateMiddleView->height() / 2));
        EXPECT_NE(testsupport::pixelAt(image, tip.x(), tip.y()), rowColor);
        // The ground of the form's scroll bar, right of its knob, is dark in the dark theme.
        QScrollBar* bar = page.scrollView->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const QPoint low = bar->mapTo(&page, QPoint(bar->width() - 1, bar->height() / 2));
        if (dark) EXPECT_LT(testsupport::pixelAt(image, low.x(), low.y()).lightness(), 80);
      });
}

TEST_F(Renders, aLongTitleIsCutAtItsEndInTheNavigationBar) {
  event("long",
        "SUMMARY:Quarterly planning review with the whole department and every guest from abroad\n"
        "DTSTART;TZID=Europe/Berlin:20260325T120000\nDURATION:PT1H");
  renderBoth(
      "long-title",
      [&] {
        return openExisting(
            "Quarterly planning review with the whole department and every guest from abroad");
      },
      [](EventViewControllerMac& page, const QImage&, bool) {
        QLabel* title = page.navigationView->navigationTitle;
        const QRect shown = title->geometry();
        EXPECT_GE(shown.left(), page.navigationView->backButton->geometry().right());
        EXPECT_LE(shown.right(), page.navigationView->width());
        // The title as drawn is its start with an ellipsis, drawn as the title holding just that.
        const QImage drawn = title->grab().toImage();
        drawn.save(QStringLiteral(QUENBY_RENDER_DIR) + "/eventpage-long-title-bar.png");
        ASSERT_GT(title->fontMetrics().horizontalAdvance(title->text()), shown.width()) << "it needs cutting";
        const QString whole = title->text();
        title->setText(title->fontMetrics().elidedText(whole, Qt::ElideRight, title->contentsRect().width()));
        EXPECT_EQ(drawn, title->grab().toImage());
        title->setText(whole);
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

namespace {

// The whole form with every row of its second part showing: the page scrolls, so the picture
// is of the form itself.
TEST_F(Renders, everyRowOfTheForm) {
  set("timeZoneSupport", true);
  event("meeting",
        "SUMMARY:Meeting\nDTSTART;TZID=Europe/Berlin:20260326T100000\nDURATION:PT30M\n"
        "RRULE:FREQ=WEEKLY;UNTIL=20260430T080000Z\nORGANIZER:mailto:me@example.org\n"
        "ATTENDEE;CN=Me;PARTSTAT=ACCEPTED:mailto:me@example.org\n"
        "ATTENDEE;CN=Carla Diaz;PARTSTAT=ACCEPTED:mailto:carla@example.org\n"
        "ATTENDEE;PARTSTAT=DECLINED:mailto:dirk@example.org\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT20M\nEND:VALARM");
  for (Theme theme : {Theme::Light, Theme::Darkest}) {
    setTheme(theme);
    controller.reset();
    EventViewControllerMac* page = openExisting("Meeting");
    ASSERT_TRUE(page);
    page->currentTravelTime = 1800;
    page->resetTravelTimePopup();
    modeltest::waitUntil([] { return false; }, 100);
    const bool dark = theme == Theme::Darkest;
    for (FormRow row :
         {FormRow::duration, FormRow::timeZone, FormRow::repeat, FormRow::repeatEnd, FormRow::travelTime,
          FormRow::attendees, FormRow::alarm1, FormRow::alarm2, FormRow::alarm3})
      EXPECT_TRUE(page->rows.isShown(row)) << int(row);
    const QImage image = testsupport::renderAndSave(*page->form, QUENBY_RENDER_DIR,
                                                    QString("eventpage-rows-") + (dark ? "dark" : "light"));
    const QColor rowColor = dark ? darkBackgroundColor() : QColor(Qt::white);
    // The lit duration button is filled with the accent, the first token is a chip on the row.
    const QRect lit = page->durations[3]->geometry().translated(page->durationView->pos());
    EXPECT_EQ(testsupport::pixelAt(image, lit.center().x(), lit.top() + 4), QColor(7, 117, 174)) << "30 m";
    const QRect chip = page->attendees->tokenRect(0).translated(page->attendees->mapTo(page->form, QPoint()));
    const QColor inside = testsupport::pixelAt(image, chip.left() + 6, chip.center().y());
    EXPECT_NE(inside, rowColor);
    EXPECT_EQ(testsupport::pixelAt(image, chip.left(), chip.top()), rowColor) << "a rounded corner";
    EXPECT_EQ(page->alarms[0]->shownTitle(), "15 minutes before");
    EXPECT_EQ(page->repeatingEnd->currentIndex(), 2);
    EXPECT_TRUE(page->repeatingEndDate->isVisibleTo(page));
    ASSERT_TRUE(page->currentEnd && page->currentEnd->endDate);
    EXPECT_EQ(foundation::toDateTime(page->currentEnd->endDate.value()).date(), QDate(2026, 4, 30));
    EXPECT_EQ(page->repeatingEndDate->date(), QDate(2026, 4, 30));
  }
}

}  // namespace
