#pragma once

#include <QList>
#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/date.h"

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

// The item the pointer or an open item menu holds, and what a drag did to it. At most one
// of `event` and `reminder` is set.
class AgendaHold {
 public:
  VMEventPtr event;
  VMReminderPtr reminder;
  std::optional<foundation::Date> moveDay;  // the drop target under the pointer
  bool dragged = false;                     // a drag event since the last press
  int daysOffset = 0;                       // subtracted from the drag's day difference
  // Counts holds, so that a release scheduled for one hold leaves a later one alone.
  quint64 serial = 0;

  bool isHeld() const { return event || reminder; }
  const VMAppointment* record() const;
  std::optional<AgendaItemKey> key() const;
  // Whether the record stands for the held item.
  bool holds(const VMAppointment& record) const;

  // Holds the record (an event or a reminder; other records hold nothing), releasing
  // whatever was held before. False when nothing is held afterwards.
  bool take(const VMAppointmentPtr& record);
  void release();

  // The held item's start and end: the event's, or the reminder's start and due.
  std::optional<std::pair<foundation::Date, foundation::Date>> dates() const;
  // Whether the item is where it was when it was taken.
  bool isWhereTaken() const;
  bool isModifiable() const;
  bool isAllDay() const;

  // After a reload: the hold moves to the fresh record of the same item; without one it
  // keeps its old record.
  void rebind(const QList<VMAppointmentPtr>& records);

  // One drag step: the item's start day follows `day`, its time of day and length kept.
  // Moves only a modifiable item; false when nothing moved.
  bool moveTo(foundation::Date day);

 private:
  std::optional<std::pair<foundation::Date, foundation::Date>> taken_;
};
