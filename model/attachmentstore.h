#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

// What names an item's attachment folder and what the calendar store itself attaches.
struct AttachmentItem {
  QString externalIdentifier;
  QString title;
  std::optional<foundation::Date> creationDate;
  bool exchangeSource = false;   // such items are named by title and creation time
  QStringList storeAttachments;  // local paths the item's own ATTACH properties name, unchecked
};

struct AttachmentError {
  QString description;
};

// Files the user attaches to an event or a reminder, kept in one folder per item (never in
// the calendar store). The folders lie under one of two roots: a "Quenby" folder in the
// user's documents, which users sync with a tool of their choice, or a folder of the
// program's own data. No state of its own: the files and the "iCloudSync" setting are all
// of it. Failures are logged and returned; nothing here shows a message.
//
// Paths are absolute local file paths. With no item (nullopt) there is no folder.
class FileManager {
 public:
  // While one lives, listings on its thread with the same attachment root find the item's
  // folder in one reading of the root's folder names instead of asking the file system
  // for each item: the agenda loader lists thousands of items at once.
  class ListingScope {
   public:
    explicit ListingScope(const std::optional<QString>& attachmentRoot);
    ~ListingScope();
    ListingScope(const ListingScope&) = delete;
    ListingScope& operator=(const ListingScope&) = delete;

    // Lends a scope to the thread it is made on, while it lives: the listings of threads that
    // work for the scope's owner read its one reading of the root. The scope must outlive it.
    class OnThisThread {
     public:
      explicit OnThisThread(const ListingScope& scope);
      ~OnThisThread();
      OnThisThread(const OnThisThread&) = delete;
      OnThisThread& operator=(const OnThisThread&) = delete;

     private:
      const ListingScope* previous_;
    };

   private:
    friend class FileManager;
    std::optional<QString> attachmentRoot_;  // as the listings pass it
    std::optional<QString> root_;            // the active root that stands for
    QSet<QString> folders_;                  // names of the folders under it
    const ListingScope* previous_ = nullptr;
  };

  // The synced root: present while the documents folder exists (it need not exist itself).
  static std::optional<QString> iCloudDocumentsURL();
  // The local root: $XDG_DATA_HOME/quenby/attachments.
  static std::optional<QString> localDocumentsURL();

  // The folder name of an item, encoded so that it is always one harmless path component;
  // nullopt when the item has nothing to be named by.
  static std::optional<QString> attachmentFolderName(const AttachmentItem& item);
  // Folder of the item under the active root (`attachmentRoot`: the synced root as the
  // caller looked it up, nullopt to look it up here). Creates nothing.
  static std::optional<QString> attachmentFolderURL(
      const std::optional<AttachmentItem>& item, const std::optional<QString>& attachmentRoot = std::nullopt);

  // The calendar store's files first, then the folder's files by name (hidden ones included,
  // sub-folders not), each once. Only regular files directly in the item's own folder count,
  // once links and ".." are resolved: a calendar file may name any path, and what it names
  // elsewhere is neither listed nor sent. A folder that cannot be read, or a link in its
  // place, is an error, never a shorter list.
  static std::expected<QStringList, AttachmentError> attachments(
      const std::optional<AttachmentItem>& item, const std::optional<QString>& attachmentRoot = std::nullopt);

  // Makes the item's folder hold exactly the files named in `files` (one file per name, the
  // first wins). Everything is copied before anything is removed, a listed file whose
  // contents differ replaces the folder's, and a failure removes nothing. Only regular files
  // are copied, and never into a link in the folder's place.
  static std::expected<void, AttachmentError> copyAttachments(const QStringList& files,
                                                              const std::optional<AttachmentItem>& item);
  // Removes the item's folder with its files.
  static std::expected<void, AttachmentError> removeAttachments(const std::optional<AttachmentItem>& item);

  // Names of all item folders under the active root, decoded back to what they were named
  // by; a name shortened to fit the file system comes back as it is on disk.
  static QStringList attachmentFolderNames();

  // Move every item folder to the other root, all or none: a folder name already present
  // there moves nothing, and a failure part-way moves the folders moved so far back.
  static std::expected<void, AttachmentError> moveAttachmentsToICloud();
  static std::expected<void, AttachmentError> moveAttachmentsToLocal();

  // The reversible folder-name encoding: never empty, ".", "..", hidden, or holding "/" or
  // control characters; a name too long for the file system is cut and given a digest,
  // and decodes to nullopt.
  static QString encodeFolderName(const QString& name);
  static std::optional<QString> decodeFolderName(const QString& folderName);

  // The same for a calendar item: the event when one is given, else the reminder.
  static std::optional<AttachmentItem> attachmentItem(const calendarstore::Event* event,
                                                      const calendarstore::Reminder* reminder);
  static std::optional<QString> attachmentFolderURL(
      const calendarstore::Event* event, const calendarstore::Reminder* reminder,
      const std::optional<QString>& attachmentRoot = std::nullopt) {
    return attachmentFolderURL(attachmentItem(event, reminder), attachmentRoot);
  }
  static std::expected<QStringList, AttachmentError> attachments(
      const calendarstore::Event* event, const calendarstore::Reminder* reminder,
      const std::optional<QString>& attachmentRoot = std::nullopt) {
    return attachments(attachmentItem(event, reminder), attachmentRoot);
  }
  static std::expected<void, AttachmentError> copyAttachments(const QStringList& files,
                                                              const calendarstore::Event* event,
                                                              const calendarstore::Reminder* reminder) {
    return copyAttachments(files, attachmentItem(event, reminder));
  }
  static std::expected<void, AttachmentError> removeAttachments(const calendarstore::Event* event,
                                                                const calendarstore::Reminder* reminder) {
    return removeAttachments(attachmentItem(event, reminder));
  }
};
