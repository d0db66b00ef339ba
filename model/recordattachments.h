#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace calendarstore {
class Event;
class Reminder;
}  // namespace calendarstore

// The attachments of a record's item (the event, else the reminder) under the given root; an
// empty list when there are none or they cannot be listed, since the mark is only a hint.
// Stands in for the attachment store's listing until that store is part of this library.
QStringList recordAttachments(const calendarstore::Event* event, const calendarstore::Reminder* reminder,
                              const std::optional<QString>& attachmentRoot);
