/*
 * Checks how typed text, completions, keys, mouse, drops and the wheel change a token field's
 * tokens, selection and scroll position. The delegate decides what may become a token, how it is
 * shown and which menu it gets; the field applies those answers, and the tests read the outcome
 * from its values, selected indexes and token rectangles. Typing goes to the field's inner editor,
 * clicks and wheel events to the field itself. The editor needs the focus in an active window, so
 * the fixture sets both up first.
 */
#include "controls/tokenfield.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "tests/controls/render.h"

namespace {

// Names for completions, an e-mail check for what may be added, a menu per token.
class People : public TokenFieldDelegate {
 public:
  QStringList completionsForSubstring(TokenField*, const QString& substring, int) override {
    // The typed text is put first even when no name matches. "ann" gives three entries, itself and
    // two names, because case is ignored; "zz" gives only itself.
    QStringList found{substring};
    for (const QString& name : names)
      if (name.contains(substring, Qt::CaseInsensitive)) found.append(name);
    return found;
  }
  // Returns the objects that may stay; an empty list refuses them all. Text needs an '@', while a
  // URL passes whatever it holds.
  QVariantList shouldAddObjects(TokenField*, const QVariantList& objects, int) override {
    QVariantList kept;
    for (const QVariant& object : objects)
      if (object.toString().contains('@') || object.typeId() == QMetaType::QUrl) kept.append(object);
    return kept;
  }
  std::optional<QString> displayStringForRepresentedObject(TokenField*, const QVariant& object) override {
    // No value leaves the wording to the field, which shows a file by its name, as the drop test
    // expects.
    if (object.typeId() == QMetaType::QUrl) return std::nullopt;
    return "? " + object.toString().section('@', 0, 0);
  }
  bool hasMenuForRepresentedObject(TokenField*, const QVariant&) override { return true; }
  QMenu* menuForRepresentedObject(TokenField* field, const QVariant& object) override {
    // The field becomes the menu's parent, so the menu is deleted with the field at the latest.
    auto* menu = new QMenu(field);
    menu->addAction(object.toString());
    return menu;
  }
  QStringList names{"anna@example.org", "bert@example.org", "Anneliese@example.org"};
};

class TokenFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field.delegate = &people;
    field.resize(320, 28);
    field.show();
    QApplication::setActiveWindow(&field);
    field.editor()->setFocus();
  }
  void type(const QString& text) { QTest::keyClicks(field.editor(), text); }
  QStringList values() const {
    QStringList all;
    for (const QVariant& object : field.objectValue()) all.append(object.toString());
    return all;
  }
  // Declared before the field and so destroyed after it: the field's delegate pointer stays valid
  // for the field's whole life.
  People people;
  TokenField field;
};

TEST_F(TokenFieldTest, aCommaOrReturnEndsATokenThatTheOwnerMayRefuse) {
  QSignalSpy changed(&field, &TokenField::tokensChanged);
  type("anna@example.org,");
  type("not an address");
  QTest::keyClick(field.editor(), Qt::Key_Return);
  type("bert@example.org");
  QTest::keyClick(field.editor(), Qt::Key_Enter);
  EXPECT_EQ(values(), (QStringList{"anna@example.org", "bert@example.org"}));
  EXPECT_EQ(field.displayString(0), "? anna");
  EXPECT_TRUE(field.editor()->text().isEmpty()) << "a refused text is dropped, not kept";
  // Two accepted tokens give two signals; the refused text gives none.
  EXPECT_EQ(changed.count(), 2);

  // Return with nothing typed is the owner's.
  QSignalSpy returned(&field, &TokenField::returnPressed);
  // The spy was created after the tokens were made, so the count of 1 comes from this key alone.
  QTest::keyClick(field.editor(), Qt::Key_Return);
  EXPECT_EQ(returned.count(), 1);
  EXPECT_EQ(field.count(), 2);
}

TEST_F(TokenFieldTest, typingOffersTheOwnersCompletionsAndChoosingOneMakesItsToken) {
  type("ann");
  QAbstractItemView* list = field.completer()->popup();
  ASSERT_TRUE(list->isVisible());
  const QAbstractItemModel* model = field.completer()->completionModel();
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->index(0, 0).data().toString(), "ann") << "the typed text comes first";
  EXPECT_EQ(model->index(2, 0).data().toString(), "Anneliese@example.org");
  // Down to the second entry, Return takes it.
  QTest::keyClick(list, Qt::Key_Down);
  // The first Down lands on the typed text in row 0, the second on the first real name in row 1.
  // The keys go to the list, which is the open popup.
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(values(), QStringList{"anna@example.org"});
  EXPECT_FALSE(list->isVisible());

  // Text that only the typed text matches offers no list.
  type("zz");
  EXPECT_FALSE(list->isVisible());
}

TEST_F(TokenFieldTest, theKeyboardSelectsAndDeletesTokens) {
  field.setObjectValue({"a@x.org", "b@x.org", "c@x.org", "d@x.org"});
  // Backspace at the start of the text selects the last token, a second one removes it.
  QTest::keyClick(field.editor(), Qt::Key_Backspace);
  EXPECT_EQ(field.selectedIndexes(), QList<int>{3});
  QTest::keyClick(field.editor(), Qt::Key_Backspace);
  EXPECT_EQ(values(), (QStringList{"a@x.org", "b@x.org", "c@x.org"}));
  // Left walks back, Shift+Left extends, Delete takes both.
  QTest::keyClick(field.editor(), Qt::Key_Left);
  // The first Left goes from the text to the last token, index 2, and the second to index 1.
  QTest::keyClick(field.editor(), Qt::Key_Left);
  EXPECT_EQ(field.selectedIndexes(), QList<int>{1});
  QTest::keyClick(field.editor(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(field.selectedIndexes(), (QList<int>{0, 1}));
  QTest::keyClick(field.editor(), Qt::Key_Delete);
  EXPECT_EQ(values(), QStringList{"c@x.org"});
  // Right past the last token goes back to the text; Ctrl+A selects every token.
  QTest::keyClick(field.editor(), Qt::Key_Left);
  // The one token left was selected by Left, so a single Right passes the end and clears the
  // selection.
  QTest::keyClick(field.editor(), Qt::Key_Right);
  EXPECT_TRUE(field.selectedIndexes().isEmpty());
  field.setObjectValue({"a@x.org", "b@x.org"});
  QTest::keyClick(field.editor(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(field.selectedIndexes(), (QList<int>{0, 1}));
  // Typing ends the selection rather than deleting it.
  type("e");
  EXPECT_TRUE(field.selectedIndexes().isEmpty());
  EXPECT_EQ(field.count(), 2);
}

TEST_F(TokenFieldTest, theMouseSelectsTokensAndARightClickOpensTheOwnersMenu) {
  field.setObjectValue({"a@x.org", "b@x.org", "c@x.org"});
  QTest::mouseClick(&field, Qt::LeftButton, {}, field.tokenRect(0).center());
  EXPECT_EQ(field.selectedIndexes(), QList<int>{0});
  QTest::mouseClick(&field, Qt::LeftButton, Qt::ControlModifier, field.tokenRect(2).center());
  EXPECT_EQ(field.selectedIndexes(), (QList<int>{0, 2}));
  // Token 2 was clicked last and is the fixed end, so the range is 1 to 2. Token 0 drops out:
  // Shift replaces the selection where Ctrl added to it.
  QTest::mouseClick(&field, Qt::LeftButton, Qt::ShiftModifier, field.tokenRect(1).center());
  EXPECT_EQ(field.selectedIndexes(), (QList<int>{1, 2})) << "from the last token clicked";
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(field.width() - 2, field.height() / 2));
  EXPECT_TRUE(field.selectedIndexes().isEmpty()) << "a click beside the tokens";

  const QPoint at = field.tokenRect(1).center();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, field.mapToGlobal(at));
  QApplication::sendEvent(&field, &menu);
  // The menu can be examined here because opening it does not block: sendEvent has returned while
  // the menu is still up.
  ASSERT_TRUE(field.openMenu());
  EXPECT_EQ(field.openMenu()->actions().first()->text(), "b@x.org");
  EXPECT_EQ(field.selectedIndexes(), QList<int>{1});
  EXPECT_EQ(field.menuPosition(), at);
  field.openMenu()->close();
}

// A drop as the drag machinery delivers it: entering the field first.
bool dropOn(QWidget& widget, QMimeData& data) {
  // A refused enter ends the attempt, so no drop is sent. Qt offers an ignored enter event to the
  // parent widgets and delivers the drop to the one that accepted, so true does not by itself mean
  // that the given widget took the data.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&widget, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&widget, &drop);
  return drop.isAccepted();
}

TEST_F(TokenFieldTest, droppedFilesBecomeTokensAndNothingElseDoes) {
  const QUrl file = QUrl::fromLocalFile("/tmp/slides.pdf");
  QMimeData data;
  // The owner would keep both URLs, so it is the field that leaves out the one that is not a local
  // file. One usable file is enough for the drop to be accepted.
  data.setUrls({file, QUrl("https://example.org/page")});
  EXPECT_TRUE(dropOn(field, data));
  ASSERT_EQ(field.count(), 1) << "a link elsewhere is no file";
  EXPECT_EQ(field.objectValue().first().toUrl(), file);
  EXPECT_EQ(field.displayString(0), "slides.pdf");

  QMimeData text;
  // The owner would accept this text if it were typed; as a drop the field turns it down.
  text.setText("anna@example.org");
  EXPECT_FALSE(dropOn(field, text));
  EXPECT_EQ(field.count(), 1);

  field.setEditable(false);
  EXPECT_FALSE(dropOn(field, data));
  EXPECT_EQ(field.count(), 1) << "a field that is not editable takes no files";
}

TEST_F(TokenFieldTest, aFieldThatIsNotEditableKeepsItsTokens) {
  field.setObjectValue({"a@x.org", "b@x.org"});
  field.setEditable(false);
  // Selecting from code still names a token here, so the unchanged count shows that the removal
  // itself is blocked.
  field.setSelectedIndexes({0});
  field.removeSelectedTokens();
  EXPECT_EQ(field.count(), 2);
  EXPECT_FALSE(field.editor()->isVisible());
}

// Chips in the light and the dark row colours: the selected one in the highlight colour.
TEST(TokenFieldRender, tokensAreRoundedChipsInLightAndDark) {
  for (const auto& [name, base, text] : {std::tuple{"light", QColor(Qt::white), QColor(Qt::darkGray)},
                                         std::tuple{"dark", QColor(0x1E, 0x1E, 0x1E), QColor(Qt::white)}}) {
    SCOPED_TRACE(name);
    TokenField field;
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Highlight, QColor(7, 117, 174));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    field.setPalette(palette);
    field.resize(320, 28);
    field.setObjectValue({"Anna Berg", "bert", "Carla"});
    field.setSelectedIndexes({1});
    field.show();
    // The render leaves out the widget's background, so the image is filled with the same base
    // colour that the palette has; the corner check below relies on it.
    const QImage image = controlstest::renderAndSave(field, QStringLiteral("tokenfield-") + name, base);
    const QRect first = field.tokenRect(0);
    const QRect selected = field.tokenRect(1);
    // Half the chip's height in from the left is past the rounded corner, and 2 points down is
    // inside the top edge, so the plain fill is sampled.
    EXPECT_EQ(controlstest::at(image, selected.left() + selected.height() / 2, selected.top() + 2),
              QColor(7, 117, 174));
    EXPECT_EQ(controlstest::at(image, first.left() + 0.5, first.top() + 0.5), base) << "a rounded corner";
    const QColor chip = controlstest::at(image, first.left() + 4, first.center().y());
    EXPECT_NE(chip, base);
    EXPECT_NE(chip, QColor(7, 117, 174));
    EXPECT_LT(first.right(), selected.left()) << "the chips stand apart";
  }
}

}  // namespace

namespace {

// More tokens than the line holds: the keys and the mouse reach every one, and out of the
// field the first ones are in sight.
TEST_F(TokenFieldTest, everyTokenOfAFullLineCanBeReachedByKeysAndWheel) {
  field.resize(160, 28);
  QVariantList many;
  // Makes 12 tokens, "aaa" to "lll" before the '@', because arg replaces all three %1 with the
  // same letter.
  for (char c = 'a'; c <= 'l'; ++c) many.append(QString("%1%1%1@x.org").arg(c));
  field.setObjectValue(many);
  // The whole token must lie within the field's width; one cut off at either side does not count.
  const auto inSight = [&](int index) {
    const QRect r = field.tokenRect(index);
    return r.left() >= 0 && r.right() < field.width();
  };
  type("m");
  EXPECT_FALSE(inSight(0)) << "the end is where the typing goes";
  // Removes the typed letter again, since Left moves to the tokens only from the start of the
  // text. The 12 Lefts that follow then visit index 11 down to 0.
  QTest::keyClick(field.editor(), Qt::Key_Backspace);
  for (int i = 0; i < 12; ++i) {
    QTest::keyClick(field.editor(), Qt::Key_Left);
    QApplication::processEvents();
    const QList<int> selected = field.selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(inSight(selected.first())) << "token " << selected.first();
  }
  EXPECT_EQ(field.selectedIndexes(), QList<int>{0});
  // 11 steps lead from index 0 to 11; one more would leave the tokens for the text.
  for (int i = 0; i < 11; ++i) QTest::keyClick(field.editor(), Qt::Key_Right);
  EXPECT_EQ(field.selectedIndexes(), QList<int>{11});
  EXPECT_TRUE(inSight(11));
  // The wheel scrolls back to the first token, and a click there takes it.
  for (int i = 0; i < 40; ++i) {
    // A positive 120 is one wheel notch towards the first token. 40 notches are more than needed,
    // so the check also shows that scrolling stops at the start.
    QWheelEvent wheel(QPointF(20, 10), field.mapToGlobal(QPointF(20, 10)), {}, QPoint(0, 120), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&field, &wheel);
  }
  EXPECT_TRUE(inSight(0));
  QTest::mouseClick(&field, Qt::LeftButton, {}, field.tokenRect(0).center());
  EXPECT_EQ(field.selectedIndexes(), QList<int>{0});
  // Out of the field, the line shows its start.
  QLineEdit elsewhere;
  elsewhere.show();
  // Showing the second window can take the activation away, and the editor must have the focus for
  // the later clearFocus to mean anything.
  QApplication::setActiveWindow(&field);
  type("z");  // no name holds it: no completion list takes the keys
  EXPECT_FALSE(inSight(0));
  field.editor()->clearFocus();
  QApplication::processEvents();
  EXPECT_TRUE(inSight(0));
}

// The wheel over a field without the focus brings a token into sight; its menu opens there.
TEST_F(TokenFieldTest, aTokenScrolledIntoSightStaysInPlaceWhileItsMenuIsOpen) {
  field.resize(160, 28);
  QVariantList many;
  for (char c = 'a'; c <= 'h'; ++c) many.append(QString("%1%1%1@x.org").arg(c));
  field.setObjectValue(many);
  QLineEdit elsewhere;
  elsewhere.show();
  // Without the focus the line normally shows its start, so the wheel has to bring the last token
  // into sight.
  elsewhere.setFocus();
  QApplication::processEvents();
  ASSERT_FALSE(field.editor()->hasFocus());
  for (int i = 0; i < 40; ++i) {
    QWheelEvent wheel(QPointF(20, 10), field.mapToGlobal(QPointF(20, 10)), {}, QPoint(0, -120), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&field, &wheel);
  }
  // Recorded before the right click: if selecting the token or opening its menu scrolled the line,
  // the comparison below would fail.
  const QRect last = field.tokenRect(7);
  ASSERT_TRUE(last.left() >= 0 && last.right() < field.width());
  QContextMenuEvent click(QContextMenuEvent::Mouse, last.center(), field.mapToGlobal(last.center()));
  QApplication::sendEvent(&field, &click);
  ASSERT_TRUE(field.openMenu());
  EXPECT_EQ(field.tokenRect(7), last);
  EXPECT_EQ(field.selectedIndexes(), QList<int>{7});
  field.openMenu()->close();
}

// A file dragged onto a field whose owner takes no files is refused there, so it goes on to
// what lies under the field.
TEST_F(TokenFieldTest, aDropTheOwnerRefusesIsLeftToTheWidgetUnderTheField) {
  // Keeps everything but URLs, so the dropped file is refused by the owner while the field itself
  // still handles files.
  struct Names : TokenFieldDelegate {
    QVariantList shouldAddObjects(TokenField*, const QVariantList& objects, int) override {
      QVariantList kept;
      for (const QVariant& object : objects)
        if (object.typeId() != QMetaType::QUrl) kept.append(object);
      return kept;
    }
  } names;
  struct Under : QWidget {
    Under() { setAcceptDrops(true); }
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
      dropped = event->mimeData()->urls();
      event->acceptProposedAction();
    }
    QList<QUrl> dropped;
  } under;
  // A child of under, which deletes it. names is declared before under and so outlives the field
  // that points to it.
  auto* invitees = new TokenField(&under);
  invitees->delegate = &names;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/slides.pdf")});
  // True here because the parent accepted the drop. The empty field and the URL recorded by under
  // show who received it.
  EXPECT_TRUE(dropOn(*invitees, data));
  EXPECT_EQ(invitees->count(), 0);
  EXPECT_EQ(under.dropped, QList<QUrl>{QUrl::fromLocalFile("/tmp/slides.pdf")}) << "the file is not lost";
}

}  // namespace
