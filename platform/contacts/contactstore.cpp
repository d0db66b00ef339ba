#include "platform/contacts/contactstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/userdefaults.h"

namespace contacts {
namespace {

constexpr qint64 kMaxCardFileSize = 4 * 1024 * 1024;

QFileInfoList visible(const QDir& dir, QDir::Filters filters) {
  QFileInfoList entries;
  for (const QFileInfo& info : dir.entryInfoList(filters, QDir::Name))
    if (!info.fileName().startsWith('.')) entries << info;
  return entries;
}

void readFile(const QFileInfo& info, QList<Contact>& into) {
  if (info.size() > kMaxCardFileSize) {
    qWarning("contacts: %s is too large for a card; skipped", qPrintable(info.filePath()));
    return;
  }
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("contacts: cannot read %s; skipped", qPrintable(info.filePath()));
    return;
  }
  QList<Contact> cards = parseVCards(file.readAll());
  if (cards.isEmpty()) qWarning("contacts: %s holds no card; skipped", qPrintable(info.filePath()));
  for (Contact& card : cards) {
    if (card.identifier.isEmpty()) card.identifier = info.completeBaseName();
    into << std::move(card);
  }
}

}  // namespace

QString ContactStore::folder(const foundation::UserDefaults& settings) {
  if (auto chosen = settings.stringForKey(kFolderKey); chosen && !chosen->isEmpty()) return *chosen;
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/quenby/contacts";
}

ContactStore::ContactStore(QString folder) : folder_(std::move(folder)) {}

AuthorizationStatus ContactStore::authorizationStatus() const {
  const QFileInfo info(folder_);
  return info.isDir() && info.isReadable() && info.isExecutable() ? AuthorizationStatus::Authorized
                                                                  : AuthorizationStatus::Denied;
}

void ContactStore::requestAccess(std::function<void(bool)> completion) const {
  const bool granted = authorizationStatus() == AuthorizationStatus::Authorized;
  foundation::dispatch::globalAsync([completion = std::move(completion), granted] { completion(granted); });
}

std::expected<QList<Contact>, QString> ContactStore::enumerateContacts() const {
  if (authorizationStatus() != AuthorizationStatus::Authorized)
    return std::unexpected(QString("The contacts folder %1 cannot be read.").arg(folder_));
  QList<Contact> contacts;
  const QDir root(folder_);
  for (const QFileInfo& book : visible(root, QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QFileInfo& file : visible(QDir(book.filePath()), QDir::Files))
      if (file.suffix().compare("vcf", Qt::CaseInsensitive) == 0) readFile(file, contacts);
  return contacts;
}

}  // namespace contacts
