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

// An RRULE value as its parts, in their order: one part changes, every other stays as written
// (BYHOUR, WKST and parts of other programs included).
class RuleParts {
 public:
  explicit RuleParts(const QByteArray& value);
  std::optional<QByteArray> value(const QByteArray& name) const;
  std::optional<int> count() const;
  // Replaces the part where it stands, or adds it at the end.
  void set(const QByteArray& name, const QByteArray& value);
  void remove(const QByteArray& name);
  // A rule ends by a count or by a date, never both.
  void endAfter(int count);
  void endAt(const QByteArray& until);
  QByteArray text() const;

 private:
  QList<std::pair<QByteArray, QByteArray>> parts_;  // name as written, value
};

QByteArray timeLine(const QByteArray& name, Date utc, const TimeForm& form, EditContext& ctx);
QByteArray ruleLine(const RecurrenceRule& rule, const TimeForm& form);

void writeEventFields(IcsComponent& c, const Event& before, const Event& after, EditContext& ctx);
void writeReminderFields(IcsComponent& c, const Reminder& before, const Reminder& after, EditContext& ctx);
// SEQUENCE one up, LAST-MODIFIED and DTSTAMP now.
// `bumpSequence` false for an invitee's copy: RFC 5546 leaves SEQUENCE to the organiser.
void markEdited(IcsComponent& c, EditContext& ctx, bool bumpSequence = true);
// The user answers this event rather than organises it.
bool isInviteesCopy(const Event& event);
// Adds a VTIMEZONE for each zone the lines name that the calendar object lacks, with the rules
// in force at `at`.
void addMissingZones(IcsComponent& calendar, const EditContext& ctx, Date at);

}  // namespace calendarstore::detail
