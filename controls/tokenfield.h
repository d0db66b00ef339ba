#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <optional>

class QCompleter;
class QLineEdit;
class QMimeData;
#include <QMenu>
class QStringListModel;
class TokenField;

// What a token field asks its owner. Every call has a plain answer by default: the typed
// text is its own object and is shown as it is, every object is accepted, and no token has
// a menu.
class TokenFieldDelegate {
 public:
  virtual ~TokenFieldDelegate() = default;
  // The completions offered for the text being typed, in the order to show them.
  virtual QStringList completionsForSubstring(TokenField* field, const QString& substring, int tokenIndex);
  // The object a finished piece of text stands for.
  virtual QVariant representedObjectForEditingString(TokenField* field, const QString& editingString);
  // The objects of those about to be added at `index` that may be added.
  virtual QVariantList shouldAddObjects(TokenField* field, const QVariantList& objects, int index);
  // A token's text; none shows the object's own text.
  virtual std::optional<QString> displayStringForRepresentedObject(TokenField* field, const QVariant& object);
  virtual bool hasMenuForRepresentedObject(TokenField* field, const QVariant& object);
  // A new menu for the token, owned by the caller; none for no menu.
  virtual QMenu* menuForRepresentedObject(TokenField* field, const QVariant& object);
  // The objects that files dropped on the field stand for; by default their links.
  virtual QVariantList objectsForDroppedFiles(TokenField* field, const QList<QUrl>& files);
};

// A field of tokens: each a rounded chip showing its object's text, with the object behind
// it. Typing offers the owner's completions; a comma or Return ends a token. Tokens are
// selected with the mouse (Ctrl and Shift add to the selection) and the keyboard (Left and
// Right from the text, Shift to extend, Ctrl+A), removed with Backspace or Delete, dragged out
// as text and file links, and files dropped on the field become tokens.
class TokenField : public QWidget {
  Q_OBJECT

 public:
  explicit TokenField(QWidget* parent = nullptr);

  TokenFieldDelegate* delegate = nullptr;  // not owned; none answers as the defaults do
  int tag = 0;

  QVariantList objectValue() const;
  void setObjectValue(const QVariantList& objects);
  int count() const { return int(tokens_.size()); }
  QString displayString(int index) const { return tokens_.value(index).text; }

  // Positions of the selected tokens, in order.
  QList<int> selectedIndexes() const;
  void setSelectedIndexes(const QList<int>& indexes);
  void clearSelection();
  // Takes the selected tokens out and reports the change.
  void removeSelectedTokens();

  // Ends the text being typed as a token, as a comma does.
  void tokenizeEditingText();

  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  // Without typing the field takes tokens only from its owner and from dropped files.
  bool acceptsTyping() const { return typing_; }
  void setAcceptsTyping(bool typing);
  void setPlaceholderText(const QString& text);

  QLineEdit* editor() const { return editor_; }
  QCompleter* completer() const { return completer_; }
  // Where token `index` is drawn, in the field's coordinates.
  QRect tokenRect(int index) const;
  int tokenAt(QPoint point) const;
  // The point of the last menu request, in the field's coordinates.
  QPoint menuPosition() const { return menuPosition_; }
  // The menu the owner gave for the last right click, while it is open.
  QMenu* openMenu() const { return menu_; }
  // Tokens' texts are asked again (after the owner changed what a token shows).
  void refreshTokens();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  // The user added or removed tokens.
  void tokensChanged();
  // Return with no text left to make a token of.
  void returnPressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Token {
    QVariant object;
    QString text;
    bool selected = false;
  };

  QString textFor(const QVariant& object);
  void addObjects(const QVariantList& objects, int index);
  void updateCompletions();
  void layoutTokens();
  void scrollTo(int offset);
  // Scrolls the line so that token `index` is wholly in sight.
  void showToken(int index);
  QVariantList droppedObjects(const QMimeData* data);
  bool editorKey(QKeyEvent* event);
  // A pasted list becomes a token per piece; false for a text that is no list.
  bool pasteList(const QString& text);
  void editorMenu(QPoint globalPos);
  void selectOnly(int index);
  void startDrag();

  QList<Token> tokens_;
  QList<QRect> rects_;  // in content coordinates, before the scroll offset
  int scroll_ = 0;
  int maxScroll_ = 0;
  int end_ = 0;      // where the tokens end and the typing starts, in content coordinates
  int anchor_ = -1;  // where a Shift selection starts
  QLineEdit* editor_;
  QCompleter* completer_;
  QStringListModel* completions_;
  QPoint pressAt_;
  int pressed_ = -1;
  QPoint menuPosition_;
  QPointer<QMenu> menu_;
  bool editable_ = true;
  bool typing_ = true;
  bool completing_ = false;
  bool takesDrag_ = false;  // the files of the drag over the field become tokens
};
