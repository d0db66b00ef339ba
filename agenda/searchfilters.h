#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "agenda/tableevents.h"

class VMEvent;
class VMReminder;

namespace agenda {

// The records whose title, location or notes contain the text, by the "search…" switches;
// the whole list for an empty text; none when the list is empty or no field is searched.
// A multi-day event is listed once, not once per per-day copy.
std::optional<QList<std::shared_ptr<VMReminder>>> filterReminders(
    const QList<std::shared_ptr<VMReminder>>& reminders, const QString& text);
std::optional<QList<std::shared_ptr<VMEvent>>> filterEvents(const QList<std::shared_ptr<VMEvent>>& events,
                                                            const QString& text);

// The rows of reminders mode: one header per reminder list ("list (account)"), each
// followed by its dated reminders in date order, then the undated ones by title.
QList<TableEventsPtr> reminderTableEvents(const QList<std::shared_ptr<VMReminder>>& reminders);

}  // namespace agenda
