// The attendees row over a folder of vCards: completions, tokens, menus and what a save keeps.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "platform/contacts/contactstore.h"
#include "tests/editors/event/eventpagefixture.h"
#include "tests/support/typing.h"

namespace {

using eventpagetest::EventPageTest;

// Each test starts from three cards and one stored meeting. The page takes its contacts from the
// folder named under kFolderKey, so SetUp sets the key before a test opens a page; the last test
// sets it again, also before opening.
class Attendees : public EventPageTest {
 protected:
  void SetUp() override {
    EventPageTest::SetUp();
    const QString book = dir.path() + "/contacts/people";
    storetest::writeFile(book + "/1.vcf",
                         "BEGIN:VCARD\nVERSION:3.0\nUID:anna\nFN:Anna Berg\nN:Berg;Anna;;;\n"
                         "EMAIL:anna@example.org\nEMAIL:anna@work.example\nTEL:+49 30 1234\nEND:VCARD\n");
    storetest::writeFile(
        book + "/2.vcf",
        "BEGIN:VCARD\nVERSION:3.0\nUID:jo\nFN:Jo Hanna\nN:Hanna;Jo;;;\nEMAIL:jo@example.org\n"
        "END:VCARD\n");
    // This name would match "ann" as well, so a contact without an EMAIL that slipped through
    // would show up both in the contact count and in the completions.
    storetest::writeFile(book + "/3.vcf",
                         "BEGIN:VCARD\nVERSION:3.0\nUID:ann\nFN:Ann Nomail\nN:Nomail;Ann;;;\nEND:VCARD\n");
    set(contacts::ContactStore::kFolderKey, dir.path() + "/contacts");
    // The three replies shown as tokens are accepted (✓), declined (✕) and tentative (?). Dirk has
    // no CN, so his token falls back to the part of the address before the @. The ROLE on Carla's
    // line is there to be found unchanged after a save.
    event("meeting",
          "SUMMARY:Meeting\nDTSTART;TZID=Europe/Berlin:20260326T100000\nDURATION:PT1H\n"
          "ORGANIZER:mailto:me@example.org\n"
          "ATTENDEE;CN=Me;PARTSTAT=ACCEPTED:mailto:me@example.org\n"
          "ATTENDEE;CN=Carla Diaz;ROLE=OPT-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:carla@example.org\n"
          "ATTENDEE;PARTSTAT=DECLINED:mailto:dirk@example.org\n"
          "ATTENDEE;CN=Eva;PARTSTAT=TENTATIVE:mailto:eva@example.org");
  }
  // The strings as the field shows them, reply mark included, in the order of the tokens.
  static QStringList texts(TokenField* field) {
    QStringList all;
    for (int i = 0; i < field->count(); ++i) all.append(field->displayString(i));
    return all;
  }
  // An item of a token's menu, chosen as a person does: a right click on the token, a choice.
  static void chooseFromMenu(TokenField* field, QPoint on, const QString& item) {
    // The event carries the place twice, in the field's own coordinates and on the screen.
    // sendEvent delivers it before returning, so the menu can be looked for on the next line.
    QContextMenuEvent click(QContextMenuEvent::Mouse, on, field->mapToGlobal(on));
    QApplication::sendEvent(field, &click);
    // A failed ASSERT leaves this helper, not the test that called it; the test goes on to its own
    // checks.
    ASSERT_TRUE(field->openMenu());
    for (QAction* action : field->openMenu()->actions())
      if (action->text() == item) action->trigger();
    // trigger() runs the action without closing the menu, as a real click would. The menu is asked
    // for again because the action's handler has run by now and may have closed it.
    if (field->openMenu()) field->openMenu()->close();
  }
  static void waitForContacts(EventViewControllerMac* page) {
    // The pointer is tested first because it can be null, as it is for a page whose contacts
    // folder does not exist.
    modeltest::waitUntil([&] { return page->contacts && !page->contacts->isEmpty(); });
  }
};

TEST_F(Attendees, completionsComeFromTheContactsInTheirOrder) {
  EventViewControllerMac* page = openNew(eventpagetest::at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->rows.isShown(FormRow::attendees));
  waitForContacts(page);
  // The size counts people, not addresses: three cards less the one without an EMAIL make 2,
  // although those two people have three addresses between them.
  ASSERT_EQ(page->contacts->size(), 2) << "a contact without an address is left out";
  // "ann" is in Anna's given name and, in another case, in Jo Hanna's family name.
  EXPECT_EQ(page->completionsForSubstring(page->attendees, "ann", 0),
            (QStringList{"ann", "Anna Berg - anna@example.org", "Anna Berg - anna@work.example",
                         "Jo Hanna - jo@example.org"}));

  // Choosing a completion makes a contact token with a card; a typed address a plain one.
  TokenField* field = page->attendees;
  field->editor()->setFocus();
  // Typing a completion in full and pressing Return is the same as choosing it: the token shows
  // the name without the address.
  QTest::keyClicks(field->editor(), "Anna Berg - anna@work.example");
  QTest::keyClick(field->editor(), Qt::Key_Return);
  // A comma ends an entry as Return does. This one leaves no token, so zoe's becomes the second
  // token of the field and not the third.
  QTest::keyClicks(field->editor(), "no-dot@example,");
  QTest::keyClicks(field->editor(), "zoe@example.org,");
  EXPECT_EQ(texts(field), (QStringList{"? Anna Berg", "? zoe"})) << "an address without a domain is dropped";

  const QPoint on = field->tokenRect(0).center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, on, field->mapToGlobal(on));
  QApplication::sendEvent(field, &click);
  ASSERT_TRUE(field->openMenu());
  QStringList items;
  // A separator is an action too and has an empty text, hence the two "" entries. They count in
  // the index: Remove is 2, the second separator 3 and Show Contact 4, which is the action
  // triggered below.
  for (QAction* action : field->openMenu()->actions()) items.append(action->text());
  EXPECT_EQ(items,
            (QStringList{"Anna Berg - anna@work.example", "", "Remove", "", "Show Contact", "Send E-Mail"}));
  field->openMenu()->actions()[4]->trigger();
  ASSERT_TRUE(page->contactCard());
  // findChild without a name returns the first label among the card's children, so this also
  // relies on the name being the first label there.
  EXPECT_TRUE(page->contactCard()->findChild<QLabel*>()->text() == "Anna Berg");
  page->contactCard()->close();
  field->openMenu()->close();

  // Remove takes the selected tokens.
  field->setSelectedIndexes({0});
  // The handler works on the selection, so index 0 is selected first and the token beside it
  // stays.
  page->OnAttendeeRemove();
  EXPECT_EQ(texts(field), QStringList{"? zoe"});
}

TEST_F(Attendees, removeOnAnInvitationRemovesNothingAndOffersNoUpdate) {
  EventViewControllerMac* page = openExisting("Review");
  ASSERT_TRUE(page);
  TokenField* field = page->attendees;
  ASSERT_GT(field->count(), 0);
  page->scrollView->ensureWidgetVisible(field);
  // The number of attendees belongs to the fixture's event, so it is read here and compared later
  // instead of being written out.
  const int count = field->count();
  const QPoint on = field->tokenRect(0).center();
  // The token is clicked before its menu opens, so that Remove meets the same state as when a
  // person has picked the token first.
  QTest::mouseClick(field, Qt::LeftButton, {}, on);
  chooseFromMenu(field, on, "Remove");
  EXPECT_EQ(field->count(), count);
  // The button would show if the page had taken the attempt for an edit.
  EXPECT_TRUE(page->navigationView->saveButton->isHidden());
}

TEST_F(Attendees, aPastedListOfAddressesBecomesATokenForEachAddress) {
  EventViewControllerMac* page = openExisting("Meeting");
  ASSERT_TRUE(page);
  waitForContacts(page);
  TokenField* field = page->attendees;
  page->scrollView->ensureWidgetVisible(field);
  // A point close to the right edge lies beyond the stored tokens, so the click puts the cursor
  // into the text and selects no token. The keys below go to the focused widget, which is why the
  // focus is asserted next.
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 10, field->height() / 2));
  ASSERT_TRUE(field->editor()->hasFocus());
  // The sums further down are counted from here, so the test does not depend on how many tokens
  // the meeting begins with.
  const int stored = field->count();
  // The rows run in order in one and the same field, and text left by one row is still there for
  // the next. The last row needs the "not an address" that the row before it leaves, so the order
  // cannot be changed freely.
  struct Row {
    const char* name;
    QString typed;  // typed before the paste, at the end of what the editor holds
    QString pasted;
    QStringList tokens;
    // The whole text of the editor after the paste, including what earlier rows left there.
    QString leftAsText;
  };
  const Row rows[] = {
      {"commas", "", "first@example.org, second@example.org", {"? first", "? second"}, ""},
      {"one a line", "", "third@example.org\nfourth@example.org\n", {"? third", "? fourth"}, ""},
      {"semicolons", "", "fifth@example.org;sixth@example.org", {"? fifth", "? sixth"}, ""},
      {"names and brackets",
       "",
       "Seven Sea <seven@example.org>, \"Berg, Anna\" <anna@example.org>",
       {"? seven", "? Anna Berg"},
       ""},
      {"half typed, then the list",
       "twelve@exa",
       "mple.org, thirteen@example.org",
       {"? twelve", "? thirteen"},
       ""},
      {"a piece that is no address", "", "eight@example.org, not an address", {"? eight"}, "not an address"},
      {"a list after the text left",
       "",
       ", fourteen@example.org, fifteen@example.org",
       {"? fourteen", "? fifteen"},
       "not an address"},
  };
  QStringList expected = texts(field);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.typed.isEmpty()) testsupport::typeText(row.typed);
    QApplication::clipboard()->setText(row.pasted);
    testsupport::pressKeys({Qt::Key_V}, Qt::ControlModifier);
    // The list keeps growing and is compared whole, so each row also proves that the earlier
    // tokens are still there and that new ones go to the end.
    expected.append(row.tokens);
    EXPECT_EQ(texts(field), expected);
    EXPECT_EQ(field->editor()->text(), row.leftAsText) << "nothing vanishes unsaid";
  }
  // A list pasted over part of the text left takes the place of that part.
  for (int i = 0; i < 7; ++i) testsupport::pressKeys({Qt::Key_Left}, Qt::ShiftModifier);
  // The seven steps to the left have selected "address", seven letters. The piece "place" is no
  // address and replaces the selection, giving "not an place", while the second piece becomes a
  // token.
  QApplication::clipboard()->setText("place, sixteen@example.org");
  testsupport::pressKeys({Qt::Key_V}, Qt::ControlModifier);
  expected.append("? sixteen");
  EXPECT_EQ(texts(field), expected);
  EXPECT_EQ(field->editor()->text(), "not an place");
  // One address pasted alone, over the text left, is text to go on typing.
  QApplication::clipboard()->setText("nine@exa");
  testsupport::pressKeys({Qt::Key_Home}, Qt::ShiftModifier);
  testsupport::pressKeys({Qt::Key_V}, Qt::ControlModifier);
  testsupport::typeText("mple.org");
  testsupport::pressKeys({Qt::Key_Return});
  expected.append("? nine");
  EXPECT_EQ(texts(field), expected);
  // The rows add 2 + 2 + 2 + 2 + 2 + 1 + 2 = 13 tokens, then sixteen and nine make 15.
  ASSERT_EQ(field->count(), stored + 15);
  // Paste chosen from the field's own menu, opened by a right click on the text.
  QApplication::clipboard()->setText("ten@example.org, eleven@example.org");
  // The menu a right click brings, as the window system hands it to the text under the pointer.
  const QPoint onText(4, field->editor()->height() / 2);
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, onText, field->editor()->mapToGlobal(onText));
  QTimer closer;  // a menu that waits in a loop of its own would hold the test
  closer.setSingleShot(true);
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  // Started before the event is sent, because sendEvent would not return while a menu runs its own
  // loop. After three seconds the popup is closed, the lookup below finds none, and the test fails
  // instead of hanging.
  closer.start(3000);
  QApplication::sendEvent(field->editor(), &rightClick);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu) << "the field's menu is open";
  QAction* paste = nullptr;
  // Qt may put the shortcut behind the text of the action, so just the beginning is compared; the
  // ampersand marks the mnemonic.
  for (QAction* action : menu->actions())
    if (action->text().startsWith("&Paste")) paste = action;
  ASSERT_TRUE(paste);
  // A click inside the menu, unlike trigger(), also closes it as it does for a person.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
  QApplication::processEvents();
  expected.append({"? ten", "? eleven"});
  EXPECT_EQ(texts(field), expected);
  ASSERT_EQ(field->count(), stored + 17);

  page->navigationView->saveButton->click();
  ASSERT_TRUE(dismissed());
  // The local variable hides the fixture's method of the same name from here on, its own
  // initialiser included, so this-> is needed.
  const QByteArray file = this->file("Home/personal", "meeting.ics");
  // One name for each of the 17 added tokens. Anna's is the address that was pasted, not her
  // second one.
  for (const char* address :
       {"first", "second", "third", "fourth", "fifth", "sixth", "seven", "anna", "eight", "nine", "ten",
        "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen"})
    EXPECT_TRUE(file.contains(QByteArray("mailto:") + address + "@example.org"))
        << address << file.constData();
  // The name comes from the card's FN; the paste had it as "Berg, Anna".
  EXPECT_TRUE(file.contains("CN=Anna Berg")) << "the address of a contact is that contact";
}

TEST_F(Attendees, theContactCardStaysOnTheScreenUnderATokenAtItsCorner) {
  EventViewControllerMac* page = openNew(eventpagetest::at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  waitForContacts(page);
  TokenField* field = page->attendees;
  page->scrollView->ensureWidgetVisible(field);
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 10, field->height() / 2));
  testsupport::typeText("Anna Berg - anna@work.example");
  testsupport::pressKeys({Qt::Key_Return});
  ASSERT_EQ(field->count(), 1);
  // The popover moved so that the token sits in the screen's bottom left corner.
  const QRect screen = controller->screen()->availableGeometry();
  // This point is in the field's own coordinates, so it still meets the token after the window has
  // moved.
  const QPoint on = field->tokenRect(0).center();
  const QPoint offset = field->mapToGlobal(on) - controller->pos();
  // Taking the token's offset within the window from the target puts the token itself there. On a
  // screen with left 0 and bottom 999 and an offset of (100, 300), the window goes to (4 - 100,
  // 995 - 300) = (-96, 695) and the token to (4, 995).
  controller->move(QPoint(screen.left() + 4, screen.bottom() - 4) - offset);
  QApplication::processEvents();
  chooseFromMenu(field, on, "Show Contact");
  ASSERT_TRUE(page->contactCard());
  // frameGeometry is in screen coordinates and includes a window frame, so it can be compared with
  // the screen's rectangle directly.
  const QRect card = page->contactCard()->frameGeometry();
  EXPECT_TRUE(screen.contains(card)) << "card at " << card.x() << "," << card.y() << " " << card.width()
                                     << "x" << card.height();
  page->contactCard()->close();
}

TEST_F(Attendees, storedAttendeesShowTheirRepliesAndASaveKeepsThem) {
  EventViewControllerMac* page = openExisting("Meeting");
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->readOnly);
  EXPECT_EQ(texts(page->attendees), (QStringList{"✓ Carla Diaz", "✕ dirk", "? Eva"}))
      << "the user has no token";

  // Eva goes, Zoe comes.
  page->attendees->setSelectedIndexes({2});
  // Index 2 is Eva because tokens are counted, not ATTENDEE lines: Carla is 0 and dirk 1, and the
  // user, first in the file, has no token.
  page->attendees->removeSelectedTokens();
  page->attendees->editor()->setFocus();
  QTest::keyClicks(page->attendees->editor(), "zoe@example.org,");
  page->theTitle->setText("Meeting moved");
  // setText does not send textEdited, which QLineEdit keeps for changes by the user, so the signal
  // is sent by hand.
  Q_EMIT page->theTitle->textEdited("Meeting moved");
  page->OnSave();
  ASSERT_TRUE(dismissed());
  const QByteArray ics = file("Home/personal", "meeting.ics");
  // The user has no token, yet the line must survive: a save that wrote just the tokens would lose
  // it.
  EXPECT_TRUE(ics.contains("ATTENDEE;CN=Me;PARTSTAT=ACCEPTED:mailto:me@example.org")) << ics.toStdString();
  EXPECT_TRUE(
      ics.contains("ATTENDEE;CN=Carla Diaz;ROLE=OPT-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:carla@example.org"));
  EXPECT_TRUE(ics.contains("ATTENDEE;PARTSTAT=DECLINED:mailto:dirk@example.org"));
  EXPECT_TRUE(ics.contains("mailto:zoe@example.org"));
  EXPECT_FALSE(ics.contains("eva@example.org"));
}

TEST_F(Attendees, withoutContactsOnlyTheTypedTextIsOfferedAndACalendarWithoutInviteesHidesTheRow) {
  set(contacts::ContactStore::kFolderKey, dir.path() + "/no-such-folder");
  EventViewControllerMac* page = openNew(eventpagetest::at("2026-03-26T10:00"));
  ASSERT_TRUE(page);
  // With no folder there is no contact list at all, a null pointer and not an empty list.
  EXPECT_FALSE(page->contacts);
  EXPECT_EQ(page->completionsForSubstring(page->attendees, "ann", 0), QStringList{"ann"});
  page->attendees->editor()->setFocus();
  QTest::keyClicks(page->attendees->editor(), "anna@example.org,");
  ASSERT_EQ(page->attendees->count(), 1);
  page->attendees->setSelectedIndexes({0});
  QMenu* menu = page->menuForRepresentedObject(page->attendees, page->attendees->objectValue().first());
  ASSERT_TRUE(menu);
  // The address, a separator, Remove, a separator and Send E-Mail. A token with a card has six,
  // with Show Contact before the last.
  ASSERT_EQ(menu->actions().size(), 5) << "no Show Contact";
  EXPECT_EQ(menu->actions().last()->text(), "Send E-Mail");
  // The menu was asked for directly and not opened by the field, so the test disposes of it.
  delete menu;

  // A calendar that takes no invitees hides the row and empties it.
  page->attendeesOffered = false;
  // Setting the flag changes nothing on the page by itself; this call applies it. The token added
  // above gives the emptying something to remove.
  page->showAttendeesRow();
  EXPECT_FALSE(page->rows.isShown(FormRow::attendees));
  EXPECT_EQ(page->attendees->count(), 0);
}

}  // namespace
