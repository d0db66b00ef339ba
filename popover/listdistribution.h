#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "model/viewtype.h"
#include "model/vmappointment.h"
#include "platform/foundation/date.h"

class DataHelper;
class MonthGridView;
class TableView;

// The day list's share of a distribution: what the MonthList, WeekList or List layout's list
// shows of the records on screen. Rows from the selected day on; a message record ("Access
// denied", "No reminders") as its one header row; in reminders mode the reminder rows; in the
// List layout the search results, the past matches first. It fills the list it is handed and
// touches nothing else. Main thread.
namespace popover {

struct ListContent {
  ViewType layout = ViewType::none;
  foundation::Date selected = 0;
  QList<VMAppointmentPtr> records;  // the records on screen
  bool reminders = false;           // reminders mode
  QString searchFilter;
  bool scrollToTop = true;
  MonthGridView* monthPage = nullptr;  // the MonthList grid whose hovered day the list marks
};

void distributeToList(TableView& list, const DataHelper& helper, const ListContent& content);

template <typename Record>
QList<VMAppointmentPtr> asAppointments(const QList<std::shared_ptr<Record>>& records) {
  QList<VMAppointmentPtr> list;
  list.reserve(records.size());
  for (const auto& record : records) list.append(record);
  return list;
}

}  // namespace popover
