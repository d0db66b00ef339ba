#pragma once
// Writing an item's fields into its component: only what differs from the item as read.

#include <QSet>

#include "platform/calendarstore/ics.h"
#include "platform/calendarstore/model.h"

namespace calendarstore::detail {

// How a component writes its times.
struct TimeForm {
  bool isDate = false;
  bool isUtc = false;
  QTimeZone zone;  // invalid and not UTC: floating
  static TimeForm of(const Event& event);
  static TimeForm of(const DateComponents& components);
};

struct EditContext {
  Date now = 0;
  QSet<QByteArray> zones;  // TZIDs the written lines name
};

QByteArray timeLine(const QByteArray& name, Date utc, const TimeForm& form, EditContext& ctx);
QByteArray ruleLine(const RecurrenceRule& rule, const TimeForm& form);

void writeEventFields(IcsComponent& c, const Event& before, const Event& after, EditContext& ctx);
void writeReminderFields(IcsComponent& c, const Reminder& before, const Reminder& after, EditContext& ctx);
// SEQUENCE one up, LAST-MODIFIED and DTSTAMP now.
void markEdited(IcsComponent& c, EditContext& ctx);
// Adds a VTIMEZONE for each zone the lines name that the calendar object lacks, with the rules
// in force at `at`.
void addMissingZones(IcsComponent& calendar, const EditContext& ctx, Date at);

}  // namespace calendarstore::detail
