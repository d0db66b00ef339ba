// The times of the event page as a person meets them: shown in the zone the rest of the program
// shows them in, kept as stored when a save changes nothing about them, and kept in their zone
// through the all-day switch and the one-line entry. Read back with libical.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QDir>

#include "editors/reminder/oneline.h"
#include "tests/editors/event/eventpagefixture.h"

namespace {

using eventpagetest::at;
using eventpagetest::EventPageTest;

// Fixture whose map search answers every query at once with an empty result, so a parse of the
// one-line entry never waits on a search. Its helpers read saved files back through libical, so
// the tests compare what was written and not what the page believes it wrote.
class EventTimes : public EventPageTest {
 protected:
  void SetUp() override {
    EventPageTest::SetUp();
    oneline::setMapSearch([](const QString&, oneline::MapSearchCompletion completion) { completion({}); });
  }
  void TearDown() override {
    // The search hook is global to the program, so it is cleared here or the stub would stay
    // installed for tests that follow.
    oneline::setMapSearch(nullptr);
    EventPageTest::TearDown();
  }
  // The property as libical reads it back from the written file.
  static QByteArray property(const QByteArray& file, icalproperty_kind kind) {
    // Gives the first such property of the first VEVENT, parameters included, and an empty array
    // when the text does not parse or the event or property is absent.
    icalcomponent* calendar = icalparser_parse_string(file.constData());
    if (!calendar) return {};
    icalcomponent* vevent = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    icalproperty* p = vevent ? icalcomponent_get_first_property(vevent, kind) : nullptr;
    // The text is copied into a QByteArray before the calendar is freed, because libical owns both
    // the string and the property. Trimming drops the line ending libical adds, so the result
    // compares equal to a plain "DTSTART:..." literal.
    QByteArray text = p ? QByteArray(icalproperty_as_ical_string(p)).trimmed() : QByteArray();
    icalcomponent_free(calendar);
    return text;
  }
  // Answers two questions: for ICAL_ANY_PROPERTY the result is the number of VALARM components in
  // the first event, for any other kind it is the number of properties of that kind. The alarm
  // checks below rely on the first meaning.
  static int count(const QByteArray& file, icalproperty_kind kind) {
    icalcomponent* calendar = icalparser_parse_string(file.constData());
    icalcomponent* vevent = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    const int n = vevent ? icalcomponent_count_properties(vevent, kind) : 0;
    int alarms = vevent ? icalcomponent_count_components(vevent, ICAL_VALARM_COMPONENT) : 0;
    icalcomponent_free(calendar);
    return kind == ICAL_ANY_PROPERTY ? alarms : n;
  }
  // Keys one at a time, each parse left to end before the next key, as a person types.
  static void typeSlowly(QWidget* field, const QString& text, EventViewControllerMac* page) {
    for (QChar c : text) {
      QTest::keyClicks(field, QString(c));
      // Either flag alone is not enough: one marks a parse under way, the other a further parse
      // that is still due, so both must be off before the next key.
      modeltest::waitUntil([&] { return !page->refreshing && !page->refreshingWait; });
      QTest::qWait(20);
    }
  }
  // The one file in the calendar the fixture did not write.
  QByteArray newFile() {
    // A file counts as new if its name is not one of these three. A file a test writes itself with
    // event() is not excluded, and among several candidates the first in the directory's name
    // order is returned.
    for (const QString& name : QDir(root() + "/Home/personal").entryList({"*.ics"}, QDir::Files))
      if (!QStringList({"standup.ics", "holiday.ics", "invited.ics"}).contains(name))
        return file("Home/personal", name);
    return {};
  }
  void clickSwitch(OGSwitch* control) {
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    // Events the click queued are delivered before the caller looks at the page.
    QApplication::processEvents();
  }
};

// One event per way of storing a time: UTC, TZID, floating and date only. Each is opened, given a
// longer title and saved, and its DTSTART and DTEND must come back letter for letter.
TEST_F(EventTimes, timesShowInTheUsersZoneAndASaveOfTheTitleLeavesThemAsStored) {
  struct Row {
    const char* name;
    QByteArray lines;
    QDateTime shownStart;
    QDateTime shownEnd;
    QByteArray start;
    QByteArray end;
  };
  const QTimeZone berlin("Europe/Berlin");
  // The text carries its own offset, so the moment is fixed before it is converted to Berlin. All
  // the dates used lie before the change to summer time on 29 March 2026, hence +01:00 throughout.
  const auto wall = [&](const char* text) {
    return QDateTime::fromString(text, Qt::ISODate).toTimeZone(berlin);
  };
  // The shown and the stored values differ on purpose. 13:00Z is shown as 14:00, and the all-day
  // DTEND of 29 March is exclusive, so the page shows the 28th as the last day.
  const QList<Row> rows{
      {"in UTC", "DTSTART:20260325T130000Z\nDTEND:20260325T140000Z", wall("2026-03-25T14:00:00+01:00"),
       wall("2026-03-25T15:00:00+01:00"), "DTSTART:20260325T130000Z", "DTEND:20260325T140000Z"},
      {"with the user's TZID",
       "DTSTART;TZID=Europe/Berlin:20260325T090000\nDTEND;TZID=Europe/Berlin:20260325T100000",
       wall("2026-03-25T09:00:00+01:00"), wall("2026-03-25T10:00:00+01:00"),
       "DTSTART;TZID=Europe/Berlin:20260325T090000", "DTEND;TZID=Europe/Berlin:20260325T100000"},
      {"floating", "DTSTART:20260325T080000\nDTEND:20260325T083000", wall("2026-03-25T08:00:00+01:00"),
       wall("2026-03-25T08:30:00+01:00"), "DTSTART:20260325T080000", "DTEND:20260325T083000"},
      {"all-day", "DTSTART;VALUE=DATE:20260327\nDTEND;VALUE=DATE:20260329", wall("2026-03-27T00:00:00+01:00"),
       wall("2026-03-28T00:00:00+01:00"), "DTSTART;VALUE=DATE:20260327", "DTEND;VALUE=DATE:20260329"},
  };
  // Makes a name usable as UID and file name: "with the user's TZID" becomes
  // "with-the-user-s-TZID". The same function must serve for writing and for reading back.
  const auto uid = [](const char* name) { return QByteArray(name).replace(' ', '-').replace('\'', '-'); };
  for (const Row& row : rows) event(uid(row.name), "SUMMARY:" + QByteArray(row.name) + "\n" + row.lines);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EventViewControllerMac* page = openExisting(row.name);
    ASSERT_TRUE(page);
    const bool allDay = row.start.contains("VALUE=DATE");
    EXPECT_EQ(page->dateStartTime->date(), row.shownStart.date());
    EXPECT_EQ(page->dateEndTime->date(), row.shownEnd.date());
    // A date-only event has no time of day to compare, so only its dates are checked.
    if (!allDay) {
      EXPECT_EQ(page->dateStartTime->time(), row.shownStart.time());
      EXPECT_EQ(page->dateEndTime->time(), row.shownEnd.time());
    }
    page->theTitle->setFocus();
    // End puts the caret behind the title, so the mark is appended: "in UTC" becomes "in UTC!",
    // which the summary check and the khal listing both expect.
    QTest::keyClick(page->theTitle, Qt::Key_End);
    QTest::keyClicks(page->theTitle, "!");
    QTest::mouseClick(page->navigationView->saveButton, Qt::LeftButton);
    ASSERT_TRUE(dismissed());
    const QByteArray stored = file("Home/personal", uid(row.name) + ".ics");
    EXPECT_EQ(property(stored, ICAL_SUMMARY_PROPERTY), "SUMMARY:" + QByteArray(row.name) + "!");
    // The whole property is compared, not the moment. Rewriting 13:00Z as 14:00 with a Berlin TZID
    // would mean the same time and still fail here.
    EXPECT_EQ(property(stored, ICAL_DTSTART_PROPERTY), row.start) << stored.constData();
    EXPECT_EQ(property(stored, ICAL_DTEND_PROPERTY), row.end) << stored.constData();
  }
  // khal reads the saved UTC time as the page showed it.
  const std::optional<QByteArray> listed = khalList("2026-03-25");
  // Skipping comes last, so the checks on the stored files have run even where khal cannot be
  // used.
  if (!listed) GTEST_SKIP() << "needs khal";
  EXPECT_TRUE(listed->contains("14:00 in UTC!")) << listed->constData();
  EXPECT_TRUE(listed->contains("09:00 with the user's TZID!")) << listed->constData();
}

TEST_F(EventTimes, anotherZoneShowsItsOwnWallClockOnlyWhereTheZoneRowShowsIt) {
  // The row names the zone, so the pickers show its wall clock; UTC is a way of storing a moment.
  set("timeZoneSupport", true);
  event("utc", "SUMMARY:Utc\nDTSTART:20260325T130000Z\nDTEND:20260325T140000Z");
  EventViewControllerMac* page = openExisting("Utc");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->rows.isShown(FormRow::timeZone));
  EXPECT_EQ(page->dateStartTime->time(), QTime(13, 0)) << "13:00 beside the zone row's UTC";
  page->OnBack();
  ASSERT_TRUE(dismissed());
  set("timeZoneSupport", false);
  // The page is opened anew after the setting changed. The stored 13:00Z is the same, but without
  // the zone row it is shown in Berlin time, one hour later.
  page = openExisting("Utc");
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->rows.isShown(FormRow::timeZone));
  EXPECT_EQ(page->dateStartTime->time(), QTime(14, 0));
}

// The default alarm is 1800 seconds, or 30 minutes, before the start, while the event has its own
// at 10 minutes. The two differ so that a default alarm slipped in by the switch can be told apart
// in the file as -PT30M.
TEST_F(EventTimes, allDayOnAndOffKeepsTheZoneAndTheAlarmsTheEventHad) {
  set("defaultAlarm", -1800);
  event(
      "zoned",
      "SUMMARY:Zoned\nDTSTART;TZID=Europe/Berlin:20260325T100000\nDTEND;TZID=Europe/Berlin:20260325T110000\n"
      "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT10M\nDESCRIPTION:x\nEND:VALARM");
  EventViewControllerMac* page = openExisting("Zoned");
  ASSERT_TRUE(page);
  clickSwitch(page->allDay);
  ASSERT_TRUE(page->allDay->isOn());
  clickSwitch(page->allDay);
  ASSERT_FALSE(page->allDay->isOn());
  EXPECT_EQ(page->timeZone->currentIndex(), 0) << "the event's own zone again, not Floating";
  QTest::mouseClick(page->navigationView->saveButton, Qt::LeftButton);
  ASSERT_TRUE(dismissed());
  const QByteArray stored = file("Home/personal", "zoned.ics");
  EXPECT_EQ(property(stored, ICAL_DTSTART_PROPERTY), "DTSTART;TZID=Europe/Berlin:20260325T100000")
      << stored.constData();
  // This counts alarms, not properties; see count().
  EXPECT_EQ(count(stored, ICAL_ANY_PROPERTY), 1) << "one alarm, as before";
  EXPECT_TRUE(stored.contains("TRIGGER:-PT10M")) << stored.constData();
  EXPECT_FALSE(stored.contains("TRIGGER:-PT30M")) << stored.constData();

  // A new event switched on and off is in the page's zone again.
  page = openNew(at("2026-03-26T09:00"));
  ASSERT_TRUE(page);
  QTest::keyClicks(page->theTitle, "Fresh");
  // Two clicks, on and off, must leave 09:00 in Berlin time and not a date-only or floating start.
  clickSwitch(page->allDay);
  clickSwitch(page->allDay);
  QTest::mouseClick(page->navigationView->saveButton, Qt::LeftButton);
  ASSERT_TRUE(dismissed());
  const QByteArray fresh = newFile();
  EXPECT_EQ(property(fresh, ICAL_DTSTART_PROPERTY), "DTSTART;TZID=Europe/Berlin:20260326T090000")
      << fresh.constData();
  EXPECT_EQ(count(fresh, ICAL_ANY_PROPERTY), 1) << "the default alarm only";
}

TEST_F(EventTimes, aLineTypedKeyByKeyIsSavedInTheUsersZone) {
  EventViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  // Each prefix of the line is parsed in turn, so the form passes through states such as "Dentist
  // tomorrow", with a day but no hour, before the time arrives.
  typeSlowly(page->toolbarView->naturalInput, "Dentist tomorrow at 10am", page);
  EXPECT_FALSE(page->allDay->isOn());
  QTest::keyClick(page->toolbarView->naturalInput, Qt::Key_Return);
  ASSERT_TRUE(dismissed());
  const QByteArray stored = newFile();
  // The expected 26 March takes 25 March 2026 as the day from which "tomorrow" counts.
  EXPECT_EQ(property(stored, ICAL_DTSTART_PROPERTY), "DTSTART;TZID=Europe/Berlin:20260326T100000")
      << stored.constData();
  // The bound allows for no alarm or a single one; a second would have come from an earlier parse.
  EXPECT_LE(count(stored, ICAL_ANY_PROPERTY), 1) << "no alarm of the all-day layout left over";
}

TEST_F(EventTimes, aNewMonthlyEventOverSeveralDaysRepeatsOnItsFirstDay) {
  // 17 to 30 March: the rule counts from the 17th, not from the last day.
  EventViewControllerMac* page = openNew(at("2026-03-17T09:00"));
  ASSERT_TRUE(page);
  QTest::keyClicks(page->theTitle, "Fair");
  clickSwitch(page->allDay);
  // The seventh button means two weeks while the all-day switch is on, so the switch has to be
  // clicked first.
  QTest::mouseClick(page->durations[6], Qt::LeftButton);  // "2 w"
  page->repeating->setCurrentIndex(page->repeating->findText("Every Month"));
  // Setting the index from code is not a choice by the user, so the signal that stands for one is
  // emitted by hand.
  Q_EMIT page->repeating->activated(page->repeating->currentIndex());
  // Two weeks from 17 March reach midnight of the 31st, and one second less keeps the end on the
  // 30th, the last day covered.
  ASSERT_EQ(page->fields().dateEnd, at("2026-03-31T00:00") - 1);
  QTest::mouseClick(page->navigationView->saveButton, Qt::LeftButton);
  ASSERT_TRUE(dismissed());
  const QByteArray stored = newFile();
  EXPECT_EQ(property(stored, ICAL_DTSTART_PROPERTY), "DTSTART;VALUE=DATE:20260317") << stored.constData();
  // A bare monthly rule takes its day from DTSTART, here the 17th. The exact comparison also
  // rejects an added BYMONTHDAY.
  EXPECT_EQ(property(stored, ICAL_RRULE_PROPERTY), "RRULE:FREQ=MONTHLY") << stored.constData();
}

TEST_F(EventTimes, aDailyRuleOnWeekdaysShowsAsCustom) {
  event("weekdays",
        "SUMMARY:Weekdays\nDTSTART;TZID=Europe/Berlin:20260325T070000\nDURATION:PT30M\n"
        "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR");
  EventViewControllerMac* page = openExisting("Weekdays");
  ASSERT_TRUE(page);
  // The frequency alone says daily, but BYDAY leaves out the weekend, so "Every Day" would
  // misstate the rule.
  EXPECT_NE(page->repeating->shownTitle(), "Every Day");
  EXPECT_EQ(page->repeating->currentIndex(), page->repeating->findText("Custom..."));
}

}  // namespace
