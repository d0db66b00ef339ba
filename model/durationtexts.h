#pragma once

#include <QString>

#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

// A length of time as text: "45 minutes", "1 hour, 30 minutes", or in the short form of the
// week grid "1 h, 30 min". There is no singular for minutes.
QString durationText(double seconds, bool shortForm);

// An event alarm as its menu names it: the date and time of a fixed alarm; "15 minutes
// before", "2 hours after"; for an all-day event, counted from the start of its day, "1 day
// before (09:00)" or "On day of event (09:00)".
QString alarmText(const calendarstore::Alarm& alarm, bool allDay);
// "On day of event" for all-day events, "At time of event" for the rest.
QString alarmAtEventText(bool allDay);

// Counted alarm texts: the text for one, or the format filled with n.
QString beforeText(qint64 n, const char* one, const char* format);
QString weeksBeforeText(qint64 n);
QString daysBeforeText(qint64 n);
QString hoursBeforeText(qint64 n);

// Whole days from b to a, negative when a lies before b. A day is a calendar day, so a 23- or
// 25-hour day across a daylight-saving change counts as one, while two moments on
// consecutive days that lie 10 hours apart are 0 days apart.
int daysBetween(foundation::Date a, foundation::Date b);
