/*
 * Implements a line of chips followed by a text editor, with the tokens held as an object and its
 * display text. Typed, pasted and dropped input is turned into objects by the delegate, or by a
 * shared plain one when none is set, and enters through addObjects, which asks the delegate once
 * more, lays out the line and emits tokensChanged. layoutTokens computes the chip rectangles in
 * content coordinates, and scrollTo shifts them and the editor by one offset, so painting and hit
 * testing both go through tokenRect. Anything that changes tokens, texts, font or width has to end
 * in layoutTokens, or the rectangles no longer match the tokens. Key presses reach editorKey
 * first, from the editor's event filter or from the field itself while the editor is hidden.
 */
#include "controls/tokenfield.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStringListModel>
#include <algorithm>

#include "platform/ui/plaintext.h"

namespace {

constexpr int kInset = 2;    // before the first token
constexpr int kSpacing = 4;  // between tokens
constexpr int kPadding = 8;  // inside a token, left and right
// Room kept for typing after the last token; layoutTokens counts it into the scrollable width only
// while typing is possible.
constexpr int kEditorMinimum = 60;

// Blends channel by channel: a share of 0 gives a, 1 gives b. Alpha is not carried over, so the
// result is opaque.
QColor mixed(const QColor& a, const QColor& b, qreal share) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * share,
                          a.greenF() + (b.greenF() - a.greenF()) * share,
                          a.blueF() + (b.blueF() - a.blueF()) * share);
}

// Links that are not local files are left out, so a drag holding only web links yields an empty
// list and is refused by droppedObjects.
QList<QUrl> localFiles(const QMimeData* data) {
  QList<QUrl> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.append(url);
  return files;
}

// The pieces of a pasted list: separated by commas, semicolons or line breaks, except for commas
// and semicolons inside quotes or angle brackets ("Doe, Jane" <jane@example.org>).
QStringList listPieces(const QString& text) {
  QStringList pieces;
  QString piece;
  bool quoted = false;
  bool bracketed = false;
  for (const QChar c : text) {
    const bool lineBreak = c == '\n' || c == '\r';
    if ((c == ',' || c == ';') && !quoted && !bracketed) {
      pieces.append(piece.trimmed());
      piece.clear();
      continue;
    }
    // A line break separates even inside quotes or brackets and resets both states, so an unclosed
    // quote cannot swallow the lines after it.
    if (lineBreak) {
      pieces.append(piece.trimmed());
      piece.clear();
      quoted = bracketed = false;
      continue;
    }
    // Quotes inside brackets and brackets inside quotes are plain text. The marks stay in the
    // piece: "a, b"; c gives the two pieces "a, b" (with its quotes) and c.
    if (c == '"' && !bracketed) quoted = !quoted;
    if (c == '<' && !quoted) bracketed = true;
    if (c == '>' && !quoted) bracketed = false;
    piece.append(c);
  }
  pieces.append(piece.trimmed());
  // Doubled separators, a trailing comma and the CR LF pair all leave empty pieces, which go here.
  pieces.removeAll(QString());
  return pieces;
}

// Looks for the separator characters alone, without regard to quotes, so a single quoted name with
// a comma counts as a list and listPieces then returns it as one piece.
bool isList(const QString& text) {
  return text.contains(',') || text.contains(';') || text.contains('\n') || text.contains('\r');
}

}  // namespace

// Defaults ---------------------------------------------------------------------------------------

QStringList TokenFieldDelegate::completionsForSubstring(TokenField*, const QString&, int) { return {}; }

QVariant TokenFieldDelegate::representedObjectForEditingString(TokenField*, const QString& editingString) {
  return editingString;
}

QVariantList TokenFieldDelegate::shouldAddObjects(TokenField*, const QVariantList& objects, int) {
  return objects;
}

// No text here sends textFor on to its own rules for links and other values.
std::optional<QString> TokenFieldDelegate::displayStringForRepresentedObject(TokenField*, const QVariant&) {
  return std::nullopt;
}

bool TokenFieldDelegate::hasMenuForRepresentedObject(TokenField*, const QVariant&) { return false; }

QMenu* TokenFieldDelegate::menuForRepresentedObject(TokenField*, const QVariant&) { return nullptr; }

QVariantList TokenFieldDelegate::objectsForDroppedFiles(TokenField*, const QList<QUrl>& files) {
  QVariantList objects;
  // Stored as QUrl, the type textFor checks before showing a file name and startDrag checks before
  // offering links.
  for (const QUrl& file : files) objects.append(file);
  return objects;
}

namespace {
// One shared instance serves all fields without a delegate; it keeps no state, so callers need no
// null checks of their own.
TokenFieldDelegate& plainDelegate() {
  static TokenFieldDelegate plain;
  return plain;
}
}  // namespace

// Construction ---------------------------------------------------------------------------------

TokenField::TokenField(QWidget* parent)
    : QWidget(parent),
      editor_(new QLineEdit(this)),
      completer_(new QCompleter(this)),
      completions_(new QStringListModel(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(editor_);
  setAcceptDrops(true);
  setAttribute(Qt::WA_Hover);
  editor_->setFrame(false);
  // Files dropped anywhere on the field become tokens, also over the text.
  editor_->setAcceptDrops(false);
  // The filter sees keys, context menu requests and focus loss before the line edit does.
  editor_->installEventFilter(this);
  QPalette clear = editor_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  editor_->setPalette(clear);
  completer_->setModel(completions_);
  // The popup shows the delegate's list as given, in its order, without matching it against the
  // typed text again.
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  // Attached with setWidget rather than the line edit's setCompleter, so the line edit does not
  // drive the popup: updateCompletions opens it and the activated handler below puts in the
  // choice.
  completer_->setWidget(editor_);
  connect(editor_, &QLineEdit::textEdited, this, [this] {
    // The selection has to go before the layout, because layoutTokens moves to the end of the line
    // only when no token is selected.
    clearSelection();
    layoutTokens();  // back to the end, where the typing goes
    updateCompletions();
  });
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
    // A chosen completion takes the same path as typed text, so the delegate still turns it into
    // an object. setText does not emit textEdited, so this does not ask for completions again.
    editor_->setText(text);
    tokenizeEditingText();
  });
}

// Value ----------------------------------------------------------------------------------------

QVariantList TokenField::objectValue() const {
  QVariantList objects;
  for (const Token& token : tokens_) objects.append(token.object);
  return objects;
}

// Replaces all tokens as the owner's own act: shouldAddObjects is not asked and tokensChanged is
// not emitted. The new tokens start unselected, and text being typed is left alone.
void TokenField::setObjectValue(const QVariantList& objects) {
  tokens_.clear();
  for (const QVariant& object : objects) tokens_.append(Token{object, textFor(object)});
  anchor_ = -1;
  layoutTokens();
}

void TokenField::refreshTokens() {
  // Only the texts change, so the selection stays; the layout follows because the chip widths
  // depend on the texts.
  for (Token& token : tokens_) token.text = textFor(token.object);
  layoutTokens();
}

// Tries the delegate's text first, then the link rules, then the value's own string. The result is
// cached in the token, so a later change of the delegate's answer shows only after refreshTokens.
QString TokenField::textFor(const QVariant& object) {
  TokenFieldDelegate& answer = delegate ? *delegate : plainDelegate();
  if (const std::optional<QString> text = answer.displayStringForRepresentedObject(this, object))
    return ui::oneLine(*text);
  // The type check matters: a string can also convert to QUrl, but it should be shown as the
  // string it is.
  if (object.canConvert<QUrl>() && object.typeId() == QMetaType::QUrl) {
    const QUrl url = object.toUrl();
    return ui::oneLine(url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString());
  }
  return ui::oneLine(object.toString());
}

// The delegate may shorten or replace the list, and an empty answer ends here without a signal.
void TokenField::addObjects(const QVariantList& objects, int index) {
  TokenFieldDelegate& answer = delegate ? *delegate : plainDelegate();
  const QVariantList accepted = answer.shouldAddObjects(this, objects, index);
  if (accepted.isEmpty()) return;
  index = qBound(0, index, count());
  // Advancing the index keeps the given order: x and y added at 1 to a, b give a, x, y, b.
  for (const QVariant& object : accepted) tokens_.insert(index++, Token{object, textFor(object)});
  layoutTokens();
  Q_EMIT tokensChanged();
}

// The text is read and the editor emptied before the delegate is asked, so slots on tokensChanged
// find an empty editor. If no valid object comes back, no token is made.
void TokenField::tokenizeEditingText() {
  const QString text = editor_->text().trimmed();
  editor_->clear();
  // Clearing from code does not emit textEdited, so the popup would stay open without this.
  completer_->popup()->hide();
  if (text.isEmpty() || !editable_) return;
  TokenFieldDelegate& answer = delegate ? *delegate : plainDelegate();
  const QVariant object = answer.representedObjectForEditingString(this, text);
  if (object.isValid()) addObjects({object}, count());
}

// Selection ------------------------------------------------------------------------------------

QList<int> TokenField::selectedIndexes() const {
  QList<int> indexes;
  for (int i = 0; i < count(); ++i)
    if (tokens_[i].selected) indexes.append(i);
  return indexes;
}

// Replaces the whole selection. Positions outside the field select nothing, and the first entry of
// the list, as given, becomes the anchor for the next Shift click.
void TokenField::setSelectedIndexes(const QList<int>& indexes) {
  for (int i = 0; i < count(); ++i) tokens_[i].selected = indexes.contains(i);
  anchor_ = indexes.isEmpty() ? -1 : indexes.first();
  layoutTokens();
}

void TokenField::clearSelection() {
  // With nothing selected the layout is skipped, so the scroll offset stays where it is.
  if (selectedIndexes().isEmpty()) return;
  setSelectedIndexes({});
}

void TokenField::selectOnly(int index) { setSelectedIndexes(index < 0 ? QList<int>() : QList<int>{index}); }

// Does nothing in a field that is not editable, and emits tokensChanged only if a token really
// went.
void TokenField::removeSelectedTokens() {
  if (!editable_) return;
  const qsizetype before = tokens_.size();
  tokens_.erase(std::remove_if(tokens_.begin(), tokens_.end(), [](const Token& t) { return t.selected; }),
                tokens_.end());
  if (tokens_.size() == before) return;
  // The remaining tokens have moved up, so the old anchor position would name another token.
  anchor_ = -1;
  layoutTokens();
  Q_EMIT tokensChanged();
}

// State ----------------------------------------------------------------------------------------

void TokenField::setEditable(bool editable) {
  editable_ = editable;
  // Typing needs both flags; editable_ alone still lets tokens be removed by key and files be
  // dropped.
  editor_->setReadOnly(!editable || !typing_);
  editor_->setVisible(editable && typing_);
  // A hidden editor takes no focus: the field itself holds it (for the token keys) and Tab goes on.
  setFocusProxy(editable && typing_ ? editor_ : nullptr);
  // The space reserved for the editor comes or goes with this change, which alters how far the
  // line can scroll.
  layoutTokens();
}

void TokenField::setAcceptsTyping(bool typing) {
  typing_ = typing;
  // Runs setEditable with the unchanged flag to apply the new combination to the editor, the focus
  // proxy and the layout.
  setEditable(editable_);
}

void TokenField::setPlaceholderText(const QString& text) { editor_->setPlaceholderText(text); }

// Geometry -------------------------------------------------------------------------------------

QSize TokenField::sizeHint() const { return {200, fontMetrics().height() + 10}; }

QSize TokenField::minimumSizeHint() const { return {kEditorMinimum, fontMetrics().height() + 6}; }

// Converts from content to field coordinates: a token at 62 with a scroll offset of 22 is drawn at
// 40. An index without a rectangle gives an empty one.
QRect TokenField::tokenRect(int index) const {
  if (index < 0 || index >= rects_.size()) return {};
  return rects_[index].translated(-scroll_, 0);
}

// The gaps between chips belong to no token, so a point there gives -1, as does one past the last
// chip.
int TokenField::tokenAt(QPoint point) const {
  for (int i = 0; i < rects_.size(); ++i)
    if (tokenRect(i).contains(point)) return i;
  return -1;
}

// Rebuilds one rectangle per token, in token order, so an index means the same in tokens_ and
// rects_. A text 40 wide gives a chip of 56 from 2, and the next starts at 62. With that one token
// and an editor in a field 100 wide, 122 is needed and maxScroll_ is 22.
void TokenField::layoutTokens() {
  rects_.clear();
  const QFontMetrics metrics = fontMetrics();
  const int chipHeight = qMin(height() - 4, metrics.height() + 4);
  const int top = (height() - chipHeight) / 2;
  int x = kInset;
  for (const Token& token : tokens_) {
    const int w = metrics.horizontalAdvance(token.text) + 2 * kPadding;
    rects_.append(QRect(x, top, w, chipHeight));
    x += w + kSpacing;
  }
  const bool editing = editable_ && typing_;
  end_ = x;
  const int needed = x + (editing ? kEditorMinimum : 0);
  maxScroll_ = qMax(0, needed - width());
  // While the user types, the end stays in sight, where the typing goes; otherwise the line
  // keeps its place, and out of the field it shows its first tokens (but a token selected there,
  // by a right click for its menu, stays where the wheel brought it).
  if (editing && editor_->hasFocus() && selectedIndexes().isEmpty())
    scroll_ = maxScroll_;
  else if (!hasFocus() && !editor_->hasFocus() && selectedIndexes().isEmpty())
    scroll_ = 0;
  // Called even when the offset is unchanged: it clamps to the new maximum, places the editor at
  // the new end and repaints.
  scrollTo(scroll_);
}

void TokenField::scrollTo(int offset) {
  scroll_ = qBound(0, offset, maxScroll_);
  if (editable_ && typing_)
    editor_->setGeometry(end_ - scroll_, 0, qMax(kEditorMinimum, width() - end_ + scroll_), height());
  update();
}

void TokenField::showToken(int index) {
  if (index < 0 || index >= rects_.size()) return;
  const QRect r = rects_[index];
  if (r.left() - scroll_ < kInset)
    scrollTo(r.left() - kInset);
  else if (r.right() - scroll_ > width() - kInset)
    scrollTo(r.right() - width() + kInset + 1);
}

void TokenField::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  // The larger axis wins, so an ordinary vertical wheel moves this horizontal line as well.
  const int step = qAbs(delta.x()) > qAbs(delta.y()) ? delta.x() : delta.y();
  // With nothing to scroll the event goes to the base class, which leaves it to the parent, so a
  // page around the field can scroll.
  if (maxScroll_ == 0 || step == 0) return QWidget::wheelEvent(event);
  // One usual wheel notch of 120 moves the line by 30 pixels.
  scrollTo(scroll_ - step / 4);
  event->accept();
}

void TokenField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutTokens();
}

void TokenField::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    editor_->setFont(font());
    layoutTokens();
  }
  if (event->type() == QEvent::PaletteChange) {
    // The editor takes on the new colors, but its Base must be made transparent again, or it would
    // paint a background over the field.
    QPalette own = palette();
    own.setColor(QPalette::Base, Qt::transparent);
    editor_->setPalette(own);
  }
}

void TokenField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette colors = palette();
  const QColor base = colors.color(QPalette::Base);
  const QColor chip = mixed(base, colors.color(QPalette::Highlight), 0.22);
  const QColor edge = mixed(base, colors.color(QPalette::Highlight), 0.5);
  const QColor text =
      isEnabled() ? colors.color(QPalette::Text) : colors.color(QPalette::Disabled, QPalette::Text);
  painter.setFont(font());
  for (int i = 0; i < count(); ++i) {
    // Half a pixel in on each side puts the one pixel outline on pixel centers, so it is drawn
    // sharp and inside the chip.
    const QRectF r = QRectF(tokenRect(i)).adjusted(0.5, 0.5, -0.5, -0.5);
    if (r.right() < 0 || r.left() > width()) continue;
    const bool selected = tokens_[i].selected;
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(path, selected ? colors.color(QPalette::Highlight) : chip);
    if (!selected) {
      painter.setPen(QPen(edge, 1));
      painter.drawPath(path);
    }
    painter.setPen(selected ? colors.color(QPalette::HighlightedText) : text);
    painter.drawText(r, Qt::AlignCenter, tokens_[i].text);
  }
}

// Mouse ----------------------------------------------------------------------------------------

void TokenField::mousePressEvent(QMouseEvent* event) {
  const int index = tokenAt(event->position().toPoint());
  // Reset before any return, so a right click or a click beside the chips leaves no earlier press
  // for the move and release handlers.
  pressed_ = -1;
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (editor_->isVisible()) editor_->setFocus(Qt::MouseFocusReason);
  if (index < 0) {
    clearSelection();
    return;
  }
  pressAt_ = event->position().toPoint();
  pressed_ = index;
  if (event->modifiers() & Qt::ControlModifier) {
    tokens_[index].selected = !tokens_[index].selected;
    anchor_ = index;
    update();
  } else if ((event->modifiers() & Qt::ShiftModifier) && anchor_ >= 0) {
    QList<int> range;
    for (int i = qMin(anchor_, index); i <= qMax(anchor_, index); ++i) range.append(i);
    // setSelectedIndexes would move the anchor to the start of the range. Kept at 4, a Shift click
    // on 2 selects 2 to 4 and a following one on 6 selects 4 to 6.
    const int anchor = anchor_;
    setSelectedIndexes(range);
    anchor_ = anchor;
  } else if (!tokens_[index].selected) {
    // A press on a token already selected changes nothing yet, so a drag can carry the whole
    // selection; without a drag, the release narrows it to this token.
    selectOnly(index);
  }
  showToken(index);
}

void TokenField::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before the drag, so that a release afterwards does not reduce the selection to the
  // pressed token.
  pressed_ = -1;
  startDrag();
}

void TokenField::mouseReleaseEvent(QMouseEvent* event) {
  // A click on one of several selected tokens leaves that one alone selected.
  if (pressed_ >= 0 && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
    selectOnly(pressed_);
  pressed_ = -1;
}

void TokenField::contextMenuEvent(QContextMenuEvent* event) {
  const int index = tokenAt(event->pos());
  if (index < 0) return;
  // A right click inside a selection keeps it; elsewhere it selects the clicked token, so the menu
  // always belongs to a selected one.
  if (!tokens_[index].selected) selectOnly(index);
  TokenFieldDelegate& answer = delegate ? *delegate : plainDelegate();
  const QVariant object = tokens_[index].object;
  if (!answer.hasMenuForRepresentedObject(this, object)) return;
  // Set before the menu is asked for, so the delegate can read menuPosition() while building it.
  menuPosition_ = event->pos();
  QMenu* menu = answer.menuForRepresentedObject(this, object);
  if (!menu) return;
  // popup() returns at once, so the menu has to delete itself on closing; menu_ is a QPointer and
  // becomes null then.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu_ = menu;
  menu->popup(event->globalPos());
}

void TokenField::startDrag() {
  const QList<int> selected = selectedIndexes();
  if (selected.isEmpty()) return;
  auto* data = new QMimeData;
  QStringList texts;
  QList<QUrl> files;
  for (int i : selected) {
    texts.append(tokens_[i].text);
    const QVariant& object = tokens_[i].object;
    // Tokens that are not links travel in the text only, while links are in both the text and the
    // URL list.
    if (object.typeId() == QMetaType::QUrl) files.append(object.toUrl());
  }
  data->setText(texts.join(QStringLiteral(", ")));
  if (!files.isEmpty()) data->setUrls(files);
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  const QRect first = tokenRect(selected.first());
  // The pixmap is sized in device pixels: a 56 by 20 chip at ratio 2 needs 112 by 40. Only the
  // first selected token is pictured, though the drag carries them all.
  QPixmap picture(first.size() * devicePixelRatioF());
  picture.setDevicePixelRatio(devicePixelRatioF());
  picture.fill(Qt::transparent);
  render(&picture, QPoint(), QRegion(first));
  drag->setPixmap(picture);
  // Blocks until the drag ends. Only copying is offered, so the tokens stay in the field whatever
  // the target does.
  drag->exec(Qt::CopyAction);
}

// The tokens the files of a drag would give, after the owner's word: none refuses the drag,
// which then goes on to the widgets under the field (the page may take the files).
QVariantList TokenField::droppedObjects(const QMimeData* data) {
  const QList<QUrl> files = localFiles(data);
  if (!editable_ || files.isEmpty()) return {};
  TokenFieldDelegate& answer = delegate ? *delegate : plainDelegate();
  return answer.shouldAddObjects(this, answer.objectsForDroppedFiles(this, files), count());
}

void TokenField::dragEnterEvent(QDragEnterEvent* event) {
  // Asked once per drag: the owner may look at each file.
  takesDrag_ = event->source() != this && !droppedObjects(event->mimeData()).isEmpty();
  if (takesDrag_)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TokenField::dragMoveEvent(QDragMoveEvent* event) {
  if (takesDrag_)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TokenField::dropEvent(QDropEvent* event) {
  const QVariantList objects = droppedObjects(event->mimeData());
  if (objects.isEmpty()) return event->ignore();
  addObjects(objects, count());
  event->acceptProposedAction();
}

// Keyboard -------------------------------------------------------------------------------------

void TokenField::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Covers focus that lands on the field itself rather than going through the proxy; with a hidden
  // editor the field keeps it.
  if (editor_->isVisible()) editor_->setFocus(event->reason());
}

void TokenField::keyPressEvent(QKeyEvent* event) {
  if (!editorKey(event)) QWidget::keyPressEvent(event);
}

bool TokenField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    // True stops the event here, and false lets the line edit handle the key as usual.
    if (event->type() == QEvent::KeyPress) return editorKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::ContextMenu) {
      editorMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    }
    // Leaving the field ends the token being typed, unless it is the completion list taking over.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      tokenizeEditingText();
      clearSelection();
      // Comes last, because the calls above may lay the line out again; the field then shows its
      // first tokens.
      scrollTo(0);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Returning false leaves the text to the caller's ordinary paste, so single words go into the
// editor as usual.
bool TokenField::pasteList(const QString& text) {
  if (!isList(text) || !editable_ || !typing_) return false;
  // The list goes in where the cursor is, over the selection, and the text already in the editor
  // (half typed, or left from an earlier paste) is taken apart with it.
  QString whole = editor_->text();
  const int at = editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
  // Pasting "x, y" between the letters of "ab" gives "ax, yb", which is taken apart as ax and yb.
  whole.replace(at, editor_->hasSelectedText() ? editor_->selectionLength() : 0, text);
  editor_->clear();
  completer_->popup()->hide();
  TokenFieldDelegate& answer = delegate ? *delegate : plainDelegate();
  // A piece the owner refuses stays as text to mend, rather than vanish.
  QStringList refused;
  for (const QString& piece : listPieces(whole)) {
    const QVariant object = answer.representedObjectForEditingString(this, piece);
    const int before = count();
    if (object.isValid()) addObjects({object}, count());
    // An unchanged count catches both kinds of refusal: no valid object, and an object that
    // shouldAddObjects turned down.
    if (count() == before) refused.append(piece);
  }
  editor_->setText(refused.join(QStringLiteral(", ")));
  return true;
}

void TokenField::editorMenu(QPoint globalPos) {
  // The editor's own menu, whose Paste takes a list apart as the paste key does.
  QMenu* menu = editor_->createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (QAction* action : menu->actions()) {
    // Named in newer Qt; in older ones known by the paste key its text shows.
    const bool paste =
        action->objectName() == QLatin1String("edit-paste") ||
        action->text().endsWith(u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText));
    if (!paste) continue;
    // Without this the editor's own paste would run as well and insert the list as text.
    disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, [this] {
      if (!pasteList(QApplication::clipboard()->text())) editor_->paste();
    });
  }
  menu->popup(globalPos);
}

// True means the key is used up. Both the event filter and keyPressEvent rely on that to decide
// whether the ordinary handling follows.
bool TokenField::editorKey(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) return pasteList(QApplication::clipboard()->text());
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const QList<int> selected = selectedIndexes();
  // Left and Backspace move from the text to the tokens only from here, with the cursor at the
  // front and no text selected; otherwise they edit the text.
  const bool atStart = editor_->cursorPosition() == 0 && !editor_->hasSelectedText();
  switch (event->key()) {
    case Qt::Key_Comma:
      // The comma is used up even when the editor is empty, so a typed one never appears in the
      // text.
      tokenizeEditingText();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!editor_->text().trimmed().isEmpty()) {
        tokenizeEditingText();
        return true;
      }
      Q_EMIT returnPressed();
      return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (!selected.isEmpty()) {
        removeSelectedTokens();
        return true;
      }
      if (event->key() == Qt::Key_Backspace && atStart && count() > 0) {
        // The first Backspace only selects the last token; a second one finds it selected and
        // removes it.
        selectOnly(count() - 1);
        return true;
      }
      return false;
    case Qt::Key_Left: {
      if (!atStart || count() == 0) return false;
      if (selected.isEmpty()) {
        selectOnly(count() - 1);
      } else if (selected.first() > 0) {
        // With token 2 selected, Left gives 1 alone and Shift+Left gives 1 and 2. Prepending keeps
        // the list in ascending order.
        QList<int> next = shift ? selected : QList<int>();
        next.prepend(selected.first() - 1);
        setSelectedIndexes(next);
      } else if (!shift) {
        selectOnly(0);
      }
      showToken(selectedIndexes().value(0, -1));
      return true;
    }
    case Qt::Key_Right: {
      if (selected.isEmpty()) return false;
      if (selected.last() + 1 >= count()) {
        // Past the last token: back to the text.
        if (!shift) clearSelection();
      } else {
        QList<int> next = shift ? selected : QList<int>();
        next.append(selected.last() + 1);
        setSelectedIndexes(next);
        showToken(next.last());
      }
      return true;
    }
    case Qt::Key_A:
      // With text in the editor, Ctrl+A is left to the line edit, which selects that text.
      if ((event->modifiers() & Qt::ControlModifier) && editor_->text().isEmpty() && count() > 0) {
        QList<int> all;
        for (int i = 0; i < count(); ++i) all.append(i);
        setSelectedIndexes(all);
        return true;
      }
      return false;
    case Qt::Key_Escape:
      // An unused Escape is passed on, so that a surrounding dialog can still react to it.
      if (selected.isEmpty()) return false;
      clearSelection();
      return true;
    default:
      return false;
  }
}

// Completion -----------------------------------------------------------------------------------

void TokenField::updateCompletions() {
  const QString text = editor_->text();
  // Without a delegate there is nobody to offer completions, so the plain one is not asked.
  if (text.trimmed().isEmpty() || !delegate) {
    completer_->popup()->hide();
    return;
  }
  const QStringList found = delegate->completionsForSubstring(this, text, count());
  completions_->setStringList(found);
  // A list holding only what was typed offers nothing.
  if (found.isEmpty() || (found.size() == 1 && found.first() == text)) {
    completer_->popup()->hide();
    return;
  }
  // The popup takes its width from this rectangle, so 240 keeps the entries readable when the
  // editor is down to its minimum of 60.
  completer_->complete(QRect(0, 0, qMax(editor_->width(), 240), editor_->height()));
}
