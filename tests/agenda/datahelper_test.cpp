// Loading events, past events and reminders out of a real store.
#include "agenda/datahelper.h"

#include "model/attachmentstore.h"
#include "tests/agenda/agendafixture.h"

using namespace agendatest;

namespace {

// "title sortStart allDay copy" per record, in list order.
QStringList placed(const QList<VMEventPtr>& records, const QString& title = {}) {
  QStringList out;
  for (const VMEventPtr& r : records) {
    // An empty title means no filter, so this helper cannot pick out untitled events alone.
    if (!title.isEmpty() && r->event->title != title) continue;
    // sortStartDate is the place in the list, not the event's start: for a copy it is midnight of
    // the copy's day. It is dereferenced unchecked, so the records passed in must have one.
    out << QString("%1 %2 %3 %4")
               .arg(r->event->title, local(*r->sortStartDate), r->allDay ? "allday" : "timed",
                    r->isMultidayCopy ? "copy" : "own");
  }
  return out;
}

// Copies are counted like own records, so a three-day event appears three times.
QStringList titles(const QList<VMEventPtr>& records) {
  QStringList out;
  for (const VMEventPtr& r : records) out << r->event->title;
  return out;
}

using DataHelperLoad = AgendaStore;

}  // namespace

TEST_F(DataHelperLoad, addsOneRecordPerFurtherDayOfAMultiDayEvent) {
  event("span",
        "SUMMARY:Span\nDTSTART;TZID=Europe/Berlin:20260323T100000\nDTEND;TZID=Europe/Berlin:20260325T100000");
  // An end at 00:00 on the 25th does not reach into that day, so the last record is for the 24th.
  // It stays timed, being the day of the end, although it covers the whole day.
  event("tomidnight",
        "SUMMARY:ToMidnight\nDTSTART;TZID=Europe/Berlin:20260323T100000\nDTEND;TZID=Europe/"
        "Berlin:20260325T000000");
  // Ends at the midnight closing its first day, so no further day is touched and no copy is made.
  event("overnight",
        "SUMMARY:Overnight\nDTSTART;TZID=Europe/Berlin:20260323T100000\nDTEND;TZID=Europe/"
        "Berlin:20260324T000000");
  // The exclusive DTEND of the 26th makes the 25th the last day: one own record and two copies.
  event("holiday", "SUMMARY:Holiday\nDTSTART;VALUE=DATE:20260323\nDTEND;VALUE=DATE:20260326");
  // Over the spring change: Sunday 29 March has 23 hours.
  event(
      "spring",
      "SUMMARY:Spring\nDTSTART;TZID=Europe/Berlin:20260328T100000\nDTEND;TZID=Europe/Berlin:20260330T100000");
  open();
  const QList<VMEventPtr> events = loadEvents(at("2026-03-23T00:00"), at("2026-04-01T00:00"));
  EXPECT_TRUE(recorder.eventsOnMain);
  EXPECT_TRUE(recorder.eventsFetched);

  struct Case {
    const char* title;
    QStringList records;
  };
  // For timed events, a day wholly inside the span becomes an all-day copy, while the last day
  // stays timed. Spring shows that the 23-hour Sunday counts as one whole day and that Monday's
  // copy still starts at midnight.
  const Case cases[] = {
      {"Span",
       {"Span 2026-03-23T10:00 timed own", "Span 2026-03-24T00:00 allday copy",
        "Span 2026-03-25T00:00 timed copy"}},
      {"ToMidnight", {"ToMidnight 2026-03-23T10:00 timed own", "ToMidnight 2026-03-24T00:00 timed copy"}},
      {"Overnight", {"Overnight 2026-03-23T10:00 timed own"}},
      {"Holiday",
       {"Holiday 2026-03-23T00:00 allday own", "Holiday 2026-03-24T00:00 allday copy",
        "Holiday 2026-03-25T00:00 allday copy"}},
      {"Spring",
       {"Spring 2026-03-28T10:00 timed own", "Spring 2026-03-29T00:00 allday copy",
        "Spring 2026-03-30T00:00 timed copy"}},
  };
  for (const Case& c : cases) EXPECT_EQ(placed(events, c.title), c.records) << c.title;
  // The copies follow their event's own record directly.
  for (qsizetype i = 1; i < events.size(); ++i) {
    // Comparing with the record directly before is enough: along a run of copies the title carries
    // back to the event's own record. A copy in first place would not be noticed here, but the
    // cases above would fail on it.
    if (events[i]->isMultidayCopy) {
      EXPECT_EQ(events[i]->event->title, events[i - 1]->event->title);
    }
  }
  // Each copy is a record of its own, with the event's times.
  const QList<VMEventPtr> span = [&] {
    QList<VMEventPtr> out;
    for (const auto& r : events)
      if (r->event->title == "Span") out << r;
    return out;
  }();
  // Fatal, because the checks below index up to the third record.
  ASSERT_EQ(span.size(), 3);
  // Copies differ in their sort date and all-day flag, so sharing one object would overwrite the
  // own record's values.
  EXPECT_NE(span[0].get(), span[1].get());
  // A copy keeps the event's real start, which the time text needs; only its place in the list
  // moves to its own day.
  EXPECT_EQ(span[1]->startDateInterval, span[0]->startDateInterval);
  EXPECT_EQ(span[2]->sortStartDateInterval, at("2026-03-25T00:00"));

  // With the last argument true no copies are made, so the five events give five records.
  const QList<VMEventPtr> single = loadEvents(at("2026-03-23T00:00"), at("2026-04-01T00:00"), true);
  EXPECT_EQ(single.size(), 5);
  for (const VMEventPtr& r : single) EXPECT_FALSE(r->isMultidayCopy);
}

TEST_F(DataHelperLoad, dropsDeclinedInvitationsUnlessAskedAndKeepsUntitledItems) {
  // From 22:00 on the 25th to 9:00 on the 27th touches three days, so an invitation that is kept
  // shows up as three records.
  const QByteArray invitation =
      "DTSTART;TZID=Europe/Berlin:20260325T220000\nDTEND;TZID=Europe/Berlin:20260327T090000\n"
      "ORGANIZER;CN=Boss:mailto:boss@example.org\n";
  event("declined", "SUMMARY:Declined\n" + invitation + "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.org");
  event("accepted", "SUMMARY:Accepted\n" + invitation + "ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org");
  // Declined by someone else: not the user's answer.
  event("other", "SUMMARY:Other\n" + invitation + "ATTENDEE;PARTSTAT=DECLINED:mailto:ann@example.org");
  // Without a SUMMARY the title is empty, not missing, and the event must not be taken for an
  // invalid one and dropped.
  event("untitled", "DTSTART;TZID=Europe/Berlin:20260325T090000\nDTEND;TZID=Europe/Berlin:20260325T100000");
  open();
  const Date from = at("2026-03-25T00:00"), to = at("2026-03-28T00:00");

  QList<VMEventPtr> events = loadEvents(from, to);
  // One untitled record at 9:00, then three each for Accepted and Other, which start together at
  // 22:00 and are ordered by title. Declined leaves neither its record nor its copies.
  EXPECT_EQ(titles(events), (QStringList{"", "Accepted", "Accepted", "Accepted", "Other", "Other", "Other"}));
  EXPECT_EQ(events[0]->fullTitle, "");

  set("showDeclinedEvents", true);
  // The setting is read on loading, so a new load is enough and the store stays open.
  events = loadEvents(from, to);
  EXPECT_EQ(titles(events).count("Declined"), 3);  // its record and two copies
  // Past events are loaded without copies, so the same three-day event counts once here.
  EXPECT_EQ(titles(loadPastEvents(from, to)).count("Declined"), 1);
}

TEST_F(DataHelperLoad, listsPastEventsOnceWhereTheirWindowsMeet) {
  // 31 December 2021 22:00 to 1 January 2022 02:00 lies in the first two windows.
  event("newyear",
        "SUMMARY:New Year\nDTSTART;TZID=Europe/Berlin:20211231T220000\n"
        "DTEND;TZID=Europe/Berlin:20220101T020000");
  // The first occurrence crosses into 2024 and the second follows on 7 January. Both must be
  // listed, so removing duplicates may not go by the event alone, as occurrences of one series
  // would then be merged.
  event("weekly",
        "SUMMARY:Weekly\nDTSTART;TZID=Europe/Berlin:20231231T233000\n"
        "DTEND;TZID=Europe/Berlin:20240101T003000\nRRULE:FREQ=WEEKLY;COUNT=2");
  // Written before Apple with the same times, so the expected order comes from the titles and not
  // from the order of writing.
  event(
      "b",
      "SUMMARY:banana\nDTSTART;TZID=Europe/Berlin:20230614T090000\nDTEND;TZID=Europe/Berlin:20230614T100000");
  event(
      "a",
      "SUMMARY:Apple\nDTSTART;TZID=Europe/Berlin:20230614T090000\nDTEND;TZID=Europe/Berlin:20230614T100000");
  // Starts with Apple and banana but ends half an hour sooner, which puts it before them whatever
  // its title.
  event("short",
        "SUMMARY:Short\nDTSTART;TZID=Europe/Berlin:20230614T090000\n"
        "DTEND;TZID=Europe/Berlin:20230614T093000");
  // Its title would sort last; it comes first on its day because all-day events precede timed
  // ones.
  event("allday", "SUMMARY:Zoo day\nDTSTART;VALUE=DATE:20230614\nDTEND;VALUE=DATE:20230615");
  // Starts exactly at the end of the requested period, which is exclusive, so it must not be
  // listed.
  event(
      "later",
      "SUMMARY:Later\nDTSTART;TZID=Europe/Berlin:20250101T000000\nDTEND;TZID=Europe/Berlin:20250101T010000");
  open();
  const QList<VMEventPtr> past = loadPastEvents(at("2020-01-01T00:00"), at("2025-01-01T00:00"));
  EXPECT_TRUE(recorder.pastOnMain);
  EXPECT_EQ(titles(past),
            (QStringList{"New Year", "Zoo day", "Short", "Apple", "banana", "Weekly", "Weekly"}));
  for (const VMEventPtr& r : past) EXPECT_FALSE(r->isMultidayCopy);
}

TEST_F(DataHelperLoad, loadsTheRemindersOfTheVisibleLists) {
  todo("due", "SUMMARY:Due\nDUE;TZID=Europe/Berlin:20260325T170000");
  todo("later", "SUMMARY:Later\nDUE;VALUE=DATE:20260410");
  todo("undated", "SUMMARY:Undated");
  // Has no title and lies in a different list, so one item checks both that untitled reminders are
  // kept and that more than one list is read.
  todo("untitled", "DUE;TZID=Europe/Berlin:20260326T090000", "Office/tasks");
  todo("done", "SUMMARY:Done\nSTATUS:COMPLETED\nCOMPLETED:20240105T100000Z\nDUE;VALUE=DATE:20240105");
  open();
  // Sorted by name, so these checks say which reminders are loaded and leave their order open.
  auto names = [](const QList<VMReminderPtr>& list) {
    QStringList out;
    for (const auto& r : list) out << r->reminder->title;
    out.sort();
    return out;
  };
  // The period leaves out the reminder of 10 April and also the undated one, which needs a load
  // without bounds, as the next check shows.
  EXPECT_EQ(names(loadReminders(at("2026-03-25T00:00"), at("2026-03-27T00:00"), false)),
            (QStringList{"", "Due"}));
  EXPECT_TRUE(recorder.remindersOnMain);
  EXPECT_EQ(names(loadReminders(std::nullopt, std::nullopt, false)),
            (QStringList{"", "Due", "Later", "Undated"}));
  // Completed ones whatever the period.
  EXPECT_EQ(names(loadReminders(at("2026-03-25T00:00"), at("2026-03-26T00:00"), true)), QStringList{"Done"});
  EXPECT_EQ(names(loadReminders(std::nullopt, std::nullopt, true)), QStringList{"Done"});
}

TEST_F(DataHelperLoad, reportsEmptyLoadsWhenNothingIsVisible) {
  event("e",
        "SUMMARY:E\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDTEND;TZID=Europe/Berlin:20260325T100000");
  todo("r", "SUMMARY:R\nDUE;TZID=Europe/Berlin:20260325T170000");
  DataHelper& data = open();
  // Proves there is something to hide. Otherwise the empty lists below would also pass if nothing
  // had ever been loaded.
  ASSERT_EQ(loadReminders(std::nullopt, std::nullopt, false).size(), 1);

  // The active set hides every calendar and list.
  QVariantMap hidden;
  // Both kinds are hidden, event calendars and reminder lists, because the checks below cover
  // events, past events and reminders.
  for (auto type : {calendarstore::EntityType::Event, calendarstore::EntityType::Reminder})
    for (const auto& c : manager->eventStore().calendars(type))
      hidden.insert(c->calendarIdentifier, QVariantMap{{CalendarSet::kEventsVisible, false},
                                                       {CalendarSet::kRemindersVisible, false}});
  set(CalendarSets::kSetsKey, QVariantList{QVariantMap{{"name", "Default"}, {"calendars", hidden}}});
  set(CalendarSets::kActiveKey, qint64(0));
  // The sets were changed in the settings after the store was opened, so they are read again
  // before the next load.
  CalendarSets::shared().load();

  // The counter already holds the report of the load above, so a new report shows as an increase
  // and not as a fixed number.
  const int remindersBefore = recorder.reminders;
  // Called on the helper itself and not through the fixture, so the next line can look at the list
  // before anything has been waited for.
  data.loadReminders(std::nullopt, std::nullopt, false);
  EXPECT_TRUE(data.reminders().isEmpty());  // at once
  // Reported all the same, so that a refresh waiting for it goes on.
  EXPECT_TRUE(modeltest::waitUntil([&] { return recorder.reminders > remindersBefore; }));
  EXPECT_TRUE(recorder.remindersOnMain);
  EXPECT_TRUE(loadEvents(at("2026-03-25T00:00"), at("2026-03-26T00:00")).isEmpty());
  EXPECT_TRUE(loadPastEvents(at("2026-03-25T00:00"), at("2026-03-26T00:00")).isEmpty());
}

TEST_F(DataHelperLoad, anOlderLoadNeverReplacesANewerOne) {
  // Many items in the long window, one in the short: the older, longer load tends to finish last.
  for (int i = 0; i < 300; ++i) {
    // Days run from 01 to 28, all valid in February 2026, which spreads the 300 events at ten or
    // eleven a day.
    const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
    event("bulk" + QByteArray::number(i), "SUMMARY:Bulk\nDTSTART;TZID=Europe/Berlin:202602" + day +
                                              "T090000\nDTEND;TZID=Europe/Berlin:202602" + day + "T100000");
  }
  event("one",
        "SUMMARY:One\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDTEND;TZID=Europe/Berlin:20260325T100000");
  DataHelper& data = open();
  // Which load finishes first depends on thread timing, so one round could pass by luck; ten make
  // a wrong order more likely to show.
  for (int round = 0; round < 10; ++round) {
    const int before = recorder.events;
    data.loadEvents(at("2026-02-01T00:00"), at("2026-03-01T00:00"), false);
    // Started before the main queue runs again, while the February load is still unreported. From
    // here on that load's result is outdated, whenever it finishes.
    data.loadEvents(at("2026-03-25T00:00"), at("2026-03-26T00:00"), false);
    foundation::dispatch::runMainUntilIdle();
    EXPECT_EQ(titles(data.events()), QStringList{"One"});
    // Counted per round, as the recorder keeps adding up. Two reports would mean the outdated load
    // had still announced itself.
    EXPECT_EQ(recorder.events - before, 1);  // only the newer one reports
  }
}

TEST_F(DataHelperLoad, anEventsLoadMayStartFromThePastEventsCallback) {
  event("old",
        "SUMMARY:Old\nDTSTART;TZID=Europe/Berlin:20250325T090000\nDTEND;TZID=Europe/Berlin:20250325T100000");
  event("now",
        "SUMMARY:Now\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDTEND;TZID=Europe/Berlin:20260325T100000");
  DataHelper& data = open();
  // The new load begins inside the past-events report, so the helper must not hold a lock at that
  // moment that loadEvents needs, or this would hang.
  recorder.onPastEvents = [&] { data.loadEvents(at("2026-03-01T00:00"), at("2026-04-01T00:00"), false); };
  // The two periods do not overlap, so a result stored in the wrong list would show up as the
  // wrong title.
  EXPECT_EQ(titles(loadPastEvents(at("2025-01-01T00:00"), at("2026-01-01T00:00"))), QStringList{"Old"});
  EXPECT_TRUE(modeltest::waitUntil([&] { return recorder.events == 1; }));
  EXPECT_EQ(titles(data.events()), QStringList{"Now"});
}

TEST_F(DataHelperLoad, outlivesNoLoadAndReportsToNoGoneDelegate) {
  event("e",
        "SUMMARY:E\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDTEND;TZID=Europe/Berlin:20260325T100000");
  open();
  // These loads go through the helper directly, without waiting for results, so that they can
  // still be under way when it is destroyed.
  helper->loadEvents(at("2026-03-01T00:00"), at("2026-04-01T00:00"), false);
  helper->loadPastEvents(at("2020-01-01T00:00"), at("2026-04-01T00:00"));
  helper.reset();  // loads still running
  // Runs whatever the loads have queued for the main thread. A report that still used the
  // destroyed helper would do its harm here, inside the test.
  foundation::dispatch::runMainUntilIdle();
  // The events report was queued for the main queue, where the helper was already gone;
  // the past-events report runs on the loader's thread and may have come before.
  EXPECT_EQ(recorder.events, 0);
}

TEST_F(DataHelperLoad, endDateFollowsTheSetting) {
  DataHelper& data = open();
  const Date from = at("2026-01-31T10:15");
  // A setting of 0 ends the window one day on at the same time of day, here across the end of a
  // month.
  EXPECT_EQ(local(data.endDate(from)), "2026-02-01T10:15");  // missing key reads as 0
  set("showEvents", qint64(5));
  // With 5 the end is 28 February, 28 days on, again with the time of day kept.
  EXPECT_EQ(local(data.endDate(from)), "2026-02-28T10:15");
  set("showEvents", qint64(9));
  // A value outside the known choices returns the start itself, an empty window, and not an error.
  EXPECT_EQ(data.endDate(from), from);
  EXPECT_EQ(data.todayString(), "Today");
}

TEST_F(DataHelperLoad, marksTheTitlesOfItemsWithAttachments) {
  event("a",
        "SUMMARY:With "
        "file\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDTEND;TZID=Europe/Berlin:20260325T100000");
  event(
      "b",
      "SUMMARY:Plain\nDTSTART;TZID=Europe/Berlin:20260325T110000\nDTEND;TZID=Europe/Berlin:20260325T120000");
  todo("r", "SUMMARY:Invoice\nDUE;TZID=Europe/Berlin:20260326T090000");
  open();
  // Files in the items' attachment folders, as the editors leave them.
  for (const auto& e : manager->eventStore().events(at("2026-03-25T00:00"), at("2026-03-26T00:00")))
    if (e->title == "With file")
      storetest::writeFile(*FileManager::attachmentFolderURL(e.get(), nullptr) + "/a.pdf", "%");
  for (const auto& r : manager->eventStore().reminders(calendarstore::ReminderPredicate::all()))
    storetest::writeFile(*FileManager::attachmentFolderURL(nullptr, r.get()) + "/scan.png", "png");

  QStringList shown;
  for (const VMEventPtr& e : loadEvents(at("2026-03-25T00:00"), at("2026-03-26T00:00")))
    shown << *e->fullTitle;
  for (const VMReminderPtr& r : loadReminders(std::nullopt, std::nullopt, false)) shown << *r->fullTitle;
  // The mark follows the title after a space and appears where the attachment folder holds a file;
  // Plain has none and stays as it is.
  EXPECT_EQ(shown, (QStringList{"With file °", "Plain", "Invoice °"}));
  set("searchTitle", true);
  // The filter works on the reminders already loaded. Finding one by the mark alone shows that the
  // search covers the displayed title, as the stored title "Invoice" does not contain it.
  EXPECT_EQ(helper->filterReminders("°")->size(), 1);
}

TEST_F(DataHelperLoad, copiesOnlyTheDaysOfTheLoadedPeriod) {
  // A century-long event: a record for each of its days would be 36,525 records.
  event("century", "SUMMARY:Century\nDTSTART;VALUE=DATE:20000101\nDTEND;VALUE=DATE:21000101");
  event("span",
        "SUMMARY:Span\nDTSTART;TZID=Europe/Berlin:20260324T100000\nDTEND;TZID=Europe/Berlin:20260330T100000");
  open();
  // 28 to 30 March, over the spring change.
  const QList<VMEventPtr> events = loadEvents(at("2026-03-28T12:00"), at("2026-03-30T06:00"));
  // The period starts at 12:00 and ends at 6:00, yet the 28th and the 30th both get copies from
  // midnight: a day that is partly inside counts in full. The own record keeps its place in the
  // year 2000, far before the period.
  EXPECT_EQ(placed(events, "Century"),
            (QStringList{"Century 2000-01-01T00:00 allday own", "Century 2026-03-28T00:00 allday copy",
                         "Century 2026-03-29T00:00 allday copy", "Century 2026-03-30T00:00 allday copy"}));
  // The copies for 25 to 27 March are left out. The 30th is a timed copy because the event ends
  // there at 10:00, even though that lies after the period's end.
  EXPECT_EQ(placed(events, "Span"),
            (QStringList{"Span 2026-03-24T10:00 timed own", "Span 2026-03-28T00:00 allday copy",
                         "Span 2026-03-29T00:00 allday copy", "Span 2026-03-30T00:00 timed copy"}));
}
