/*
 * Derives the display record of an event: its dates by the midnight rule, its colour, the user's
 * answer and the texts drawn for it. A refresh recomputes all but the texts, which are built on
 * demand and then kept, so a change of dates or title shows in them only after prepareTexts(true).
 * Date work runs through one helper that finds the two day starts once. The covered-day functions
 * apply the same midnight rule to bare dates and to finished records, reminders included.
 */
#include "model/vmevent.h"

#include <algorithm>

#include "model/attachmentstore.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"

using calendarstore::Event;
using calendarstore::ParticipantStatus;
using foundation::Calendar;
using foundation::Date;
using foundation::DateFormatter;
using foundation::FormatStyle;

namespace {

// The starts of the days of an event's start and end, found once: each costs zone lookups,
// and a refresh needs them for four answers.
struct DayStarts {
  // Must stay declared before start and end: members are initialised in this order, and both are
  // computed with the calendar.
  const Calendar& calendar = VMCalendar::shared().calendar();
  double start, end;
  explicit DayStarts(const Event& e)
      : start(calendar.startOfDay(e.startDate)), end(calendar.startOfDay(e.endDate)) {}

  // Monday 22:00 to Tuesday 00:00 qualifies. An event without length that sits on a midnight does
  // not, because its two day starts are equal.
  bool endsAtLaterMidnight(const Event& e) const { return start < end && e.endDate == end; }
  bool isOneDay(const Event& e) const {
    // The end is itself a midnight in the first case, so one day back is again a day's start:
    // Monday 22:00 to Tuesday 00:00 gives Monday and is one day, while an end at Wednesday 00:00
    // gives Tuesday and is not.
    return start == (endsAtLaterMidnight(e) ? calendar.addingDays(e.endDate, -1) : end);
  }
  bool isEffectivelyAllDay(const Event& e) const {
    if (e.isAllDay) return true;
    if (e.startDate != start || e.endDate != end) return false;
    // Adding a calendar day instead of 86400 seconds also recognises days of 23 or 25 hours. Two
    // or more days from midnight to midnight don't count unless the event is marked all-day.
    return calendar.addingDays(e.startDate, 1) == e.endDate;
  }
};

}  // namespace

VMEvent::VMEvent(calendarstore::EventPtr e, const std::optional<QString>& attachmentRoot)
    : event(std::move(e)) {
  // The event must not be null, as refresh reads it at once. A virtual call in a constructor runs
  // this class's version, even while a subclass is being built.
  refresh(attachmentRoot);
}

void VMEvent::refresh(const std::optional<QString>& attachmentRoot) {
  const Event& e = *event;
  // Comes before the attachment mark, which builds the full title from this one.
  fullTitleNoAttachment = events::titleWithOrganizer(e);
  applyAttachmentMark(FileManager::attachments(&e, nullptr, attachmentRoot).value_or(QStringList()));

  applyDates();
  invitationStatus = events::currentUserStatus(e);
  applyRecordColor(e.notes, e.calendar.get());
}

// Writes into the shared event itself, so every holder of that event sees the new dates.
void VMEvent::setDates(Date start, Date end) {
  event->startDate = start;
  event->endDate = end;
  applyDates();
}

void VMEvent::applyDates() {
  const Event& e = *event;
  const DayStarts days(e);
  startDateInterval = e.startDate;
  endDateInterval = e.endDate;
  normalizedStartDateInterval = days.start;
  normalizedEndDateInterval = days.end;
  textEndInterval_ = endDateInterval;
  // An event that ends exactly at the start of a later day does not occupy that day. The
  // end may not come before the start, though: 22:00 to midnight ends, here, at 22:00.
  if (days.endsAtLaterMidnight(e)) {
    // Monday 22:00 to Tuesday 00:00 gives Monday 00:00 here; the larger of that and the start then
    // makes the record end at 22:00. Monday 00:00 to Wednesday 00:00 ends at Tuesday 00:00.
    const Date lastDay = days.calendar.startOfDay(days.calendar.addingDays(e.endDate, -1));
    textEndInterval_ = lastDay;
    normalizedEndDateInterval = lastDay;
    endDateInterval = std::max(lastDay, e.startDate);
  }

  // Both answers come from the event's own dates, not from the record's end, which may just have
  // been moved back.
  oneDay = days.isOneDay(e);
  allDay = days.isEffectivelyAllDay(e);
  sortStartDate = e.startDate;
  sortStartDateInterval = e.startDate;
}

namespace {

// Formats at most once until the field is reset. The reference points into the record, so a reset
// ends its use.
const QString& shortTime(std::optional<QString>& time, Date date, const DateFormatter& formatter) {
  if (!time) time = formatter.format(date, FormatStyle::None, FormatStyle::Short);
  return *time;
}

}  // namespace

void VMEvent::prepareTexts(bool force) {
  if (force) {
    for (std::optional<QString>* field :
         {&startNoneShort, &endNoneShort, &titleLocation, &titleNoneNoneLocation, &titleNoneMediumLocation,
          &titleMediumNoneLocation})
      field->reset();
  }
  // One formatter serves all the texts, and the two short times made first are reused by the texts
  // that show them.
  const DateFormatter formatter;
  shortTime(startNoneShort, event->startDate, formatter);
  shortTime(endNoneShort, event->endDate, formatter);
  for (Text which : {Text::titleLocation, Text::titleNoneNoneLocation, Text::titleNoneMediumLocation,
                     Text::titleMediumNoneLocation})
    makeText(which, formatter);
}

void VMEvent::prepareTimes() {
  if (startNoneShort && endNoneShort) return;
  const DateFormatter formatter;
  shortTime(startNoneShort, event->startDate, formatter);
  shortTime(endNoneShort, event->endDate, formatter);
}

const QString& VMEvent::text(Text which) {
  // The formatter is created only when the text is missing, so repeated draws cost a lookup.
  if (const std::optional<QString>& field = textField(which)) return *field;
  return makeText(which, DateFormatter());
}

std::optional<QString>& VMEvent::textField(Text which) {
  switch (which) {
    case Text::titleLocation:
      return titleLocation;
    case Text::titleNoneNoneLocation:
      return titleNoneNoneLocation;
    case Text::titleNoneMediumLocation:
      return titleNoneMediumLocation;
    case Text::titleMediumNoneLocation:
      break;
  }
  return titleMediumNoneLocation;
}

const QString& VMEvent::makeText(Text which, const DateFormatter& formatter) {
  std::optional<QString>& field = textField(which);
  if (field) return *field;
  const Event& e = *event;
  const QChar lf = u'\n';
  // Needs no times, so it returns before anything is formatted.
  if (which == Text::titleLocation) {
    field = fullTitleNoAttachment.value_or(QString()) + lf + e.location;
    return *field;
  }
  // Formatting is the costly part: only the times this text shows.
  auto medium = [&](Date date) { return formatter.format(date, FormatStyle::Medium, FormatStyle::Short); };
  // Compares with the end before it was held to the start. The record's own end would make 22:00
  // to midnight look like a single time, though it should read as a range.
  const bool oneTime = startDateInterval == textEndInterval_;
  const QString dash = QStringLiteral(" - ");
  QString times;
  if (which == Text::titleMediumNoneLocation) {
    times = medium(e.startDate);
    if (!oneTime) times += dash + shortTime(endNoneShort, e.endDate, formatter);
  } else {
    times = shortTime(startNoneShort, e.startDate, formatter);
    if (!oneTime)
      times += dash + (which == Text::titleNoneNoneLocation ? shortTime(endNoneShort, e.endDate, formatter)
                                                            : medium(e.endDate));
  }
  // The text with two short times carries the plain title; the two with a full date carry the
  // title with the attachment mark.
  const std::optional<QString>& title =
      which == Text::titleNoneNoneLocation ? fullTitleNoAttachment : fullTitle;
  // The location is added even when empty, so the text keeps its three-part form and then ends in
  // a line feed.
  field = title.value_or(QString()) + lf + times + lf + e.location;
  return *field;
}

CoveredDays coveredDays(Date start, Date end, const Calendar& calendar) {
  const Date first = calendar.startOfDay(start);
  // Monday 10:00 to Wednesday 00:00 has its last moment one second before Wednesday and covers
  // Monday and Tuesday. An end before the start covers the start's day.
  return {first, std::max(first, calendar.startOfDay(lastMoment(start, end)))};
}

std::optional<CoveredDays> coveredDays(const VMAppointment& r) {
  // All four fields are needed, so a message row yields nothing.
  if (!r.startDateInterval || !r.endDateInterval || !r.normalizedStartDateInterval ||
      !r.normalizedEndDateInterval)
    return std::nullopt;
  const Date first = *r.normalizedStartDateInterval;
  Date last = *r.normalizedEndDateInterval;
  // An event's record already leaves out a day it only touches at midnight; a timed
  // reminder's does not.
  if (r.isReminder && !r.allDay && *r.endDateInterval == last && *r.endDateInterval > *r.startDateInterval)
    last = VMCalendar::shared().calendar().startOfDay(*r.endDateInterval - 1);
  return CoveredDays{first, std::max(first, last)};
}

namespace events {

// Gives for example "Lunch [Front desk]". The plain title stays when nobody or the user organises
// the event, or when the organizer has neither name nor address.
QString titleWithOrganizer(const Event& e) {
  if (!e.organizer || e.organizer->isCurrentUser) return e.title;
  const QString label = !e.organizer->name.isEmpty() ? e.organizer->name : e.organizer->emailAddress;
  if (label.isEmpty()) return e.title;
  return e.title + QStringLiteral(" [") + label + u']';
}

std::optional<ParticipantStatus> currentUserStatus(const Event& e) {
  if (!e.organizer || e.attendees.isEmpty()) return std::nullopt;
  // The first attendee marked as the user decides. If either address is empty the two can't be
  // told apart, and no status is given.
  const auto user = std::find_if(e.attendees.begin(), e.attendees.end(),
                                 [](const calendarstore::Participant& p) { return p.isCurrentUser; });
  if (user == e.attendees.end()) return std::nullopt;
  const QString& organizer = e.organizer->emailAddress;
  if (organizer.isEmpty() || user->emailAddress.isEmpty() || organizer == user->emailAddress)
    return std::nullopt;
  return user->participantStatus;
}

double normalizedStartInterval(const Event& e) {
  return VMCalendar::shared().calendar().startOfDay(e.startDate);
}

// The plain day of the end, without the midnight rule: for Monday 22:00 to Tuesday 00:00 this is
// Tuesday, while the record's normalized end is Monday.
double normalizedEndInterval(const Event& e) { return VMCalendar::shared().calendar().startOfDay(e.endDate); }

bool isOneDay(const Event& e) { return DayStarts(e).isOneDay(e); }

// The flag is tested first to spare marked events the zone lookups of DayStarts.
bool isEffectivelyAllDay(const Event& e) { return e.isAllDay || DayStarts(e).isEffectivelyAllDay(e); }

std::optional<calendarstore::StructuredLocation> travelStartLocation(const Event& e) {
  return e.travelStartLocation;
}

std::optional<QString> travelRouting(const Event& e) {
  // A routing without a start location is held back even if the event stores one.
  if (!e.travelStartLocation || e.travelRouting.isEmpty()) return std::nullopt;
  return e.travelRouting;
}

}  // namespace events
