// What the event page hands outside its form: the message about the event, the reply to an
// invitation, the place's zone, the link, the attachments, and the colours of its bars.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "editors/panels/editorbars.h"
#include "editors/panels/timezoneviewcontroller.h"
#include "model/attachmentstore.h"
#include "model/colorhelpers.h"
#include "platform/foundation/colorarchive.h"
#include "platform/foundation/formatting.h"
#include "platform/ui/workspace.h"
#include "popover/editorfields.h"
#include "popover/popovertoolbar.h"
#include "tests/editors/event/eventpagefixture.h"
#include "tests/support/khalpeer.h"
#include "tests/support/workspaceprograms.h"

namespace {

using eventpagetest::at;
using eventpagetest::EventPageTest;
using foundation::FormatStyle;

using Programs = testsupport::WorkspacePrograms;

// Takes the value behind the first occurrence of the flag. A missing flag, or one that ends the
// list, gives an empty string, which a caller can't tell from an empty value.
QString argumentAfter(const QStringList& arguments, const QString& flag) {
  const qsizetype i = arguments.indexOf(flag);
  return i >= 0 && i + 1 < arguments.size() ? arguments[i + 1] : QString();
}

QStringList attachedFiles(const QStringList& arguments) { return Programs::attachedFiles(arguments); }

class EventShareTest : public EventPageTest {
 protected:
  // The base class sets up first, since the settings and folders below build on it. The documents
  // folder is passed as a function, so its path is looked up when the workspace asks for it and
  // not fixed here.
  void SetUp() override {
    EventPageTest::SetUp();
    set("iCloudSync", false);
    ui::Workspace::shared().setOwnFolders(
        [] { return QStringList{FileManager::localDocumentsURL().value_or(QString())}; });
  }
  void TearDown() override {
    // The workspace object is shared by the whole process and outlives this fixture, so the
    // function set in SetUp is taken out again before the base class tears down.
    ui::Workspace::shared().setOwnFolders({});
    EventPageTest::TearDown();
  }
  // Looking up a record needs a controller, so one is made if the test has none yet. The title
  // must belong to a stored event, because the record is dereferenced without a check.
  QString attachmentFolder(const QString& title) {
    if (!controller) make();
    return FileManager::attachmentFolderURL(record(title)->event.get(), nullptr).value_or(QString());
  }
  // Puts a file beside the event's own folders and registers it with the workspace as chosen. A
  // test that hands a path straight to the page needs this step, as no file dialog has run for it.
  QString outsideFile(const QString& relative, const QByteArray& contents) {
    const QString path = dir.path() + "/outside/" + relative;
    storetest::writeFile(path, contents);
    ui::Workspace::shared().addChosenFile(path);
    return path;
  }
  // Gives the tests the command lines of the programs the page starts, "email" and "open" here.
  // The tests check those arguments in place of a real mail or browser window.
  Programs programs;
};

// Sharing ---------------------------------------------------------------------------------------

TEST_F(EventShareTest, theMessageDescribesTheFormAndAttachesTheStoredEventAndItsFiles) {
  // The file must lie in the event's folder before the page opens, so that the page already lists
  // it as an attachment.
  const QString folder = attachmentFolder("Standup");
  storetest::writeFile(folder + "/agenda.pdf", "%PDF");
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  // The form's title now differs from the stored one. That shows which source each part uses:
  // subject and body follow the form, while the calendar file and its name follow the store.
  page->theTitle->setText("Standup, moved");
  page->OnAttendeeSendEmail();

  const QList<QStringList> calls = programs.calls("email", 1);
  ASSERT_EQ(calls.size(), 1);
  const QStringList& arguments = calls.first();
  EXPECT_EQ(argumentAfter(arguments, "--subject"), "Standup, moved") << "the form's title";
  const foundation::DateFormatter formatter;
  // Both ends fall on one day, so the date stands once and the end gives only its time. The
  // expected text goes through the same formatter as the page, which keeps the test independent of
  // the locale.
  const QString dateLine =
      formatter.format(at("2026-03-25T09:00"), FormatStyle::Short, FormatStyle::None) + ", " +
      formatter.format(at("2026-03-25T09:00"), FormatStyle::None, FormatStyle::Short) + " - " +
      formatter.format(at("2026-03-25T10:30"), FormatStyle::None, FormatStyle::Short);
  EXPECT_EQ(argumentAfter(arguments, "--body"),
            "\n\n\nStandup, moved\n" + dateLine +
                "\n\nRoom 4\n\nBring the numbers\n\n\nShared with you using Quenby (https://quenby.org)");

  const QStringList files = attachedFiles(arguments);
  ASSERT_EQ(files.size(), 2);
  EXPECT_EQ(QFileInfo(files[0]).fileName(), "Quenby-Standup.ics") << "the stored title names the file";
  icalcomponent* calendar = icalparser_parse_string(storetest::readFile(files[0]).constData());
  ASSERT_TRUE(calendar);
  icalcomponent* vevent = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
  ASSERT_TRUE(vevent);
  EXPECT_STREQ(icalcomponent_get_summary(vevent), "Standup") << "the file describes the event as stored";
  // The component belongs to the calendar and is freed with it, so its summary has to be read
  // before this line.
  icalcomponent_free(calendar);
  EXPECT_EQ(files[1], folder + "/agenda.pdf");
  EXPECT_TRUE(controller->presentations().presented().contains(page)) << "the page stays";
}

TEST_F(EventShareTest, aNewEventsMessageHasNoCalendarFileButTheChosenFiles) {
  EventViewControllerMac* page = openNew(at("2026-03-25T15:00"));
  ASSERT_TRUE(page);
  page->theTitle->setText("Lunch");
  const QString picked = outsideFile("menu.txt", "soup");
  // This event was never saved, so there is no stored version to write out as a calendar file and
  // the picked file is the only attachment.
  page->attachmentsRow->setFiles({picked});
  page->OnAttendeeSendEmail();
  const QList<QStringList> calls = programs.calls("email", 1);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(attachedFiles(calls.first()), QStringList{picked});
}

TEST_F(EventShareTest, anAttendeesMenuSendsTheSameMessageWhicheverTokenItIsFor) {
  EventViewControllerMac* page = openExisting("Review");
  ASSERT_TRUE(page);
  ASSERT_GE(page->attendees->count(), 1);
  QMenu* menu = page->menuForRepresentedObject(page->attendees, page->attendees->objectValue().last());
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().last()->text(), "Send E-Mail");
  menu->actions().last()->trigger();
  // The menu is handed over to the caller, who deletes it. The action has to be triggered before
  // that.
  delete menu;
  const QList<QStringList> calls = programs.calls("email", 1);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(argumentAfter(calls.first(), "--subject"), "Review");
  EXPECT_FALSE(calls.first().contains("--to")) << "no recipient";
  EXPECT_EQ(QFileInfo(attachedFiles(calls.first()).value(0)).fileName(), "Quenby-Review.ics");
}

// The page of a later occurrence of a series with a moved week: the file sends the series from
// that occurrence on, and khal lists the sender's dates, the moved one at its new time.
TEST_F(EventShareTest, theCalendarFileOfALaterOccurrenceHoldsTheSeriesDatesFromThereOn) {
  if (!testsupport::Khal::installed()) GTEST_SKIP() << "khal is not installed";
  // Four weekly dates from 11 March at 18:00 in Tokyo: 11, 18 and 25 March and 1 April. The second
  // component moves the last one to 2 April at 09:00.
  put("Home/personal", "weekly.ics",
      storetest::ics(
          storetest::event("weekly",
                           "SUMMARY:Weekly\nDTSTART;TZID=Asia/Tokyo:20260311T180000\nDURATION:PT1H\n"
                           "RRULE:FREQ=WEEKLY;COUNT=4\nORGANIZER:mailto:boss@example.org\n"
                           "ATTENDEE:mailto:me@example.org\nATTENDEE:mailto:ann@example.org") +
          storetest::event("weekly",
                           "SUMMARY:Weekly\nRECURRENCE-ID;TZID=Asia/Tokyo:20260401T180000\n"
                           "DTSTART;TZID=Asia/Tokyo:20260402T090000\nDURATION:PT1H")));
  EventViewControllerMac* page = openExisting("Weekly");
  ASSERT_TRUE(page);
  // 18:00 in Tokyo is 09:00 UTC, which is 10:00 in Berlin before the clocks change. The page must
  // stand on the third date, or the check below would not show that the two earlier ones are left
  // out.
  ASSERT_EQ(page->currentEvent()->event->startDate, at("2026-03-25T10:00")) << "the third of four";
  ASSERT_GE(page->attendees->count(), 1);
  QMenu* menu = page->menuForRepresentedObject(page->attendees, page->attendees->objectValue().last());
  ASSERT_TRUE(menu);
  menu->actions().last()->trigger();
  delete menu;
  const QList<QStringList> calls = programs.calls("email", 1);
  ASSERT_EQ(calls.size(), 1);
  QTemporaryDir recipient;
  // The file goes into an empty calendar of its own, so whatever khal lists can only come from the
  // message. The batch option keeps khal from waiting for an answer.
  testsupport::Khal khal(recipient.path() + "/calendar");
  khal.run({"import", "--batch", "-a", "test", attachedFiles(calls.first()).value(0)});
  // The moved date, 09:00 in Tokyo on 2 April, is midnight UTC. Berlin is on summer time by then,
  // so it shows as 02:00, whereas the March date is converted with one hour.
  EXPECT_EQ(
      khal.listing("2026-01-01", "2026-12-31"),
      QStringList({"2026-03-25 10:00|2026-03-25 11:00|Weekly", "2026-04-02 02:00|2026-04-02 03:00|Weekly"}));
}

TEST_F(EventShareTest, theDateLineFollowsTheForm) {
  const foundation::DateFormatter f;
  const auto d = [&](const char* when, FormatStyle date, FormatStyle time) {
    return f.format(at(when), date, time);
  };
  struct Row {
    const char* name;
    bool allDay;
    const char *start, *end;
    QString line;
  };
  // The shape depends on the span: one whole day takes the long date, several take two short ones.
  // A timed event without length shows a single moment, and one that runs over midnight repeats
  // the date on both sides.
  const QList<Row> rows = {
      {"all day, one day", true, "2026-03-25T00:00", "2026-03-25T23:59",
       d("2026-03-25T00:00", FormatStyle::Long, FormatStyle::None)},
      {"all day, three days", true, "2026-03-25T00:00", "2026-03-27T23:59",
       d("2026-03-25T00:00", FormatStyle::Short, FormatStyle::None) + " - " +
           d("2026-03-27T23:59", FormatStyle::Short, FormatStyle::None)},
      {"start equals end", false, "2026-03-25T09:00", "2026-03-25T09:00",
       d("2026-03-25T09:00", FormatStyle::Short, FormatStyle::Short)},
      {"over midnight", false, "2026-03-25T22:00", "2026-03-26T01:00",
       d("2026-03-25T22:00", FormatStyle::Short, FormatStyle::Short) + " - " +
           d("2026-03-26T01:00", FormatStyle::Short, FormatStyle::Short)},
  };
  EventViewControllerMac* page = openNew(at("2026-03-25T09:00"));
  ASSERT_TRUE(page);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // One page serves all the rows. Each row sets all three inputs, so nothing of the row before
    // is left in the text.
    page->allDay->setOn(row.allDay ? OGSwitch::On : OGSwitch::Off, false);
    page->startDate = at(row.start);
    page->endDate = at(row.end);
    EXPECT_EQ(page->eventMailDateText(), row.line);
  }
}

// The reply --------------------------------------------------------------------------------------

TEST_F(EventShareTest, aReplyWritesTheUsersStatusToTheFileAndAnotherClientStillReadsIt) {
  struct Row {
    const char* name;
    int button;
    icalparameter_partstat status;
  };
  // The three replies go to the same file one after another, so the second and third also show
  // that an earlier answer is replaced. Row.button is the index into both buttons and written
  // below.
  for (const Row& row : {Row{"accept", 0, ICAL_PARTSTAT_ACCEPTED}, Row{"maybe", 1, ICAL_PARTSTAT_TENTATIVE},
                         Row{"decline", 2, ICAL_PARTSTAT_DECLINED}}) {
    SCOPED_TRACE(row.name);
    // One controller over one store throughout: the save's background work still reads it.
    EventViewControllerMac* page = openExisting("Review");
    ASSERT_TRUE(page);
    // The buttons are fetched again in every pass, because the reply before ended the page they
    // belonged to.
    FlatButton* buttons[] = {page->toolbarView->acceptButton, page->toolbarView->maybeButton,
                             page->toolbarView->declineButton};
    ASSERT_FALSE(buttons[row.button]->isHidden());
    buttons[row.button]->click();
    ASSERT_TRUE(dismissed()) << "the save of the reply ends the page";
    icalcomponent* calendar = icalparser_parse_string(file("Home/personal", "invited.ics").constData());
    ASSERT_TRUE(calendar);
    icalcomponent* vevent = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    QHash<QString, icalparameter_partstat> statuses;
    for (icalproperty* p = icalcomponent_get_first_property(vevent, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(vevent, ICAL_ATTENDEE_PROPERTY)) {
      icalparameter* status = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER);
      // An attendee without a PARTSTAT parameter is entered as ICAL_PARTSTAT_NONE. The organiser's
      // check below therefore needs the entry to be there and still without a status.
      statuses.insert(QString::fromUtf8(icalproperty_get_attendee(p)),
                      status ? icalparameter_get_partstat(status) : ICAL_PARTSTAT_NONE);
    }
    EXPECT_STREQ(icalcomponent_get_summary(vevent), "Review") << "nothing of the form is written";
    EXPECT_FALSE(icalcomponent_get_first_property(vevent, ICAL_SEQUENCE_PROPERTY))
        << "SEQUENCE is the organiser's to raise";
    // This frees the event and its properties along with the calendar, so everything needed from
    // them has been read or copied by now.
    icalcomponent_free(calendar);
    EXPECT_EQ(statuses.value("mailto:me@example.org"), row.status);
    EXPECT_EQ(statuses.value("mailto:boss@example.org"), ICAL_PARTSTAT_NONE) << "the organiser's entry stays";
    // The next reply starts from the store's new reading of the file.
    const calendarstore::ParticipantStatus written[] = {calendarstore::ParticipantStatus::Accepted,
                                                        calendarstore::ParticipantStatus::Tentative,
                                                        calendarstore::ParticipantStatus::Declined};
    // The file is written before the store has read it again. Without this wait the next pass
    // could open the record with the old status.
    ASSERT_TRUE(modeltest::waitUntil([&] {
      const VMEventPtr now = record("Review");
      return now && now->invitationStatus == written[row.button];
    }));
  }

  // khal, another client of the same folder, still lists the answered invitation.
  const std::optional<QByteArray> listed = khalList("2026-03-25");
  // The skip stands at the end on purpose: without khal the checks of the file itself have still
  // run, and only the listing is left out.
  if (!listed) GTEST_SKIP() << "needs khal";
  EXPECT_TRUE(listed->contains("16:00 Review")) << listed->constData();
}

TEST_F(EventShareTest, anInviteesOwnColourIsSavedAndTheOrganisersContentIsNot) {
  // The custom colour has to be in the settings before the page opens its palette, where the click
  // on the first box below must find it.
  const QColor green(0, 200, 0);
  set("customColors", QVariantList{foundation::encodeColor(green)});
  EventViewControllerMac* page = openExisting("Review");
  ASSERT_TRUE(page);
  JXColorGridView* grid = openPalette(page);
  ASSERT_TRUE(grid);
  QTest::mouseClick(grid, Qt::LeftButton, {}, firstBox);
  ASSERT_EQ(page->fields().currentColor, green);
  ASSERT_FALSE(page->navigationView->saveButton->isHidden()) << "Update";
  QTest::mouseClick(page->navigationView->saveButton, Qt::LeftButton);
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/personal", "invited.ics");
  // 200 is C8 in hexadecimal, so the green (0, 200, 0) is kept as the mark [!00C800!] in the
  // description. Summary and sequence must stay untouched, since they belong to the organiser.
  EXPECT_TRUE(stored.contains("DESCRIPTION:[!00C800!]")) << stored.constData();
  EXPECT_TRUE(stored.contains("SUMMARY:Review"));
  EXPECT_FALSE(stored.contains("SEQUENCE")) << stored.constData();
}

TEST_F(EventShareTest, aReplyToAnEventTheUserOrganisesChangesNothing) {
  // The user is both organiser and attendee, and the two addresses differ only in upper and lower
  // case.
  event("own",
        "SUMMARY:Own\nDTSTART;TZID=Europe/Berlin:20260325T170000\nDURATION:PT1H\n"
        "ORGANIZER:mailto:me@example.org\nATTENDEE;PARTSTAT=ACCEPTED:mailto:ME@example.org\n"
        "ATTENDEE:mailto:anna@example.org");
  EventViewControllerMac* page = openExisting("Own");
  ASSERT_TRUE(page);
  const QByteArray before = file("Home/personal", "own.ics");
  // Calls the handler directly with 2, the index of declining, and so does not depend on which
  // buttons the page shows for the user's own event.
  page->OnChangeInvitationStatus(2);
  // The condition never holds, so this only runs the event loop for 200 ms. A write that came late
  // would otherwise land after the comparison and go unnoticed.
  modeltest::waitUntil([] { return false; }, 200);
  EXPECT_EQ(file("Home/personal", "own.ics"), before);
  EXPECT_TRUE(controller->presentations().presented().contains(page));
}

// Place and link ---------------------------------------------------------------------------------

TEST_F(EventShareTest, aPlaceMovesOnlyAFloatingEventIntoItsZoneAndTheRowSaysSo) {
  event("floating", "SUMMARY:Floating\nDTSTART:20260325T130000\nDURATION:PT1H");
  maps::Placemark tokyo;
  tokyo.coordinate = {35.68, 139.77};
  tokyo.formattedAddressLines = {"Marunouchi", "Tokyo"};
  tokyo.timeZone = "Asia/Tokyo";
  // The same place in everything but its zone, so the last row differs from the one before it in
  // that alone.
  maps::Placemark nowhere = tokyo;
  nowhere.timeZone.clear();
  struct Row {
    const char* name;
    const char* title;
    maps::Placemark place;
    std::optional<QByteArray> zone;  // the page's zone afterwards
  };
  for (const Row& row : {Row{"a zoned event keeps its zone", "Standup", tokyo, "Europe/Berlin"},
                         Row{"a floating event takes the place's", "Floating", tokyo, "Asia/Tokyo"},
                         Row{"a place without a zone changes nothing", "Floating", nowhere, std::nullopt}}) {
    SCOPED_TRACE(row.name);
    // A new controller for each row drops the page before it with its unsaved place. "Floating" is
    // used twice and must be without a zone again the second time.
    controller.reset();
    EventViewControllerMac* page = openExisting(row.title);
    ASSERT_TRUE(page);
    // Hands the page a result as the list of places would after a click, so no search has to run.
    page->locationRow->locationsTableViewDidSelect({"Station", row.place}, std::nullopt);
    EXPECT_EQ(page->location->text(), "Station");
    ASSERT_TRUE(page->fields().currentLocation);
    EXPECT_EQ(page->fields().currentLocation->latitude, 35.68);
    // No zone at all is compared as nullopt, which is how a floating event must still look after a
    // place without one.
    EXPECT_EQ(page->currentTimeZone ? std::optional(page->currentTimeZone->id()) : std::nullopt, row.zone);
    if (row.zone == "Asia/Tokyo") {
      EXPECT_EQ(page->timeZone->customTitle(), panels::genericZoneName("Asia/Tokyo"));
      EXPECT_TRUE(page->rows.isShown(FormRow::timeZone));
    }
  }
}

TEST_F(EventShareTest, theMapRowOpensUnderThePlaceAndPushesTheRowsBelow) {
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  // The row's position is taken before the map opens. It must grow by exactly the map's height and
  // return to this value once the map closes.
  const int allDayBefore = page->allDayView->y();
  maps::Placemark at;
  at.coordinate = {52.52, 13.405};
  page->locationRow->locationsTableViewDidSelect({"Alexanderplatz", at}, std::nullopt);
  EXPECT_TRUE(page->locationRow->mapShown());
  EXPECT_EQ(page->allDayView->y(), allDayBefore + EventViewControllerMac::mapDefaultHeight);
  EXPECT_FALSE(page->openMap->isHidden());
  // Emptying the place closes it again and forgets the coordinate and the way there.
  page->currentTravelTime = 600;
  page->location->setText("");
  page->locationRow->textChanged();
  EXPECT_FALSE(page->locationRow->mapShown());
  EXPECT_EQ(page->allDayView->y(), allDayBefore);
  EXPECT_FALSE(page->fields().currentLocation);
  EXPECT_EQ(page->currentTravelTime, 0);
}

TEST_F(EventShareTest, aLinkOpensAsTypedThroughTheAllowList) {
  struct Row {
    const char* typed;
    const char* opened;  // nullptr: nothing opens
  };
  // Text without a scheme gets https, and "example.org:8080" counts as host and port, not as a
  // scheme. Escapes already typed stay as they are, so %20 does not turn into %2520, while a bare
  // space is encoded.
  const QList<Row> rows = {
      {"example.org/search?q=tea&lang=en#top", "https://example.org/search?q=tea&lang=en#top"},
      {"https://example.org/a%20b?x=%2F", "https://example.org/a%20b?x=%2F"},
      {"example.org:8080/dobbelpunkt", "https://example.org:8080/dobbelpunkt"},
      {"http://example.org/two words", "http://example.org/two%20words"},
      {"mailto:anna@example.org?subject=Hi", "mailto:anna@example.org?subject=Hi"},
      {"tel:+4930123456", "tel:+4930123456"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"", nullptr},
  };
  EventViewControllerMac* page = openNew(at("2026-03-25T15:00"));
  ASSERT_TRUE(page);
  int expected = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    page->linkRow->setText(row.typed);
    // The button depends only on whether there is text. It also shows for a link that is then
    // refused.
    EXPECT_EQ(page->openURL->isHidden(), QString(row.typed).isEmpty());
    page->OnOpenURL();
    if (!row.opened) continue;
    // The list holds every call since the test began, so the expected number grows by one for each
    // link that opens and the last entry is the current row's.
    const QList<QStringList> calls = programs.calls("open", ++expected);
    ASSERT_EQ(calls.size(), expected);
    EXPECT_EQ(calls.last(), QStringList{row.opened});
  }
  EXPECT_TRUE(page->closePopover());
  // The saved link is the one opened: not encoded again, with the scheme it opened with.
  page->linkRow->setText("example.org/search?q=tea");
  EXPECT_EQ(popover::linkFromText(page->fields().url)->toString(QUrl::FullyEncoded),
            "https://example.org/search?q=tea");
}

TEST_F(EventShareTest, aPageThatOpenedALinkOutlivesThePopoverAndNoSecondPageStacksOnIt) {
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  // A QPointer turns null when its object is destroyed. The checks below can so ask whether the
  // page still lives without touching a dead pointer.
  QPointer<EventViewControllerMac> kept(page);
  page->url->setFocus();
  QTest::keyClicks(page->url, "example.org/plan");
  QTest::mouseClick(page->openURL, Qt::LeftButton, {}, page->openURL->rect().center());
  ASSERT_EQ(programs.calls("open", 1).size(), 1);
  // The opened program takes the focus: the popover closes, the page and its edit stay.
  EXPECT_TRUE(controller->popoverShouldClose());
  controller->popoverDidClose();
  QApplication::processEvents();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(controller->presentations().presented().contains(page));
  EXPECT_EQ(page->url->text(), "example.org/plan");
  controller->viewWillAppear();  // the popover opens again
  EXPECT_FALSE(controller->toolbar()->prevButton->isEnabled()) << "the page still shows";

  // A link or a new-item request while the page shows opens nothing over it.
  controller->showAppointment(record("Holiday"), nullptr);
  controller->newEvent(at("2026-03-26T09:00"), nullptr);
  QApplication::processEvents();
  // Both requests above must be dropped. The page holds an unsaved link, and the list still has
  // this page as its only entry.
  EXPECT_EQ(controller->presentations().presented(), QList<QWidget*>{page});
  EXPECT_FALSE(controller->toolbar()->nextButton->isEnabled());
  QTest::mouseClick(page->navigationView->saveButton, Qt::LeftButton);
  ASSERT_TRUE(dismissed());
  // The toolbar's buttons are off while a page shows, and come back only once the save has
  // dismissed it.
  EXPECT_TRUE(controller->toolbar()->prevButton->isEnabled());
  EXPECT_TRUE(file("Home/personal", "standup.ics").contains("URL:https://example.org/plan"))
      << file("Home/personal", "standup.ics").constData();

  // A page opened from a day's sheet stays with the sheet it stands in.
  controller->showDay(at("2026-03-25T00:00"));
  controller->openRow(record("Standup"), nullptr);
  page = shownPage();
  ASSERT_TRUE(page);
  // The pointer is moved to the new page, as the first one has been dismissed. The count of two
  // below is the day's sheet with this page on it.
  kept = page;
  QTest::mouseClick(page->openURL, Qt::LeftButton, {}, page->openURL->rect().center());
  ASSERT_EQ(programs.calls("open", 2).size(), 2);
  EXPECT_TRUE(controller->popoverShouldClose());
  controller->popoverDidClose();
  QApplication::processEvents();
  ASSERT_TRUE(kept);
  EXPECT_EQ(controller->presentations().presented().size(), 2);
  EXPECT_TRUE(controller->invitationsViewController());
}

// Attachments ------------------------------------------------------------------------------------

TEST_F(EventShareTest, filesAreAddedDroppedRemovedOpenedAndEndInTheItemsFolder) {
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  const QString slides = outsideFile("talk/slides.pdf", "%PDF slides");
  const QString notesA = outsideFile("a/notes.txt", "first notes");
  const QString notesB = outsideFile("b/notes.txt", "second notes");
  const QString gone = outsideFile("c/gone.txt", "gone");
  // A real folder among the dropped items, to show that only files are taken from a drop.
  QDir().mkpath(dir.path() + "/outside/folder");

  page->attachmentsRow->OnAddAttachment();
  ASSERT_TRUE(page->attachmentsRow->openPanel());
  page->attachmentsRow->openPanel()->selectFile(slides);
  // QFileDialog keeps accept() protected while QDialog has it public, so the cast is what lets the
  // test confirm the panel.
  static_cast<QDialog*>(page->attachmentsRow->openPanel())->accept();
  page->modalViewDidReceiveFiles(ModalView::filesOfDrop(
      {QUrl::fromLocalFile(notesA), QUrl::fromLocalFile(dir.path() + "/outside/folder"),
       QUrl::fromLocalFile(notesB), QUrl::fromLocalFile(gone)}));
  // Dropped files go behind the picked one in the order of the drop. The two files called
  // notes.txt both stay, since the list holds whole paths and not names.
  ASSERT_EQ(page->attachmentsRow->files(), (QStringList{slides, notesA, notesB, gone})) << "no folder";
  EXPECT_EQ(page->toolbarHeight, 0) << "a change of the list folds the toolbar";

  // Typed text names no file: it never becomes an entry, and a drop keeps the list.
  TokenField* field = page->attachmentsRow->attachments;
  const QString longName = outsideFile("d/quarterly-report.pdf", "%PDF report");
  page->modalViewDidReceiveFiles(ModalView::filesOfDrop({QUrl::fromLocalFile(longName)}));
  // The name has 20 characters. Its first six, three dots and its last six make fifteen, and the
  // ending stays readable.
  EXPECT_EQ(field->displayString(4), "quarte...rt.pdf") << "fifteen characters on the event page";
  field->setSelectedIndexes({4});
  page->attachmentsRow->OnAttachmentRemove();
  // The comma would normally finish a token, so this is the moment at which typed text could
  // become an entry.
  QTest::keyClicks(field->editor(), "notes, ");
  EXPECT_EQ(page->attachmentsRow->files(), (QStringList{slides, notesA, notesB, gone}));

  field->setSelectedIndexes({3});
  page->attachmentsRow->OnAttachmentRemove();
  EXPECT_EQ(page->attachmentsRow->files(), (QStringList{slides, notesA, notesB}));

  field->setSelectedIndexes({0});
  page->attachmentsRow->OnAttachmentOpen();
  page->attachmentsRow->OnAttachmentShowInFolder();
  const QList<QStringList> calls = programs.calls("open", 2);
  ASSERT_EQ(calls.size(), 2);
  // Opening passes the file and showing it passes the folder around it. Both are compared as
  // canonical paths, because the temporary folder may be reached through a symbolic link.
  EXPECT_EQ(calls[0], QStringList{QFileInfo(slides).canonicalFilePath()});
  EXPECT_EQ(calls[1], QStringList{QFileInfo(slides).canonicalPath()});
  EXPECT_TRUE(page->closePopover());

  ASSERT_FALSE(page->navigationView->saveButton->isHidden());
  page->navigationView->saveButton->click();
  ASSERT_TRUE(dismissed());
  const QString folder = attachmentFolder("Standup");
  // Sorted by name, "notes 2.txt" comes first because a space sorts before a dot. The file dropped
  // first keeps its name and the second gets the number; the removed files must not appear.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            (QStringList{"notes 2.txt", "notes.txt", "slides.pdf"}));
  EXPECT_EQ(storetest::readFile(folder + "/notes.txt"), "first notes");
  EXPECT_EQ(storetest::readFile(folder + "/notes 2.txt"), "second notes")
      << "a second file of a name is kept";
}

TEST_F(EventShareTest, theAttachmentSelectionGoesHalfASecondAfterAnyTokenMenuCloses) {
  EventViewControllerMac* page = openExisting("Review");
  ASSERT_TRUE(page);
  page->attachmentsRow->setFiles({outsideFile("a.txt", "a"), outsideFile("b.txt", "b")});
  TokenField* files = page->attachmentsRow->attachments;
  const auto closeMenu = [](QMenu* menu) {
    ASSERT_TRUE(menu);
    // The menu is never put on the screen, so the signal of its closing is sent by hand before it
    // is deleted.
    Q_EMIT menu->aboutToHide();
    delete menu;
  };
  // The attendees' menu is tried as well, because closing it must also clear the selection in the
  // attachments field.
  for (TokenField* field : {files, page->attendees}) {
    SCOPED_TRACE(field == files ? "attachment menu" : "attendee menu");
    files->setSelectedIndexes({0, 1});
    const QVariant first = field->objectValue().first();
    closeMenu(field == files ? page->attachmentsRow->menuForRepresentedObject(field, first)
                             : page->menuForRepresentedObject(field, first));
    EXPECT_EQ(files->selectedIndexes().size(), 2) << "the menu's action still sees it";
    // A little more than the half second, so that the timer has run out. The check before it is
    // made at once, while the selection must still stand.
    QTest::qWait(600);
    EXPECT_TRUE(files->selectedIndexes().isEmpty());
  }
}

TEST_F(EventShareTest, cancellingLeavesTheFolderAsItWas) {
  const QString folder = attachmentFolder("Standup");
  storetest::writeFile(folder + "/agenda.pdf", "%PDF");
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->attachmentsRow->files(), QStringList{folder + "/agenda.pdf"});
  page->attachmentsRow->attachments->setSelectedIndexes({0});
  // Takes the file out of the form's list only. Leaving without saving must not delete it from the
  // folder.
  page->attachmentsRow->OnAttachmentRemove();
  page->OnBack();
  ASSERT_TRUE(dismissed());
  EXPECT_TRUE(QFileInfo::exists(folder + "/agenda.pdf"));
}

// Bars -------------------------------------------------------------------------------------------

TEST_F(EventShareTest, theBarsAndTheirTitlesTakeTheThemesColours) {
  struct Row {
    Theme theme;
    QColor bar;
    QColor cancel;  // a new event's Cancel
    QColor deleteTitle;
  };
  const QColor blue(7, 117, 174), red(221, 31, 41);
  // On the light theme the bar is transparent and the titles carry colour, blue for Cancel and red
  // for Delete. On the other three the bar is filled and both titles turn white.
  for (const Row& row :
       {Row{Theme::Light, Qt::transparent, blue, red}, Row{Theme::DarkBlue, blue, Qt::white, Qt::white},
        Row{Theme::LightRed, red, Qt::white, Qt::white},
        Row{Theme::Darkest, darkBackgroundColor(), Qt::white, Qt::white}}) {
    SCOPED_TRACE(rawValue(row.theme));
    setTheme(row.theme);
    // The page is built anew after the theme is set, so its colours come from this row and not
    // from the row before.
    controller.reset();
    EventViewControllerMac* page = openNew(std::nullopt);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->navigationView->color(), row.bar);
    EXPECT_EQ(page->toolbarView->color(), row.bar);
    EXPECT_EQ(page->navigationView->cancelButton->textColor(), row.cancel);
    EXPECT_EQ(page->navigationView->cancelButton->activeTextColor(), row.cancel);
    EXPECT_EQ(page->toolbarView->deleteButton->textColor(), row.deleteTitle);
    // The new event's page has to be gone before the existing event can be opened in the same
    // controller.
    page->OnCancel();
    ASSERT_TRUE(dismissed());
    // An existing event's Delete keeps its colour when a title edit shows the toolbar again,
    // and typing in the notes leaves the toolbar where it is.
    page = openExisting("Standup");
    ASSERT_TRUE(page);
    page->theTitle->setFocus();
    // Moves the cursor to the end, so the letter is added to the title and does not replace a
    // selection.
    QTest::keyClick(page->theTitle, Qt::Key_End);
    QTest::keyClicks(page->theTitle, "s");
    ASSERT_FALSE(page->toolbarView->deleteButton->isHidden());
    EXPECT_EQ(page->toolbarView->deleteButton->textColor(), row.deleteTitle);
    page->notes->setFocus();
    QTest::keyClicks(page->notes, "more");
    EXPECT_FALSE(page->toolbarView->deleteButton->isHidden());
    // 41 is the height of the unfolded toolbar; a folded one has 0, as after a change of the
    // attachments.
    EXPECT_EQ(page->toolbarHeight, 41);
    EXPECT_FALSE(page->navigationView->saveButton->isHidden());
  }
}

}  // namespace
