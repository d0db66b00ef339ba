#pragma once

#include <QList>
#include <QString>
#include <expected>
#include <functional>

#include "platform/contacts/vcard.h"

namespace foundation {
class UserDefaults;
}

namespace contacts {

enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The user's contacts: a vdir of .vcf files, one subfolder per address book, read only.
class ContactStore {
 public:
  // The setting that names the folder.
  static constexpr const char* kFolderKey = "contactsFolder";
  // The folder from the settings, else $XDG_DATA_HOME/quenby/contacts.
  static QString folder(const foundation::UserDefaults& settings);

  explicit ContactStore(QString folder);

  const QString& rootFolder() const { return folder_; }
  // Authorised when the folder can be read; there is no question to ask the user.
  AuthorizationStatus authorizationStatus() const;
  // The same answer, given on the global queue.
  void requestAccess(std::function<void(bool granted)> completion) const;

  // Every card of every address book, in folder and file-name order. A file that holds no
  // card is skipped and logged; an unreadable folder is the error. Any thread.
  std::expected<QList<Contact>, QString> enumerateContacts() const;

 private:
  QString folder_;
};

}  // namespace contacts
