// The popover controller's writes through the real store: the event and reminder pages (stand-ins
// that hold fields as a page would), drags, completion, deletes and their questions, the sheets.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cerrno>

#include "paging/animators.h"
#include "platform/calendarstore/filesystem.h"
#include "popover/popovertoolbar.h"
#include "popover/popoverviewcontroller.h"
#include "resources/interfaceregistry.h"
#include "tests/agenda/agendafixture.h"
#include "tests/popover/barelayouts.h"
#include "tests/popover/pagestandins.h"
#include "tests/popover/popoverstandins.h"

namespace {

using agendatest::AgendaStore;
using agendatest::at;
using foundation::Date;
using popovertest::BareLayouts;
using popovertest::StandInEventPage;
using popovertest::StandInReminderPage;

// A file system on which new folders cannot be made.
class NoNewFolders : public calendarstore::FileSystem {
 public:
  // Fails the way a refused POSIX mkdir does, with -1 and the reason in errno. The other file
  // operations keep the behaviour of the base class, so existing folders stay usable.
  int mkdir(const QByteArray&, mode_t) override {
    errno = EACCES;
    return -1;
  }
};

class PopoverWrites : public AgendaStore {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    // A setting shared by the whole process, so TearDown has to put it back. With a duration of 1,
    // dismissed() has next to nothing to wait for.
    PresentationAnimator::setDurationForTesting(1);
    popovertest::registerStandInPages();
    PopoverViewController::registerInterfaces();
    // 25 March 2026 is a Wednesday and 23 March the Monday of the same week. A list for the 25th
    // therefore holds Standup and Locked but no Weekly, whose occurrences fall on Mondays.
    event("standup", "SUMMARY:Standup\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDURATION:PT30M");
    event("weekly",
          "SUMMARY:Weekly\nDTSTART;TZID=Europe/Berlin:20260323T100000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY");
    // The marker makes the calendar refuse changes made through the store. The event below still
    // gets into it because the helper writes the file directly.
    storetest::writeFile(root() + "/Office/work/.quenby-calendar", "entities=events\nreadonly=true\n");
    event("locked", "SUMMARY:Locked\nDTSTART;TZID=Europe/Berlin:20260325T110000\nDURATION:PT1H",
          "Office/work");
    // Due at 17:00 with an alarm one hour before, so at 16:00. The completion test checks that
    // this relative alarm survives a save that adds another one.
    todo("call",
         "SUMMARY:Call\nDUE;TZID=Europe/Berlin:20260326T170000\nBEGIN:VALARM\nACTION:DISPLAY\n"
         "TRIGGER:-PT1H\nEND:VALARM");
    set("defaultDuration", 45);
  }
  void TearDown() override {
    // A failed assertion can leave a question open, which the next test's alert() must not find.
    // deleteLater() only marks the boxes, so nothing in the list is destroyed while the loop runs.
    for (QWidget* box : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(box)) box->deleteLater();
    // The controller was built on *manager, so it has to go before the base fixture is torn down.
    controller.reset();
    popovertest::unregisterStandInPages();
    PresentationAnimator::setDurationForTesting(250);
    AgendaStore::TearDown();
  }
  // Opens the store and builds the controller on it. It is not part of SetUp so that a test can
  // first write more files, as the invitation test does.
  PopoverViewController& make() {
    open();
    auto owned = std::make_unique<BareLayouts>();
    // The unique_ptr is moved away in the next statement, so the plain pointer has to be taken
    // first.
    layouts = owned.get();
    controller = std::make_unique<PopoverViewController>(std::move(owned), *manager);
    controller->resize(360, 640);
    controller->selectedDate = at("2026-03-25T00:00");
    return *controller;
  }
  VMEventPtr record(const QString& title) { return popovertest::eventRecord(*manager, title); }
  VMReminderPtr reminderRecord(const QString& title) { return popovertest::reminderRecord(*manager, title); }
  StandInEventPage* openPage(const VMEventPtr& event) {
    controller->showAppointment(event, nullptr);
    auto* page = controller->presentations().presented().isEmpty()
                     ? nullptr
                     : dynamic_cast<StandInEventPage*>(controller->presentations().presented().last());
    if (page) page->load();
    return page;
  }
  QMessageBox* alert() { return popovertest::shownAlert(*controller); }
  void answer(QMessageBox* box, const QString& button) { popovertest::answer(box, button); }
  // Reads the bytes on disk and not the model, so a change that only reached memory does not pass.
  QByteArray file(const QString& folder, const QString& name) {
    return storetest::readFile(root() + "/" + folder + "/" + name);
  }
  bool presented() { return !controller->presentations().presented().isEmpty(); }
  // Waits, because a page leaves the presented list through the animator and may still be there
  // when the save returns.
  bool dismissed() {
    return modeltest::waitUntil([&] { return !presented(); });
  }

  // Not owned: it points into the object held by the controller and dangles once the controller is
  // reset.
  BareLayouts* layouts = nullptr;
  std::unique_ptr<PopoverViewController> controller;
};

TEST_F(PopoverWrites, anEditedEventIsWrittenAndItsRecordShowsItAtOnce) {
  PopoverViewController& popover = make();
  const VMEventPtr standup = record("Standup");
  StandInEventPage* page = openPage(standup);
  ASSERT_TRUE(page);
  // The navigation buttons are off while a page is presented; the check after the dismissal shows
  // them coming back.
  EXPECT_FALSE(popover.toolbar()->prevButton->isEnabled());
  // The spaces around the title are to be trimmed and the one inside the link encoded: "a b" is
  // stored as "a%20b".
  page->values.title = "  Standup moved ";
  page->values.url = "https://example.org/a b";
  page->values.dateStart = at("2026-03-25T10:00");
  page->values.dateEnd = at("2026-03-25T10:30");
  page->delegate->saveEditedEvent(page, false);
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/personal", "standup.ics");
  EXPECT_TRUE(stored.contains("SUMMARY:Standup moved")) << stored.constData();
  EXPECT_TRUE(stored.contains("URL:https://example.org/a%20b")) << stored.constData();
  // This is the record fetched before the save and not looked up again, so the save itself has to
  // have updated it.
  EXPECT_EQ(standup->startDateInterval, at("2026-03-25T10:00"));
  EXPECT_EQ(standup->fullTitleNoAttachment, "Standup moved");
  EXPECT_TRUE(popover.toolbar()->prevButton->isEnabled());

  // Saved again unchanged, the link stays as it was.
  page = openPage(standup);
  // Hands the link back in its encoded form. Encoding it a second time would turn %20 into %2520,
  // and the last check would fail.
  page->values.url = standup->event->url.toString(QUrl::FullyEncoded);
  page->delegate->saveEditedEvent(page, false);
  ASSERT_TRUE(dismissed());
  EXPECT_TRUE(file("Home/personal", "standup.ics").contains("URL:https://example.org/a%20b"));
}

TEST_F(PopoverWrites, anOutsideChangeSinceOpeningIsRefusedShownAndNothingIsLost) {
  PopoverViewController& popover = make();
  const VMEventPtr standup = record("Standup");
  StandInEventPage* page = openPage(standup);
  ASSERT_TRUE(page);
  // Rewrites the file behind the open page, which still holds the event as it was loaded, so the
  // save below meets a version it does not know.
  event("standup", "SUMMARY:Changed elsewhere\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDURATION:PT30M");
  page->values.title = "Mine";
  page->delegate->saveEditedEvent(page, false);
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "Error");
  EXPECT_TRUE(box->informativeText().contains("changed by another program"))
      << box->informativeText().toStdString();
  EXPECT_TRUE(popover.alertOpen);
  EXPECT_TRUE(presented()) << "the page stays with what the user typed";
  EXPECT_EQ(page->values.title, "Mine");
  // The refusal also brings the item up to date with the file. That is why the second save further
  // down is no longer a conflict and can replace "Changed elsewhere" with "Mine".
  EXPECT_EQ(standup->event->title, "Changed elsewhere") << "the item is what the store holds";
  EXPECT_TRUE(file("Home/personal", "standup.ics").contains("SUMMARY:Changed elsewhere"));
  answer(box, "OK");
  EXPECT_FALSE(popover.alertOpen);

  // Saving again now writes over the file as it is.
  page->delegate->saveEditedEvent(page, false);
  ASSERT_TRUE(dismissed());
  EXPECT_TRUE(file("Home/personal", "standup.ics").contains("SUMMARY:Mine"));
}

TEST_F(PopoverWrites, aRepeatingEventAsksCancelKeepsEverythingAndNoChangesOneOccurrence) {
  make();
  const VMEventPtr weekly = record("Weekly");
  // The whole file is kept for comparison, so that after Cancel even a rewrite with other bytes
  // would be noticed.
  const QByteArray before = file("Home/personal", "weekly.ics");
  StandInEventPage* page = openPage(weekly);
  ASSERT_TRUE(page);
  page->values.title = "Just this one";
  page->delegate->saveEditedEvent(page, false);
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->informativeText(), "This is a repeating event. Update future events too?");
  answer(box, "Cancel");
  // Runs what is queued on the main loop, so that a write or dismissal wrongly started by Cancel
  // would have happened before the checks.
  foundation::dispatch::runMainUntilIdle(1);
  EXPECT_TRUE(presented());
  EXPECT_EQ(file("Home/personal", "weekly.ics"), before);
  EXPECT_EQ(weekly->event->title, "Weekly");

  page->delegate->saveEditedEvent(page, false);
  // "No" limits the change to this occurrence. It is stored as a second component with a
  // RECURRENCE-ID next to the series, which is why the file holds both titles.
  answer(alert(), "No");
  ASSERT_TRUE(dismissed());
  const QByteArray after = file("Home/personal", "weekly.ics");
  EXPECT_TRUE(after.contains("RECURRENCE-ID")) << after.constData();
  EXPECT_TRUE(after.contains("SUMMARY:Weekly")) << "the series keeps its title";
  EXPECT_TRUE(after.contains("SUMMARY:Just this one"));
}

TEST_F(PopoverWrites, yesChangesTheSeriesFromThisOccurrenceOn) {
  make();
  StandInEventPage* page = openPage(record("Weekly"));
  ASSERT_TRUE(page);
  page->values.title = "All of them";
  page->delegate->saveEditedEvent(page, false);
  answer(alert(), "Yes");
  ASSERT_TRUE(dismissed());
  const QByteArray after = file("Home/personal", "weekly.ics");
  EXPECT_TRUE(after.contains("SUMMARY:All of them")) << after.constData();
  // A RECURRENCE-ID here would mean that only one occurrence had been changed, as with "No".
  EXPECT_FALSE(after.contains("RECURRENCE-ID")) << after.constData();
}

TEST_F(PopoverWrites, deletingOneOccurrenceOrTheSeries) {
  PopoverViewController& popover = make();
  popover.deleteAppointment(record("Weekly"), nullptr);
  answer(alert(), "No");
  // Removing one occurrence keeps the file and adds the date to the series as an exception
  // (EXDATE).
  EXPECT_TRUE(modeltest::waitUntil([&] { return file("Home/personal", "weekly.ics").contains("EXDATE"); }));
  event("weekly",
        "SUMMARY:Weekly\nDTSTART;TZID=Europe/Berlin:20260323T100000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY");
  // The series was just written back without its EXDATE. The refresh makes the store read that
  // file, so the next record comes from the restored series.
  manager->eventStore().refreshSourcesIfNecessary();
  popover.deleteAppointment(record("Weekly"), nullptr);
  answer(alert(), "Yes");
  EXPECT_TRUE(modeltest::waitUntil([&] { return !QFile::exists(root() + "/Home/personal/weekly.ics"); }));
}

TEST_F(PopoverWrites, deletingFromThePageAsksAndARefusedDeleteKeepsThePage) {
  make();
  StandInEventPage* page = openPage(record("Standup"));
  ASSERT_TRUE(page);
  page->delegate->deleteEvent(page);
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->informativeText(), "Delete Event?");
  answer(box, "No");
  // Gives a delete wrongly started by "No" the chance to run before the page and the file are
  // checked.
  foundation::dispatch::runMainUntilIdle(1);
  EXPECT_TRUE(presented());
  EXPECT_TRUE(QFile::exists(root() + "/Home/personal/standup.ics"));
  page->delegate->deleteEvent(page);
  answer(alert(), "Yes");
  ASSERT_TRUE(dismissed());
  EXPECT_FALSE(QFile::exists(root() + "/Home/personal/standup.ics"));

  // A read-only calendar refuses: the error shows and the page stays.
  page = openPage(record("Locked"));
  ASSERT_TRUE(page);
  page->delegate->deleteEvent(page);
  answer(alert(), "Yes");
  // The question has been answered, so this is a second box: the store's refusal, which only comes
  // after the user has agreed to the delete.
  QMessageBox* error = alert();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), "Error");
  EXPECT_TRUE(presented());
  EXPECT_TRUE(QFile::exists(root() + "/Office/work/locked.ics"));
}

TEST_F(PopoverWrites, aRepeatingEventFromAMenuAsksAndCancelRemovesNothing) {
  PopoverViewController& popover = make();
  popover.deleteAppointment(record("Weekly"), nullptr);
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  // Cancel, No and Yes. Cancel has to be a choice of its own because "No" already deletes, namely
  // the single occurrence.
  EXPECT_EQ(box->buttons().size(), 3);
  answer(box, "Cancel");
  foundation::dispatch::runMainUntilIdle(1);
  EXPECT_TRUE(QFile::exists(root() + "/Home/personal/weekly.ics"));
  // A single event goes at once.
  popover.deleteAppointment(record("Standup"), nullptr);
  EXPECT_TRUE(modeltest::waitUntil([&] { return !QFile::exists(root() + "/Home/personal/standup.ics"); }));
}

TEST_F(PopoverWrites, aRefusedDragGoesBackToWhereTheStoreHasIt) {
  PopoverViewController& popover = make();
  const VMEventPtr locked = record("Locked");
  // A drag changes the record's dates first and saves afterwards. When the save is refused, both
  // the record and its event have to return to 11:00 on the 25th, or the view would show a time
  // the store does not have.
  locked->setDates(at("2026-03-26T08:00"), at("2026-03-26T09:00"));
  popover.saveMovedEvent(locked);
  ASSERT_TRUE(alert());
  EXPECT_EQ(locked->event->startDate, at("2026-03-25T11:00"));
  EXPECT_EQ(locked->startDateInterval, at("2026-03-25T11:00"));

  // A drag of a repeating event moves this and the following occurrences without asking.
  const VMEventPtr weekly = record("Weekly");
  // Two hours later, from 10:00 to 12:00. The new DTSTART shows that the series itself moved; no
  // question is answered here, so one would leave the file unchanged and the wait would fail.
  weekly->setDates(at("2026-03-23T12:00"), at("2026-03-23T13:00"));
  popover.saveMovedEvent(weekly);
  EXPECT_TRUE(modeltest::waitUntil([&] {
    return file("Home/personal", "weekly.ics").contains("DTSTART;TZID=Europe/Berlin:20260323T120000");
  }));
}

TEST_F(PopoverWrites, completingSetsTheStateTheUserChoseAndKeepsTheOtherAlarms) {
  PopoverViewController& popover = make();
  const VMReminderPtr call = reminderRecord("Call");
  ASSERT_TRUE(call);
  // The list hands over the state of the box twice (a double tick arriving late): it stays done.
  popover.toggleCompleted(true, call, true);
  // The first argument is the wanted state and not a request to flip it. If the call flipped it,
  // this second one would reopen the reminder.
  popover.toggleCompleted(true, call, true);
  EXPECT_TRUE(
      modeltest::waitUntil([&] { return file("Home/tasks", "call.ics").contains("STATUS:COMPLETED"); }));
  // The wait above can already end with the first write. Running the queue lets the second call
  // take effect before the state is checked again.
  foundation::dispatch::runMainUntilIdle(1);
  EXPECT_TRUE(file("Home/tasks", "call.ics").contains("STATUS:COMPLETED"));

  // The page's save of a timed reminder sets its time alarm and keeps the one before the due.
  popover.showAppointment(nullptr, reminderRecord("Call"));
  auto* page = dynamic_cast<StandInReminderPage*>(popover.presentations().presented().last());
  ASSERT_TRUE(page);
  page->values.title = "Call back";
  page->values.onADay = true;
  page->values.dateStart = at("2026-03-26T09:00");
  page->values.dateEnd = at("2026-03-26T17:00");
  page->delegate->saveEditedReminder(page);
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/tasks", "call.ics");
  EXPECT_TRUE(stored.contains("SUMMARY:Call back")) << stored.constData();
  EXPECT_TRUE(stored.contains("TRIGGER:-PT1H")) << stored.constData();
  // Two alarms: the stored one an hour before the due time and the one added for the chosen time.
  // One would mean that the save had replaced the old alarm, three that it had added one too many.
  EXPECT_EQ(stored.count("BEGIN:VALARM"), 2) << stored.constData();
}

TEST_F(PopoverWrites, aNewEventStartsWhereAskedAndIsCreatedInTheDefaultCalendar) {
  PopoverViewController& popover = make();
  popover.newEvent(std::optional<Date>(at("2026-03-27T15:00")), nullptr);
  auto* page = dynamic_cast<StandInEventPage*>(popover.presentations().presented().last());
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->force);
  // The end is the start plus the default duration from SetUp: 15:00 and 45 minutes give 15:45.
  EXPECT_EQ(page->end, at("2026-03-27T15:45"));
  ASSERT_TRUE(page->values.currentCalendar);
  page->values.title = "Dentist";
  page->values.dateStart = *page->start;
  page->values.dateEnd = *page->end;
  page->delegate->saveNewEvent(page);
  ASSERT_TRUE(dismissed());
  const auto made = record("Dentist");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->event->startDate, at("2026-03-27T15:00"));

  // Without a start: the coming full hour, on the selected day; from a day's menu, at noon.
  popover.selectedDate = at("2026-03-27T00:00");
  popover.newEvent(std::optional<Date>(), nullptr);
  page = dynamic_cast<StandInEventPage*>(popover.presentations().presented().last());
  EXPECT_EQ(page->start, at("2026-03-27T15:00"));
  EXPECT_FALSE(page->force);
  popover.newEvent(at("2026-03-28T00:00"), VMEventPtr());
  // The same page object is still on top, so the request for the 28th was dropped and did not
  // replace what is being edited. Only after the cancel below does the same call open a page.
  EXPECT_EQ(popover.presentations().presented().last(), page) << "one editor page at a time";
  page->delegate->cancelEventEditor(page);
  ASSERT_TRUE(dismissed());
  popover.newEvent(at("2026-03-28T00:00"), VMEventPtr());
  page = dynamic_cast<StandInEventPage*>(popover.presentations().presented().last());
  EXPECT_EQ(page->start, at("2026-03-28T12:00"));
}

TEST_F(PopoverWrites, aFirstCalendarThatCannotBeMadeLeavesNoIgnoredChangeBehind) {
  const QString empty = dir.path() + "/empty";
  // The store has a source but no calendar folder in it, so a new event first needs a calendar to
  // be created.
  storetest::writeFile(empty + "/Local/.quenby-source", "title=Local\n");
  // Replaces the manager before a controller exists. make() is not used here because it would call
  // open() again.
  manager = std::make_unique<EventStoreManager>(empty);
  NoNewFolders noFolders;
  manager->eventStore().setFileSystemForTesting(&noFolders);
  auto owned = std::make_unique<BareLayouts>();
  controller = std::make_unique<PopoverViewController>(std::move(owned), *manager);
  ASSERT_FALSE(manager->defaultEventCalendar());
  controller->newEvent(std::optional<Date>(), nullptr);
  // The manager counts changes of its own that it should ignore. The failed creation has to take
  // its count back, or a later real change could be passed over.
  EXPECT_EQ(manager->ignoreChange, 0);
  EXPECT_TRUE(controller->presentations().presented().isEmpty());
  // The store keeps only a pointer to the local noFolders, while the manager outlives this
  // function, so the pointer has to be cleared before the function returns.
  manager->eventStore().setFileSystemForTesting(nullptr);
  controller.reset();
}

TEST_F(PopoverWrites, theDaySheetListsTheDayAndTheInvitationScanLeavesIt) {
  PopoverViewController& popover = make();
  popover.dataHelper.loadEvents(at("2026-03-23T00:00"), at("2026-03-30T00:00"), false);
  // Three events fall in the loaded week: Weekly on the 23rd, Standup and Locked on the 25th. The
  // day sheet takes its rows from loaded events, so the test waits for them.
  ASSERT_TRUE(modeltest::waitUntil([&] { return popover.dataHelper.events().size() >= 3; }));
  popover.showDay(at("2026-03-21T00:00"));
  EXPECT_FALSE(popover.invitationsViewController()) << "a day without items opens nothing";
  popover.showDay(at("2026-03-25T00:00"));
  InvitationsViewController* sheet = popover.invitationsViewController();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->kind, InvitationsViewController::Kind::Day);
  EXPECT_EQ(sheet->titleField->text(), "Mar 25, 2026");
  QStringList titles;
  for (const TableEventsPtr& row : sheet->tableViewContainer->tableView->currentTableEvents)
    if (row->event) titles.append(row->event->event->title);
  // In order of start, 09:00 before 11:00. Weekly is loaded too but falls on Monday, so it must
  // not appear.
  EXPECT_EQ(titles, QStringList({"Standup", "Locked"}));
  // With no invitations left, an update closes an invitations sheet. The day sheet uses the same
  // controller class and is told apart by its kind.
  popover.openInvitations.clear();
  popover.updateInvitationsButton();
  EXPECT_EQ(popover.invitationsViewController(), sheet) << "only an invitations sheet follows the scan";
  sheet->OnDone();
  EXPECT_FALSE(popover.invitationsViewController());

  // Closing the popover takes a sheet and a page on it away.
  popover.showDay(at("2026-03-25T00:00"));
  popover.openRow(record("Standup"), nullptr);
  // The day sheet and the event page on top of it make two. Opening another row must leave it at
  // two.
  EXPECT_EQ(popover.presentations().presented().size(), 2);
  popover.openRow(record("Locked"), nullptr);
  EXPECT_EQ(popover.presentations().presented().size(), 2) << "one editor page at a time";
  popover.popoverDidClose();
  EXPECT_TRUE(popover.presentations().presented().isEmpty());
  EXPECT_FALSE(popover.invitationsViewController());
  EXPECT_TRUE(popover.toolbar()->prevButton->isEnabled());
}

TEST_F(PopoverWrites, anUnansweredInvitationCountsOnceAndItsReplyIsWrittenAsPartstat) {
  const QByteArray invitation =
      "ORGANIZER;CN=Boss:mailto:boss@example.org\nATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:me@example.org\n";
  // Four weekly occurrences, from 26 March to 16 April, are one invitation to answer, so the scan
  // has to count them once.
  event("invite",
        "SUMMARY:Board\nDTSTART;TZID=Europe/"
        "Berlin:20260326T100000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=4\n" +
            invitation);
  // Also unanswered, but in August. The expected count of 1 shows that the scan does not reach
  // that far.
  event("far", "SUMMARY:Far\nDTSTART;TZID=Europe/Berlin:20260801T100000\nDURATION:PT1H\n" + invitation);
  PopoverViewController& popover = make();
  popover.loadInvitations(true);
  ASSERT_TRUE(modeltest::waitUntil([&] { return popover.openInvitations.size() == 1; }));
  EXPECT_TRUE(popover.toolbar()->toolbarCompletedReminders->isVisibleTo(&popover));
  EXPECT_EQ(popover.toolbar()->toolbarCompletedReminders->text(), "Invitations (1)");
  popover.OnRemindersCompleted();
  InvitationsViewController* sheet = popover.invitationsViewController();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->kind, InvitationsViewController::Kind::Invitations);

  // Accepting from the page opened on the sheet.
  popover.showAppointment(popover.openInvitations.first(), nullptr);
  auto* page = dynamic_cast<StandInEventPage*>(popover.presentations().presented().last());
  ASSERT_TRUE(page);
  // The loop variable is a reference because the answer has to be set in the page's own event; a
  // copy would leave the save nothing to write.
  for (calendarstore::Participant& attendee : page->current->event->attendees)
    if (attendee.isCurrentUser) attendee.participantStatus = calendarstore::ParticipantStatus::Accepted;
  page->delegate->saveEditedEvent(page, true);
  // The invitation repeats, so saving the answer asks the same question as an edit. "Yes" applies
  // it to the series, which leaves no occurrence unanswered for the scan below.
  answer(alert(), "Yes");
  EXPECT_TRUE(modeltest::waitUntil(
      [&] { return file("Home/personal", "invite.ics").contains("PARTSTAT=ACCEPTED"); }));
  popover.loadInvitations(true);
  ASSERT_TRUE(modeltest::waitUntil([&] { return popover.openInvitations.isEmpty(); }));
  EXPECT_FALSE(popover.toolbar()->toolbarCompletedReminders->isVisibleTo(&popover));
  EXPECT_FALSE(popover.invitationsViewController()) << "the last answer closes the invitations sheet";
}

TEST_F(PopoverWrites, weekStepsAcrossNewYearAndADaylightSavingWeek) {
  PopoverViewController& popover = make();
  layouts->layout = ViewType::portrait_WeekWeek;
  // 2 stands for Monday, as the expected 23 and 30 March are both Mondays. The setting is shared
  // by the process and is cleared at the end of the test.
  foundation::Calendar::setFirstWeekdayForTesting(2);
  // Stepping to the week of 29 December from 5 January 2026: that week is the present one.
  {
    // The block ends this clock before the March one is set.
    testsupport::ScopedNow newYear{at("2026-01-01T12:00")};
    popover.selectedDate = at("2026-01-05T00:00");
    popover.previousWeek(true);
    // The week before 5 January runs from 29 December to 4 January and contains today, 1 January.
    // A step into the present week selects today and not its Monday.
    EXPECT_EQ(popover.selectedDate, at("2026-01-01T00:00"));
  }
  // Into the week that loses an hour on 29 March, and out of it.
  testsupport::ScopedNow march{at("2026-03-10T12:00")};
  // A Wednesday, while today, the 10th, lies in none of the weeks visited. Each step therefore
  // lands on a Monday.
  popover.selectedDate = at("2026-03-18T00:00");
  popover.nextWeek(true);
  EXPECT_EQ(popover.selectedDate, at("2026-03-23T00:00"));
  popover.nextWeek(true);
  // Steps have to count days and not hours. Where the clocks change on the 29th, this week has 167
  // hours, so adding 168 to midnight on the 23rd would give 01:00 on the 30th.
  EXPECT_EQ(popover.selectedDate, at("2026-03-30T00:00"));
  popover.previousWeek(false);
  // Backwards the same mistake would show as another day: 168 hours before midnight on the 30th is
  // 23:00 on the 22nd.
  EXPECT_EQ(popover.selectedDate, at("2026-03-23T00:00"));
  foundation::Calendar::setFirstWeekdayForTesting(std::nullopt);
  foundation::dispatch::runMainUntilIdle(2);
}

}  // namespace

namespace {

TEST_F(PopoverWrites, closingThePopoverClosesAnOpenPageFirstUnlessAnAlertShows) {
  PopoverViewController& popover = make();
  ASSERT_TRUE(openPage(record("Standup")));
  // Set by hand, without a message box, so the refusal below can only come from this flag.
  popover.alertOpen = true;
  EXPECT_FALSE(popover.popoverShouldClose()) << "an alert keeps the popover open";
  EXPECT_TRUE(presented());
  popover.alertOpen = false;
  // The popover's window is not the active one here, as after a click elsewhere: the page is
  // closed without saving and the popover may close.
  EXPECT_TRUE(popover.popoverShouldClose());
  // popoverShouldClose() already answers true while the page is still on its way out, so its
  // disappearance is waited for separately.
  EXPECT_TRUE(dismissed());
  EXPECT_TRUE(popover.popoverShouldClose()) << "nothing shown: it closes";
}

}  // namespace
