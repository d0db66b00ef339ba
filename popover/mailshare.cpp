/*
 * Turns an event or reminder into a mail with a text body and attachments and hands it to the mail
 * program. shareByMail reduces the stored item to a MailItem, collects its attachment files and
 * calls composeMail, which builds the body and, for an event, has writeIcsFile put an iCalendar
 * file into a private folder. If that file or the attachment list cannot be had, the mail goes out
 * without it. When both an event and a reminder are given, the event is used.
 */
#include "popover/mailshare.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "model/attachmentstore.h"
#include "model/icalendarwriter.h"
#include "model/recurrencetexts.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "platform/ui/workspace.h"
#include "popover/logging.h"

namespace popover {

namespace {

using foundation::Date;
using foundation::FormatStyle;

const QString kMakerAddress = QStringLiteral("https://quenby.org");
constexpr int kTitleBytes = 200;  // UTF-8 bytes of the title kept in a file name

// One generic lambda serves both kinds because their stored fields share names; only the dates are
// passed in separately. Just the first recurrence rule is put into words.
std::optional<MailItem> describe(const VMEventPtr& event, const VMReminderPtr& reminder) {
  const auto item = [](const auto& stored, std::optional<Date> start, std::optional<Date> end, bool allDay) {
    MailItem described{stored.title, {}, stored.location, {}, stored.url.toString(QUrl::FullyEncoded),
                       stored.notes};
    // The line needs both ends, so a reminder with a due date but no start date gets none.
    if (start && end) described.dateLine = mailDateLine(*start, *end, allDay, FormatStyle::Medium);
    if (!stored.recurrenceRules.isEmpty())
      described.ruleText = readableText(stored.recurrenceRules.first(), true);
    return described;
  };
  if (event && event->event) {
    const calendarstore::Event& e = *event->event;
    return item(e, e.startDate, e.endDate, e.isAllDay);
  }
  if (reminder && reminder->reminder)
    return item(*reminder->reminder, reminder->startDate, reminder->dueDate, reminder->allDay);
  return std::nullopt;
}

// The folder as it must be: ours, a real folder, for nobody else.
bool isPrivateFolder(const QString& path) {
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link is refused even when it leads to a folder.
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
  // The mask picks out the rights of group and others: 0755 leaves 055 and is cut down to 0700,
  // while 0700 leaves 0 and needs no change.
  if ((info.st_mode & 077) != 0 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0) return false;
  return true;
}

}  // namespace

QString mailBody(const MailItem& item) {
  QString body = QStringLiteral("\n\n\n") + item.title;
  if (!item.dateLine.isEmpty()) body += "\n" + item.dateLine;
  if (!item.location.isEmpty()) body += "\n\n" + item.location;
  if (!item.ruleText.isEmpty()) body += "\n\n" + foundation::tr("Repeats: ") + item.ruleText;
  if (!item.link.isEmpty()) body += "\n\n" + item.link;
  if (!item.notes.isEmpty()) body += "\n\n" + item.notes;
  body += "\n\n\nShared with you using Quenby (" + kMakerAddress + ")";
  return body;
}

QString mailBody(const VMEventPtr& event, const VMReminderPtr& reminder) {
  const auto item = describe(event, reminder);
  return item ? mailBody(*item) : QString();
}

QString mailDateLine(Date start, Date end, bool allDay, FormatStyle spanStyle) {
  const foundation::DateFormatter formatter;
  const auto text = [&](Date date, FormatStyle dateStyle, FormatStyle timeStyle) {
    return formatter.format(date, dateStyle, timeStyle);
  };
  const bool sameDay = dates::startOfDay(start) == dates::startOfDay(end);
  if (allDay) {
    if (sameDay) return text(start, FormatStyle::Long, FormatStyle::None);
    return text(start, spanStyle, FormatStyle::None) + " - " + text(end, spanStyle, FormatStyle::None);
  }
  // A moment without length gets one date and time. A span within a day names the day once,
  // followed by two times such as 9:00 - 10:30, and a span across days gives the date at both
  // ends.
  if (sameDay && start == end) return text(start, FormatStyle::Short, FormatStyle::Short);
  if (sameDay)
    return text(start, spanStyle, FormatStyle::None) + ", " +
           text(start, FormatStyle::None, FormatStyle::Short) + " - " +
           text(end, FormatStyle::None, FormatStyle::Short);
  return text(start, FormatStyle::Short, FormatStyle::Short) + " - " +
         text(end, FormatStyle::Short, FormatStyle::Short);
}

QString icsFileName(const QString& title) {
  QString safe;
  qsizetype bytes = 0;
  // Walks whole code points, not UTF-16 units, so a character stored as a surrogate pair is judged
  // and kept in one piece. The title "Q&A: plan" gives "Quenby-Q_A_ plan.ics".
  for (const char32_t code : title.toUcs4()) {
    const bool kept =
        QChar::isLetterOrNumber(code) || QChar::isMark(code) || code == U' ' || code == U'-' || code == U'_';
    const QString piece = kept ? QString::fromUcs4(&code, 1) : QStringLiteral("_");
    bytes += piece.toUtf8().size();
    // Checked before the piece is added, so no character is cut in half. With 3 bytes per
    // character 66 fit (198 bytes), as the next would make 201. Prefix and ending bring the name
    // to 211 bytes at most.
    if (bytes > kTitleBytes) break;
    safe += piece;
  }
  return QStringLiteral("Quenby-") + safe + QStringLiteral(".ics");
}

std::optional<QString> mailFolder() {
  QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (base.isEmpty() || !QFileInfo(base).isDir()) base = QDir::tempPath();
  // The temporary folder may be shared between users, so the user id goes into the name there:
  // user 1000 gets "quenby-mail-1000".
  const QString folder = base + (base == QDir::tempPath() ? QStringLiteral("/quenby-mail-%1").arg(::geteuid())
                                                          : QStringLiteral("/quenby-mail"));
  // A folder that already exists is accepted here, because isPrivateFolder decides next whether it
  // can be used.
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!isPrivateFolder(folder)) {
    qCWarning(lcPopover, "\"%s is not a private folder\"", qPrintable(folder));
    return std::nullopt;
  }
  return folder;
}

std::optional<QString> writeIcsFile(const calendarstore::Event& event, const calendarstore::Store* store) {
  const auto folder = mailFolder();
  if (!folder) return std::nullopt;
  const QString path = *folder + "/" + icsFileName(event.title);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    qCWarning(lcPopover, "\"%s\"", qPrintable(file.errorString()));
    return std::nullopt;
  }
  // The rights are narrowed before the text is written, not after.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Without a store, without a recurrence rule, or when no series comes back, the event alone is
  // written.
  const auto series = store && event.hasRecurrenceRules() ? store->seriesFrom(event) : std::nullopt;
  file.write((series ? iCalendarText(*series) : iCalendarText(event)).toUtf8());
  // The text appears under the path only with commit, which also reports a write that failed
  // earlier. Until then a file already there keeps its content.
  if (!file.commit()) {
    qCWarning(lcPopover, "\"%s\"", qPrintable(file.errorString()));
    return std::nullopt;
  }
  return path;
}

bool composeMail(const MailItem& item, const calendarstore::Event* storedEvent, const QStringList& files,
                 PopoverHost* host, const calendarstore::Store* store) {
  ui::Workspace::Mail mail{item.title, mailBody(item), {}};
  if (storedEvent)
    if (const auto file = writeIcsFile(*storedEvent, store)) mail.attachments.append(*file);
  mail.attachments.append(files);
  if (host) host->forgetLastApp();
  return ui::Workspace::shared().composeMail(mail);
}

void shareByMail(const VMEventPtr& event, const VMReminderPtr& reminder, PopoverHost* host,
                 const calendarstore::Store* store) {
  const auto item = describe(event, reminder);
  if (!item) return;
  const bool isEvent = event && event->event;
  // describe found an item, so without a stored event there must be a stored reminder, and the
  // dereference holds.
  const auto files = FileManager::attachments(isEvent ? event->event.get() : nullptr,
                                              isEvent ? nullptr : reminder->reminder.get());
  composeMail(*item, isEvent ? event->event.get() : nullptr, files.value_or(QStringList()), host, store);
}

}  // namespace popover
