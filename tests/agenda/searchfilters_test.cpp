// Search filters over the loaded lists, and the rows of reminders mode.
#include "tests/agenda/agendafixture.h"

using namespace agendatest;

namespace {

using SearchFilters = AgendaStore;

// The text ends with a newline, so a caller can append one more property line straight after it.
// Whatever stands before it needs its own newline.
QByteArray timed(const char* from, const char* to) {
  return QByteArray("DTSTART;TZID=Europe/Berlin:") + from + "\nDTEND;TZID=Europe/Berlin:" + to + "\n";
}

// An absent result becomes the single entry "none", which keeps it apart from a search that ran
// and matched nothing: that gives an empty list.
template <typename Record>
QStringList names(const std::optional<QList<std::shared_ptr<Record>>>& found) {
  if (!found) return {"none"};
  QStringList out;
  for (const auto& r : *found) out << r->fullTitleNoAttachment.value_or("?");
  return out;
}

// Flattens rows into text so that one comparison covers grouping, order and time texts together.
// Headers start with "# ", and an item without a time text ends in "| -".
QStringList described(const QList<TableEventsPtr>& rows) {
  QStringList out;
  for (const TableEventsPtr& row : rows) {
    if (row->tableType == TableType::Calendar) {
      out << "# " + row->date.value_or("?");
      // The header carries a reminder of its own list, for its colour.
      const auto& list = row->reminder->reminder->calendar;
      // The header text must agree with the list of the reminder it carries, for example "Tasks
      // (Home)". A reminder without a list must sit under "?".
      EXPECT_EQ(list ? list->title + " (" + list->source->title + ")" : QString("?"), row->date);
    } else {
      out << row->reminder->reminder->title + " | " + row->startEndDate.value_or("-");
    }
  }
  return out;
}

}  // namespace

TEST_F(SearchFilters, searchTheFieldsTheSwitchesName) {
  event("lunch",
        "SUMMARY:Lunch with Zoë\n" + timed("20260325T120000", "20260325T130000") + "LOCATION:Café Blau");
  event("review", "SUMMARY:Review\n" + timed("20260325T150000", "20260325T160000") +
                      "DESCRIPTION:bring the blue folder");
  event("trip", "SUMMARY:Trip\n" + timed("20260324T100000", "20260327T100000") + "LOCATION:Blaubeuren");
  open();
  loadEvents(at("2026-03-24T00:00"), at("2026-03-28T00:00"));
  // One lunch, one review and four records for the trip, which touches the four days from 24 to 27
  // March: the original and its copies.
  ASSERT_EQ(helper->events().size(), 6);  // the trip with three copies

  struct Case {
    bool title, location, notes;
    const char* text;
    QStringList found;
  };
  // A text with no switch on gives no result at all, while an empty text gives the loaded list
  // back with its copies, so Trip appears four times. A real search folds these four into one.
  const Case cases[] = {
      {true, true, true, "BLAU", {"Trip", "Lunch with Zoë"}},  // case is ignored; once per event
      {true, true, true, "blue", {"Review"}},
      {true, false, false, "blau", {}},
      {false, true, false, "blau", {"Trip", "Lunch with Zoë"}},
      {false, false, true, "BLUE", {"Review"}},
      {true, true, false, "blue", {}},
      {true, false, false, "zoe", {}},  // accents must match
      {true, false, false, "ZOË", {"Lunch with Zoë"}},
      {false, true, true, "cafe", {}},
      {false, false, false, "blau", {"none"}},
      {false,
       false,
       false,
       "",
       {"Trip", "Trip", "Trip", "Trip", "Lunch with Zoë", "Review"}},  // all, unchanged
  };
  for (const Case& c : cases) {
    set("searchTitle", c.title);
    set("searchLocation", c.location);
    set("searchNotes", c.notes);
    // The second argument chooses the list: false searches the loaded events, true the past ones.
    // Only the first kind was loaded here.
    EXPECT_EQ(names(helper->filterEvents(c.text, false)), c.found)
        << c.text << " " << c.title << c.location << c.notes;
  }
  // Nothing loaded: nothing, whatever the text.
  EXPECT_EQ(names(helper->filterEvents("", true)), QStringList{"none"});
  EXPECT_EQ(names(helper->filterReminders("blau")), QStringList{"none"});
}

TEST_F(SearchFilters, aTitleSearchSeesTheAttachmentMark) {
  todo("a", "SUMMARY:Invoice\nDUE;TZID=Europe/Berlin:20260326T090000");
  todo("b", "SUMMARY:Other\nDUE;TZID=Europe/Berlin:20260326T090000");
  open();
  const auto reminders = loadReminders(std::nullopt, std::nullopt, false);
  // The title as shown, as a refresh makes it for an item with attachments.
  for (const auto& r : reminders)
    if (r->reminder->title == "Invoice") r->fullTitle = *r->fullTitleNoAttachment + " °";
  set("searchTitle", true);
  // The mark was added to fullTitle alone, so a match on it proves that fullTitle is searched. The
  // expected name has no mark because names() prints fullTitleNoAttachment.
  EXPECT_EQ(names(helper->filterReminders("°")), QStringList{"Invoice"});
  EXPECT_EQ(names(helper->filterReminders("other")), QStringList{"Other"});
}

TEST_F(SearchFilters, pastEventsAreSearchedOnce) {
  // The event runs over 1 January 2022, the edge between two-year windows counted from 2020, and
  // over three calendar days. Both can put it into the past list more than once.
  event("old", "SUMMARY:Offsite\n" + timed("20211231T100000", "20220102T100000"));
  open();
  set("searchTitle", true);
  loadPastEvents(at("2020-01-01T00:00"), at("2026-01-01T00:00"));
  EXPECT_EQ(names(helper->filterEvents("offsite", true)), QStringList{"Offsite"});
}

// Within a list, dated reminders come first in order of time, then undated ones by title without
// regard to case: "Apple" stands before "zebra" although it was added later.
TEST_F(SearchFilters, reminderRowsGroupByListAndAccount) {
  todo("tomorrow", "SUMMARY:Tomorrow\nDUE;TZID=Europe/Berlin:20260326T090000");
  todo("today", "SUMMARY:today\nDUE;TZID=Europe/Berlin:20260325T160000");
  todo("zebra", "SUMMARY:zebra");
  todo("apple", "SUMMARY:Apple");
  // This list is also titled Tasks but belongs to another account. Grouping by title alone would
  // merge it with the Home list.
  todo("office", "SUMMARY:Office thing", "Office/tasks");
  open();
  const QList<VMReminderPtr> reminders = loadReminders(std::nullopt, std::nullopt, false);
  EXPECT_EQ(described(helper->reminderTableEvents(reminders)),
            (QStringList{"# Tasks (Home)", "today | Today, 4:00 PM", "Tomorrow | Mar 26, 2026, 9:00 AM",
                         "Apple | -", "zebra | -", "# Tasks (Office)", "Office thing | -"}));
  // No reminders means no rows, not even a header.
  EXPECT_TRUE(helper->reminderTableEvents({}).isEmpty());
}

// A reminder with no list and one whose list has no account share a single "?" group. They are
// passed as Loose, Listed and come out sorted by title.
TEST_F(SearchFilters, remindersWithoutAnAccountGoUnderAQuestionMark) {
  auto loose = std::make_shared<calendarstore::Reminder>();
  loose->title = "Loose";
  auto listed = std::make_shared<calendarstore::Reminder>();
  listed->title = "Listed";
  auto list = std::make_shared<calendarstore::Calendar>();
  list->title = "Inbox";  // no account
  listed->calendar = list;
  open();
  EXPECT_EQ(described(helper->reminderTableEvents(
                {std::make_shared<VMReminder>(loose), std::make_shared<VMReminder>(listed)})),
            (QStringList{"# ?", "Listed | -", "Loose | -"}));
}
