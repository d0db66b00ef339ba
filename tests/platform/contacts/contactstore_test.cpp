/*
 * Exercises the vCard reader and the store that gathers cards from folders. The VCardTest cases
 * hand text to parseVCards and compare the fields of the resulting contacts. The ContactStoreTest
 * cases build a small tree in a temporary folder, point a ContactStore at it and check which files
 * become contacts. They also check what a missing folder answers and how the folder is chosen.
 */
#include "platform/contacts/contactstore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <future>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/userdefaults.h"
#include "tests/support/environment.h"

namespace {

using contacts::AuthorizationStatus;
using contacts::Contact;
using contacts::ContactStore;
using contacts::parseVCards;
using contacts::PostalAddress;

// The file is closed when the helper returns, so a store opened afterwards sees the whole text. A
// failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// Unfolding removes the line break and exactly one space or tab after it: "Sq", break, space,
// "uare" gives "Square", and "United", break, tab, "Kingdom" gives "UnitedKingdom" with no gap.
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
  // The escaped comma stays in the text, while the bare semicolon ends the first component, so
  // "Research" is left out.
  EXPECT_EQ(ada.organizationName, "Analytical, Engines");
  EXPECT_EQ(ada.emailAddresses, QStringList{"ada@example.org"});
  EXPECT_EQ(ada.phoneNumbers, QStringList{"+44 20 7946 0000"});
  ASSERT_EQ(ada.postalAddresses.size(), 2);
  EXPECT_EQ(ada.postalAddresses[0],
            (PostalAddress{"12 St James's Square", "London", "", "SW1Y 4JH", "UnitedKingdom"}));
  // The prefix "item1." does not hide the property, and the escaped semicolon stays inside the
  // street. If it split the value, "Unit 2" would be read as the city.
  EXPECT_EQ(ada.postalAddresses[1],
            (PostalAddress{"1 Babbage Rd;Unit 2", "Cambridge", "Cambs", "CB1", "UK"}));
  EXPECT_EQ(ada.birthday, QDate(1815, 12, 10));
}

// A version 4 card may give a phone number as a URI and a birthday without a year. The reader
// takes "tel:" off the number and keeps just the date of "19991231T000000Z".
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

// EXPECT is used because ASSERT needs a function that returns void. An unopened file gives empty
// bytes, and the caller's size check then ends its test.
QByteArray fixture(const char* name) {
  QFile file(QStringLiteral(QUENBY_SOURCE_DIR "/tests/platform/contacts/fixtures/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

// The examples of the vCard standards, as they print them: quoted parameter values that hold
// ":" and ";", folds in the middle of a field, and an agent's card inside a value.
TEST(VCardTest, theStandardsExamplesReadAsTheyAreMeant) {
  const QList<Contact> v4 = parseVCards(fixture("rfc6350.vcf"));
  ASSERT_EQ(v4.size(), 2);
  EXPECT_EQ(v4[0].fullName, "Simon Perreault");
  EXPECT_EQ(v4[0].familyName, "Perreault");
  EXPECT_EQ(v4[0].organizationName, "Viagenie");
  EXPECT_EQ(v4[0].postalAddresses,
            (QList<PostalAddress>{{"2875 Laurier", "Quebec", "QC", "G1V 2M2", "Canada"}}));
  EXPECT_EQ(v4[0].phoneNumbers, (QStringList{"+1-418-656-9254;ext=102", "+1-418-262-6501"}));
  EXPECT_EQ(v4[0].emailAddresses, QStringList{"simon.perreault@viagenie.ca"});
  EXPECT_EQ(v4[0].birthday, QDate(1604, 2, 3));
  EXPECT_EQ(v4[1].fullName, "Mr. John Q. Public, Esq.");
  EXPECT_EQ(v4[1].postalAddresses,
            (QList<PostalAddress>{{"123 Main Street", "Any Town", "CA", "91921-1234", "U.S.A."}}));

  const QList<Contact> v3 = parseVCards(fixture("rfc2426.vcf"));
  ASSERT_EQ(v3.size(), 2);
  EXPECT_EQ(v3[0].fullName, "Frank Dawson");
  EXPECT_EQ(v3[0].postalAddresses,
            (QList<PostalAddress>{{"6544 Battleford Drive", "Raleigh", "NC", "27613-3502", "U.S.A."}}));
  EXPECT_EQ(v3[0].emailAddresses, (QStringList{"Frank_Dawson@Lotus.com", "fdawson@earthlink.net"}));
  EXPECT_EQ(v3[1].fullName, "Tim Howes");
  EXPECT_EQ(v3[1].postalAddresses.value(0).city, "Mountain View");
  // Components are not trimmed, so the space before the postal code is kept.
  EXPECT_EQ(v3[1].postalAddresses.value(0).postalCode, " 94043");
  EXPECT_EQ(v3[1].phoneNumbers, (QStringList{"+1-415-937-3419", "+1-415-528-4164"}));
}

// Lines must be unfolded as bytes before they are decoded as UTF-8. Decoding each line by itself
// would spoil the lone halves 0xC3 and 0xBC.
TEST(VCardTest, everyLineEndReadsAndAFoldInsideALetterKeepsIt) {
  // "Jürgen": the fold falls between the two bytes of "ü".
  const QByteArray card =
      "BEGIN:VCARD\nVERSION:3.0\nFN:J\xc3\n \xbcrgen M\xc3\xbcller\nN:M\xc3\xbcller;J\xc3\xbc\n"
      "\trgen;;;\nEND:VCARD\n";
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // Percent encoding makes the line end visible in a failure message, for example %0D%0A for a
    // carriage return and newline.
    SCOPED_TRACE(QByteArray(end).toPercentEncoding().toStdString());
    QByteArray text = card;
    text.replace("\n", end);
    const QList<Contact> cards = parseVCards(text);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].fullName, QString::fromUtf8("J\u00fcrgen M\u00fcller"));
    EXPECT_EQ(cards[0].givenName, QString::fromUtf8("J\u00fcrgen"));
  }
}

// The first END closes "Deeper", the second the agent and the third the outer card. So the number
// ending in 0100 belongs to the agent and the one ending in 0199 to the outer person; a reader
// that took the first END for the outer one would lose the latter.
TEST(VCardTest, aCardInsideACardIsNoContactAndLeavesTheOuterWhole) {
  const QList<Contact> cards = parseVCards(
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Outer Person\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
      "FN:Inner Agent\r\nBEGIN:VCARD\r\nFN:Deeper\r\nEND:VCARD\r\nTEL:+1-555-0100\r\nEND:VCARD\r\n"
      "TEL:+1-555-0199\r\nEMAIL:outer@example.org\r\nEND:VCARD\r\n");
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(cards[0].fullName, "Outer Person");
  EXPECT_EQ(cards[0].phoneNumbers, QStringList{"+1-555-0199"});
  EXPECT_EQ(cards[0].emailAddresses, QStringList{"outer@example.org"});
}

// vCard 2.1 as phones and older programs write it: quoted-printable in the charset the line
// names, with soft breaks, and the bare parameter form.
TEST(VCardTest, quotedPrintableValuesAreDecodedInTheirCharset) {
  // The FN line breaks off after "=C3=": the last "=" is the soft break, so bytes C3 and BC meet
  // and decode to one "ü". The address is in ISO-8859-1, where DF is "ß" and F6 is "ö", and names
  // its encoding without "ENCODING=".
  const QList<Contact> cards = parseVCards(
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=\r\n=BCller\r\n"
      "ADR;HOME;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:;;Stra=DFe 1;K=F6ln;;50667;\r\n"
      "ORG:Plain=20Text\r\nEND:VCARD\r\n");
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(cards[0].givenName, QString::fromUtf8("Jürgen"));
  EXPECT_EQ(cards[0].familyName, QString::fromUtf8("Müller"));
  EXPECT_EQ(cards[0].fullName, QString::fromUtf8("Jürgen Müller"))
      << "a soft break joins the halves of a letter";
  ASSERT_EQ(cards[0].postalAddresses.size(), 1);
  EXPECT_EQ(cards[0].postalAddresses[0].street, QString::fromUtf8("Straße 1"));
  EXPECT_EQ(cards[0].postalAddresses[0].city, QString::fromUtf8("Köln"));
  EXPECT_EQ(cards[0].organizationName, "Plain=20Text") << "only quoted-printable values are decoded";
}

TEST(VCardTest, brokenTextGivesNoCard) {
  EXPECT_TRUE(parseVCards("").isEmpty());
  // A card without its END line is dropped, not returned half read.
  EXPECT_TRUE(parseVCards("BEGIN:VCARD\nFN:never ends\n").isEmpty());
  EXPECT_TRUE(parseVCards("\xff\xfe garbage without colons").isEmpty());
}

// b.vcf is written before a.vcf, yet Al must come first, so the result may not depend on the order
// of creation.
TEST(ContactStoreTest, readsEveryAddressBookAndSkipsBrokenAndHiddenFiles) {
  testsupport::ScopedXdg xdg;
  QTemporaryDir root;
  write(root.filePath("personal/b.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:Bea\nN:Two;Bea;;;\nEND:VCARD\n");
  write(root.filePath("personal/a.vcf"), "BEGIN:VCARD\nVERSION:4.0\nFN:Al\nN:One;Al;;;\nEND:VCARD\n");
  write(root.filePath("personal/broken.vcf"), "BEGIN:VCARD\nFN:cut off");
  // This file and notes.txt hold complete cards, so only their names can keep them out.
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

// Links to what never ends (a FIFO nobody writes, /dev/zero) and an oversized file are
// skipped at once; the cards beside them still read.
TEST(ContactStoreTest, filesThatAreNoPlainFilesOrTooLargeAreSkippedWithoutWaiting) {
  testsupport::ScopedXdg xdg;
  QTemporaryDir root;
  write(root.filePath("book/a.vcf"), "BEGIN:VCARD\nFN:Al\nEND:VCARD\n");
  // The FIFO lies outside the address book and is reached only through a link whose name ends in
  // .vcf, so the name alone would let it in.
  const QByteArray fifo = QFile::encodeName(root.filePath("pipe"));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(root.filePath("pipe"), root.filePath("book/fifo.vcf")));
  ASSERT_TRUE(QFile::link("/dev/zero", root.filePath("book/zero.vcf")));
  ASSERT_TRUE(QFile::link("/dev/urandom", root.filePath("book/random.vcf")));
  QByteArray huge = "BEGIN:VCARD\nFN:Huge\nNOTE:";
  // The card is well formed; its note of 614,400 bytes is what makes the file too large.
  huge += QByteArray(600 * 1024, 'x') + "\nEND:VCARD\n";
  write(root.filePath("book/huge.vcf"), huge);

  const ContactStore store(root.path());
  // Opening a FIFO for reading normally blocks until someone opens it for writing, so the read
  // runs on its own thread where it can be timed. Without std::launch::async the task could be
  // deferred and would not start during wait_for.
  auto reading = std::async(std::launch::async, [&] { return store.enumerateContacts(); });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the blocked reader go before failing, or the test would never end.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    // Opening the write end releases a reader stuck in open, and closing it gives that reader end
    // of file. With O_NONBLOCK the open fails at once if nobody is reading.
    if (writer >= 0) ::close(writer);
    reading.wait();
    FAIL() << "reading the contacts waited on the FIFO";
  }
  const auto contacts = reading.get();
  ASSERT_TRUE(contacts.has_value());
  ASSERT_EQ(contacts->size(), 1);
  EXPECT_EQ(contacts->value(0).fullName, "Al");
}

TEST(ContactStoreTest, accessFollowsWhetherTheFolderCanBeRead) {
  testsupport::ScopedXdg xdg;
  const ContactStore missing(xdg.dataHome() + "/nowhere");
  EXPECT_EQ(missing.authorizationStatus(), AuthorizationStatus::Denied);
  EXPECT_FALSE(missing.enumerateContacts().has_value());

  // Starts empty so that an answer that never came differs from a refusal: an empty optional is
  // not equal to false.
  std::optional<bool> answer;
  // granted is copied because the posted block may run after the callback has returned. answer can
  // go by reference since the queue is run before the test ends.
  missing.requestAccess(
      [&](bool granted) { foundation::dispatch::mainAsync([&, granted] { answer = granted; }); });
  foundation::dispatch::runMainUntilIdle();
  EXPECT_EQ(answer, false);
}

TEST(ContactStoreTest, folderIsTheSettingElseTheDataFolder) {
  testsupport::ScopedXdg xdg;
  foundation::UserDefaults& settings = foundation::UserDefaults::suite("contacts-test");
  // Clears what an earlier run may have left in this suite, so the first check sees the fallback.
  settings.removeObject(ContactStore::kFolderKey);
  EXPECT_EQ(ContactStore::folder(settings), xdg.dataHome() + "/quenby/contacts");
  settings.set(QString("/tmp/books"), ContactStore::kFolderKey);
  EXPECT_EQ(ContactStore::folder(settings), "/tmp/books");
  settings.removeObject(ContactStore::kFolderKey);
}

}  // namespace
