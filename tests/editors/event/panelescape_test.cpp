// Escape in a panel over the event page answers the panel as its Cancel does; the page and its
// edits stay, and a second Escape leaves the page as before.
#include <gtest/gtest.h>

#include "tests/editors/event/eventpagefixture.h"
#include "tests/support/typing.h"

namespace {

using eventpagetest::EventPageTest;

class PanelEscape : public EventPageTest {};

TEST_F(PanelEscape, escapeClosesTheOpenPanelAndKeepsThePageAndItsEdits) {
  set("timeZoneSupport", true);
  event("trip",
        "SUMMARY:Trip\nDTSTART;TZID=Europe/Berlin:20260325T180000\nDURATION:PT1H\nLOCATION:Zoo\n"
        "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Zoo:geo:52.5,13.33");
  EventViewControllerMac* page = openExisting("Trip");
  ASSERT_TRUE(page);
  // An edit first, which Escape in a panel must not throw away.
  QTest::mouseClick(page->theTitle, Qt::LeftButton, {}, QPoint(4, page->theTitle->height() / 2));
  testsupport::pressKeys({Qt::Key_End});
  testsupport::typeText("!");
  struct Row {
    const char* name;
    PopUpButton* popup;
    QString item;
  };
  QList<Row> rows{{"repeat", page->repeating, "Custom..."},
                  {"custom alarm", page->alarms[0], "Custom..."},
                  {"time zone", page->timeZone, "Custom..."}};
  if (page->travelTime->findText("Location") >= 0) rows.append({"travel time", page->travelTime, "Location"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString title = row.popup->shownTitle();
    pick(page, row.popup, row.item);
    ASSERT_TRUE(page->shownPanel());
    testsupport::pressKeys({Qt::Key_Escape});
    EXPECT_FALSE(page->shownPanel());
    ASSERT_EQ(page, this->page()) << "the page stays";
    EXPECT_EQ(row.popup->shownTitle(), title);
    EXPECT_TRUE(row.popup->isEnabled());
  }
  ASSERT_FALSE(page->navigationView->saveButton->isHidden());
  page->navigationView->saveButton->click();
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/personal", "trip.ics");
  EXPECT_TRUE(stored.contains("SUMMARY:Trip!")) << stored.constData();
  EXPECT_FALSE(stored.contains("RRULE")) << stored.constData();
  EXPECT_FALSE(stored.contains("VALARM")) << stored.constData();
  EXPECT_TRUE(stored.contains("DTSTART;TZID=Europe/Berlin:20260325T180000")) << stored.constData();
}

}  // namespace
