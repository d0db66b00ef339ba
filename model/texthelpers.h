#pragma once

#include <QString>
#include <QStringList>

// Where truncate() cuts: `head` keeps the end, `middle` both ends, `tail` the beginning.
enum class TruncationPosition { head = 0, middle = 1, tail = 2 };

// A text of more than n characters (grapheme clusters) shortened around `filler`. `middle`
// gives n characters in all, the head ⌈(n − filler)/2⌉ and the tail ⌊(n − filler)/2⌋ of them;
// `head` and `tail` keep n characters and add the filler. n must not be negative, and for
// `middle` not smaller than the filler.
QString truncate(const QString& text, int n, TruncationPosition position, const QString& filler);

// Fills a printf-style format as the interface texts carry them: %d, %ld, %lld and %@ take the
// next argument in turn, %1$@ (any type letter) a numbered one, %% is a percent sign. A
// translation may reorder numbered arguments; a missing argument leaves its placeholder.
QString fillFormat(const QString& format, const QStringList& args);

// A name as one line of plain text: control characters (line breaks, tabs, escapes), line and
// paragraph separators and the characters that reorder text become spaces. Calendar names
// pass through it when they are typed, pasted, saved and shown.
QString oneLineName(const QString& text);
