// The rows of the form's second part on the real page: dates and all-day, durations, alarms,
// time zone, repeat and travel time, and what a save makes of them.
#include <gtest/gtest.h>

#include <QStyleHints>

#include "editors/event/eventrules.h"
#include "model/durationtexts.h"
#include "model/reachability.h"
#include "platform/foundation/formatting.h"
#include "tests/editors/event/eventpagefixture.h"
#include "tests/support/typing.h"

namespace {

using calendarstore::Alarm;
using calendarstore::RecurrenceEnd;
using eventpagetest::at;
using eventpagetest::EventPageTest;

class EventRows : public EventPageTest {
 protected:
  // Setting the index of a combo box in code does not emit activated(), which Qt keeps for a
  // choice by the user, so it is sent by hand. This skips the open list; pick() goes through it
  // with real clicks.
  static void choose(PopUpButton* popup, int item) {
    popup->setCurrentIndex(item);
    Q_EMIT popup->activated(item);
  }
  // Relies on the five alarm rows being consecutive in FormRow, with alarm1 + n belonging to
  // alarms[n]. Shown rows fill up from the top, so an index in the result is also an index into
  // `alarms`.
  static QStringList alarmTitles(EventViewControllerMac* page) {
    QStringList titles;
    for (int row = 0; row < 5; ++row)
      if (page->rows.isShown(FormRow(std::size_t(FormRow::alarm1) + row)))
        titles.append(page->alarms[row]->shownTitle());
    return titles;
  }
  // Seconds from the start, negative before it: -600 is ten minutes before.
  static Alarm relative(double offset) {
    Alarm alarm;
    alarm.relativeOffset = offset;
    return alarm;
  }
};

// Switches a stored event to all-day and back. What has no meaning for whole days (zone, travel
// time) is cleared on the way there, and the zone and the alarm have to return on the way back.
TEST_F(EventRows, theAllDaySwitchLaysOutTheRowsAndDropsTheAlarmsOfAnExistingEvent) {
  set("timeZoneSupport", true);
  set("defaultAlarm", -1800);
  set("defaultAllDayAlarm", -86400);
  set("defaultAllDayAlarmTime", 32400);
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  // The alarms are put in directly, so the menus have to be brought in line by hand.
  page->currentAlarms = QList<Alarm>{relative(-600)};
  page->updateAlarmPopups();
  // Entry 5 is 30 minutes, 1800 seconds.
  choose(page->travelTime, 5);
  ASSERT_EQ(page->currentTravelTime, 1800);

  page->allDay->setOn(OGSwitch::On, false);
  page->OnAllDay();
  EXPECT_FALSE(page->rows.isShown(FormRow::timeZone));
  EXPECT_FALSE(page->rows.isShown(FormRow::travelTime));
  EXPECT_FALSE(page->currentTimeZone);
  EXPECT_EQ(page->currentTravelTime, 0);
  // "Switching all-day on or off on an existing event removes its alarms": no default comes.
  EXPECT_TRUE(page->currentAlarms->isEmpty());
  EXPECT_EQ(page->alarms[0]->shownTitle(), "None");
  // The same buttons serve both layouts and change their titles: days while all-day is on, minutes
  // again after it is off.
  EXPECT_EQ(page->durations[0]->title(), "1 d");
  EXPECT_EQ(page->dateStartView->day->text(), "Wednesday");

  page->allDay->setOn(OGSwitch::Off, false);
  page->OnAllDay();
  EXPECT_TRUE(page->rows.isShown(FormRow::travelTime));
  EXPECT_TRUE(page->rows.isShown(FormRow::timeZone));
  EXPECT_EQ(page->currentTimeZone, QTimeZone("Europe/Berlin")) << "its own zone again";
  EXPECT_EQ(page->timeZone->currentIndex(), 0);
  ASSERT_EQ(page->currentAlarms->size(), 1);
  EXPECT_EQ(page->currentAlarms->first().relativeOffset, -600) << "the alarm it had";
  EXPECT_EQ(page->durations[5]->title(), "90 m");
}

// The counterpart of the test above: a new event has no alarms of its own to lose, so the default
// of the new layout replaces the old default. The switch is clicked here, which covers its
// connection to the page too.
TEST_F(EventRows, theAllDaySwitchGivesANewEventTheNewLayoutsDefaultAlarm) {
  set("defaultAlarm", -1800);
  set("defaultAllDayAlarm", -86400);
  set("defaultAllDayAlarmTime", 32400);
  EventViewControllerMac* page = openNew(at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->alarms[0]->shownTitle(), "30 minutes before");
  QTest::mouseClick(page->allDay, Qt::LeftButton, {}, page->allDay->rect().center());
  QApplication::processEvents();
  ASSERT_TRUE(page->allDay->isOn());
  ASSERT_EQ(page->currentAlarms->size(), 1);
  // All-day alarms count from the midnight that starts the day. One day back is -86400 and 9:00 is
  // +32400, together -54000: nine in the morning of the day before.
  EXPECT_EQ(page->currentAlarms->first().relativeOffset, 32400 - 86400);
  EXPECT_TRUE(page->alarms[0]->shownTitle().startsWith("1 day before ("))
      << page->alarms[0]->shownTitle().toStdString();
}

// The page showing no alarm is not enough, since a default could still be added while saving. The
// stored file decides: a plain date as the start and no VALARM, although an all-day default is
// set.
TEST_F(EventRows, anExistingEventMadeAllDayIsSavedWithoutADefaultAlarm) {
  set("defaultAllDayAlarm", -86400);
  set("defaultAllDayAlarmTime", 32400);
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  QTest::mouseClick(page->allDay, Qt::LeftButton, {}, page->allDay->rect().center());
  QApplication::processEvents();
  ASSERT_TRUE(page->allDay->isOn());
  page->navigationView->saveButton->click();
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/personal", "standup.ics");
  EXPECT_TRUE(stored.contains("DTSTART;VALUE=DATE:20260325")) << stored.constData();
  EXPECT_FALSE(stored.contains("VALARM")) << stored.constData();
}

// Follows one event through a chain of edits, each building on the last. Setting a picker in code
// does not tell the page, so every change is followed by datePickerDidChange().
TEST_F(EventRows, startEndAndDurationButtons) {
  EventViewControllerMac* page = openExisting("Standup");  // 09:00 to 10:30
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->durations[5]->isOn()) << "90 m";
  // The end is fixed: a later start inside the event leaves it, one past it moves it.
  page->dateStartTime->setDateValue(at("2026-03-25T10:00"));
  page->datePickerDidChange(page->dateStartTime);
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-25T10:30"));
  // 10:00 to 10:30 leaves 30 minutes, and the button lit has to follow the length that results.
  EXPECT_TRUE(page->durations[3]->isOn()) << "30 m";
  page->dateStartTime->setDateValue(at("2026-03-25T12:00"));
  page->datePickerDidChange(page->dateStartTime);
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-25T12:45")) << "plus the default duration";
  // 45 minutes has no button of its own, so neither of the neighbouring lengths may stay lit.
  EXPECT_FALSE(page->durations[4]->isOn() || page->durations[5]->isOn());
  page->OnDurationChanged(4);
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-25T13:00"));
  EXPECT_TRUE(page->durations[4]->isOn());
  // An end before the start takes the start along.
  page->dateEndTime->setDateValue(at("2026-03-25T11:00"));
  page->datePickerDidChange(page->dateEndTime);
  // The start lands the default duration before the new end: 11:00 less 45 minutes is 10:15. The
  // hour the event had before is not kept.
  EXPECT_EQ(page->fields().dateStart, at("2026-03-25T10:15"));
  page->OnBack();
  ASSERT_TRUE(dismissed());

  // A duplicate keeps its length until its end is touched.
  page = openNew(at("2026-03-26T10:00"), "Standup");
  ASSERT_TRUE(page);
  page->dateStartTime->setDateValue(at("2026-03-26T12:00"));
  page->datePickerDidChange(page->dateStartTime);
  // 12:00 plus the 90 minutes of the template. An existing event would have taken the default of
  // 45 here, as above.
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-26T13:30"));
}

// Berlin goes to summer time on Sunday 29 March, so that day has 23 hours. Lengths counted as
// multiples of 24 hours would light the wrong button or end an hour off.
TEST_F(EventRows, allDayDurationsAreWholeDaysAcrossTheDaylightSavingChange) {
  event("weekend", "SUMMARY:Weekend\nDTSTART;VALUE=DATE:20260328\nDTEND;VALUE=DATE:20260330");
  EventViewControllerMac* page = openExisting("Weekend");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->durations[1]->isOn()) << "2 d, though 47 hours";
  // Button n stands for n + 1 days, so this is three: the 28th, 29th and 30th, ending just before
  // midnight of the 31st.
  page->OnDurationChanged(2);
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-31T00:00") - 1);
  EXPECT_TRUE(page->durations[2]->isOn());
  page->OnDurationChanged(0);
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-29T00:00") - 1) << "1 d: the start's own day";
}

// currentAlarms holds the truth and the rows are drawn from it, sorted. Any change can therefore
// move an alarm to another row, and a row number is good only until the next change.
TEST_F(EventRows, alarmRowsShowTheSortedAlarmsAndOneRowMore) {
  set("defaultAlarm", -1800);
  EventViewControllerMac* page = openNew(at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  EXPECT_EQ(alarmTitles(page), (QStringList{"30 minutes before", "None"}));

  Alarm fixed;
  fixed.absoluteDate = at("2026-03-26T08:00");
  page->currentAlarms = QList<Alarm>{relative(-300), relative(0), fixed};
  page->updateAlarmPopups();
  const QStringList shown = alarmTitles(page);
  ASSERT_EQ(shown.size(), 4);
  // The fixed alarm comes first; the relative ones follow from the start of the event backwards, 0
  // before -300. Three alarms and the spare row make four.
  EXPECT_EQ(shown.mid(1), (QStringList{"At time of event", "5 minutes before", "None"}));
  EXPECT_TRUE(shown[0].contains("8:00")) << shown[0].toStdString();

  // "None" in row 2 takes its alarm; the third moves up and the spare row has no old title.
  choose(page->alarms[1], 0);
  EXPECT_EQ(alarmTitles(page).mid(1), (QStringList{"5 minutes before", "None"}));
  // A preset that another row holds takes row 1's alarm and adds nothing.
  choose(page->alarms[0], 3);
  EXPECT_EQ(page->currentAlarms->size(), 1);
  // A custom result of so many minutes, and a cancelled panel.
  choose(page->alarms[1], 12);
  ASSERT_TRUE(page->shownPanel());
  // The first value is the row the panel was opened for. 20 minutes is no preset, so the row stays
  // on the custom entry with the text for -1200.
  page->customAlarmViewDidFinish(
      {1, panels::CustomIntervalType::minute, 20, false, std::nullopt, std::nullopt});
  EXPECT_EQ(alarmTitles(page), (QStringList{"5 minutes before", alarmText(relative(-1200), false), "None"}));
  EXPECT_EQ(page->alarms[1]->currentIndex(), 12);
  // A result without interval, amount or date is a cancel. It must leave the alarms alone and
  // still reset the menu, which would otherwise stay on the custom entry.
  page->customAlarmViewDidFinish({2, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt});
  EXPECT_EQ(page->currentAlarms->size(), 2);
  EXPECT_EQ(page->alarms[2]->currentIndex(), 0) << "back on None";

  // Five alarms fill every row and offer none more.
  for (int item : {5, 6, 8}) choose(page->alarms[int(page->currentAlarms->size())], item);
  EXPECT_EQ(page->currentAlarms->size(), 5);
  EXPECT_FALSE(alarmTitles(page).contains("None"));
  // Two fixed alarms at different moments are both kept.
  choose(page->alarms[4], 0);
  // Removed from the bottom up, so that taking one away does not shift the other.
  choose(page->alarms[3], 0);
  Alarm later = fixed;
  later.absoluteDate = at("2026-03-26T09:00");
  page->customAlarmViewDidFinish({3, std::nullopt, std::nullopt, false, std::nullopt, fixed.absoluteDate});
  page->customAlarmViewDidFinish({4, std::nullopt, std::nullopt, false, std::nullopt, later.absoluteDate});
  // Two fixed alarms share the lack of an offset, so telling duplicates apart by offset alone
  // would drop one of them.
  EXPECT_EQ(page->currentAlarms->size(), 5);
}

// The row for 15 minutes is changed to 30 through the real panel, and the other row already holds
// 30. One alarm of 30 remains, and that loss has to count as a change worth saving.
TEST_F(EventRows, aCustomAlarmEqualToAnotherRowsTakesThisRowsAwayAndUpdateSavesThat) {
  event("two",
        "SUMMARY:Two\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDURATION:PT1H\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nDESCRIPTION:x\nEND:VALARM\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT30M\nDESCRIPTION:x\nEND:VALARM");
  EventViewControllerMac* page = openExisting("Two");
  ASSERT_TRUE(page);
  // Looked up by title, so the test does not depend on how the rows are sorted.
  const int row = alarmTitles(page).indexOf("15 minutes before");
  ASSERT_GE(row, 0);
  pick(page, page->alarms[row], "Custom...");
  auto* panel =
      page->shownPanel() ? page->shownPanel()->findChild<panels::CustomAlarmViewController*>() : nullptr;
  ASSERT_TRUE(panel);
  QTest::mouseClick(panel->textField, Qt::LeftButton, {}, panel->textField->rect().center());
  // The old number is selected first, so that the typed 30 replaces it and is not added to it.
  testsupport::pressKeys({Qt::Key_A}, Qt::ControlModifier);
  testsupport::typeText("30");
  QTest::mouseClick(panel->okButton, Qt::LeftButton, {}, panel->okButton->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(alarmTitles(page), (QStringList{"30 minutes before", "None"}));
  ASSERT_FALSE(page->navigationView->saveButton->isHidden()) << "Update saves the row taken away";
  page->navigationView->saveButton->click();
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/personal", "two.ics");
  EXPECT_EQ(stored.count("BEGIN:VALARM"), 1) << stored.constData();
  EXPECT_TRUE(stored.contains("TRIGGER:-PT30M")) << stored.constData();
}

// 07:30 UTC is 08:30 in Berlin, still on winter time that day. The expected text comes from the
// formatter itself, which keeps the test independent of the system's language.
TEST_F(EventRows, aFixedDateAlarmShowsItsDateInTheMediumStyle) {
  event("fixed",
        "SUMMARY:Fixed\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDURATION:PT1H\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;VALUE=DATE-TIME:20260325T073000Z\nDESCRIPTION:x\nEND:VALARM");
  EventViewControllerMac* page = openExisting("Fixed");
  ASSERT_TRUE(page);
  const QString title = page->alarms[0]->shownTitle();
  // The platform's medium date and short time, as the day list and the notifications write it.
  EXPECT_EQ(title, foundation::DateFormatter().format(at("2026-03-25T08:30"), foundation::FormatStyle::Medium,
                                                      foundation::FormatStyle::Short));
}

// The same clock time applies to a custom result: it is given in days, and the alarm time is added
// by the page.
TEST_F(EventRows, allDayAlarmsCountFromTheAlarmTime) {
  set("defaultAllDayAlarm", -86400);
  set("defaultAllDayAlarmTime", 32400);
  EventViewControllerMac* page = openNew(at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  page->allDay->setOn(OGSwitch::On, false);
  page->OnAllDay();
  EXPECT_EQ(page->currentAlarms->first().relativeOffset, -54000);
  EXPECT_EQ(page->alarms[0]->count(), 12) << "the all-day menu";
  // The custom entry is the last in either menu, but the all-day menu is shorter: 11 here against
  // 12 for timed events.
  choose(page->alarms[1], 11);
  page->customAlarmViewDidFinish({1, panels::CustomIntervalType::day, 2, false, std::nullopt, std::nullopt});
  // A custom result that matches a preset selects that preset instead of staying on the custom
  // entry. The offset below is 9:00 less two days, -140400.
  EXPECT_EQ(page->alarms[1]->currentIndex(), 4) << "2 days before";
  EXPECT_EQ(page->currentAlarms->at(1).relativeOffset, 32400 - 172800);
}

// Entry 0 is the computer's zone, 1 is floating and 3 opens the panel. The menu has already moved
// to 3 when the panel appears, so every answer, a cancel included, must set it to what
// currentTimeZone holds.
TEST_F(EventRows, theTimeZoneRowAndItsPanel) {
  set("timeZoneSupport", true);
  EventViewControllerMac* page = openNew(at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  choose(page->timeZone, 1);
  EXPECT_FALSE(page->currentTimeZone);
  choose(page->timeZone, 3);
  ASSERT_TRUE(page->shownPanel());
  // The menu is locked while the panel is open, and both kinds of answer have to release it.
  EXPECT_FALSE(page->timeZone->isEnabled());
  page->timeZoneViewDidFinish(std::nullopt);
  EXPECT_EQ(page->timeZone->currentIndex(), 1) << "back on Floating";
  EXPECT_FALSE(page->currentTimeZone);
  EXPECT_TRUE(page->timeZone->isEnabled());
  EXPECT_FALSE(page->shownPanel());

  choose(page->timeZone, 3);
  page->timeZoneViewDidFinish(QTimeZone("Europe/Berlin"));
  EXPECT_EQ(page->timeZone->currentIndex(), 0) << "the computer's own zone";
  choose(page->timeZone, 3);
  page->timeZoneViewDidFinish(QTimeZone("America/New_York"));
  EXPECT_EQ(page->currentTimeZone, QTimeZone("America/New_York"));
  const QString name = page->timeZone->shownTitle();
  EXPECT_EQ(name, panels::genericZoneName("America/New_York"));
  choose(page->timeZone, 3);
  page->timeZoneViewDidFinish(std::nullopt);
  EXPECT_EQ(page->timeZone->shownTitle(), name) << "a cancel keeps the zone";
}

// The repeat rule and its end are separate fields of the page. The steps run in one sequence, and
// each relies on the end left by the one before.
TEST_F(EventRows, repeatPresetsTheCustomPanelAndTheEnd) {
  EventViewControllerMac* page = openNew(at("2026-03-10T10:00"));
  ASSERT_TRUE(page);
  // Touching the end fixes it at 11:00, which the earliest repeat end below is counted from.
  page->dateEndTime->setDateValue(at("2026-03-10T11:00"));
  page->datePickerDidChange(page->dateEndTime);
  // Entry 3 is weekly, 4 every two weeks, 5 another frequency and 10 opens the custom panel.
  choose(page->repeating, 3);
  EXPECT_TRUE(page->rows.isShown(FormRow::repeatEnd));
  choose(page->repeatingEnd, 3);
  EXPECT_EQ(page->repeatingEndCount->text(), "1");
  // A window that is not active cannot hold the focus, so the check is waived there.
  EXPECT_TRUE(page->repeatingEndCount->hasFocus() || !page->window()->isActiveWindow());
  page->repeatingEndCount->setText("5");
  Q_EMIT page->repeatingEndCount->textEdited("5");
  EXPECT_EQ(page->currentEnd, (RecurrenceEnd{std::nullopt, 5}));
  page->repeatingEndCount->setText("0");
  // 0 is a passing state while someone types, so the field may show it while the rule keeps 5.
  // Leaving the field then puts the valid count back.
  Q_EMIT page->repeatingEndCount->textEdited("0");
  EXPECT_EQ(page->currentEnd, (RecurrenceEnd{std::nullopt, 5})) << "at least one";
  Q_EMIT page->repeatingEndCount->editingFinished();
  EXPECT_EQ(page->repeatingEndCount->text(), "5") << "what the field shows is the count";
  page->repeatingEndCount->setText("5");
  Q_EMIT page->repeatingEndCount->textEdited("5");
  choose(page->repeating, 4);
  EXPECT_EQ(page->currentEnd, (RecurrenceEnd{std::nullopt, 5})) << "every 2 weeks keeps the end";
  choose(page->repeating, 5);
  EXPECT_FALSE(page->currentEnd) << "another frequency starts without one";
  EXPECT_EQ(page->repeatingEnd->currentIndex(), 0);

  // On a date: one interval after the event's end at the earliest, and that follows the event.
  choose(page->repeating, 4);
  choose(page->repeatingEnd, 2);
  // Two weeks after 10 March 11:00, the end of the event.
  EXPECT_EQ(page->currentEnd->endDate, at("2026-03-24T11:00"));
  EXPECT_EQ(foundation::fromDateTime(page->repeatingEndDate->minimumDateTime()), at("2026-03-24T11:00"));
  page->dateStartTime->setDateValue(at("2026-03-20T10:00"));
  page->datePickerDidChange(page->dateStartTime);
  // The new start lies past the old end, so the event gets the default 45 minutes and ends at
  // 10:45. Two weeks on from there is 3 April 10:45, the same clock time although summer time
  // begins in between.
  EXPECT_EQ(page->fields().dateEnd, at("2026-03-20T10:45"));
  EXPECT_EQ(foundation::fromDateTime(page->repeatingEndDate->minimumDateTime()), at("2026-04-03T10:45"))
      << "the earliest end moves with a start that moved the end";
  // The chosen 24 March is now too early and is raised to the new minimum.
  EXPECT_EQ(page->currentEnd->endDate, at("2026-04-03T10:45"));

  // A custom rule keeps the end the page had.
  choose(page->repeating, 10);
  ASSERT_TRUE(page->shownPanel());
  calendarstore::RecurrenceRule weekdays;
  weekdays.frequency = calendarstore::RecurrenceFrequency::Weekly;
  weekdays.daysOfTheWeek = {{2, 0}, {4, 0}};
  // The rule handed over has no end of its own, so the page's end must survive it.
  page->repeatCustomViewDidFinish(weekdays);
  EXPECT_EQ(page->currentEnd->endDate, at("2026-04-03T10:45"));
  EXPECT_EQ(page->repeatingEnd->currentIndex(), 2);
  EXPECT_EQ(page->repeating->currentIndex(), 10);
  EXPECT_FALSE(page->repeating->shownTitle().isEmpty());
  EXPECT_TRUE(page->repeating->isEnabled());
  choose(page->repeating, 0);
  EXPECT_FALSE(page->currentRepeat);
  EXPECT_FALSE(page->rows.isShown(FormRow::repeatEnd));
}

// Travel time comes either from a preset or from the panel, which also brings a start place and a
// means of transport. A preset has to clear the start place, or the two would contradict each
// other.
TEST_F(EventRows, travelTimePresetsAndThePanelsAnswer) {
  EventViewControllerMac* page = openNew(at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  // The event needs coordinates as well as a connection before a route can be offered.
  page->currentLocation = calendarstore::Coordinate{52.52, 13.40};
  // The "Location" entry asks a route service: offline it is not offered.
  Reachability::setConnectedForTesting(false);
  page->updateTravelTimeLocationItem();
  EXPECT_EQ(page->travelTime->count(), 10);
  Reachability::setConnectedForTesting(true);
  page->updateTravelTimeLocationItem();
  // The override is static, so it is lifted before anything else can fail the test and carry it
  // into others.
  Reachability::setConnectedForTesting(std::nullopt);
  // Being connected adds two entries to the ten. Entry 11 opens the panel below, so a wrong count
  // ends the test here.
  ASSERT_EQ(page->travelTime->count(), 12);
  page->currentStartLocation =
      calendarstore::StructuredLocation{"Home", calendarstore::Coordinate{52.5, 13.3}, 0};
  choose(page->travelTime, 5);
  EXPECT_EQ(page->currentTravelTime, 1800);
  EXPECT_FALSE(page->currentStartLocation) << "a preset has no start";
  choose(page->travelTime, 11);
  ASSERT_TRUE(page->shownPanel());
  const calendarstore::StructuredLocation home{"Home", calendarstore::Coordinate{52.5, 13.3}, 0};
  page->travelTimeViewDidFinish(home, QStringLiteral("CAR"), 1500);
  EXPECT_EQ(page->currentTravelTime, 1500);
  EXPECT_EQ(page->travelTime->currentIndex(), 11);
  // 1500 seconds is 25 minutes, shown by its text on the custom entry.
  EXPECT_EQ(page->travelTime->shownTitle(), durationText(1500, false));
  EXPECT_EQ(page->currentRouting, "CAR");
  // A cancel puts the popup back on what the page holds.
  choose(page->travelTime, 11);
  // No start place means a cancel, so the 0 passed with it must not be taken as the new travel
  // time.
  page->travelTimeViewDidFinish(std::nullopt, std::nullopt, 0);
  EXPECT_EQ(page->travelTime->currentIndex(), 11);
  EXPECT_EQ(page->currentTravelTime, 1500);
  choose(page->travelTime, 0);
  EXPECT_EQ(page->currentTravelTime, 0);
  EXPECT_EQ(page->travelTime->currentIndex(), 0);
}

// Fills the rows as a user would and reads the event back from the store, so both the page and the
// writing of the rule are covered. The start must stay within the week that record() searches.
TEST_F(EventRows, whatTheRowsHoldIsWhatTheSaveWrites) {
  set("defaultAlarm", -1800);
  EventViewControllerMac* page = openNew(at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  page->theTitle->setText("Planning");
  // setText() emits no textEdited, so the page would not learn of the title without this.
  Q_EMIT page->theTitle->textEdited("Planning");
  choose(page->alarms[1], 4);
  choose(page->repeating, 3);
  choose(page->repeatingEnd, 3);
  page->repeatingEndCount->setText("4");
  Q_EMIT page->repeatingEndCount->textEdited("4");
  choose(page->travelTime, 4);
  page->OnSave();
  ASSERT_TRUE(dismissed());
  VMEventPtr saved = record("Planning");
  ASSERT_TRUE(saved);
  const calendarstore::Event& e = *saved->event;
  ASSERT_EQ(e.alarms.size(), 2);
  // Entry 4 is 10 minutes before. It was added second but comes first, as the alarms are kept
  // sorted with the nearest to the start in front.
  EXPECT_EQ(e.alarms[0].relativeOffset, -600);
  EXPECT_EQ(e.alarms[1].relativeOffset, -1800);
  ASSERT_EQ(e.recurrenceRules.size(), 1);
  EXPECT_EQ(e.recurrenceRules[0].toRRule(), "FREQ=WEEKLY;COUNT=4");
  // Entry 4 of the travel menu is 15 minutes, 900 seconds.
  EXPECT_EQ(e.travelTime, 900);
}

}  // namespace

namespace {

// The widget after `widget` in the focus chain, past its own children (a date field's text).
QWidget* after(QWidget* widget) {
  // The focus chain is a ring, so a walk that meets no outside widget comes back to `widget` and
  // has to stop there. Without that test it would never end.
  QWidget* next = widget->nextInFocusChain();
  while (next != widget && widget->isAncestorOf(next)) next = next->nextInFocusChain();
  return next;
}

// The loop has to close in both directions, and its first field depends on the page: the title for
// an existing event, the one-line entry for a new one without a start.
TEST_F(EventRows, tabFromTheLastControlGoesBackToTheFirstField) {
  // Tab through every control, as the desktops set it (the offscreen default is text fields only).
  const Qt::TabFocusBehavior was = QGuiApplication::styleHints()->tabFocusBehavior();
  // A setting of the whole application, which is why the old value is put back at the end.
  QGuiApplication::styleHints()->setTabFocusBehavior(Qt::TabFocusAllControls);
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  // Tab after Tab from the notes, as a person walks the form.
  page->notes->setFocus(Qt::TabFocusReason);
  // Each key goes to whatever has the focus now, so a wrong step shows at the next check. The
  // notes field must pass Tab on instead of writing a tab into the text.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), page->attachmentsRow->attachmentsAdd);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), page->theTitle) << "no natural-language line: the title";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), page->attachmentsRow->attachmentsAdd);
  page->OnBack();
  ASSERT_TRUE(dismissed());

  // A new event's loop begins with the one-line entry while it shows.
  page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  page->attachmentsRow->attachmentsAdd->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), page->toolbarView->naturalInput);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), page->theTitle);
  QGuiApplication::styleHints()->setTabFocusBehavior(was);
}

// Reads the focus chain instead of sending keys. Hidden rows must be missing from it, so the order
// has to follow the rows that the form shows at the moment.
TEST_F(EventRows, tabWalksTheShownRowsInTheirOrder) {
  set("defaultAlarm", -1800);
  EventViewControllerMac* page = openNew(eventpagetest::at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  page->theTitle->setText("Plan");
  Q_EMIT page->theTitle->textEdited("Plan");
  EXPECT_EQ(after(page->dateEndTime), page->repeating);
  EXPECT_EQ(after(page->repeating), page->travelTime) << "no repeat end without a rule";
  EXPECT_EQ(after(page->travelTime), page->calendar);
  EXPECT_EQ(after(page->alarms[0]), page->alarms[1]);
  // The default alarm fills row 0 and row 1 is the spare one; the three hidden alarm rows are
  // passed over on the way to the URL.
  EXPECT_EQ(after(page->alarms[1]), page->url) << "one alarm and the row to add one";
}

}  // namespace
