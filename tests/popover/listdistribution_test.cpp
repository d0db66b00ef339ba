/*
 * Checks which rows a day list ends up with when a layout hands it appointments, a message or a
 * search. The fixture stores one event on 10 March and one on 25 March 2026; distributeToList
 * fills the list, and the test flattens its rows into strings to compare them with a table.
 */
#include "popover/listdistribution.h"

#include <gtest/gtest.h>

#include "tests/agenda/agendafixture.h"
#include "views/day-list/daylistinterfaces.h"
#include "views/day-list/tableview.h"

namespace {

using agendatest::at;

// The day list as a layout's list shows the records of a distribution, without a popover.
class ListDistribution : public agendatest::AgendaStore {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    daylist::registerInterfaces();
    event("standup", "SUMMARY:Standup\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDURATION:PT30M");
    // This title contains the later search text "Standup" as well, so the search must bring up
    // both events.
    event("old", "SUMMARY:Standup retro\nDTSTART;TZID=Europe/Berlin:20260310T090000\nDURATION:PT30M");
    set("searchStart", at("2025-03-25T00:00"));
    set("searchEnd", at("2027-03-25T00:00"));
    set("searchTitle", true);
    open();
  }
  QStringList shown() const {
    QStringList titles;
    // A row without an event shows its date text after "# ". The message has no event either, so
    // it reads "# Access denied".
    for (const TableEventsPtr& row : list.currentTableEvents)
      titles.append(row->event ? row->event->event->title : "# " + row->date.value_or(QString()));
    return titles;
  }
  TableView list;
};

TEST_F(ListDistribution, eachLayoutsListShowsItsRows) {
  const QList<VMAppointmentPtr> upcoming =
      popover::asAppointments(loadEvents(at("2026-03-25T00:00"), at("2026-04-25T00:00")));
  // The event of 10 March is in none of the contents below, since `upcoming` starts on 25 March;
  // this load covers its date for the search.
  loadPastEvents(at("2025-03-25T00:00"), at("2026-03-25T00:00"));
  const QList<VMAppointmentPtr> denied = {std::make_shared<VMAppointment>(QStringLiteral("Access denied"))};
  struct Row {
    const char* name;
    popover::ListContent content;
    QStringList rows;
  };
  const Row rows[] = {
      {"month and list",
       {ViewType::portrait_MonthList, at("2026-03-25T00:00"), upcoming},
       {"# Today, March 25, 2026", "Standup"}},
      {"a message", {ViewType::portrait_WeekList, at("2026-03-25T00:00"), denied}, {"# Access denied"}},
      {"list without a search text", {ViewType::portrait_List, at("2026-03-25T00:00"), upcoming}, {}},
      {"list with a search text, past first",
       {ViewType::portrait_List, at("2026-03-25T00:00"), upcoming, false, "Standup"},
       {"# Tuesday, March 10, 2026", "Standup retro", "# Today, March 25, 2026", "Standup"}},
  };
  // One list serves all rows in turn, so each distribution must also replace what the last one
  // left: the empty expectation comes right after the message.
  for (const Row& row : rows) {
    popover::distributeToList(list, *helper, row.content);
    EXPECT_EQ(shown(), row.rows) << row.name;
  }
}

}  // namespace
