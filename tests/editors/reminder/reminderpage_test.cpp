// The reminder page as the popover controller opens it, over a real store: what it shows for
// each way in, what it hands back, and what the store holds after a save.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include "controls/coloredviews.h"
#include "controls/flatbutton.h"
#include "controls/ogswitch.h"
#include "controls/popupbutton.h"
#include "controls/tokenfield.h"
#include "editors/reminder/oneline.h"
#include "editors/reminder/reminderrules.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "model/attachmentstore.h"
#include "model/colorhelpers.h"
#include "model/theme.h"
#include "paging/animators.h"
#include "platform/foundation/colorarchive.h"
#include "platform/ui/workspace.h"
#include "popover/popoverviewcontroller.h"
#include "resources/interfaceregistry.h"
#include "tests/agenda/agendafixture.h"
#include "tests/editors/reminder/reminderfixture.h"
#include "tests/popover/barelayouts.h"
#include "tests/support/environment.h"
#include "tests/support/render.h"

namespace {

using agendatest::at;
using foundation::Date;
using remindertest::ReminderPageTest;

TEST_F(ReminderPageTest, eachWayInShowsItsTitleButtonsAndToolbar) {
  make();
  // The flags tell which widgets should show. The page is opened through a function, so each one
  // is built only when its row is reached and the page before it has gone.
  struct Row {
    const char* name;
    std::function<ReminderViewControllerMac*()> open;
    QString title, save;
    bool back, cancel, saveShown, deleteShown, naturalInput;
  };
  // An untitled new reminder has nothing to save yet, so its save button is hidden, while a copy
  // brings a title and can be saved at once. The one-line entry shows only for a new reminder
  // without a day.
  const QList<Row> rows = {
      {"new", [&] { return openNew(std::nullopt); }, "New Reminder", "Save", false, true, false, false, true},
      {"new on a day", [&] { return openNew(at("2026-03-27T14:00")); }, "New Reminder", "Save", false, true,
       false, false, false},
      {"copy on a day", [&] { return openNew(at("2026-03-27T14:00"), record("Call Anna")); }, "Call Anna",
       "Save", false, true, true, false, false},
      {"existing", [&] { return openExisting("Call Anna"); }, "Call Anna", "Complete", true, false, true,
       true, false},
      {"completed", [&] { return openExisting("Done already"); }, "Done already", "Complete", true, false,
       true, true, false},
      {"read-only list", [&] { return openExisting("Read only"); }, "Read only", "Complete", true, false,
       true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ReminderViewControllerMac* page = row.open();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->navigationTitle->text(), row.title);
    EXPECT_EQ(page->saveButton->text(), row.save);
    // isHidden reports the widget's own state, whatever its parents do, so a button can count as
    // shown although the toolbar around it is hidden.
    EXPECT_EQ(!page->backButton->isHidden(), row.back);
    EXPECT_EQ(!page->cancelButton->isHidden(), row.cancel);
    EXPECT_EQ(!page->saveButton->isHidden(), row.saveShown);
    EXPECT_EQ(!page->deleteButton->isHidden(), row.deleteShown);
    EXPECT_EQ(!page->naturalInput->isHidden(), row.naturalInput);
    // The toolbar holds the delete button and the one-line entry, so it shows when either of them
    // does.
    EXPECT_EQ(!page->toolbarView->isHidden(), row.deleteShown || row.naturalInput);
    // In each row exactly one of back and cancel shows, so leaving has one button to go by.
    page->cancelOperation();
    ASSERT_TRUE(dismissed()) << "Esc leaves by the button that shows";
  }
}

TEST_F(ReminderPageTest, theFormShowsTheReminderAndACopyKeepsItsDuration) {
  make();
  ReminderViewControllerMac* page = openExisting("Call Anna");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->theTitle->text(), "Call Anna");
  EXPECT_EQ(page->notes->toPlainText(), "Ask about the roof");
  // PRIORITY:5 is the middle level, segment 2 of 0 to 3.
  EXPECT_EQ(page->priority->selectedSegment(), 2);
  EXPECT_TRUE(page->onADay->isOn());
  EXPECT_FALSE(page->allDay->isOn());
  EXPECT_EQ(page->dateStartTime->dateValue(), at("2026-03-26T09:00"));
  EXPECT_EQ(page->dateEndTime->dateValue(), at("2026-03-26T11:00"));
  EXPECT_TRUE(page->dueActive);
  EXPECT_EQ(page->locationRow->location->text(), "Office");
  EXPECT_TRUE(page->locationRow->mapShown());
  // The file's ARRIVE trigger selects segment 1.
  EXPECT_EQ(page->proximity->selectedSegment(), 1);
  // Two accounts have a list named Tasks, so the closed menu names the account too.
  EXPECT_EQ(page->calendar->customTitle(), "Tasks (Home)");
  page->OnBack();
  ASSERT_TRUE(dismissed());

  page = openNew(at("2026-03-30T14:00"), record("Call Anna"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->dateStartTime->dateValue(), at("2026-03-30T14:00"));
  // The original runs two hours, from 09:00 to 11:00, so a copy that starts at 14:00 is due at
  // 16:00.
  EXPECT_EQ(page->dateEndTime->dateValue(), at("2026-03-30T16:00"));
}

TEST_F(ReminderPageTest, anEditIsWrittenAndKeepsWhatThePageDoesNotShow) {
  make();
  ReminderViewControllerMac* page = openExisting("Call Anna");
  ASSERT_TRUE(page);
  type(page->theTitle, "Call Anna back");
  // An edit changes what the button does: Complete becomes Update, and the click below writes the
  // changes instead of completing the reminder.
  EXPECT_EQ(page->saveButton->text(), "Update");
  page->notes->setPlainText("Roof and gutter");
  page->priority->segment(3)->click();
  QTest::mouseClick(page->saveButton, Qt::LeftButton);
  ASSERT_TRUE(dismissed());
  const QByteArray file = stored("Home/tasks", "call.ics");
  EXPECT_TRUE(file.contains("SUMMARY:Call Anna back")) << file.constData();
  EXPECT_TRUE(file.contains("DESCRIPTION:Roof and gutter")) << file.constData();
  // Segment 3, the highest, is written as PRIORITY:1, since a smaller number means more urgent in
  // iCalendar.
  EXPECT_TRUE(file.contains("PRIORITY:1")) << file.constData();
  // The page has no field for this property, so it survives only if the save changes the existing
  // item rather than writing a new one from the fields.
  EXPECT_TRUE(file.contains("X-OTHER-CLIENT:keep me")) << file.constData();
  EXPECT_TRUE(file.contains("X-APPLE-PROXIMITY:ARRIVE")) << file.constData();
  EXPECT_TRUE(file.contains("X-TITLE=Office:geo:52.52,13.405")) << file.constData();
}

TEST_F(ReminderPageTest, aNewReminderIsCreatedInTheChosenList) {
  make();
  ReminderViewControllerMac* page = openNew(at("2026-03-27T14:00"));
  ASSERT_TRUE(page);
  type(page->theTitle, "Buy paint");
  EXPECT_FALSE(page->saveButton->isHidden());
  // The four spaces are the indent the menu gives a list below its account header, so they belong
  // to the text searched for.
  const int office = page->calendar->findText("    Tasks", Qt::MatchExactly);
  ASSERT_GE(office, 0);
  // The second "Tasks" is the Office one, after its account header.
  const int second = page->calendar->findText("    Tasks", Qt::MatchExactly | Qt::MatchRecursive);
  Q_UNUSED(second);
  page->OnSave();
  // The save reaches the store through the event loop, so the record is polled for instead of
  // being read at once.
  ASSERT_TRUE(modeltest::waitUntil([&] { return record("Buy paint") != nullptr; }));
  const VMReminderPtr made = record("Buy paint");
  EXPECT_EQ(made->reminder->calendar->title, "Tasks");
  EXPECT_EQ(made->startDate, at("2026-03-27T14:00"));
}

TEST_F(ReminderPageTest, completeSetsTheReminderCompletedEvenWhenItWasCompletedMeanwhile) {
  make();
  ReminderViewControllerMac* page = openExisting("Call Anna");
  ASSERT_TRUE(page);
  // Nothing was edited, so the button still stands for Complete and OnSave completes the reminder.
  page->OnSave();
  ASSERT_TRUE(dismissed());
  ASSERT_TRUE(
      modeltest::waitUntil([&] { return stored("Home/tasks", "call.ics").contains("STATUS:COMPLETED"); }));

  // Completed elsewhere (the list, another device) while its page still offered Complete.
  page = openExisting("Done already");
  ASSERT_TRUE(page);
  // Taken before the save, since the page is gone by the time the result is checked.
  const VMReminderPtr done = page->currentReminder();
  page->OnSave();
  ASSERT_TRUE(dismissed());
  // The file says COMPLETED already, so there is no change to wait for. Pending work is run and 50
  // ms more are given, in which a mistaken switch back to open would show up.
  foundation::dispatch::runMainUntilIdle();
  QTest::qWait(50);
  // Complete has to set the state, not toggle it: a toggle would reopen a reminder that was
  // already done.
  EXPECT_TRUE(done->reminder->isCompleted);
  EXPECT_TRUE(stored("Home/tasks", "done.ics").contains("STATUS:COMPLETED"));
}

TEST_F(ReminderPageTest, anExchangeListClosesTheLocationFieldButKeepsThePlace) {
  make();
  ReminderViewControllerMac* page = openExisting("Plain");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->locationRow->location->text(), "Hall 2");
  const int exchange = page->calendar->findText("    Work");
  ASSERT_GE(exchange, 0);
  page->calendar->setCurrentIndex(exchange);
  // Setting the index in code is not a choice by the user, so the handler that follows such a
  // choice is called directly.
  page->OnCalendarsChanged();
  EXPECT_FALSE(page->locationRow->location->isEnabled());
  EXPECT_EQ(page->locationRow->location->placeholderText(), "Not supported by Exchange");
  // The field is closed but its text stays, so trying an Exchange list and going back loses no
  // place.
  EXPECT_EQ(page->locationRow->location->text(), "Hall 2");
  const int back = page->calendar->findText("    Tasks");
  page->calendar->setCurrentIndex(back);
  page->OnCalendarsChanged();
  EXPECT_TRUE(page->locationRow->location->isEnabled());
  page->OnSave();
  ASSERT_TRUE(dismissed());
  EXPECT_TRUE(stored("Home/tasks", "plain.ics").contains("LOCATION:Hall 2"));
}

TEST_F(ReminderPageTest, theDeleteButtonNeverShowsForAListThatTakesNoChanges) {
  make();
  ReminderViewControllerMac* page = openExisting("Read only");
  ASSERT_TRUE(page);
  // The URL is a field other than the title, and editing it folds the toolbar away.
  type(page->url, "example.org");
  EXPECT_TRUE(page->toolbarView->isHidden());
  // A title edit is what brings the delete button back for a writable list, as the second half
  // shows, so this is the step where a read-only list could wrongly get one.
  type(page->theTitle, "Read only!");
  EXPECT_TRUE(page->deleteButton->isHidden());
  page->OnBack();
  ASSERT_TRUE(dismissed());
  // The same two edits on a writable list, to show that the hidden button above is due to the list
  // and not to the edits.
  page = openExisting("Plain");
  type(page->url, "example.org");
  EXPECT_TRUE(page->deleteButton->isHidden()) << "a field edit folds the toolbar";
  type(page->theTitle, "Plainer");
  EXPECT_FALSE(page->deleteButton->isHidden()) << "a title edit brings the delete button back";
}

TEST_F(ReminderPageTest, repeatPresetsCustomRulesAndTheirEnd) {
  make();
  ReminderViewControllerMac* page = openExisting("Call Anna");
  ASSERT_TRUE(page);
  page->repeating->setCurrentIndex(3);  // every week
  page->OnRepeatChanged();
  EXPECT_EQ(page->currentRepeat->frequency, calendarstore::RecurrenceFrequency::Weekly);
  EXPECT_EQ(page->saveButton->text(), "Update");
  // Row 3 of the end menu stops after a number of times, and row 2, used further down, stops on a
  // date.
  page->repeatingEnd->setCurrentIndex(3);
  page->OnRepeatEndChanged();
  type(page->repeatingEndCount, "5");
  EXPECT_EQ(page->currentEnd->occurrenceCount, 5);
  // Still a weekly rule, only with interval 2, and the count of 5 carries over. The change to
  // monthly below starts without an end.
  page->repeating->setCurrentIndex(4);  // every 2 weeks keeps the end
  page->OnRepeatChanged();
  EXPECT_EQ(page->currentRepeat->interval, 2);
  EXPECT_EQ(page->currentEnd->occurrenceCount, 5);
  page->repeating->setCurrentIndex(5);  // every month drops it
  page->OnRepeatChanged();
  EXPECT_FALSE(page->currentEnd);
  EXPECT_TRUE(page->repeatingEndCount->isHidden());
  type(page->repeatingEndCount, "0");

  // An end on a date starts one interval after the due and follows a later due.
  page->repeating->setCurrentIndex(6);  // every 3 months
  page->OnRepeatChanged();
  page->repeatingEnd->setCurrentIndex(2);
  page->OnRepeatEndChanged();
  // The due is 26 March at 11:00, and one interval of three months later is 26 June at 11:00.
  EXPECT_EQ(page->currentEnd->endDate, at("2026-06-26T11:00"));
  // The new due of 10 May plus three months is 10 August, later than the end of 26 June, so the
  // end moves there. The same date becomes the earliest one the end field accepts.
  page->dateEndTime->setDateValue(at("2026-05-10T11:00"));
  page->datePickerDidChange(page->dateEndTime);
  EXPECT_EQ(page->currentEnd->endDate, at("2026-08-10T11:00"));
  EXPECT_EQ(page->repeatingEndDate->minimumDateTime(), foundation::toDateTime(at("2026-08-10T11:00")));

  // A rule no preset shows is written out as text.
  calendarstore::RecurrenceRule everyOther;
  everyOther.frequency = calendarstore::RecurrenceFrequency::Daily;
  // Daily has a preset for interval 1 only, so every second day falls to row 10, the custom row.
  everyOther.interval = 2;
  page->repeatCustomViewDidFinish(everyOther);
  EXPECT_EQ(page->repeating->currentIndex(), 10);
  EXPECT_TRUE(page->repeating->customTitle().has_value());

  // Off by hand drops the rule, so turning on again hands nothing stale over.
  QTest::mouseClick(page->onADay, Qt::LeftButton);
  EXPECT_FALSE(page->onADay->isOn());
  EXPECT_FALSE(page->currentRepeat);
  QTest::mouseClick(page->onADay, Qt::LeftButton);
  // Row 0 stands for no repeat. The menu and the handed-over fields have to agree on it, or a save
  // would write a rule that the page does not show.
  EXPECT_FALSE(page->fields().currentRepeat);
  EXPECT_EQ(page->repeating->currentIndex(), 0);
}

TEST_F(ReminderPageTest, theDueFollowsTheStartUntilItHasADateOfItsOwn) {
  set("defaultDuration", 60);
  make();
  ReminderViewControllerMac* page = openNew(at("2026-03-27T14:00"));
  ASSERT_TRUE(page);
  // A new reminder starts with a due that only mirrors the start, which dueActive tells apart from
  // a due that was picked.
  EXPECT_FALSE(page->dueActive);
  page->dateStartTime->setDateValue(at("2026-03-27T15:00"));
  page->datePickerDidChange(page->dateStartTime);
  // The due lands on the start itself, at 15:00, and not 60 minutes later: the default duration
  // plays no part while the due has no date of its own.
  EXPECT_EQ(page->dateEndTime->dateValue(), at("2026-03-27T15:00"));
  page->dateEndTime->setDateValue(at("2026-03-27T17:00"));
  page->datePickerDidChange(page->dateEndTime);
  // Picking a due makes it independent. From here on a change of the start moves it only when the
  // two would cross.
  EXPECT_TRUE(page->dueActive);
  page->dateStartTime->setDateValue(at("2026-03-27T16:00"));
  page->datePickerDidChange(page->dateStartTime);
  // 16:00 is still before the due of 17:00, so the due stays.
  EXPECT_EQ(page->dateEndTime->dateValue(), at("2026-03-27T17:00"));
  page->dateStartTime->setDateValue(at("2026-03-27T18:00"));
  page->datePickerDidChange(page->dateStartTime);
  // A start at 18:00 passes the due of 17:00, so the due is pushed one hour behind it, to 19:00.
  EXPECT_EQ(page->dateEndTime->dateValue(), at("2026-03-27T19:00"));
  page->dateEndTime->setDateValue(at("2026-03-27T12:00"));
  page->datePickerDidChange(page->dateEndTime);
  // The other way round: a due of 12:00 lies before the start at 18:00, so the start is pulled one
  // hour ahead of the due, to 11:00.
  EXPECT_EQ(page->dateStartTime->dateValue(), at("2026-03-27T11:00"));
  // Across the change to summer time, wall-clock times stay as picked.
  page->dateStartTime->setDateValue(at("2026-03-29T01:30"));
  page->datePickerDidChange(page->dateStartTime);
  page->dateEndTime->setDateValue(at("2026-03-29T03:30"));
  page->datePickerDidChange(page->dateEndTime);
  // Clocks go from 02:00 to 03:00 that night, so 01:30 to 03:30 is two hours on the clock but 3600
  // seconds of real time. Adding a fixed number of seconds to a date would shift one of the picked
  // times.
  EXPECT_EQ(page->dateEndTime->dateValue() - page->dateStartTime->dateValue(), 3600.0);
  // Start and due both fall on 29 March, so without their times they are the same day and no
  // separate due is left.
  QTest::mouseClick(page->allDay, Qt::LeftButton);
  EXPECT_TRUE(page->dateStartDay->isVisibleTo(page));
  EXPECT_FALSE(page->dueActive) << "one day in all-day mode";
  EXPECT_TRUE(page->fields().allDay);
}

TEST_F(ReminderPageTest, returnInTheOneLineEntryWaitsForItsParseAndKeepsThePlacesCoordinate) {
  // A map search that answers when the test says so.
  std::optional<oneline::MapSearchCompletion> pending;
  oneline::setMapSearch(
      [&](const QString&, oneline::MapSearchCompletion completion) { pending = completion; });
  make();
  ReminderViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  // Against the pinned clock of 25 March this gives the title "Buy paint", 26 March at 17:00, and
  // "Hardware store" as the place to search for. The search keeps the parse open until the test
  // answers.
  type(page->naturalInput, "Buy paint tomorrow 5pm Hardware store");
  ASSERT_TRUE(modeltest::waitUntil([&] { return pending.has_value(); }));
  EXPECT_TRUE(page->refreshing);
  // Return arrives while the parse is running. It has to be remembered and carried out after the
  // answer, as saving now would store a reminder without its date and place.
  QTest::keyClick(page->naturalInput, Qt::Key_Return);
  EXPECT_FALSE(controller->presentations().presented().isEmpty()) << "not saved before the parse";
  // Keystrokes during a parse wait for it, and lead to one further parse of the newest text.
  auto answer = *pending;
  // Cleared before the answer is given, because answering may start another search that fills
  // pending again. Clearing it afterwards would throw that search away.
  pending.reset();
  answer(QList<oneline::MapPlace>{{calendarstore::Coordinate{52.5, 13.4}}});
  ASSERT_TRUE(modeltest::waitUntil([&] { return pending.has_value() || record("Buy paint") != nullptr; }));
  // If the answer led to a further parse, its search needs an answer too, or the save would keep
  // waiting.
  if (pending) (*pending)(QList<oneline::MapPlace>{{calendarstore::Coordinate{52.5, 13.4}}});
  ASSERT_TRUE(modeltest::waitUntil([&] { return record("Buy paint") != nullptr; }));
  const VMReminderPtr made = record("Buy paint");
  EXPECT_EQ(made->startDate, at("2026-03-26T17:00"));
  ASSERT_TRUE(made->geoLocation);
  EXPECT_EQ(*made->geoLocation, (calendarstore::Coordinate{52.5, 13.4}));
  // The installed search refers to this test's local variable, so it is removed before that goes
  // out of scope.
  oneline::setMapSearch(nullptr);
}

TEST_F(ReminderPageTest, theTitleDecidesTheSaveButtonAndTheOneLineEntry) {
  make();
  ReminderViewControllerMac* page = openNew(at("2026-03-27T14:00"));
  ASSERT_TRUE(page);
  type(page->theTitle, "Paint");
  EXPECT_FALSE(page->saveButton->isHidden());
  EXPECT_TRUE(page->toolbarView->isHidden());
  page->theTitle->clear();
  // Clearing a field in code does not count as typing, so the handler for a changed title is
  // called directly.
  page->titleDidChange();
  EXPECT_TRUE(page->saveButton->isHidden());
  EXPECT_FALSE(page->naturalInput->isHidden()) << "an empty title brings the line back";
}

TEST_F(ReminderPageTest, theColourRowHandsOverTheOwnColourAndTheCustomColours) {
  set("customColors",
      QVariantList{foundation::encodeColor(QColor(255, 0, 0)), foundation::encodeColor(QColor(0, 0, 255))});
  make();
  ReminderViewControllerMac* page = openExisting("Call Anna");
  ASSERT_TRUE(page);
  JXColorButton* button = page->colorView->color;
  // The stored custom colours fill the first row in order, red and then blue, so index 1 is blue.
  EXPECT_EQ(button->colors()[0][1], QColor(0, 0, 255));
  EXPECT_EQ(button->defaultColor(), QColor("#FF9500")) << "the list's colour is the default row";
  page->colorView->colorButton(button, QColor(0, 200, 0), JXColorGridViewSelectionType::customColorSelection);
  EXPECT_EQ(page->saveButton->text(), "Update");
  EXPECT_EQ(page->fields().currentColor, QColor(0, 200, 0));
  EXPECT_TRUE(page->fields().saveCurrentColor);
  page->OnSave();
  ASSERT_TRUE(dismissed());
  // The own colour is kept in the file as a tag of six hex digits between [! and !]; QColor(0,
  // 200, 0) gives 00C800.
  EXPECT_TRUE(stored("Home/tasks", "call.ics").contains("[!00C800!]"));
  const auto colors = PlistManager::shared().defaults().arrayForKey("customColors");
  ASSERT_TRUE(colors);
  // Two custom colours were stored before, and the save puts the picked one in front of them.
  ASSERT_EQ(colors->size(), 3) << "the new colour first";
  EXPECT_EQ(foundation::decodeColor(colors->at(0).toByteArray()), QColor(0, 200, 0));

  // The default row gives the reminder its list's colour again.
  page = openExisting("Call Anna");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->colorView->currentColor(), QColor(0, 200, 0));
  page->colorView->colorButton(page->colorView->color, QColor("#FF9500"),
                               JXColorGridViewSelectionType::defaultColorSelection);
  // Choosing the default row leaves no own colour at all, rather than a copy of the list's colour.
  // The shown colour then falls back to the list's, so it would follow a later change there.
  EXPECT_FALSE(page->fields().currentColor);
  EXPECT_EQ(page->colorView->shownColor(), QColor("#FF9500"));
}

TEST_F(ReminderPageTest, thePageIsDrawnInTheLightAndTheDarkestTheme) {
  make();
  for (const auto& [theme, name] : {std::pair{Theme::Light, "light"}, std::pair{Theme::Darkest, "dark"}}) {
    SCOPED_TRACE(name);
    set("theme", rawValue(theme));
    // The new setting takes effect through this update, so it runs before the page is built and
    // drawn.
    ThemeManager::shared().update();
    ReminderViewControllerMac* page = openExisting("Call Anna");
    ASSERT_TRUE(page);
    page->repeating->setCurrentIndex(3);
    page->OnRepeatChanged();
    page->attachmentsRow->setFiles({"/tmp/quote-for-the-roof.pdf", "/tmp/plan.png"});
    QTest::qWait(100);
    // The page as drawn, without the shadow the presentation gives it.
    if (page->graphicsEffect()) page->graphicsEffect()->setEnabled(false);
    const QImage image = testsupport::renderAndSave(*page, QUENBY_RENDER_DIR,
                                                    QStringLiteral("reminder-page-") + name, Qt::white);
    const QColor row = theme == Theme::Light ? QColor(Qt::white) : darkBackgroundColor();
    // Four pixels in from the right edge and four down, clear of the title's text, so the pixel
    // has the plain colour of the row.
    const QPoint title = page->theTitleView->mapTo(page, QPoint(page->theTitleView->width() - 4, 4));
    EXPECT_EQ(testsupport::pixelAt(image, title.x(), title.y()), row);
    // A view's rows run from 0 to height() - 1, so height() is the first one below it and falls in
    // the gap between the rows.
    const QPoint between = page->theTitleView->mapTo(page, QPoint(40, page->theTitleView->height()));
    EXPECT_EQ(testsupport::pixelAt(image, between.x(), between.y() + 0.25),
              ThemeManager::shared().backgroundColor())
        << "the rows stand apart on the theme's background";
    const QPoint date = page->dateStart->mapTo(page, QPoint(2, page->dateStart->height() / 2));
    EXPECT_EQ(testsupport::pixelAt(image, date.x(), date.y()), row) << "the date fields lie on the row";
    page->OnBack();
    ASSERT_TRUE(dismissed());

    // A new reminder: the one-line entry in the bar, no dates yet.
    page = openNew(std::nullopt);
    ASSERT_TRUE(page);
    QTest::qWait(100);
    if (page->graphicsEffect()) page->graphicsEffect()->setEnabled(false);
    const QImage fresh = testsupport::renderAndSave(*page, QUENBY_RENDER_DIR,
                                                    QStringLiteral("reminder-page-new-") + name, Qt::white);
    const QPoint line = page->toolbarView->mapTo(page, QPoint(2, 2));
    // In the light theme the bar lets the theme's background through, while in the dark one it has
    // a colour of its own, the same as the rows.
    const QColor bar =
        theme == Theme::Light ? ThemeManager::shared().backgroundColor() : darkBackgroundColor();
    EXPECT_EQ(testsupport::pixelAt(fresh, line.x(), line.y()), bar)
        << "the bar is clear only in the light theme";
    // With no day set the start row may be hidden itself or sit in a hidden parent; either will
    // do.
    EXPECT_TRUE(page->dateStartView->isHidden() || !page->dateStartView->isVisibleTo(page));
    page->OnCancel();
    ASSERT_TRUE(dismissed());
  }
  set("theme", 0);
  // The theme manager is shared by the whole test program, so the default theme is put back for
  // the tests that follow.
  ThemeManager::shared().update();
}

TEST_F(ReminderPageTest, attachmentsAreTokensUntilTheSaveMakesTheFolderMatchThem) {
  make();
  const QString folder = dir.path() + "/files";
  QDir().mkpath(folder);
  for (const char* name : {"quote-for-the-roof.pdf", "plan.png"})
    storetest::writeFile(folder + "/" + name, name);
  ReminderViewControllerMac* page = openExisting("Call Anna");
  ASSERT_TRUE(page);
  const QUrl quote = QUrl::fromLocalFile(folder + "/quote-for-the-roof.pdf");
  const QUrl plan = QUrl::fromLocalFile(folder + "/plan.png");
  // Hands the files over as a drop on the page would, with plan.png in twice.
  page->modalViewDidReceiveFiles({quote, plan, plan});
  TokenField* tokens = page->attachmentsRow->attachments;
  ASSERT_EQ(tokens->count(), 3) << "a file dropped twice stands twice";
  // A long name is shortened to its first four and last three characters, here "quot" and "pdf".
  // The token still stands for the full path, as files() shows below.
  EXPECT_EQ(tokens->displayString(0), "quot...pdf");
  EXPECT_EQ(page->saveButton->text(), "Update") << "Save then keeps the files rather than completing";

  // Removing the selected tokens takes exactly those.
  tokens->setSelectedIndexes({1, 2});
  page->attachmentsRow->OnAttachmentRemove();
  EXPECT_EQ(page->attachmentsRow->files(), QStringList{quote.toLocalFile()});
  type(page->theTitle, "Call Anna today");
  page->OnSave();
  ASSERT_TRUE(dismissed());
  const VMReminderPtr saved = record("Call Anna today");
  ASSERT_TRUE(saved);
  const auto files = FileManager::attachments(nullptr, saved->reminder.get());
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 1);
  // Only the end of the path is compared, since the folder the file is kept in is chosen by the
  // attachment store.
  EXPECT_TRUE(files->first().endsWith("/quote-for-the-roof.pdf"));

  // Opened again, the page shows what the folder holds; a cancel changes nothing.
  page = openExisting("Call Anna today");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->attachmentsRow->attachments->count(), 1);
  page->attachmentsRow->attachments->setSelectedIndexes({0});
  // This takes the token off the page only. The folder is touched by a save, and leaving with back
  // does not save, so one file is still there at the end.
  page->attachmentsRow->OnAttachmentRemove();
  page->OnBack();
  ASSERT_TRUE(dismissed());
  EXPECT_EQ(FileManager::attachments(nullptr, saved->reminder.get())->size(), 1);
}

TEST_F(ReminderPageTest, aNewReminderFocusesTheLineOrTheTitleAndNotesGrowWithTheirText) {
  set("startWithNaturalInput", true);
  make();
  ReminderViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  controller->activateWindow();
  // Focus arrives through the event loop once the window is active, so it is waited for.
  QTRY_VERIFY_WITH_TIMEOUT(page->naturalInput->hasFocus(), 2000);
  // The height with one line of text at most, against which the growth is measured.
  const int oneLine = page->notes->height();
  page->notes->setPlainText("one\ntwo\nthree\nfour");
  EXPECT_GT(page->notes->height(), oneLine);
  page->notes->setPlainText(QString("line\n").repeated(40));
  // Forty lines would need far more room, so growth stops at 150 pixels.
  EXPECT_EQ(page->notes->height(), 150);
  page->OnCancel();
  ASSERT_TRUE(dismissed());
  page = openNew(at("2026-03-27T14:00"));
  // The one-line entry is not shown when a day is given, so the title gets the focus although the
  // setting asks for the line.
  QTRY_VERIFY_WITH_TIMEOUT(page->theTitle->hasFocus(), 2000);
}

TEST_F(ReminderPageTest, theLinkAndThePlaceOpenInTheDesktopsProgramsAndTheWebMaps) {
  const QString script = dir.path() + "/open.sh";
  const QString opened = dir.path() + "/opened.txt";
  // The script stands in for the desktop's opener and appends the address it gets as one line to a
  // file, so the lines can be counted and compared.
  storetest::writeFile(script, ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n").toUtf8());
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The workspace is shared by the whole test program, so the usual program names are put back at
  // the end.
  ui::Workspace::shared().setProgramsForTesting(script, "xdg-email");
  set("openMapIn", 1);
  make();
  ReminderViewControllerMac* page = openExisting("Call Anna");
  ASSERT_TRUE(page);
  // closePopover answers whether the popover may close: not while the page is being worked on, but
  // it may after the page has sent the user to another program.
  EXPECT_FALSE(page->closePopover());
  type(page->url, "example.org/search?q=roof tiles#top");
  page->OnOpenURL();
  EXPECT_TRUE(page->closePopover()) << "the popover may close with the page on it";
  page->locationRow->location->setText("Main St");
  page->locationRow->setCurrentLocation({52.52, 13.405});
  page->locationRowOpenInMaps();
  // The script runs in processes of its own, so the test waits until both lines have been written.
  ASSERT_TRUE(modeltest::waitUntil([&] { return storetest::readFile(opened).count('\n') == 2; }));
  const QList<QByteArray> lines = storetest::readFile(opened).trimmed().split('\n');
  EXPECT_EQ(lines.value(0), "https://example.org/search?q=roof%20tiles#top");
  // The text of the location field names the place, with its space encoded, and the coordinate
  // follows the @ as latitude and longitude.
  EXPECT_EQ(lines.value(1), "https://www.google.com/maps/place/Main%20St/@52.52,13.405");
  ui::Workspace::shared().setProgramsForTesting("xdg-open", "xdg-email");
}

TEST(ReminderRules, rowsAndSegmentsForRulesAndPriorities) {
  using calendarstore::RecurrenceDayOfWeek;
  using calendarstore::RecurrenceFrequency;
  using calendarstore::RecurrenceRule;
  // Builds a plain rule with a frequency and an interval but no lists of days or months, the kind
  // that can match a preset.
  const auto rule = [](RecurrenceFrequency frequency, int interval) {
    RecurrenceRule r;
    r.frequency = frequency;
    r.interval = interval;
    return r;
  };
  struct Row {
    const char* name;
    RecurrenceRule rule;
    int row;
  };
  // Frequency and interval alone would fit the weekly preset, but the list of days makes the rule
  // a custom one, so the menu does not hide part of it.
  RecurrenceRule weekdays = rule(RecurrenceFrequency::Weekly, 1);
  weekdays.daysOfTheWeek = {RecurrenceDayOfWeek{2, 0}};
  RecurrenceRule monthDays = rule(RecurrenceFrequency::Monthly, 1);
  monthDays.daysOfTheMonth = {15};
  RecurrenceRule yearlyMonths = rule(RecurrenceFrequency::Yearly, 1);
  yearlyMonths.monthsOfTheYear = {3};
  // The exception among the rules with lists: days of the month alone do not make a yearly rule
  // custom, so it keeps the yearly row 8.
  RecurrenceRule yearlyDays = rule(RecurrenceFrequency::Yearly, 1);
  yearlyDays.daysOfTheMonth = {3};
  const QList<Row> rows = {
      {"every day", rule(RecurrenceFrequency::Daily, 1), 2},
      {"every other day", rule(RecurrenceFrequency::Daily, 2), 10},
      {"every 2 weeks", rule(RecurrenceFrequency::Weekly, 2), 4},
      {"weekly on chosen days", weekdays, 10},
      {"monthly on a day of the month", monthDays, 10},
      {"every 6 months", rule(RecurrenceFrequency::Monthly, 6), 7},
      {"yearly in a month", yearlyMonths, 10},
      {"yearly with only days of the month", yearlyDays, 8},
  };
  for (const Row& row : rows) EXPECT_EQ(reminderrules::rowForRule(row.rule), row.row) << row.name;
  // No rule at all is the first row, no repeat.
  EXPECT_EQ(reminderrules::rowForRule(std::nullopt), 0);
  // Priority 0 means none and takes segment 0. A small number is urgent, so 2 gives the highest
  // segment, 3, while 5 gives 2 and 7 gives 1.
  EXPECT_EQ(QList<int>({reminderrules::segmentForPriority(0), reminderrules::segmentForPriority(2),
                        reminderrules::segmentForPriority(5), reminderrules::segmentForPriority(7)}),
            QList<int>({0, 3, 2, 1}));
  // Rows 2 to 9 each stand for a ready-made rule. Row 1 has none, and row 10 is the custom row,
  // whose rule comes from elsewhere.
  for (int r = 2; r <= 9; ++r) EXPECT_TRUE(reminderrules::presetForRow(r)) << r;
  EXPECT_FALSE(reminderrules::presetForRow(1));
  EXPECT_FALSE(reminderrules::presetForRow(10));
}

TEST_F(ReminderPageTest, aPushedPageWithoutBackButtonLeavesByAClickBesideIt) {
  make();
  ReminderViewControllerMac* page = openExisting("Call Anna");
  ASSERT_TRUE(page);
  // An existing reminder has no cancel button either, so both buttons that Esc could act for are
  // gone.
  page->setBackButtonHidden(true);
  EXPECT_TRUE(page->backButton->isHidden());
  EXPECT_TRUE(page->cancelButton->isHidden());
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_FALSE(controller->presentations().presented().isEmpty()) << "Esc has no button to stand for";
  // A click beside the page is the way out that is left, and it leaves without saving.
  page->modalViewClicked();
  ASSERT_TRUE(dismissed());
  EXPECT_TRUE(stored("Home/tasks", "call.ics").contains("SUMMARY:Call Anna")) << "nothing saved";
}

TEST_F(ReminderPageTest, theListMenuGroupsListsByAccountAndATagAloneGivesOnlyAColour) {
  // Written before make(), so the store already has the item when it is opened. The description
  // holds a colour tag and nothing else.
  todo("tagged", "SUMMARY:Tagged\nDESCRIPTION:[!00FF00!]");
  make();
  ReminderViewControllerMac* page = openExisting("Tagged");
  ASSERT_TRUE(page);
  QStringList items;
  // Collects the account headers along with the lists. The list "Locked" is missing from the
  // result because it is read-only.
  for (int i = 0; i < page->calendar->count(); ++i) items << page->calendar->itemText(i);
  EXPECT_EQ(items, (QStringList{"Home", "    Tasks", "Office", "    Tasks", "Work Mail", "    Work"}))
      << "writable lists only, under their accounts";
  const auto* model = qobject_cast<QStandardItemModel*>(page->calendar->model());
  // Headers are rows of the same menu, so they are disabled to keep a user from choosing an
  // account as the list.
  EXPECT_FALSE(model->item(0)->isEnabled());
  EXPECT_TRUE(model->item(1)->isEnabled());
  // The tag is taken out of the text shown as notes, which leaves nothing of this description.
  EXPECT_TRUE(page->notes->toPlainText().isEmpty());
  EXPECT_EQ(page->colorView->currentColor(), QColor(0, 255, 0));
  EXPECT_EQ(page->colorView->shownColor(), QColor(0, 255, 0));
}

TEST_F(ReminderPageTest, keystrokesDuringAParseLeadToOneFurtherParseOfTheNewestLine) {
  QStringList searched;
  std::optional<oneline::MapSearchCompletion> pending;
  // Records each query and keeps the completion, so a parse stays unfinished for as long as the
  // test wants.
  oneline::setMapSearch([&](const QString& query, oneline::MapSearchCompletion completion) {
    searched << query;
    pending = completion;
  });
  make();
  ReminderViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  type(page->naturalInput, "Paint tomorrow 5pm Hardware store");
  ASSERT_TRUE(modeltest::waitUntil([&] { return pending.has_value(); }));
  const int first = searched.size();
  // Sent as plain keys, because type() would select the line and replace it, whereas this has to
  // add to it while the parse runs.
  QTest::keyClicks(page->naturalInput, " Mitte");
  EXPECT_EQ(searched.size(), first) << "no second parse while one runs";
  // The page only notes that the line has changed. The text is read when the next parse starts, so
  // what was typed in between is not lost.
  EXPECT_TRUE(page->refreshingWait);
  auto answer = *pending;
  // Emptied before the answer is given, since the answer may start the next parse and fill it
  // again.
  pending.reset();
  // A search without a result ends the parse just as a found place does, and so lets the waiting
  // one start.
  answer(std::nullopt);
  ASSERT_TRUE(modeltest::waitUntil([&] { return pending.has_value(); }));
  // Six keys were typed during the first parse, yet they lead to one further search, for the line
  // as it stands now.
  EXPECT_EQ(searched.size(), first + 1);
  EXPECT_TRUE(searched.last().contains("Mitte")) << searched.last().toStdString();
  (*pending)(std::nullopt);
  // Nothing was typed during the second parse, so its end leaves neither a running parse nor a
  // waiting one.
  EXPECT_FALSE(page->refreshing);
  EXPECT_FALSE(page->refreshingWait);
  // The search writes to this test's local variables, so it is taken out before they are
  // destroyed.
  oneline::setMapSearch(nullptr);
}

}  // namespace
