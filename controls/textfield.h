#pragma once

#include <QLineEdit>
#include <QList>
#include <QTextEdit>
#include <QUrl>

class TextField;

// What the editor pages hear from their one-line fields, besides QLineEdit's own signals.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  // true when the field takes the focus; false when editing ends other than by Return.
  virtual void textFieldEditingChanged(TextField* field, bool editing) = 0;
  virtual void textFieldDidReturn(TextField* field) = 0;
  // Qt::Key_Up or Qt::Key_Down; true when the owner handled the key.
  virtual bool textFieldArrowKey(TextField* field, int key) = 0;
};

// The editing shortcuts (Ctrl with A, X, C, V, Z; Ctrl+Shift+Z) handled by the
// widget itself, ahead of any window or menu shortcut on the same keys. Any
// modifier beyond Ctrl (and Shift for redo) leaves the key alone.
enum class EditingShortcut { None, SelectAll, Cut, Copy, Paste, Undo, Redo };
EditingShortcut editingShortcut(int key, Qt::KeyboardModifiers modifiers);

class TextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextField(QWidget* parent = nullptr);

  TextFieldDelegate* customdelegate = nullptr;  // not owned

  // A text the program puts in, shown from its start as a person reads it (setText shows its
  // end, where the cursor goes).
  void showText(const QString& text);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Set by Return, cleared by the next edit: Return already ended the editing.
  bool endedByReturn_ = false;
};

// The notes editor: a grey "Notes" placeholder while empty, links marked and
// reported when clicked, Tab and Shift+Tab move the focus.
class TextView : public QTextEdit {
  Q_OBJECT
 public:
  explicit TextView(QWidget* parent = nullptr);

  // Lines the text needs at 13 px within the width less 10; at least 1.
  int lineCount() const;
  // The links found in the text, in order.
  QList<QUrl> links() const;

 Q_SIGNALS:
  void linkActivated(const QUrl& url);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void setup();
  void markLinks();

  QString placeHolder_;
  QColor placeHolderColor_;
  QList<std::pair<QUrl, std::pair<int, int>>> links_;  // url, (start, length)
};

// The search panel's field: the platform's search line with its clear button.
class SearchField : public QLineEdit {
  Q_OBJECT
 public:
  explicit SearchField(QWidget* parent = nullptr);
};
