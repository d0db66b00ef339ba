#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "editors/event/eventpage.h"
#include "editors/reminder/reminderpage.h"
#include "platform/calendarstore/model.h"

// How the values of the event and reminder pages become the fields of the store's items.
// No store, no settings and no interface here, except storeCustomColors.
namespace popover {

// The notes as the page shows them, with the item's own colour as a tag at the end (the tag
// alone for empty notes).
QString notesWithColorTag(const QString& notes, const std::optional<QColor>& color);

// The link as typed, once it reads as a URL: characters that may not stand in a URL are
// encoded, an escape already typed ("%20") and the query ("?") are kept, so saving again
// changes nothing. Empty or unreadable text gives none.
std::optional<QUrl> linkFromText(const QString& text);

// A newly picked custom colour goes first in "customColors", then the page's list.
void storeCustomColors(const std::optional<QColor>& color, bool saveColor, const QList<QColor>& colors);

// An existing event from its page: every field, or for an invitation someone else organises
// only travel, availability, privacy and alarms; nothing at all for a reply to an invitation.
void writeEditedEvent(calendarstore::Event& event, const EventPageFields& fields, bool replyOnly);
// A new (or duplicated) event from its page.
void writeNewEvent(calendarstore::Event& event, const EventPageFields& fields, bool isCopy);

// A reminder from its page. New dates move the reminder's time alarm (the one its start is
// read from) to the page's start, or set one there for a timed reminder; a place with a
// coordinate sets the location alarm. Every other alarm stays, but for those counted from
// dates the reminder no longer has.
void writeReminder(calendarstore::Reminder& reminder, const ReminderPageFields& fields);

// The priority of the page's segment: 0 none, 1 low (9), 2 medium (5), 3 high (1).
int priorityForSegment(int segment);
// The segment that shows a stored priority: 0 or below none, 1 to 4 high, 5 medium, 6 and
// above low.
int segmentForPriority(int priority);
calendarstore::AlarmProximity proximityForSegment(int segment);

}  // namespace popover
