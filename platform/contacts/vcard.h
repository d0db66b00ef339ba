#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace contacts {

struct PostalAddress {
  QString street, city, state, postalCode, country;
  bool operator==(const PostalAddress&) const = default;
};

struct Contact {
  QString identifier;  // the card's UID, else the file's name
  QString fullName, givenName, familyName, organizationName;
  QStringList emailAddresses, phoneNumbers;
  QList<PostalAddress> postalAddresses;
  std::optional<QDate> birthday;
};

// The cards of one .vcf file (vCard 3.0 and 4.0); unknown properties are ignored. A file
// without one whole BEGIN:VCARD … END:VCARD block gives nothing.
QList<Contact> parseVCards(const QByteArray& text);

}  // namespace contacts
