#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/calendarstore/store.h"
#include "platform/foundation/formatting.h"
#include "popover/popoverhost.h"

// One event or reminder handed to the user's mail program: the title as subject, a body that
// describes the item line by line, and as attachments the event's iCalendar file and the
// item's attachment files.
namespace popover {

// What the message says of an item, as the stored item or an editor's form holds it.
struct MailItem {
  QString title;
  QString dateLine;  // empty for an item without dates
  QString location;
  QString ruleText;  // the repetition's sentence, empty without one
  QString link;
  QString notes;
};

// The body as the message starts: room for the sender's words, the title, the date line,
// place, repetition, link and notes, each only when present, and the footer.
QString mailBody(const MailItem& item);
QString mailBody(const VMEventPtr& event, const VMReminderPtr& reminder);

// The date line: one date, a span of dates, or a day with its two times. `spanStyle` is the
// date style of the two ends of an all-day span and of the day before its two times.
QString mailDateLine(foundation::Date start, foundation::Date end, bool allDay,
                     foundation::FormatStyle spanStyle);

// "Quenby-", the title made safe as one file name, ".ics". Mail programs are handed the path
// inside quoted command lines that nobody escapes, so the name keeps only letters (with their
// marks) and digits of any script, blanks, "-" and "_"; every other character becomes "_". The
// name stays well below the file system's 255 bytes.
QString icsFileName(const QString& title);

// The private folder the iCalendar files are written to: "quenby-mail" under
// XDG_RUNTIME_DIR, else under the temporary folder, readable by the user alone. None when it
// cannot be made so.
std::optional<QString> mailFolder();

// Writes the event's iCalendar text into the private folder; the file's path, or none (logged).
// With the store that holds it, a repeating event is written as its series from this
// occurrence on, so that the recipient gets the sender's dates.
std::optional<QString> writeIcsFile(const calendarstore::Event& event,
                                    const calendarstore::Store* store = nullptr);

// The subject, body and files of the message and hands them to the mail program.
void shareByMail(const VMEventPtr& event, const VMReminderPtr& reminder, PopoverHost* host,
                 const calendarstore::Store* store = nullptr);
// A message about `item` with the stored event's iCalendar file (when there is one) and the
// given files; false when the mail program cannot be started.
bool composeMail(const MailItem& item, const calendarstore::Event* storedEvent, const QStringList& files,
                 PopoverHost* host = nullptr, const calendarstore::Store* store = nullptr);

}  // namespace popover
