#pragma once

#include <QList>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/date.h"

namespace popover {

// The loaded records of the day that begins at `day`, in display order: events that overlap
// it (a per-day copy by its own day), then reminders from their start to their due, a
// reminder due exactly as the day begins included.
QList<VMAppointmentPtr> dayItems(const QList<VMEventPtr>& events, const QList<VMReminderPtr>& reminders,
                                 foundation::Date day);

}  // namespace popover
