/*
 * Handles the editing keys inside the text widgets and tells the owner of a one-line field when
 * editing begins and ends. A shortcut takes two passes: event() accepts the ShortcutOverride,
 * which makes Qt deliver the key as an ordinary press, and keyPressEvent() then runs the matching
 * slot. Both passes ask editingShortcut(), so they agree on the keys. The notes editor rebuilds
 * its link ranges at each text change, and its mouse handlers look up positions in them.
 */
#include "controls/textfield.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>
#include <limits>

#include "model/colorhelpers.h"
#include "platform/foundation/localization.h"

namespace {

QFont systemFont13() {
  QFont font = QApplication::font();
  font.setPixelSize(13);
  return font;
}

// Runs a shortcut on any widget with the editing slots of QLineEdit and QTextEdit.
template <typename Editor>
bool perform(Editor* editor, EditingShortcut shortcut) {
  // A known shortcut returns true even if its slot had nothing to do, such as an undo without
  // history, so the key press goes no further.
  switch (shortcut) {
    case EditingShortcut::None:
      return false;
    case EditingShortcut::SelectAll:
      editor->selectAll();
      return true;
    case EditingShortcut::Cut:
      editor->cut();
      return true;
    case EditingShortcut::Copy:
      editor->copy();
      return true;
    case EditingShortcut::Paste:
      editor->paste();
      return true;
    case EditingShortcut::Undo:
      editor->undo();
      return true;
    case EditingShortcut::Redo:
      editor->redo();
      return true;
  }
  return false;
}

// Claims the shortcut before window and menu shortcuts see it.
bool claimShortcut(QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (editingShortcut(key->key(), key->modifiers()) == EditingShortcut::None) return false;
  event->accept();
  return true;
}

const QRegularExpression& linkPattern() {
  // Built at the first call and shared afterwards. A match runs up to white space, a quote or an
  // angle bracket, so it may include closing punctuation, which markLinks() cuts off.
  static const QRegularExpression pattern(R"((?:https?://|mailto:|www\.)[^\s<>"]+)",
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

}  // namespace

EditingShortcut editingShortcut(int key, Qt::KeyboardModifiers modifiers) {
  // The keypad bit says where the key is, not how it is meant.
  modifiers &= ~Qt::KeypadModifier;
  // Equality rather than a bit test is what turns away Ctrl+Alt+V and leaves Ctrl+Shift+Z for the
  // test further down.
  if (modifiers == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_A:
        return EditingShortcut::SelectAll;
      case Qt::Key_X:
        return EditingShortcut::Cut;
      case Qt::Key_C:
        return EditingShortcut::Copy;
      case Qt::Key_V:
        return EditingShortcut::Paste;
      case Qt::Key_Z:
        return EditingShortcut::Undo;
      default:
        return EditingShortcut::None;
    }
  }
  if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z)
    return EditingShortcut::Redo;
  return EditingShortcut::None;
}

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  // textEdited comes from the user's edits and not from setText(), so a text set by the program
  // leaves the flag alone.
  connect(this, &QLineEdit::textEdited, this, [this] { endedByReturn_ = false; });
}

void TextField::showText(const QString& text) {
  setText(text);
  setCursorPosition(0);
}

bool TextField::event(QEvent* event) { return claimShortcut(event) || QLineEdit::event(event); }

void TextField::keyPressEvent(QKeyEvent* event) {
  if (perform(this, editingShortcut(event->key(), event->modifiers()))) {
    event->accept();
    return;
  }
  const int key = event->key();
  // An arrow key the owner does not handle goes on to the line edit.
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && customdelegate &&
      customdelegate->textFieldArrowKey(this, key)) {
    event->accept();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Set before the owner is told: if the owner moves the focus away in textFieldDidReturn(),
    // focusOutEvent() must not report a second end.
    endedByReturn_ = true;
    if (customdelegate) customdelegate->textFieldDidReturn(this);
  }
  // Return gets here too, so QLineEdit's own handling of it still takes place.
  QLineEdit::keyPressEvent(event);
}

void TextField::focusInEvent(QFocusEvent* event) {
  endedByReturn_ = false;
  // Focus coming back from a popup continues the same editing and is not reported as a new start.
  if (event->reason() != Qt::PopupFocusReason && customdelegate)
    customdelegate->textFieldEditingChanged(this, true);
  QLineEdit::focusInEvent(event);
}

// Return followed by leaving the field reports nothing more, while Return, another typed letter
// and then leaving reports the end, because the edit cleared the flag.
void TextField::focusOutEvent(QFocusEvent* event) {
  // A popup (completer, context menu) takes the focus without ending the editing.
  if (event->reason() != Qt::PopupFocusReason && !endedByReturn_ && customdelegate)
    customdelegate->textFieldEditingChanged(this, false);
  endedByReturn_ = false;
  QLineEdit::focusOutEvent(event);
}

TextView::TextView(QWidget* parent) : QTextEdit(parent) { setup(); }

void TextView::setup() {
  setFont(systemFont13());
  setAcceptRichText(false);
  setTabChangesFocus(true);
  placeHolder_ = foundation::tr("Notes");
  placeHolderColor_ = themeGrayColor();
  // Without tracking, moves arrive only while a button is held, and the cursor would not change
  // over a link.
  viewport()->setMouseTracking(true);
  // markLinks() does not alter the document, so this connection does not call itself again.
  connect(this, &QTextEdit::textChanged, this, &TextView::markLinks);
}

// Counts the wrapped lines of each paragraph at 13 px, then converts their height into lines of
// the widget's own font. Three lines of 16 make 48; with an own line height of 20 that is 2.4, so
// the result is 3.
int TextView::lineCount() const {
  const qreal lineHeight = QFontMetricsF(font()).height();
  if (lineHeight <= 0) return 1;
  // The text laid out as the editors show it: 13 px, word-wrapped in the width less 10.
  const QFont font = systemFont13();
  // A widget narrower than the margin still gets a width of 1 to wrap in.
  const qreal width = std::max(1, this->width() - 10);
  int count = 0;
  for (const QString& paragraph : toPlainText().split(QChar('\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width decides where this line breaks, so it has to be set before the next
      // createLine().
      line.setLineWidth(width);
      ++count;
    }
    layout.endLayout();
  }
  const qreal height = count * QFontMetricsF(font).height();
  // A hair of slack for fractional metrics, so a full line never counts as two.
  const double lines = std::ceil(height / lineHeight - 1e-3);
  // Converting a double beyond the int range is undefined, so the cap comes before the cast.
  if (lines >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return std::max(1, static_cast<int>(lines));
}

QList<QUrl> TextView::links() const {
  QList<QUrl> urls;
  for (const auto& link : links_) urls.append(link.first);
  return urls;
}

// Ranges are stored as start and length after trimming: a match of 14 characters at position 4
// that ends in a full stop becomes (4, 13).
void TextView::markLinks() {
  links_.clear();
  QList<QTextEdit::ExtraSelection> marks;
  const QString text = toPlainText();
  for (auto it = linkPattern().globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    QString found = match.captured();
    // Sentence punctuation after a link is not part of it.
    while (!found.isEmpty() && QStringLiteral(".,;:!?)]}'").contains(found.back())) found.chop(1);
    const QUrl url = QUrl::fromUserInput(found);
    if (!url.isValid()) continue;
    links_.append({url, {int(match.capturedStart()), int(found.size())}});
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(document());
    mark.cursor.setPosition(int(match.capturedStart()));
    mark.cursor.setPosition(int(match.capturedStart() + found.size()), QTextCursor::KeepAnchor);
    mark.format.setForeground(palette().link());
    mark.format.setFontUnderline(true);
    marks.append(mark);
  }
  // Extra selections only change how the text is shown, leaving content and undo history alone.
  // The new list replaces the old one whole, so an empty list removes the earlier marks.
  setExtraSelections(marks);
}

bool TextView::event(QEvent* event) { return claimShortcut(event) || QTextEdit::event(event); }

void TextView::keyPressEvent(QKeyEvent* event) {
  if (perform(this, editingShortcut(event->key(), event->modifiers()))) {
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void TextView::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  if (!document()->isEmpty() || placeHolder_.isEmpty()) return;
  // A text edit shows its content on the viewport, so the placeholder is painted there, after the
  // base class has drawn.
  QPainter painter(viewport());
  painter.setFont(systemFont13());
  painter.setPen(placeHolderColor_);
  painter.drawText(QRectF(6, 0, viewport()->width() - 6, viewport()->height()), Qt::AlignLeft | Qt::AlignTop,
                   placeHolder_);
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  QTextEdit::mouseMoveEvent(event);
  const int position = cursorForPosition(event->position().toPoint()).position();
  const bool overLink = std::any_of(links_.begin(), links_.end(), [position](const auto& link) {
    // The end is exclusive: a link stored as (4, 13) covers positions 4 to 16.
    return position >= link.second.first && position < link.second.first + link.second.second;
  });
  viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
  QTextEdit::mouseReleaseEvent(event);
  // A drag that selected text is not a click on a link. The base class runs first, so the
  // selection is up to date here.
  if (event->button() != Qt::LeftButton || textCursor().hasSelection()) return;
  const int position = cursorForPosition(event->position().toPoint()).position();
  for (const auto& [url, range] : links_) {
    if (position >= range.first && position < range.first + range.second) {
      Q_EMIT linkActivated(url);
      return;
    }
  }
}

SearchField::SearchField(QWidget* parent) : QLineEdit(parent) {
  setClearButtonEnabled(true);
  // The action serves as a picture at the front of the field; nothing is connected to it here.
  addAction(QIcon::fromTheme("edit-find"), QLineEdit::LeadingPosition);
}
