#pragma once

#include <QString>

#include "platform/calendarstore/model.h"

// One event as the text of an iCalendar object (RFC 5545), for the e-mail shares: a VCALENDAR
// with the event's zone as a VTIMEZONE, one VEVENT and a VALARM per alarm. Lines end in CR LF
// and are folded at 75 octets; every text value is escaped, so nothing the event holds can
// start a line or a property of its own. Times keep their kind: a zone, UTC, floating, or
// dates for an all-day event. No side effects.
QString iCalendarText(const calendarstore::Event& event);
// A repeating event from one of its occurrences on: the series with its rule and exclusions,
// and a VEVENT with RECURRENCE-ID for each occurrence with fields of its own, so that a reader
// gets the dates the series has from there.
QString iCalendarText(const calendarstore::SeriesFrom& series);

// The version the product line names.
QString applicationVersionText();
