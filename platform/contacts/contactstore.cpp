/*
 * Reads contact cards from a folder with one subfolder per address book. Access is judged by the
 * folder's permissions at each call, and nothing read is kept between calls. Listing goes from the
 * root to its subfolders to their .vcf files; each file is read up to a size limit and then parsed
 * into cards. A file that fails is logged and passed over, while a root folder that cannot be read
 * fails the whole call.
 */
#include "platform/contacts/contactstore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtDebug>
#include <cerrno>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/userdefaults.h"

namespace contacts {
namespace {

// A file of cards is a few KB; one past this is no address book anyone keeps.
constexpr qint64 kMaxCardFileSize = 512 * 1024;

// Sorted by name, which is what gives enumerateContacts its order.
QFileInfoList visible(const QDir& dir, QDir::Filters filters) {
  QFileInfoList entries;
  for (const QFileInfo& info : dir.entryInfoList(filters, QDir::Name))
    if (!info.fileName().startsWith('.')) entries << info;
  return entries;
}

// The bytes of a regular file of at most kMaxCardFileSize, or why not. The check is made on
// what was opened, after any link was followed, and the open never waits: a link to a FIFO
// or a device (/dev/zero) is refused, not read.
std::expected<QByteArray, QString> readBounded(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::unexpected(QString("cannot be read"));
  const auto closing = qScopeGuard([fd] { ::close(fd); });
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    return std::unexpected(QString("is not a plain file"));
  if (status.st_size > kMaxCardFileSize) return std::unexpected(QString("is too large for a card"));
  // One byte more than the limit: a file that grew after fstat then fills 524289 bytes, and the
  // check after the loop sees it.
  QByteArray bytes(kMaxCardFileSize + 1, Qt::Uninitialized);
  qsizetype filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
    // A signal interrupted the read before it got anything, so it is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(QString("cannot be read"));
    if (got == 0) break;
    filled += got;
  }
  // It may have grown since it was measured.
  if (filled > kMaxCardFileSize) return std::unexpected(QString("is too large for a card"));
  bytes.truncate(filled);
  return bytes;
}

void readFile(const QFileInfo& info, QList<Contact>& into) {
  const std::expected<QByteArray, QString> bytes = readBounded(info.filePath());
  if (!bytes) {
    qWarning("contacts: %s %s; skipped", qPrintable(info.filePath()), qPrintable(bytes.error()));
    return;
  }
  QList<Contact> cards = parseVCards(*bytes);
  if (cards.isEmpty()) qWarning("contacts: %s holds no card; skipped", qPrintable(info.filePath()));
  for (Contact& card : cards) {
    // A card without a UID goes by its file's name: "anna.vcf" gives "anna".
    if (card.identifier.isEmpty()) card.identifier = info.completeBaseName();
    into << std::move(card);
  }
}

}  // namespace

QString ContactStore::folder(const foundation::UserDefaults& settings) {
  // An empty setting counts as none.
  if (auto chosen = settings.stringForKey(kFolderKey); chosen && !chosen->isEmpty()) return *chosen;
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/quenby/contacts";
}

ContactStore::ContactStore(QString folder) : folder_(std::move(folder)) {}

AuthorizationStatus ContactStore::authorizationStatus() const {
  const QFileInfo info(folder_);
  // Listing a folder takes the read permission, opening what is in it the execute permission.
  return info.isDir() && info.isReadable() && info.isExecutable() ? AuthorizationStatus::Authorized
                                                                  : AuthorizationStatus::Denied;
}

void ContactStore::requestAccess(std::function<void(bool)> completion) const {
  const bool granted = authorizationStatus() == AuthorizationStatus::Authorized;
  // The answer is settled before the call is queued and the closure holds no reference to the
  // store, so the store may be gone by the time it runs.
  foundation::dispatch::globalAsync([completion = std::move(completion), granted] { completion(granted); });
}

std::expected<QList<Contact>, QString> ContactStore::enumerateContacts() const {
  // Checked up front, because listing an unreadable folder would look just like having no
  // contacts.
  if (authorizationStatus() != AuthorizationStatus::Authorized)
    return std::unexpected(QString("The contacts folder %1 cannot be read.").arg(folder_));
  // Only files directly inside a subfolder count, not those in the root or deeper down. With none
  // found the list is empty, which is no error.
  QList<Contact> contacts;
  const QDir root(folder_);
  for (const QFileInfo& book : visible(root, QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QFileInfo& file : visible(QDir(book.filePath()), QDir::Files))
      if (file.suffix().compare("vcf", Qt::CaseInsensitive) == 0) readFile(file, contacts);
  return contacts;
}

}  // namespace contacts
