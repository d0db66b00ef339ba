/*
 * Three independent text helpers: shortening around a filler, filling printf-style formats and
 * flattening a name to one line. truncate counts and cuts in grapheme clusters, so an accented
 * letter or a composed emoji is not split.
 */
#include "model/texthelpers.h"

#include <QTextBoundaryFinder>
#include <cmath>

namespace {

// Each boundary closes the piece begun at the previous one; an empty text gives an empty list.
QStringList graphemes(const QString& text) {
  QStringList out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype from = 0;
  while (finder.toNextBoundary() != -1) {
    out.append(text.mid(from, finder.position() - from));
    from = finder.position();
  }
  return out;
}

QString joined(const QStringList& parts, qsizetype from, qsizetype count) {
  QString out;
  for (qsizetype i = from; i < from + count; ++i) out += parts[i];
  return out;
}

}  // namespace

QString truncate(const QString& text, int n, TruncationPosition position, const QString& filler) {
  const QStringList chars = graphemes(text);
  if (n < 0 || chars.size() <= n) return text;
  switch (position) {
    case TruncationPosition::middle: {
      // With n 10 and a filler of one character, k is 9: 5 characters of head and 4 of tail. A
      // filler longer than n makes k 0 and leaves the filler alone.
      const int k = std::max(0, n - static_cast<int>(graphemes(filler).size()));
      const int headCount = static_cast<int>(std::ceil(k / 2.0f));
      const int tailCount = static_cast<int>(std::floor(k / 2.0f));
      return joined(chars, 0, headCount) + filler + joined(chars, chars.size() - tailCount, tailCount);
    }
    case TruncationPosition::tail:
      return joined(chars, 0, n) + filler;
    case TruncationPosition::head:
      return filler + joined(chars, chars.size() - n, n);
  }
  return text;
}

// Works in one pass and does not scan inserted arguments, so a "%d" inside an argument stays text.
QString fillFormat(const QString& format, const QStringList& args) {
  QString out;
  out.reserve(format.size() + 16);
  qsizetype next = 0;
  const qsizetype n = format.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = format[i];
    if (c != u'%' || i + 1 >= n) {
      out += c;
      continue;
    }
    if (format[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    qsizetype j = i + 1;
    qsizetype index = -1;
    qsizetype k = j;
    while (k < n && format[k].isDigit()) ++k;
    // Digits count as an argument number only before "$": "%2$@" gives index 1. In "%5d" j stays
    // on the digit, so the check below copies the percent sign as plain text.
    if (k > j && k < n && format[k] == u'$') {
      index = format.mid(j, k - j).toInt() - 1;
      j = k + 1;
    }
    while (j < n && format[j] == u'l') ++j;
    if (j >= n || (format[j] != u'd' && format[j] != u'@' && format[j] != u'i')) {
      out += c;
      continue;
    }
    // Numbered placeholders do not advance `next`.
    if (index < 0) index = next++;
    if (index >= 0 && index < args.size())
      out += args[index];
    else
      out += format.mid(i, j + 1 - i);
    i = j;
  }
  return out;
}

QString oneLineName(const QString& text) {
  const auto breaksTheLine = [](char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
  };
  QString out;
  out.reserve(text.size());
  // Goes by whole code points, so surrogate pairs stay together. Each match becomes one space: CR
  // LF leaves two.
  for (const char32_t c : text.toUcs4()) {
    if (breaksTheLine(c))
      out.append(QLatin1Char(' '));
    else
      out.append(QString::fromUcs4(&c, 1));
  }
  return out;
}
