#pragma once

#include <optional>

#include "model/vmappointment.h"
#include "platform/calendarstore/model.h"

namespace foundation {
class Calendar;
class DateFormatter;
}  // namespace foundation

// The display record of one event occurrence. Its texts are built on the first draw
// (prepareTexts), not while loading.
class VMEvent : public VMAppointment {
 public:
  // `attachmentRoot`: the synced attachment root as the builder looked it up once per fetch,
  // or nothing to have the listing look it up.
  explicit VMEvent(calendarstore::EventPtr event,
                   const std::optional<QString>& attachmentRoot = std::nullopt);

  calendarstore::EventPtr event;
  std::optional<QString> startNoneShort;           // "09:00"
  std::optional<QString> endNoneShort;             // "10:00"
  std::optional<QString> titleLocation;            // title LF location
  std::optional<QString> titleNoneNoneLocation;    // title LF start - end LF location
  std::optional<QString> titleNoneMediumLocation;  // … start - end date and time …
  std::optional<QString> titleMediumNoneLocation;  // … start date and time - end …
  bool oneDay = false;
  // The user's answer to an event someone else organises.
  std::optional<calendarstore::ParticipantStatus> invitationStatus;

  // Recomputes every field but the texts from the event; the popover controller calls it on
  // the record the views hold right after it saved the event, then prepareTexts(true).
  virtual void refresh(const std::optional<QString>& attachmentRoot);
  // Builds the missing texts, or all of them with `force`.
  virtual void prepareTexts(bool force);
  // The start and end times alone (what a list row shows).
  void prepareTimes();
  // One of the four texts, built with the times it shows when missing: a grid asks only for
  // what it draws.
  enum class Text { titleLocation, titleNoneNoneLocation, titleNoneMediumLocation, titleMediumNoneLocation };
  const QString& text(Text which);
  // A drag moves the event in memory: its dates, and the record's dates and order with them,
  // so the page draws it in its new place before the store has it. Texts follow on the next
  // prepareTexts(true).
  void setDates(foundation::Date start, foundation::Date end);

 private:
  void applyDates();
  std::optional<QString>& textField(Text which);
  const QString& makeText(Text which, const foundation::DateFormatter& formatter);

  // The end as the midnight rule gives it, before it is kept from lying before the start:
  // the texts show one time when it equals the start (midnight to midnight, or no length).
  std::optional<double> textEndInterval_;
};

using VMEventPtr = std::shared_ptr<VMEvent>;

// The days an item covers, as the starts of its first and last day, both included. Every page
// places items on days by this one rule: an item covers the days from its start's day to the
// day of its last moment, so a timed item that ends exactly at a later midnight does not cover
// the day that midnight begins, an all-day item (ending at the last second of its last day)
// keeps that day, and an item without length covers the day it sits on.
struct CoveredDays {
  foundation::Date first = 0;
  foundation::Date last = 0;

  bool covers(foundation::Date dayStart) const { return dayStart >= first && dayStart <= last; }
  // Whether a covered day lies in the days from `firstDay` (a day's start) to before `end`.
  bool meets(foundation::Date firstDay, foundation::Date end) const {
    return first < end && last >= firstDay;
  }
};

// The moment whose day is an item's last: just before its end, or its start when it has no length.
inline foundation::Date lastMoment(foundation::Date start, foundation::Date end) {
  return end > start ? end - 1 : start;
}
// By the item's own moments.
CoveredDays coveredDays(foundation::Date start, foundation::Date end, const foundation::Calendar& calendar);
// By a record's day fields; nothing for a record without them.
std::optional<CoveredDays> coveredDays(const VMAppointment& record);

// What the records and several callers read off an event.
namespace events {

// The title, with " [organizer]" when someone other than the user organises the event
// (the organizer's name, else address).
QString titleWithOrganizer(const calendarstore::Event& event);
// The user's own attendee status where organizer and user differ by address; nothing else.
std::optional<calendarstore::ParticipantStatus> currentUserStatus(const calendarstore::Event& event);
// Starts of the days holding the start and the end, in seconds since 1970.
double normalizedStartInterval(const calendarstore::Event& event);
double normalizedEndInterval(const calendarstore::Event& event);
// Within one calendar day; an end at the start of the next day still counts.
bool isOneDay(const calendarstore::Event& event);
// Marked all-day, or running from one midnight to the next.
bool isEffectivelyAllDay(const calendarstore::Event& event);
std::optional<calendarstore::StructuredLocation> travelStartLocation(const calendarstore::Event& event);
// "CAR", "WALKING", "TRANSIT": present only with a travel start location.
std::optional<QString> travelRouting(const calendarstore::Event& event);

}  // namespace events
