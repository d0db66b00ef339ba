#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/calendarstore/model.h"
#include "platform/contacts/vcard.h"

// One token of the attendees field: typed (only `email`), chosen from a contact (`contact`,
// its address number `emailOffset` as `email`), or made from a stored attendee (`participant`
// and its address).
struct AttendeesToken {
  std::optional<QString> email;
  std::optional<contacts::Contact> contact;
  int emailOffset = 0;
  std::optional<calendarstore::Participant> participant;
};
using AttendeesTokenPtr = std::shared_ptr<AttendeesToken>;
Q_DECLARE_METATYPE(AttendeesTokenPtr)

namespace attendees {

using contacts::Contact;

// The contact's name, else its first address, else nothing.
QString contactFullName(const Contact& contact);
// One completion: "Name - address", the address alone without a name, or the name alone for
// an index past the addresses.
QString contactDisplayText(const Contact& contact, int emailIndex);

// The typed text first, then every address of each contact whose names or addresses hold it.
QStringList completions(const QList<Contact>* contacts, const QString& typed);
// The token a finished text stands for: a contact's when it is one of their completions (the
// last such contact in the list), else a typed one.
AttendeesTokenPtr tokenForText(const QList<Contact>* contacts, const QString& text);
AttendeesTokenPtr tokenForParticipant(const calendarstore::Participant& participant);
bool isValidEmail(const QString& email);

// The token's text: a reply mark ("✓ ", "✕ ", "? ") and a short name.
QString displayText(const AttendeesToken& token);
// The menu's first line: the completion of a contact token, else the address.
QString fullText(const AttendeesToken& token);

// The attendees a save writes: each token's stored attendee as it was (name, role, reply), a
// new attendee for each new token, and the user's own attendee, which has no token.
QList<calendarstore::Participant> attendeesForSave(const QList<AttendeesTokenPtr>& tokens,
                                                   const QList<calendarstore::Participant>& stored);

}  // namespace attendees
