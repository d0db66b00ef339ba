// The attendees row: tokens over the user's contacts, their menu and the contact card.
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "editors/event/eventviewcontroller.h"
#include "editors/panels/logging.h"
#include "platform/foundation/dispatch.h"
#include "platform/ui/plaintext.h"

namespace {

// Gives null for a variant that holds something other than a token, so callers have to test the
// result.
AttendeesTokenPtr tokenOf(const QVariant& object) {
  return object.canConvert<AttendeesTokenPtr>() ? object.value<AttendeesTokenPtr>() : nullptr;
}

}  // namespace

// Fills the contact list in the background. The list exists but is empty until the result arrives,
// so completions and tokens made meanwhile treat text as typed. A failed read is logged and leaves
// the list empty.
void EventViewControllerMac::loadContactsWhenAllowed() {
  if (!contactStore) return;
  if (contactStore->authorizationStatus() != contacts::AuthorizationStatus::Authorized) {
    // Without access every token is a typed one and no menu offers the card.
    contactStore.reset();
    return;
  }
  contacts.emplace();
  // Numbers this load. A slower earlier load finds a different number when it reports back and is
  // dropped; otherwise its contacts would be appended to the new list a second time.
  const quint64 load = ++contactLoads_;
  // The page may be gone before the read ends, and the guarded pointer is then null. It is looked
  // at only in the block sent to the main thread, where widgets live and die. The store is
  // captured by itself, so the background work does not touch the page.
  QPointer<EventViewControllerMac> self(this);
  foundation::dispatch::globalAsync([self, load, store = contactStore] {
    auto all = store->enumerateContacts();
    if (!all) {
      qCWarning(lcEditors).noquote() << "contacts could not be read:" << all.error();
      return;
    }
    QList<contacts::Contact> kept;
    // Completions and contact tokens are made per address, so a contact without one could never be
    // offered.
    for (contacts::Contact& contact : *all)
      if (!contact.emailAddresses.isEmpty()) kept.append(std::move(contact));
    if (kept.isEmpty()) return;
    foundation::dispatch::mainAsync([self, load, kept = std::move(kept)] {
      if (self && self->contactLoads_ == load && self->contacts) self->contacts->append(kept);
    });
  });
}

void EventViewControllerMac::showAttendeesRow() {
  rows.show(FormRow::attendees, attendeesOffered);
  // A calendar that takes no invitees also empties the field, so that a hidden row does not keep
  // tokens for a save.
  if (!attendeesOffered) attendees->setObjectValue({});
  relayout();
}

QList<AttendeesTokenPtr> EventViewControllerMac::attendeeTokens() const {
  QList<AttendeesTokenPtr> tokens;
  for (const QVariant& object : attendees->objectValue())
    if (AttendeesTokenPtr token = tokenOf(object)) tokens.append(token);
  return tokens;
}

// Token field answers ---------------------------------------------------------------------------

QStringList EventViewControllerMac::completionsForSubstring(TokenField*, const QString& substring, int) {
  return attendees::completions(contacts ? &*contacts : nullptr, substring);
}

QVariant EventViewControllerMac::representedObjectForEditingString(TokenField* field, const QString& text) {
  // Tag 0 is the attendees field, as set in makeSecondRows. Another field with this delegate gets
  // its text back as it is.
  if (field->tag != 0) return text;
  return QVariant::fromValue(attendees::tokenForText(contacts ? &*contacts : nullptr, text));
}

QVariantList EventViewControllerMac::shouldAddObjects(TokenField* field, const QVariantList& objects, int) {
  if (field->tag != 0) return objects;
  QVariantList kept;
  for (const QVariant& object : objects)
    if (const AttendeesTokenPtr token = tokenOf(object);
        token && attendees::isValidEmail(token->email.value_or("")))
      kept.append(object);
  return kept;
}

std::optional<QString> EventViewControllerMac::displayStringForRepresentedObject(TokenField* field,
                                                                                 const QVariant& object) {
  if (field->tag != 0) return std::nullopt;
  const AttendeesTokenPtr token = tokenOf(object);
  return token ? std::optional<QString>(attendees::displayText(*token)) : std::nullopt;
}

QMenu* EventViewControllerMac::menuForRepresentedObject(TokenField* field, const QVariant& object) {
  const AttendeesTokenPtr token = tokenOf(object);
  if (field->tag != 0 || !token) return nullptr;
  // Kept for the menu's actions, which run later: OnAttendeeContact reads the contact from the
  // token and places the card by the position.
  menuToken = token;
  menuPosition = field->menuPosition();
  auto* menu = new QMenu(this);
  menu->addAction(ui::menuText(attendees::fullText(*token)))->setEnabled(false);
  menu->addSeparator();
  menu->addAction(tr("Remove"), this, [this] { OnAttendeeRemove(); });
  menu->addSeparator();
  // Only tokens made by tokenForText can hold a contact. One made from a stored attendee has none,
  // even if the same person is among the contacts.
  if (token->contact) menu->addAction(tr("Show Contact"), this, [this] { OnAttendeeContact(); });
  menu->addAction(tr("Send E-Mail"), this, [this] { OnAttendeeSendEmail(); });
  connect(menu, &QMenu::aboutToHide, attachmentsRow, &panels::AttachmentsRow::clearSelectionSoon);
  return menu;
}

// Menu actions -------------------------------------------------------------------------------

void EventViewControllerMac::OnAttendeeRemove() {
  // The field's selection, not the token the menu was made for. A field that removed nothing
  // (an invitation's) leaves the page unedited; a removal reports itself as a change.
  attendees->removeSelectedTokens();
}

void EventViewControllerMac::OnAttendeeContact() {
  if (!menuToken || !menuToken->contact) return;
  const contacts::Contact& contact = *menuToken->contact;
  // A popup window closes on a click outside it, and the attribute below then deletes it, so
  // nothing here has to free the card.
  auto* card = new QFrame(this, Qt::Popup);
  card->setAttribute(Qt::WA_DeleteOnClose);
  card->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(card);
  auto* name = ui::plainLabel(ui::oneLine(attendees::contactFullName(contact)), card);
  QFont bold = name->font();
  bold.setPixelSize(15);
  bold.setWeight(QFont::DemiBold);
  name->setFont(bold);
  layout->addWidget(name);
  if (!contact.organizationName.isEmpty())
    layout->addWidget(ui::plainLabel(ui::oneLine(contact.organizationName), card));
  for (const QString& line : contact.emailAddresses + contact.phoneNumbers) {
    auto* label = ui::plainLabel(line, card);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
  }
  // Under the token whose menu asked, kept wholly on its screen.
  const QPoint at = attendees->mapToGlobal(QPoint(menuPosition.value_or(QPoint()).x(), attendees->height()));
  // screenAt gives null for a point outside every screen, for instance below the lower edge, so
  // the field's own screen stands in.
  const QScreen* screen = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at) : attendees->screen();
  const QRect area = screen->availableGeometry();
  // The size has to be final before the move, which calculates with width and height. The limit
  // also keeps the upper bound of qBound from falling below the lower one.
  card->setMaximumSize(area.size());
  card->adjustSize();
  // Centred under the token, then pushed inside the screen. With an area from 0 to 999, a card 300
  // wide and a token at 950, the wanted left edge is 800 and the bound 999 + 1 - 300 = 700 wins.
  // The + 1 is there because QRect::right() is the last pixel inside. A card too tall for the
  // space below goes above the field, but no higher than the area's top.
  card->move(qBound(area.left(), at.x() - card->width() / 2, area.right() + 1 - card->width()),
             at.y() + card->height() > area.bottom() + 1
                 ? qMax(area.top(), attendees->mapToGlobal(QPoint()).y() - card->height())
                 : at.y());
  card->show();
  card_ = card;
}
