#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "agenda/tableevents.h"
#include "platform/foundation/date.h"

class VMAppointment;

namespace agenda {

// The rows of the agenda day list for records in display order: one header per day from
// `from`'s day up to `windowEnd`, the items under their days, optionally the overdue
// reminders on top, or the one message row "No upcoming events". Today's header starts
// with `todayString`.
QList<TableEventsPtr> tableEvents(const QList<std::shared_ptr<VMAppointment>>& appointments,
                                  foundation::Date from, foundation::Date windowEnd, bool showOverdue,
                                  const QString& todayString);

}  // namespace agenda
