#include "platform/contacts/contactstore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/userdefaults.h"
#include "tests/support/environment.h"

namespace {

using contacts::AuthorizationStatus;
using contacts::Contact;
using contacts::ContactStore;
using contacts::parseVCards;
using contacts::PostalAddress;

void write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

TEST(VCardTest, version3CardWithFoldedLinesEscapesAndSeveralAddressesReadsWhole) {
  const QList<Contact> cards = parseVCards(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ada-1\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\n"
      "ORG:Analytical\\, Engines;Research\r\nEMAIL;TYPE=INTERNET:ada@example.org\r\n"
      "TEL;TYPE=CELL:+44 20 7946 0000\r\n"
      "ADR;TYPE=HOME:;;12 St James\\'s Sq\r\n uare;London;;SW1Y 4JH;United\r\n\tKingdom\r\n"
      "item1.ADR;TYPE=WORK:;;1 Babbage Rd\\;Unit 2;Cambridge;Cambs;CB1;UK\r\n"
      "BDAY:1815-12-10\r\nX-UNKNOWN;FOO=bar:whatever\r\nEND:VCARD\r\n");
  ASSERT_EQ(cards.size(), 1);
  const Contact& ada = cards[0];
  EXPECT_EQ(ada.identifier, "ada-1");
  EXPECT_EQ(ada.fullName, "Ada Lovelace");
  EXPECT_EQ(ada.givenName, "Ada");
  EXPECT_EQ(ada.familyName, "Lovelace");
  EXPECT_EQ(ada.organizationName, "Analytical, Engines");
  EXPECT_EQ(ada.emailAddresses, QStringList{"ada@example.org"});
  EXPECT_EQ(ada.phoneNumbers, QStringList{"+44 20 7946 0000"});
  ASSERT_EQ(ada.postalAddresses.size(), 2);
  EXPECT_EQ(ada.postalAddresses[0],
            (PostalAddress{"12 St James's Square", "London", "", "SW1Y 4JH", "UnitedKingdom"}));
  EXPECT_EQ(ada.postalAddresses[1],
            (PostalAddress{"1 Babbage Rd;Unit 2", "Cambridge", "Cambs", "CB1", "UK"}));
  EXPECT_EQ(ada.birthday, QDate(1815, 12, 10));
}

TEST(VCardTest, version4CardsSeveralToAFileWithValueForms) {
  const QList<Contact> cards = parseVCards(
      "BEGIN:VCARD\nVERSION:4.0\nFN:Grace Hopper\nN:Hopper;Grace;;;\nTEL;VALUE=uri:tel:+1-555-0100\n"
      "BDAY:--1209\nADR;LABEL=\"x\":;;1 Navy Way;Arlington;VA;22202;USA\nEND:VCARD\n"
      "BEGIN:VCARD\nVERSION:4.0\nFN:Acme\nORG:Acme Corp\nBDAY:19991231T000000Z\nEND:VCARD\n");
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(cards[0].phoneNumbers, QStringList{"+1-555-0100"});
  EXPECT_EQ(cards[0].birthday->month(), 12);
  EXPECT_EQ(cards[0].birthday->day(), 9);
  EXPECT_EQ(cards[0].postalAddresses.value(0).city, "Arlington");
  EXPECT_EQ(cards[1].organizationName, "Acme Corp");
  EXPECT_EQ(cards[1].birthday, QDate(1999, 12, 31));
}

TEST(VCardTest, brokenTextGivesNoCard) {
  EXPECT_TRUE(parseVCards("").isEmpty());
  EXPECT_TRUE(parseVCards("BEGIN:VCARD\nFN:never ends\n").isEmpty());
  EXPECT_TRUE(parseVCards("\xff\xfe garbage without colons").isEmpty());
}

TEST(ContactStoreTest, readsEveryAddressBookAndSkipsBrokenAndHiddenFiles) {
  testsupport::ScopedXdg xdg;
  QTemporaryDir root;
  write(root.filePath("personal/b.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:Bea\nN:Two;Bea;;;\nEND:VCARD\n");
  write(root.filePath("personal/a.vcf"), "BEGIN:VCARD\nVERSION:4.0\nFN:Al\nN:One;Al;;;\nEND:VCARD\n");
  write(root.filePath("personal/broken.vcf"), "BEGIN:VCARD\nFN:cut off");
  write(root.filePath("personal/.hidden.vcf"), "BEGIN:VCARD\nFN:Hidden\nEND:VCARD\n");
  write(root.filePath("personal/notes.txt"), "BEGIN:VCARD\nFN:Not a card file\nEND:VCARD\n");
  write(root.filePath("work/c.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:Cy\nEND:VCARD\n");

  const ContactStore store(root.path());
  EXPECT_EQ(store.authorizationStatus(), AuthorizationStatus::Authorized);
  const auto contacts = store.enumerateContacts();
  ASSERT_TRUE(contacts.has_value());
  QStringList names;
  for (const Contact& contact : *contacts) names << contact.fullName;
  EXPECT_EQ(names, (QStringList{"Al", "Bea", "Cy"}));
  EXPECT_EQ(contacts->value(2).identifier, "c");  // no UID: the file's name
}

TEST(ContactStoreTest, accessFollowsWhetherTheFolderCanBeRead) {
  testsupport::ScopedXdg xdg;
  const ContactStore missing(xdg.dataHome() + "/nowhere");
  EXPECT_EQ(missing.authorizationStatus(), AuthorizationStatus::Denied);
  EXPECT_FALSE(missing.enumerateContacts().has_value());

  std::optional<bool> answer;
  missing.requestAccess(
      [&](bool granted) { foundation::dispatch::mainAsync([&, granted] { answer = granted; }); });
  foundation::dispatch::runMainUntilIdle();
  EXPECT_EQ(answer, false);
}

TEST(ContactStoreTest, folderIsTheSettingElseTheDataFolder) {
  testsupport::ScopedXdg xdg;
  foundation::UserDefaults& settings = foundation::UserDefaults::suite("contacts-test");
  settings.removeObject(ContactStore::kFolderKey);
  EXPECT_EQ(ContactStore::folder(settings), xdg.dataHome() + "/quenby/contacts");
  settings.set(QString("/tmp/books"), ContactStore::kFolderKey);
  EXPECT_EQ(ContactStore::folder(settings), "/tmp/books");
  settings.removeObject(ContactStore::kFolderKey);
}

}  // namespace
