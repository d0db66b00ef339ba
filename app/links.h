#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The grammar of "qnby" links and of the desktop search's item identifiers.
namespace links {

using QueryParameters = QHash<QString, QString>;

// A link of the program's scheme, read.
struct Link {
  enum class Path { Show, Add, Other };
  Path path = Path::Other;
  // Name to value, percent-decoded; a name repeated keeps its last value and a name
  // without "=" removes an earlier one. Nothing when no pair is left.
  std::optional<QueryParameters> parameters;
};

// Nothing when the text is not a well-formed "qnby" link (the scheme compared as written),
// or when an escape of its query is not a valid percent-encoded UTF-8 text: a link that
// cannot be read exactly is not guessed at.
std::optional<Link> readLink(const QString& text);

// Percent-decoding that refuses "%" without two hexadecimal digits and invalid UTF-8;
// "+" stays "+".
std::optional<QString> strictPercentDecoded(QStringView text);

// "/add" saves at once whoever sent the link, so its line is bounded: at most
// 1,000 characters and no control characters, bidirectional embeddings, overrides and
// isolates among them.
bool isAcceptableAddQuery(const QString& query);
// A line of nothing but blanks and invisible characters (a zero-width space, a Hangul
// filler) names nothing: it is taken as an empty one.
bool isBlankAddQuery(const QString& query);

// The item an identifier of the desktop search names: kind 0 an event occurrence, 1 a
// reminder. Nothing unless it has at least two fields and its first is a decimal integer.
struct SearchItem {
  qint64 kind = -1;
  QStringList fields;  // all of them, the kind included
};
std::optional<SearchItem> readSearchItemIdentifier(const QString& identifier);

}  // namespace links
