/*
 * Fills the day list from the records it is given, according to the layout. The List layout tries
 * its search results first, then a message record is looked for, and event or reminder rows come
 * last; the first of these that applies is the one shown. The data helper builds the rows, which
 * are set on the list before it reloads.
 */
#include "popover/listdistribution.h"

#include "agenda/datahelper.h"
#include "model/plistmanager.h"
#include "model/vmreminder.h"
#include "views/day-list/tableview.h"

namespace popover {

namespace {

using foundation::Date;

foundation::UserDefaults& settings() { return PlistManager::shared().defaults(); }

bool isKind(ViewType type, ViewType landscapeKind) { return layoutKind(type) == landscapeKind; }

// A message record is one header row, the list at its top.
void showMessage(TableView& list, const VMAppointment& message) {
  // The record's error must be set, which distributeToList checks before it calls. The list's
  // selectedDate stays as it was.
  list.currentTableEvents = {std::make_shared<TableEvents>(*message.error, true, nullptr)};
  list.scrollToPoint({0, 0});
  list.reloadData();
}

QList<TableEventsPtr> reminderRows(const DataHelper& helper, const QList<VMAppointmentPtr>& records) {
  QList<VMReminderPtr> reminders;
  for (const VMAppointmentPtr& record : records) {
    auto reminder = std::dynamic_pointer_cast<VMReminder>(record);
    // One record of another kind gives the rows of an empty list instead of being skipped, so a
    // mixed set is never shown in part.
    if (!reminder) return helper.reminderTableEvents({});
    reminders.append(reminder);
  }
  return helper.reminderTableEvents(reminders);
}

void showRows(TableView& list, const DataHelper& helper, const ListContent& content) {
  list.currentTableEvents = content.reminders
                                ? reminderRows(helper, content.records)
                                : helper.tableEvents(content.records, content.selected, false,
                                                     settings().boolForKey("showOverdueRemindersWithEvents"));
  list.selectedDate = content.selected;
  if (content.scrollToTop) list.scrollToPoint({0, 0});
  list.reloadData();
}

// The List layout's search results: nothing without a search text; past matches (when loaded)
// before the upcoming ones, scrolled to where the past ends.
bool showSearchResults(TableView& list, const DataHelper& helper, const ListContent& content) {
  if (content.reminders) return false;
  if (content.searchFilter.isEmpty()) {
    list.currentTableEvents.clear();
    list.selectedDate = content.selected;
    list.reloadData();
    list.scrollToPoint({0, 0});
    return true;
  }
  const auto past = helper.filterEvents(content.searchFilter, true);
  // Returning false sends distributeToList on to the message or the ordinary rows.
  if (!past) return false;
  const QList<TableEventsPtr> upcoming = helper.tableEvents(content.records, content.selected, true, false);
  const QList<TableEventsPtr> pastRows =
      helper.tableEvents(asAppointments(*past), settings().doubleForKey("searchStart"), true, false);
  // A single row that is only a date header means there were no past matches; it is dropped so
  // that the list begins with the upcoming rows.
  const bool pastEmpty = pastRows.size() == 1 && pastRows.first()->tableType == TableType::Date;
  list.currentTableEvents = pastEmpty ? upcoming : pastRows + upcoming;
  list.selectedDate = content.selected;
  list.reloadData();
  if (content.selected > settings().doubleForKey("searchEnd")) {
    list.scrollToPoint({0, 0});
  } else {
    // With 5 past rows from 3 matches this asks for row 8 and then for row 6. The order matters:
    // the last call decides that a row just after the past ends up in view.
    list.scrollRowToVisible(int(pastRows.size() + past->size()));
    if (!past->isEmpty()) list.scrollRowToVisible(int(pastRows.size()) + 1);
  }
  return true;
}

}  // namespace

void distributeToList(TableView& list, const DataHelper& helper, const ListContent& content) {
  if (isKind(content.layout, ViewType::landscape_List) && showSearchResults(list, helper, content)) return;
  if (!content.records.isEmpty() && content.records.first()->error)
    return showMessage(list, *content.records.first());
  showRows(list, helper, content);
  // With highlightDay off the list gets null, which replaces a grid set earlier.
  if (isKind(content.layout, ViewType::landscape_MonthList))
    list.setMonthView(settings().boolForKey("highlightDay") ? content.monthPage : nullptr);
}

}  // namespace popover
