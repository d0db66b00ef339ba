#pragma once

#include <QList>
#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/date.h"
#include "views/week-grid/movetask.h"

// Which item a record stands for, across reloads: an event by its identifier and, for an
// occurrence of a series (which all share one identifier), the occurrence's own date; a
// reminder by its item identifier.
struct AgendaItemKey {
  bool isEvent = false;
  QString identifier;
  std::optional<foundation::Date> occurrence;
  bool operator==(const AgendaItemKey&) const = default;
};
std::optional<AgendaItemKey> agendaItemKey(const VMAppointment& record);

// The item the pointer or an open item menu holds on the agenda page, and what a drag did to
// it: the grids' drag value (the held record, its dates when taken and now, whether a drag
// came) moved by whole days, plus the day under the pointer.
class AgendaHold {
 public:
  MoveTask task;                            // nothing held while it holds nothing
  std::optional<foundation::Date> moveDay;  // the drop target under the pointer
  int daysOffset = 0;                       // subtracted from the drag's day difference
  // Counts holds, so that a release scheduled for one hold leaves a later one alone.
  quint64 serial = 0;

  bool isHeld() const { return task.holds(); }
  const VMEventPtr& event() const { return task.event; }
  const VMReminderPtr& reminder() const { return task.reminder; }
  const VMAppointment* record() const;
  // Whether the record stands for the held item.
  bool holds(const VMAppointment& record) const;

  // Holds the record (an event, or a reminder with its dates; other records hold nothing),
  // letting go of whatever was held before. False when nothing is held afterwards.
  bool take(const VMAppointmentPtr& record);
  void release();

  bool isModifiable() const;

  // After a reload: the hold moves to the fresh record of the same item; without one it
  // keeps its old record.
  void rebind(const QList<VMAppointmentPtr>& records);

  // One drag step: the item's start day follows `day`, its time of day, length and all-day
  // flag kept. Moves only a modifiable item; false when nothing moved.
  bool moveTo(foundation::Date day);
};
