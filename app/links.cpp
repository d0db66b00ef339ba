/*
 * Turns a link, or an identifier of the desktop's search, into a small struct, and judges the line
 * an add link brings. readLink() checks the text as a whole first, then passes the names and
 * values of its query through strictPercentDecoded(); one that cannot be decoded refuses the whole
 * link. The functions share no state, and the readers report a refusal as an empty optional.
 */
#include "app/links.h"

#include <unicode/uchar.h>

#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

#include "platform/ui/singleinstance.h"

namespace links {

namespace {

int hexValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<QString> strictPercentDecoded(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'%') {
      bytes.append(QStringView(&c, 1).toUtf8());
      continue;
    }
    // Both digits must lie inside the text: "%41" has its last at index 2 of 3, while "%4" ends
    // too early and is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // Escapes give bytes, not characters: "%C3%A9" adds two bytes that make one "é", so decoding
    // waits for the whole text.
    bytes.append(char(high * 16 + low));
    i += 2;
  }
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() converts when it is assigned to the QString, so hasError() has its answer only after
  // this line.
  QString decoded = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return decoded;
}

std::optional<Link> readLink(const QString& text) {
  // Lone surrogates stand for bytes of no character in the link as it came.
  if (!QStringView(text).isValidUtf16()) return std::nullopt;
  if (!ui::isLinkOfScheme(text, QStringLiteral("qnby"))) return std::nullopt;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  Link link;
  const QString path = url.path(QUrl::FullyDecoded);
  if (path == u"/show")
    link.path = Link::Path::Show;
  else if (path == u"/add")
    link.path = Link::Path::Add;

  if (!url.hasQuery()) return link;
  QueryParameters parameters;
  // Kept encoded until it is split, so that "a=b%26c" stays one pair with the value "b&c".
  const QString query = url.query(QUrl::FullyEncoded);
  for (QStringView item : QStringView(query).split(u'&', Qt::SkipEmptyParts)) {
    const qsizetype equals = item.indexOf(u'=');
    const auto name = strictPercentDecoded(equals < 0 ? item : item.left(equals));
    if (!name) return std::nullopt;
    if (equals < 0) {
      parameters.remove(*name);
      continue;
    }
    const auto value = strictPercentDecoded(item.mid(equals + 1));
    if (!value) return std::nullopt;
    parameters.insert(*name, *value);
  }
  if (!parameters.isEmpty()) link.parameters = std::move(parameters);
  return link;
}

bool isAcceptableAddQuery(const QString& query) {
  if (query.size() > 1000) return false;
  for (QChar c : query) {
    if (c.category() == QChar::Other_Control) return false;
    // Embeddings, overrides and isolates can make a title read backwards.
    const char16_t u = c.unicode();
    if ((u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069)) return false;
  }
  return true;
}

bool isBlankAddQuery(const QString& query) {
  // Whole code points, as half of a surrogate pair tells nothing of its character. An empty line
  // passes too: all_of() is true of no elements.
  const auto codePoints = query.toUcs4();
  return std::all_of(codePoints.begin(), codePoints.end(), [](char32_t c) {
    // The Hangul fillers and the braille blank draw nothing yet count as letters, so a
    // title made of them looks empty; the ignorables cover them and the joiners alike.
    return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format || c == U'\u2800' ||
           u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
  });
}

std::optional<SearchItem> readSearchItemIdentifier(const QString& identifier) {
  SearchItem item;
  // An event's start has a dot of its own, so "0.A.700000000.0" gives four fields, not three.
  item.fields = identifier.split(u'.');
  if (item.fields.size() < 2) return std::nullopt;
  bool ok = false;
  item.kind = item.fields.first().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return item;
}

}  // namespace links
