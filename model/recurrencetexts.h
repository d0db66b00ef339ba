#pragma once

#include <QString>

#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

// A rule as one sentence: "Every 2 Weeks on Monday, Thursday", "Every Month, last weekend
// day", with the end as "(10 x)" or a medium date in parentheses when `includingEnd`.
QString readableText(const calendarstore::RecurrenceRule& rule, bool includingEnd);

// How UNTIL is written: it has to take the form of the event's DTSTART.
enum class UntilForm {
  Utc,       // a UTC date-time: events with a zone or in UTC
  Floating,  // the user's wall clock: floating events
  Date,      // the user's calendar date: all-day events
};

// The rule as an RRULE value ("FREQ=WEEKLY;WKST=Mo;BYDAY=Tu,Th"), without "RRULE:". Weekday
// codes are written "Mo", "Tu", which readers take in any case. Set positions go into
// BYSETPOS, so "last weekend day" stays one day a month.
QString rruleString(const calendarstore::RecurrenceRule& rule, UntilForm until = UntilForm::Utc);

// A plain monthly rule of an event on the 29th to 31st becomes a rule on the last existing
// day among the 28th and that day, so that short months keep an occurrence; any other rule
// comes back unchanged.
calendarstore::RecurrenceRule adjustedForLateMonthDay(const calendarstore::RecurrenceRule& rule,
                                                      foundation::Date startDate);
