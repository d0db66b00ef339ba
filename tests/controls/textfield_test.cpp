/*
 * Checks the text field's editing shortcuts, the notices it sends to its delegate, and the notes
 * view's focus, line count, placeholder and links. The fixture puts the widgets into one active
 * window and attaches a recorder that logs delegate calls in order, so a test can compare the
 * whole sequence. Keys go to a widget directly, and what it leaves unhandled travels on to the
 * window, where a shortcut or an event filter shows that it arrived.
 */
#include "controls/textfield.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "tests/controls/render.h"

namespace {

struct Recorder : TextFieldDelegate {
  QStringList calls;
  bool handleArrows = true;
  void textFieldEditingChanged(TextField*, bool editing) override {
    calls << (editing ? "editing" : "ended");
  }
  void textFieldDidReturn(TextField*) override { calls << "return"; }
  // The return value tells the field whether the key is used up; with handleArrows false the key
  // goes on as usual.
  bool textFieldArrowKey(TextField*, int key) override {
    calls << (key == Qt::Key_Up ? "up" : "down");
    return handleArrows;
  }
};

// A window with a field, a second field to tab to, a notes view and a window
// shortcut on Ctrl+A that the field must win against.
class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    field = new TextField;
    other = new QLineEdit;
    notes = new TextView;
    plain = new QPushButton("plain");
    layout->addWidget(plain);
    layout->addWidget(field);
    layout->addWidget(other);
    layout->addWidget(notes);
    windowAction = new QAction(&window);
    windowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    window.addAction(windowAction);
    window.resize(240, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus is parked on the second field before the delegate is attached, so focus changes during
    // the setup leave no entries in recorder.calls.
    other->setFocus();
    field->customdelegate = &recorder;
  }

  Recorder recorder;  // outlives the window, whose field reports to it while closing
  // Owns the widgets below through its layout, so the plain pointers need no delete.
  QWidget window;
  TextField* field = nullptr;
  QLineEdit* other = nullptr;
  QPushButton* plain = nullptr;
  TextView* notes = nullptr;
  QAction* windowAction = nullptr;
};

}  // namespace

TEST(EditingShortcuts, onlyCtrlWithTheEditingLettersCounts) {
  using S = EditingShortcut;
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    S shortcut;
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  // Ctrl must be held, and Shift matters: it turns Undo into Redo, but makes Ctrl+C no shortcut at
  // all. Alt or Meta also rules a shortcut out, while the keypad flag is ignored.
  const Case cases[] = {
      {Qt::Key_A, ctrl, S::SelectAll},
      {Qt::Key_X, ctrl, S::Cut},
      {Qt::Key_C, ctrl, S::Copy},
      {Qt::Key_V, ctrl, S::Paste},
      {Qt::Key_Z, ctrl, S::Undo},
      {Qt::Key_Z, ctrl | Qt::ShiftModifier, S::Redo},
      {Qt::Key_Y, ctrl, S::None},
      {Qt::Key_A, ctrl | Qt::AltModifier, S::None},
      {Qt::Key_C, ctrl | Qt::MetaModifier, S::None},
      {Qt::Key_C, ctrl | Qt::ShiftModifier, S::None},
      {Qt::Key_V, Qt::NoModifier, S::None},
      {Qt::Key_V, ctrl | Qt::KeypadModifier, S::Paste},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editingShortcut(c.key, c.modifiers), c.shortcut) << c.key << " " << c.modifiers.toInt();
}

TEST_F(TextFieldTest, editingShortcutsWorkInTheFieldAheadOfWindowShortcuts) {
  QSignalSpy triggered(windowAction, &QAction::triggered);
  field->setFocus();
  QTest::keyClicks(field, "hello");
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(field->selectedText(), "hello");
  EXPECT_EQ(triggered.count(), 0);
  // From here each step builds on the one before: cut empties the field and fills the clipboard,
  // undo restores the text, redo removes it again, and paste then needs the clipboard still
  // holding "hello".
  QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "hello");
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "hello") << "Ctrl+Z undoes";
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(field->text(), "") << "Ctrl+Shift+Z redoes";
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "hello");

  // The button has no use for Ctrl+A, so the count rises to 1. That also shows the zero above came
  // from the field and not from a dead shortcut.
  plain->setFocus();
  QTest::keyClick(plain, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(triggered.count(), 1) << "elsewhere the window's shortcut still works";
}

TEST_F(TextFieldTest, ownerHearsWhenEditingStartsAndHowItEnds) {
  QTest::mouseClick(field, Qt::LeftButton);
  EXPECT_EQ(recorder.calls, QStringList{"editing"});
  QTest::keyClick(field, Qt::Key_Tab);
  EXPECT_EQ(recorder.calls, (QStringList{"editing", "ended"}));

  recorder.calls.clear();
  field->setFocus();
  QTest::keyClicks(field, "x");
  QTest::keyClick(field, Qt::Key_Return);
  // Moving the focus away would normally add "ended", as Tab did above; after Return it must add
  // nothing.
  other->setFocus();
  EXPECT_EQ(recorder.calls, (QStringList{"editing", "return"}))
      << "Return ends the editing, no second notice";
}

namespace {
// Counts the arrow keys that the field passed on to its parent.
struct ArrowWatcher : QObject {
  int passedOn = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) ++passedOn;
    }
    return false;
  }
};
}  // namespace

TEST_F(TextFieldTest, arrowKeysGoToTheOwnerFirst) {
  ArrowWatcher watcher;
  window.installEventFilter(&watcher);
  field->setFocus();
  recorder.calls.clear();
  QTest::keyClick(field, Qt::Key_Up, Qt::ShiftModifier);
  QTest::keyClick(field, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(recorder.calls, (QStringList{"up", "down"})) << "with any modifiers";
  EXPECT_EQ(watcher.passedOn, 0) << "handled keys stop at the owner";
  recorder.handleArrows = false;
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(watcher.passedOn, 1) << "an unhandled arrow takes the platform's way";
  window.removeEventFilter(&watcher);
}

TEST_F(TextFieldTest, notesViewMovesFocusWithTabAndCountsItsLines) {
  notes->setFocus();
  QTest::keyClicks(notes, "one");
  QTest::keyClick(notes, Qt::Key_Tab);
  EXPECT_EQ(notes->toPlainText(), "one") << "Tab never inserts a tab";
  EXPECT_FALSE(notes->hasFocus());
  notes->setFocus();
  // Undo still works after the focus has left and come back, and takes the three typed letters
  // back in one step.
  QTest::keyClick(notes, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(notes->toPlainText(), "");

  EXPECT_EQ(notes->lineCount(), 1) << "empty";
  notes->setPlainText("short");
  EXPECT_EQ(notes->lineCount(), 1);
  notes->setPlainText("first\nsecond\nthird");
  EXPECT_EQ(notes->lineCount(), 3);
  // 80 times 5 characters make 400 without a line break, so a count above 4 can only come from
  // wrapping.
  notes->setPlainText(QString("word ").repeated(80));
  EXPECT_GT(notes->lineCount(), 4) << "long text wraps within the width";
}

TEST_F(TextFieldTest, notesViewShowsItsPlaceholderOnlyWhileEmptyAndMarksLinks) {
  notes->clear();
  const QImage empty = controlstest::renderAndSave(*notes, "textview-placeholder");
  notes->setPlainText("See https://example.org/agenda, or mail me.");
  const QImage filled = controlstest::renderAndSave(*notes, "textview-link");
  EXPECT_EQ(notes->links(), QList<QUrl>{QUrl("https://example.org/agenda")});
  // Solid strokes of the placeholder are exactly the theme grey (199, 199, 205).
  auto hasGrey = [](const QImage& image) {
    for (int y = 6; y < 40; ++y)  // inside the frame
      for (int x = 6; x < 80; ++x) {
        const QColor c = image.pixelColor(x, y);
        // Each channel may be off by 2. Blue must also exceed red by at least 4: the theme grey
        // has 205 - 199 = 6, while a neutral grey has 0 and is passed over.
        if (std::abs(c.red() - 199) <= 2 && std::abs(c.green() - 199) <= 2 && c.blue() - c.red() >= 4 &&
            c.blue() <= 210)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(hasGrey(empty));
  EXPECT_FALSE(hasGrey(filled));

  QSignalSpy activated(notes, &TextView::linkActivated);
  // "See " fills positions 0 to 3, so position 8 lies inside the link. The rectangle is in
  // viewport coordinates, which is why the click goes to the viewport and not to the view.
  const QRect linkRect = notes->cursorRect([&] {
    QTextCursor cursor(notes->document());
    cursor.setPosition(8);
    return cursor;
  }());
  QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, linkRect.center());
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated[0][0].toUrl(), QUrl("https://example.org/agenda"));
}
