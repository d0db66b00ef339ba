#pragma once

#include <QList>

#include "platform/calendarstore/model.h"

namespace calendarstore {
class Store;
}

// Questions the event page asks about a calendar before it offers invitees or other calendars;
// `eventStore` is EventStoreManager::shared().eventStore() in the program.

// Whether events of `calendar` may carry invitees: only with calendar access, and as the
// store answers for the calendar. Writes nothing, so no change notification follows.
bool supportsInvitees(const calendarstore::Calendar& calendar, const calendarstore::Store& eventStore);

// The calendars of `calendar`'s account that hold `type` and accept changes, in the store's
// order; `calendar` itself among them when it accepts changes. Empty without a source.
QList<calendarstore::CalendarPtr> writableCalendarsOfSource(const calendarstore::Calendar& calendar,
                                                            calendarstore::EntityType type,
                                                            const calendarstore::Store& eventStore);
