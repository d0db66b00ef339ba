// Leaving the page: back, cancel, Escape, save, Return in the one-line entry and delete, through
// the real popover controller and the real store.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/foundation/colorarchive.h"
#include "tests/editors/event/eventpagefixture.h"
#include "tests/support/typing.h"

namespace {

using eventpagetest::at;
using eventpagetest::EventPageTest;

// Drives an open event page through its fields and buttons, then judges the outcome mainly by the
// .ics files in the personal calendar's folder. Where the page is meant to close, dismissed() is
// checked between the action and the reading of the file. The tests count on the folder starting
// with three files, standup, holiday and invited: newestFile() finds a created event by passing
// over those names, and a final count of three shows that nothing was created.
class Saving : public EventPageTest {
 protected:
  QStringList personalFiles() {
    return QDir(root() + "/Home/personal").entryList({"*.ics"}, QDir::Files, QDir::Name);
  }
  // Goes by name, not by time: the first file in name order that is not one of the three starting
  // ones. A test that creates a second event must therefore remove the first before calling this
  // again. With no such file the result is empty, so a following contains() check fails.
  QByteArray newestFile() {
    for (const QString& name : personalFiles())
      if (!QStringList({"standup.ics", "holiday.ics", "invited.ics"}).contains(name))
        return file("Home/personal", name);
    return {};
  }
};

TEST_F(Saving, anEditedTitleIsWrittenAndWhatThePageDoesNotShowIsKept) {
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  // With the whole title selected, the typed text replaces it instead of being added to it.
  page->theTitle->selectAll();
  QTest::keyClicks(page->theTitle, "Standup moved");
  ASSERT_FALSE(page->navigationView->saveButton->isHidden());
  page->navigationView->saveButton->click();
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/personal", "standup.ics");
  EXPECT_TRUE(stored.contains("SUMMARY:Standup moved")) << stored.constData();
  EXPECT_TRUE(stored.contains("X-OTHER-CLIENT:kept as it is")) << stored.constData();
  EXPECT_TRUE(stored.contains("Bring the numbers[!FF8000!]")) << "the own colour stays in the notes";
  EXPECT_TRUE(stored.contains("CLASS:PRIVATE"));
  EXPECT_TRUE(stored.contains("TRANSP:TRANSPARENT"));
  EXPECT_TRUE(stored.contains("LOCATION:Room 4"));
  EXPECT_TRUE(stored.contains("DTSTART;TZID=Europe/Berlin:20260325T090000")) << stored.constData();
}

TEST_F(Saving, aNewEventAndADuplicateAreCreatedAndTheTemplateStaysAsItWas) {
  EventViewControllerMac* page = openNew(at("2026-03-27T10:00"));
  ASSERT_TRUE(page);
  QTest::keyClicks(page->theTitle, "Dentist");
  // Calls the handler of the colour choice directly, as a custom colour. The choice has two
  // effects checked below: the event's file carries it as the hex mark [!102030!], and it becomes
  // the first entry of the customColors default.
  page->colorView->colorButton(page->colorView->color, QColor(0x10, 0x20, 0x30),
                               JXColorGridViewSelectionType::customColorSelection);
  page->OnSave();
  ASSERT_TRUE(dismissed());
  QByteArray stored = newestFile();
  EXPECT_TRUE(stored.contains("SUMMARY:Dentist")) << stored.constData();
  EXPECT_TRUE(stored.contains("20260327T100000")) << stored.constData();
  EXPECT_TRUE(stored.contains("[!102030!]")) << stored.constData();
  const auto colors = PlistManager::shared().defaults().arrayForKey("customColors");
  ASSERT_TRUE(colors && !colors->isEmpty());
  EXPECT_EQ(foundation::decodeColor(colors->first().toByteArray()), QColor(0x10, 0x20, 0x30));
  // Removes the first created event, found by its content because the test does not know its file
  // name. Left in place, it could be what newestFile() returns for the duplicate below.
  QFile::remove(root() + "/Home/personal/" + [&] {
    for (const QString& name : personalFiles())
      if (file("Home/personal", name).contains("Dentist")) return name;
    return QString();
  }());

  // Taken before the duplicate is made, so the comparison after saving is byte for byte.
  const QByteArray template_ = file("Home/personal", "holiday.ics");
  page = openNew(at("2026-04-06T00:00"), "Holiday");
  ASSERT_TRUE(page);
  page->OnSave();
  ASSERT_TRUE(dismissed());
  EXPECT_EQ(file("Home/personal", "holiday.ics"), template_);
  stored = newestFile();
  EXPECT_TRUE(stored.contains("DTSTART;VALUE=DATE:20260406")) << stored.constData();
  // The end date of an all-day event is exclusive, so 6 April to 8 April covers the 6th and the
  // 7th.
  EXPECT_TRUE(stored.contains("DTEND;VALUE=DATE:20260408"))
      << "two days, as the template" << stored.constData();
}

TEST_F(Saving, backCancelAndEscapeLeaveWithoutWriting) {
  const QByteArray before = file("Home/personal", "standup.ics");
  EventViewControllerMac* page = openExisting("Standup");
  QTest::keyClicks(page->theTitle, " changed");
  QTest::keyClick(page, Qt::Key_Escape);
  ASSERT_TRUE(dismissed()) << "Escape with Back shown goes back";
  EXPECT_EQ(file("Home/personal", "standup.ics"), before);

  page = openNew(std::nullopt);
  QTest::keyClicks(page->theTitle, "Never");
  QTest::keyClick(page, Qt::Key_Escape);
  ASSERT_TRUE(dismissed()) << "Escape with only Cancel shown cancels";

  page = openNew(std::nullopt);
  // A new event's page shows only Cancel, so hiding it leaves Escape no button to act for.
  page->navigationView->cancelButton->hide();
  QTest::keyClick(page, Qt::Key_Escape);
  // Lets queued events run first, so that a dismissal posted by Escape would show up in the next
  // check.
  QApplication::processEvents();
  EXPECT_EQ(this->page(), page) << "with neither shown Escape does nothing";
  page->modalViewClicked();
  ASSERT_TRUE(dismissed()) << "a click around the page closes it";
  // Still the three starting files: neither of the new pages left a file behind, including the one
  // with a typed title.
  EXPECT_EQ(personalFiles().size(), 3);
}

TEST_F(Saving, returnWhileALineIsParsedSavesWhatTheLineSays) {
  EventViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  QTest::keyClicks(page->toolbarView->naturalInput, "Dentist tomorrow at 10");
  // Guards the premise of the test: if the parse had already finished, Return would meet a filled
  // page and the case of saving in the middle of a parse would go unchecked.
  ASSERT_TRUE(page->refreshing || page->refreshingWait) << "a parse is under way";
  QTest::keyClick(page->toolbarView->naturalInput, Qt::Key_Return);
  ASSERT_TRUE(dismissed());
  const QByteArray stored = newestFile();
  EXPECT_TRUE(stored.contains("SUMMARY:Dentist")) << stored.constData();
  // "Tomorrow" has to come out as 26 March, so this relies on the test's current day being 25
  // March 2026.
  EXPECT_TRUE(stored.contains("DTSTART;TZID=Europe/Berlin:20260326T100000")) << stored.constData();
}

TEST_F(Saving, returnWithoutATitleSavesNothing) {
  EventViewControllerMac* page = openNew(std::nullopt);
  QTest::keyClick(page->toolbarView->naturalInput, Qt::Key_Return);
  // Gives work queued on the main thread a chance to run, so a save that starts late would be
  // noticed too.
  foundation::dispatch::runMainUntilIdle(1);
  EXPECT_EQ(this->page(), page);
  EXPECT_EQ(personalFiles().size(), 3);
}

TEST_F(Saving, aRefusedAccessShowsTheErrorAndKeepsThePage) {
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  QTest::keyClicks(page->theTitle, " moved");
  // Moving the store's folder away makes the save fail while the page is open with an unsaved
  // title.
  ASSERT_TRUE(QDir().rename(root(), root() + "-away"));
  page->OnSave();
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->informativeText().contains("no access")) << box->informativeText().toStdString();
  EXPECT_EQ(this->page(), page);
  EXPECT_EQ(page->theTitle->text(), "Standup moved");
  answer(box, "OK");
  // The folder has to be back before the file can be read from its usual path.
  ASSERT_TRUE(QDir().rename(root() + "-away", root()));
  // The line end is part of the match: without it "SUMMARY:Standup moved" would pass as well.
  EXPECT_TRUE(file("Home/personal", "standup.ics").contains("SUMMARY:Standup\r\n"));
}

TEST_F(Saving, deleteAsksAndRemovesTheEvent) {
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  page->toolbarView->deleteButton->click();
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->informativeText(), "Delete Event?");
  answer(box, "Yes");
  ASSERT_TRUE(dismissed());
  EXPECT_FALSE(QFile::exists(root() + "/Home/personal/standup.ics"));
}

}  // namespace

namespace {

// Changes only the title of an event whose place is stored in a form that the page's place text
// alone could not reproduce, and requires the stored place lines to survive the save unchanged.
TEST_F(Saving, aTitleChangeKeepsThePlaceAndItsCoordinateAsStored) {
  struct Row {
    const char* name;
    QByteArray place;        // the stored lines of the place
    QList<QByteArray> kept;  // lines the save leaves as they were (unfolded)
    bool hasLocation;
  } rows[] = {
      {"a coordinate written as GEO without a place text",
       "GEO:52.516300;13.377700\n",
       {"GEO:52.516300;13.377700"},
       false},
      {"a structured place whose title is not the place text",
       "LOCATION:Hall\\, Unter den Linden 1\\, Berlin\nX-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Hall;"
       "X-APPLE-RADIUS=70:geo:52.5163,13.3777\n",
       {"LOCATION:Hall\\, Unter den Linden 1\\, Berlin",
        "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Hall;X-APPLE-RADIUS=70:geo:52.5163,13.3777"},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    event("pinned",
          "SUMMARY:Pinned\nDTSTART;TZID=Europe/Berlin:20260325T170000\nDURATION:PT1H\n" + row.place);
    // Each row rewrites the same "pinned" event, so the controller is built anew and no page from
    // the previous row remains.
    controller.reset();
    make();
    EventViewControllerMac* page = openExisting("Pinned");
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->openMap->isHidden()) << "the page shows the place by its coordinate";
    // Click, End and "s" edit the title as a user would, adding one letter at its end: "Pinned"
    // becomes "Pinneds".
    QTest::mouseClick(page->theTitle, Qt::LeftButton, {}, QPoint(4, page->theTitle->height() / 2));
    testsupport::pressKeys({Qt::Key_End});
    testsupport::typeText("s");
    page->navigationView->saveButton->click();
    ASSERT_TRUE(dismissed());
    // iCalendar folds long lines with a line break and a space. Joining them again lets the long
    // structured location be compared as one line.
    const QByteArray stored = file("Home/personal", "pinned.ics").replace("\r\n ", "");
    EXPECT_TRUE(stored.contains("SUMMARY:Pinneds")) << stored.constData();
    // The line breaks on both sides demand the whole line, so a value with anything added before
    // or after it does not match.
    for (const QByteArray& line : row.kept)
      EXPECT_TRUE(stored.contains("\r\n" + line + "\r\n")) << stored.constData();
    // The search also hits X-APPLE-STRUCTURED-LOCATION, so for the GEO row it shows that the save
    // added neither a place text nor a structured place.
    EXPECT_EQ(stored.contains("LOCATION"), row.hasLocation) << stored.constData();
  }
}

}  // namespace
