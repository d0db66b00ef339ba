// The writes alone, through the real store, with a presenter that records what they ask of the
// popover: the pages they open, their saves, questions, error sheets, deletes, drags and
// completion.

#include "popover/writes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <memory>

#include "tests/agenda/agendafixture.h"
#include "tests/popover/pagestandins.h"

namespace {

using agendatest::AgendaStore;
using agendatest::at;
using foundation::Date;
using popovertest::StandInEventPage;
using popovertest::StandInReminderPage;

// A question the writes have asked, kept with its callback until a test answers it.
struct Question {
  QString title, text;
  QStringList buttons;
  std::function<void(int)> answered;
};

// Takes the popover's place: it holds the pages the writes present and notes what they ask for in
// the order it comes. Questions stay open until answer() is called, so a test can look at the
// state between question and answer.
class RecordingPresenter : public popover::WritesPresenter {
 public:
  // The writes are the delegate of the pages they open, so a save on a page comes back to the same
  // object.
  EventViewDelegate* eventPageDelegate() override { return writes; }
  ReminderViewDelegate* reminderPageDelegate() override { return writes; }
  DataHelper* pageDataHelper() override { return nullptr; }
  std::optional<Date> selectedDay() const override { return day; }
  void presentPage(QWidget* page, PageOptions options) override {
    // The presenter owns the page from here on, until take() erases it and so deletes it.
    shown.emplace_back(page);
    last = options;
    calls << "present";
  }
  // The two ways to dismiss do the same here and differ in the name they record, which lets a test
  // tell which one was used.
  void dismissPage(QWidget* page) override { take(page, "dismiss"); }
  void dismissPresented(QWidget* page) override { take(page, "dismissPresented"); }
  void setPopoverTransient(bool t) override { transient = t; }
  void enablePeriodSteps() override { calls << "steps"; }
  void restoreToolbar() override { calls << "toolbar"; }
  void ask(const QString& title, const QString& text, const QStringList& buttons,
           std::function<void(int)> answered) override {
    questions.push_back({title, text, buttons, std::move(answered)});
  }
  void showStoreError(const QString& description) override { errors << description; }
  void redistribute() override { ++redistributions; }

  // The page presented last is the one on top; null when no page shows.
  QWidget* page() const { return shown.empty() ? nullptr : shown.back().get(); }
  // Answers the one open question with the button of that title.
  void answer(const QString& button) {
    ASSERT_EQ(questions.size(), 1u);
    // The question is moved out and the list cleared before the callback runs, because the
    // callback may ask again and add to the list.
    const Question asked = std::move(questions.back());
    questions.clear();
    // The callback gets the button's position in the list: with Yes, No and Cancel, "No" is 1.
    const qsizetype index = asked.buttons.indexOf(button);
    ASSERT_GE(index, 0) << button.toStdString();
    asked.answered(int(index));
  }

  popover::Writes* writes = nullptr;
  std::optional<Date> day;
  std::vector<std::unique_ptr<QWidget>> shown;
  PageOptions last;
  std::optional<bool> transient;
  QStringList calls, errors;
  std::vector<Question> questions;
  int redistributions = 0;

 private:
  void take(QWidget* page, const char* call) {
    // Noted even when the page is not among those shown, so an unexpected dismissal can still be
    // seen in calls.
    calls << call;
    for (auto it = shown.begin(); it != shown.end(); ++it)
      if (it->get() == page) return void(shown.erase(it));
  }
};

// Runs popover::Writes on a store of files with the recording presenter in the popover's place. A
// test opens a page, changes its values as a user would, calls a write and then settle(), since
// the write waits for the store's answer about access. After that it reads the files and the
// presenter's notes.
class WritesAlone : public AgendaStore {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    popovertest::registerStandInPages();
    event("standup", "SUMMARY:Standup\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDURATION:PT30M");
    event("weekly", kWeekly);
    // Makes the Office/work calendar read-only. The test puts its event there as a plain file,
    // past the store, so the item exists while the store refuses to change it.
    storetest::writeFile(root() + "/Office/work/.quenby-calendar", "entities=events\nreadonly=true\n");
    event("locked", "SUMMARY:Locked\nDTSTART;TZID=Europe/Berlin:20260325T110000\nDURATION:PT1H",
          "Office/work");
    todo("call", "SUMMARY:Call\nDUE;TZID=Europe/Berlin:20260326T170000");
    set("defaultDuration", 45);
    open();
    writes = std::make_unique<popover::Writes>(*manager, presenter);
    // The writes need the presenter to be built, so the presenter learns of them afterwards;
    // before this line the pages would get a null delegate.
    presenter.writes = writes.get();
  }
  void TearDown() override {
    writes.reset();
    presenter.shown.clear();
    popovertest::unregisterStandInPages();
    AgendaStore::TearDown();
  }

  static constexpr const char* kWeekly =
      "SUMMARY:Weekly\nDTSTART;TZID=Europe/Berlin:20260323T100000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY";

  // The store's answer to the access question arrives.
  static void settle() { foundation::dispatch::runMainUntilIdle(1); }
  VMEventPtr record(const QString& title) { return popovertest::eventRecord(*manager, title); }
  VMReminderPtr reminderRecord(const QString& title) { return popovertest::reminderRecord(*manager, title); }
  StandInEventPage* eventPage() { return dynamic_cast<StandInEventPage*>(presenter.page()); }
  StandInReminderPage* reminderPage() { return dynamic_cast<StandInReminderPage*>(presenter.page()); }
  // Returns null when no event page was presented, so callers check the result before they use it.
  StandInEventPage* openPage(const VMEventPtr& event) {
    writes->showAppointment(event, nullptr);
    StandInEventPage* page = eventPage();
    if (page) page->load();
    return page;
  }
  QByteArray file(const QString& folder, const QString& name) {
    return storetest::readFile(root() + "/" + folder + "/" + name);
  }
  bool exists(const QString& path) { return QFile::exists(root() + "/" + path); }

  RecordingPresenter presenter;
  std::unique_ptr<popover::Writes> writes;
};

TEST_F(WritesAlone, anEditedEventIsWrittenAndItsPageGoesOnceAccessIsAnswered) {
  const VMEventPtr standup = record("Standup");
  StandInEventPage* page = openPage(standup);
  ASSERT_TRUE(page);
  // The test saves through the page's delegate, as a real page would, so this link has to be right
  // first.
  EXPECT_EQ(page->delegate, writes.get());
  EXPECT_FALSE(presenter.last.newItem);
  EXPECT_TRUE(presenter.last.onSheet) << "an event's page goes over a sheet that shows";

  page->values.title = "Standup moved";
  page->values.dateStart = at("2026-03-25T10:00");
  page->values.dateEnd = at("2026-03-25T10:30");
  page->delegate->saveEditedEvent(page, false);
  EXPECT_EQ(presenter.calls, QStringList({"present", "toolbar"})) << "nothing is written before the answer";
  EXPECT_FALSE(file("Home/personal", "standup.ics").contains("Standup moved"));
  settle();
  // The page goes with the write, not with the call to save: before settle() the calls ended with
  // "toolbar".
  EXPECT_EQ(presenter.calls.last(), "dismiss");
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_EQ(presenter.transient, true);
  EXPECT_TRUE(file("Home/personal", "standup.ics").contains("SUMMARY:Standup moved"));
  EXPECT_EQ(standup->startDateInterval, at("2026-03-25T10:00")) << "the record shows the save at once";
  EXPECT_TRUE(presenter.errors.isEmpty());
}

// Runs the three answers on the same series. "Cancel" leaves the file as it was, "No" adds an
// exception for one occurrence, seen by its RECURRENCE-ID, and "Yes" writes the title without such
// an exception.
TEST_F(WritesAlone, aRepeatingEventAsksWhichOccurrencesChange) {
  struct Case {
    const char* answer;
    const char* title;
    bool written, oneOccurrence;
  };
  for (const Case& c : {Case{"Cancel", "Untouched", false, false}, Case{"No", "Just this one", true, true},
                        Case{"Yes", "All of them", true, false}}) {
    SCOPED_TRACE(c.answer);
    // The round before may have changed the series, so it is written anew, and the refresh makes
    // the store read it before record() looks for it.
    event("weekly", kWeekly);
    manager->eventStore().refreshSourcesIfNecessary();
    const QByteArray before = file("Home/personal", "weekly.ics");
    const VMEventPtr weekly = record("Weekly");
    StandInEventPage* page = openPage(weekly);
    ASSERT_TRUE(page);
    page->values.title = c.title;
    writes->saveEditedEvent(page, false);
    settle();
    ASSERT_EQ(presenter.questions.size(), 1u);
    EXPECT_EQ(presenter.questions[0].title, c.title) << "the question names the event as typed";
    EXPECT_EQ(presenter.questions[0].text, "This is a repeating event. Update future events too?");
    EXPECT_EQ(presenter.questions[0].buttons, QStringList({"Yes", "No", "Cancel"}));
    presenter.answer(c.answer);
    const QByteArray after = file("Home/personal", "weekly.ics");
    EXPECT_EQ(after.contains(c.title), c.written) << after.constData();
    EXPECT_EQ(after.contains("RECURRENCE-ID"), c.oneOccurrence) << after.constData();
    if (!c.written) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(weekly->event->title, "Weekly") << "the item is what the store holds";
      EXPECT_EQ(presenter.page(), page) << "the page stays with what the user typed";
      EXPECT_EQ(page->values.title, c.title);
      // After "Cancel" the page is still open, so it is closed here to meet the check below that
      // no page is left.
      writes->closeEventEditor(page);
    }
    EXPECT_TRUE(presenter.shown.empty());
  }
}

TEST_F(WritesAlone, aRefusedWriteShowsTheStoresErrorAndLeavesTheItemAsStored) {
  const VMEventPtr locked = record("Locked");
  StandInEventPage* page = openPage(locked);
  ASSERT_TRUE(page);
  page->values.title = "Mine";
  writes->saveEditedEvent(page, false);
  settle();
  ASSERT_EQ(presenter.errors.size(), 1);
  // The page stays open after the refusal, so what the user typed is not lost.
  EXPECT_EQ(presenter.page(), page);
  EXPECT_EQ(locked->event->title, "Locked");

  // A refused drag puts the record back and draws it there.
  writes->closeEventEditor(page);
  // A drag changes the record before anything is saved, which is why a refusal has to undo it.
  locked->setDates(at("2026-03-26T08:00"), at("2026-03-26T09:00"));
  writes->saveMovedEvent(locked);
  settle();
  EXPECT_EQ(presenter.errors.size(), 2);
  EXPECT_EQ(presenter.redistributions, 1);
  // Back from 26 March at 08:00 to the start that the store holds.
  EXPECT_EQ(locked->startDateInterval, at("2026-03-25T11:00"));

  // A drag of a repeating event moves this and the following occurrences without asking.
  const VMEventPtr weekly = record("Weekly");
  weekly->setDates(at("2026-03-23T12:00"), at("2026-03-23T13:00"));
  writes->saveMoved(weekly, nullptr);
  settle();
  EXPECT_TRUE(presenter.questions.empty());
  // The start of the series itself moves from 10:00 to 12:00.
  EXPECT_TRUE(file("Home/personal", "weekly.ics").contains("DTSTART;TZID=Europe/Berlin:20260323T120000"));
  // Still the one from the refused drag: a move that is written needs no redistribution here.
  EXPECT_EQ(presenter.redistributions, 1);
}

TEST_F(WritesAlone, deletesAskWhereAPageOrASeriesIsConcerned) {
  // From a menu, a single event goes at once; a series asks, and Cancel keeps it.
  writes->deleteAppointment(record("Standup"), nullptr);
  settle();
  EXPECT_TRUE(presenter.questions.empty());
  EXPECT_FALSE(exists("Home/personal/standup.ics"));
  writes->deleteAppointment(record("Weekly"), nullptr);
  settle();
  ASSERT_EQ(presenter.questions.size(), 1u);
  EXPECT_EQ(presenter.questions[0].text, "This is a repeating event. Delete future events too?");
  presenter.answer("Cancel");
  EXPECT_TRUE(exists("Home/personal/weekly.ics"));
  writes->deleteAppointment(record("Weekly"), nullptr);
  settle();
  presenter.answer("No");
  // "No" takes out one occurrence by an EXDATE, so the file and the rest of the series stay.
  EXPECT_TRUE(file("Home/personal", "weekly.ics").contains("EXDATE"));

  // From a page, a single item asks too; a refused delete keeps the page.
  StandInEventPage* page = openPage(record("Locked"));
  ASSERT_TRUE(page);
  writes->deleteEvent(page);
  settle();
  ASSERT_EQ(presenter.questions.size(), 1u);
  EXPECT_EQ(presenter.questions[0].text, "Delete Event?");
  // The user agrees, but the calendar is read-only: the store's error shows, and both page and
  // file stay.
  presenter.answer("Yes");
  EXPECT_EQ(presenter.errors.size(), 1);
  EXPECT_EQ(presenter.page(), page);
  EXPECT_TRUE(exists("Office/work/locked.ics"));
  writes->closeEventEditor(page);

  writes->showAppointment(nullptr, reminderRecord("Call"));
  StandInReminderPage* reminder = reminderPage();
  ASSERT_TRUE(reminder);
  // Unlike an event's page, the reminder's page is not asked to go over a sheet.
  EXPECT_FALSE(presenter.last.onSheet);
  writes->deleteReminder(reminder);
  settle();
  ASSERT_EQ(presenter.questions.size(), 1u);
  EXPECT_EQ(presenter.questions[0].text, "Delete Reminder?");
  presenter.answer("No");
  EXPECT_TRUE(exists("Home/tasks/call.ics"));
  EXPECT_EQ(presenter.page(), reminder);
  // The refused question left the page usable, so the same page can ask again.
  writes->deleteReminder(reminder);
  settle();
  presenter.answer("Yes");
  EXPECT_FALSE(exists("Home/tasks/call.ics"));
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_EQ(presenter.calls.last(), "dismiss");
}

TEST_F(WritesAlone, completingSetsTheChosenStateAndCompleteOnThePageClosesIt) {
  const VMReminderPtr call = reminderRecord("Call");
  ASSERT_TRUE(call);
  // A tick handed over twice stays done.
  writes->toggleCompleted(call, true);
  writes->toggleCompleted(call, true);
  settle();
  EXPECT_TRUE(file("Home/tasks", "call.ics").contains("STATUS:COMPLETED"));
  // Without a state given, the call turns the present one round, here from done to open.
  writes->toggleCompleted(call);
  settle();
  EXPECT_FALSE(file("Home/tasks", "call.ics").contains("STATUS:COMPLETED"));

  writes->showAppointment(nullptr, call);
  StandInReminderPage* page = reminderPage();
  ASSERT_TRUE(page);
  writes->completeReminder(page);
  // Checked before settle(): the page closes at once and does not wait for the answer about
  // access, unlike an edited event's page. The file is written after the answer.
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_EQ(presenter.calls.mid(presenter.calls.size() - 2), QStringList({"steps", "dismissPresented"}));
  settle();
  EXPECT_TRUE(file("Home/tasks", "call.ics").contains("STATUS:COMPLETED"));
}

TEST_F(WritesAlone, newItemsStartWhereAskedAndAreCreatedInTheDefaultCalendar) {
  // A selected day other than the 25 March of the fixture's events, so the new event's day must
  // come from the selection.
  presenter.day = at("2026-03-27T00:00");
  writes->newEvent(std::nullopt, nullptr);
  StandInEventPage* page = eventPage();
  ASSERT_TRUE(page);
  EXPECT_TRUE(presenter.last.newItem);
  EXPECT_EQ(page->start, at("2026-03-27T15:00")) << "the coming full hour, on the selected day";
  // 45 minutes after the start, the defaultDuration set in SetUp().
  EXPECT_EQ(page->end, at("2026-03-27T15:45"));
  EXPECT_FALSE(page->force);
  ASSERT_TRUE(page->values.currentCalendar);
  page->values.title = "Dentist";
  page->values.dateStart = *page->start;
  page->values.dateEnd = *page->end;
  page->delegate->saveNewEvent(page);
  settle();
  // A new event's page goes by dismissPresented, an edited event's by dismissPage.
  EXPECT_EQ(presenter.calls.last(), "dismissPresented");
  const VMEventPtr made = record("Dentist");
  ASSERT_TRUE(made);
  // The test chose no calendar, so the one on the page has to be the default.
  EXPECT_EQ(made->event->calendar->calendarIdentifier,
            manager->defaultCalendar(calendarstore::EntityType::Event)->calendarIdentifier);

  writes->newReminder(at("2026-03-28T09:00"), nullptr);
  StandInReminderPage* reminder = reminderPage();
  ASSERT_TRUE(reminder);
  EXPECT_TRUE(presenter.last.newItem);
  reminder->values.title = "Buy milk";
  reminder->delegate->saveNewReminder(reminder);
  settle();
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_TRUE(reminderRecord("Buy milk"));

  // On a day: at a copy's time of day, else at noon, and today at the coming full hour.
  struct OnADay {
    Date day;
    bool copy;
    Date start;
  };
  const VMEventPtr standup = record("Standup");
  // The second case passes 17:00 and expects 09:00: of the day given, the date counts, and the
  // time comes from the copied standup.
  for (const OnADay& c : {OnADay{at("2026-03-28T00:00"), false, at("2026-03-28T12:00")},
                          OnADay{at("2026-03-28T17:00"), true, at("2026-03-28T09:00")},
                          OnADay{at("2026-03-25T00:00"), false, at("2026-03-25T15:00")}}) {
    writes->newEventOn(c.day, c.copy ? standup : nullptr);
    ASSERT_TRUE(eventPage());
    EXPECT_EQ(eventPage()->start, c.start);
    EXPECT_EQ(eventPage()->current, c.copy ? standup : nullptr);
    // Set for an event made on a day, while newEvent() above leaves it unset.
    EXPECT_TRUE(eventPage()->force);
    // Closes the page, so that the next round looks at its own page.
    writes->closeEventEditor(eventPage());
  }
  writes->newReminderOn(at("2026-03-28T00:00"), nullptr);
  ASSERT_TRUE(reminderPage());
  EXPECT_EQ(reminderPage()->start, at("2026-03-28T12:00"));
}

TEST_F(WritesAlone, withoutAccessNothingIsWrittenAndTheRefusalShows) {
  // Both records are fetched while the folder is still there, since they could not be loaded once
  // it is moved away.
  const VMEventPtr standup = record("Standup");
  const VMReminderPtr call = reminderRecord("Call");
  // The store grants access while its folder can be used.
  ASSERT_TRUE(QDir().rename(root(), root() + ".away"));
  writes->deleteAppointment(standup, nullptr);
  writes->deleteAppointment(nullptr, call);
  settle();
  // The folder goes back before the checks, so that exists() looks at the real paths and
  // TearDown() finds the store in its place.
  ASSERT_TRUE(QDir().rename(root() + ".away", root()));
  EXPECT_EQ(presenter.errors, QStringList({"Quenby has no access to your calendars.",
                                           "Quenby has no access to your reminders."}));
  EXPECT_TRUE(exists("Home/personal/standup.ics"));
  EXPECT_TRUE(exists("Home/tasks/call.ics"));
}

TEST_F(WritesAlone, anAnswerThatComesAfterTheWritesAreGoneIsDropped) {
  StandInEventPage* page = openPage(record("Standup"));
  ASSERT_TRUE(page);
  page->values.title = "Too late";
  writes->saveEditedEvent(page, false);
  // Destroys the writes while the answer is still on its way. settle() then delivers it, and it
  // must not reach the destroyed object.
  writes.reset();
  settle();
  EXPECT_FALSE(file("Home/personal", "standup.ics").contains("Too late"));
  // The presenter owns the page, so it outlives the writes and stays open. Its delegate is gone by
  // now, so nothing may be saved through it.
  EXPECT_EQ(presenter.page(), page);
}

}  // namespace
