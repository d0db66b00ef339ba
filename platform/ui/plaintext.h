#pragma once

#include <QString>

class QLabel;
class QMessageBox;
class QWidget;

namespace ui {

// Outside text (calendar files, vCards, map answers) shown as it stands. Qt takes a string as
// rich text whenever it looks like markup, and rich text loads every <img src> from the disk: a
// FIFO there blocks the main thread, /dev/zero reads until memory runs out.

// A name read from disk as one line: line breaks, other control characters (ESC) and
// bidirectional embeddings, overrides and isolates become spaces.
QString oneLine(const QString& name);

// A label that shows its text as plain text from the first text on.
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);

// Rich text that shows `text` literally, for what decides by itself (tool tips).
QString escapedRichText(const QString& text);

// A menu entry's text: one line, with "&" shown rather than taken as a mnemonic.
QString menuText(const QString& text);

// Sets a message box's text and informative text as plain text.
void setPlainTexts(QMessageBox* box, const QString& text, const QString& informative);

}  // namespace ui
