/*
 * Turns text into attendee tokens, tokens back into text, and the tokens of a field into the
 * participants a save writes. The strings offered by completions come from contactDisplayText, and
 * tokenForText recognises a chosen one by building the same strings again and comparing, so a
 * change to that format has to serve both. A token's optional members tell where it came from, and
 * the functions that show or save it test them in an order that matters. The contact list is
 * passed as a pointer that may be null, in which case text yields typed tokens.
 */
#include "editors/event/attendees.h"

#include <QRegularExpression>

namespace attendees {

namespace {

using calendarstore::Participant;
using calendarstore::ParticipantStatus;

QString namePart(const Contact& contact) {
  if (contact.familyName.isEmpty()) return contact.givenName;
  if (contact.givenName.isEmpty()) return contact.familyName;
  return contact.givenName + ' ' + contact.familyName;
}

QString beforeAt(const QString& address) { return address.section('@', 0, 0); }

// A token without a participant gets the same "? " as an attendee whose reply is neither accepted
// nor declined.
QString replyMark(const std::optional<Participant>& participant) {
  if (participant && participant->participantStatus == ParticipantStatus::Accepted)
    return QStringLiteral("✓ ");
  if (participant && participant->participantStatus == ParticipantStatus::Declined)
    return QStringLiteral("✕ ");
  return QStringLiteral("? ");
}

// Names and addresses are compared without regard to case. Empty typed text is contained in every
// string, so it matches every contact.
bool matches(const Contact& contact, const QString& typed) {
  const QString lower = typed.toLower();
  if (contact.givenName.toLower().contains(lower) || contact.familyName.toLower().contains(lower))
    return true;
  for (const QString& address : contact.emailAddresses)
    if (address.contains(typed, Qt::CaseInsensitive)) return true;
  return false;
}

}  // namespace

QString contactFullName(const Contact& contact) {
  const QString name = namePart(contact);
  if (!name.isEmpty()) return name;
  return contact.emailAddresses.value(0);
}

QString contactDisplayText(const Contact& contact, int emailIndex) {
  const QString name = namePart(contact);
  if (emailIndex < 0 || emailIndex >= contact.emailAddresses.size()) return name;
  const QString& address = contact.emailAddresses[emailIndex];
  return name.isEmpty() ? address : name + QStringLiteral(" - ") + address;
}

QStringList completions(const QList<Contact>* contacts, const QString& typed) {
  QStringList found{typed};
  if (!contacts) return found;
  for (const Contact& contact : *contacts)
    if (matches(contact, typed))
      for (int i = 0; i < contact.emailAddresses.size(); ++i) found.append(contactDisplayText(contact, i));
  return found;
}

AttendeesTokenPtr tokenForText(const QList<Contact>* contacts, const QString& text) {
  auto token = std::make_shared<AttendeesToken>();
  if (contacts)
    for (const Contact& contact : *contacts)
      for (int i = 0; i < contact.emailAddresses.size(); ++i)
        if (contactDisplayText(contact, i) == text) {
          token->contact = contact;
          token->email = contact.emailAddresses[i];
          token->emailOffset = i;
          // Leaves the loop over this contact's addresses but not the one over contacts, so a
          // later contact with the same text overwrites what was set here.
          break;
        }
  if (token->contact) return token;
  // "Name <address>", as mail programs copy an address: the address in the brackets, with the
  // contact that has it.
  static const QRegularExpression named(QStringLiteral("^[^<>]*<\\s*([^<>\\s]+)\\s*>\\s*$"));
  // "Ann < x >" captures "x", without the blanks. Text that does not fit the pattern as a whole
  // becomes the address unchanged, and isValidEmail judges it later in shouldAddObjects.
  const QRegularExpressionMatch match = named.match(text);
  token->email = match.hasMatch() ? match.captured(1) : text;
  if (match.hasMatch() && contacts)
    for (const Contact& contact : *contacts)
      if (const qsizetype i = contact.emailAddresses.indexOf(*token->email); i >= 0) {
        token->contact = contact;
        token->emailOffset = int(i);
        break;
      }
  return token;
}

AttendeesTokenPtr tokenForParticipant(const Participant& participant) {
  auto token = std::make_shared<AttendeesToken>();
  token->participant = participant;
  // An empty address leaves email unset, which lets fullText go on to the participant's name
  // instead of returning an empty string.
  if (!participant.emailAddress.isEmpty()) token->email = participant.emailAddress;
  return token;
}

bool isValidEmail(const QString& email) {
  // The anchored pattern must cover the whole string, so a valid address inside longer text does
  // not pass. The last part needs two letters or more: ".c" fails, ".co" passes.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}")));
  return pattern.match(email).hasMatch();
}

QString displayText(const AttendeesToken& token) {
  const QString mark = replyMark(token.participant);
  if (token.participant) {
    if (!token.participant->name.isEmpty()) return mark + token.participant->name;
    return mark + beforeAt(token.participant->emailAddress);
  }
  if (token.contact) {
    const QString name = contactFullName(*token.contact);
    // contactFullName falls back to the first address when there is no name. Equality with that
    // address reveals the fallback, and the part before the @ is shown in its place.
    if (name == token.contact->emailAddresses.value(0)) return mark + beforeAt(name);
    return mark + name;
  }
  return mark + beforeAt(token.email.value_or(QString()));
}

QString fullText(const AttendeesToken& token) {
  if (token.contact) return contactDisplayText(*token.contact, token.emailOffset);
  if (token.email) return *token.email;
  return token.participant ? token.participant->name : QString();
}

QList<Participant> attendeesForSave(const QList<AttendeesTokenPtr>& tokens,
                                    const QList<Participant>& stored) {
  QList<Participant> saved;
  // The user's own entry has no token, so it is taken from the stored list and comes first. Other
  // stored attendees reach the result through their tokens alone, which is how removing a token
  // removes the attendee.
  for (const Participant& each : stored)
    if (each.isCurrentUser) saved.append(each);
  for (const AttendeesTokenPtr& token : tokens) {
    if (!token) continue;
    if (token->participant) {
      saved.append(*token->participant);
      continue;
    }
    Participant made;
    made.emailAddress = token->email.value_or(QString());
    if (token->contact) made.name = contactFullName(*token->contact);
    saved.append(made);
  }
  return saved;
}

}  // namespace attendees
