#include "platform/contacts/vcard.h"

#include <QRegularExpression>

namespace contacts {
namespace {

// Long synced files are bounded: a line past this size is not a contact anyone typed.
constexpr qsizetype kMaxLineLength = 64 * 1024;

// Logical lines: a line ends at CR, LF or CRLF, and a line that starts with a blank or a tab
// continues the one before. The joining is done on bytes, so a fold that splits a UTF-8
// letter in two still gives the letter.
QStringList unfoldedLines(const QByteArray& text) {
  QList<QByteArray> lines;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    qsizetype end = i;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    const QByteArrayView line(text.constData() + i, end - i);
    if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
      if (lines.last().size() < kMaxLineLength) lines.last() += line.sliced(1);
    } else {
      lines << line.first(std::min(line.size(), kMaxLineLength)).toByteArray();
    }
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
    i = end + 1;
  }
  QStringList decoded;
  decoded.reserve(lines.size());
  for (const QByteArray& line : lines) decoded << QString::fromUtf8(line);
  return decoded;
}

// A content line's name (without its group) and value. Parameter values may be quoted, and a
// quoted value may hold ':' and ';' ("ADR;LABEL=\"Mail Drop: TNE QB\";GEO=\"geo:1,2\":…").
struct ContentLine {
  QString name, value;
};

std::optional<ContentLine> contentLine(const QString& line) {
  qsizetype nameEnd = -1;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ';' || c == ':')) {
      if (nameEnd < 0) nameEnd = i;
      if (c == ':') {
        // "item1.ADR" → "ADR": groups say nothing we use, and neither do the parameters.
        const QString name = line.left(nameEnd).section('.', -1).toUpper();
        return ContentLine{name, line.mid(i + 1)};
      }
    }
  }
  return std::nullopt;
}

// A value's components, split at unescaped `separator`, each unescaped.
QStringList components(const QString& value, QChar separator) {
  QStringList parts{QString()};
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const QChar next = value[++i];
      parts.last() += (next == 'n' || next == 'N') ? QChar('\n') : next;
    } else if (c == separator) {
      parts << QString();
    } else {
      parts.last() += c;
    }
  }
  return parts;
}

QString text(const QString& value) { return components(value, QChar()).join(QString()); }

std::optional<QDate> birthday(const QString& value) {
  for (const char* format : {"yyyyMMdd", "yyyy-MM-dd"}) {
    const QDate date = QDate::fromString(value.left(QString(format).size()), format);
    if (date.isValid()) return date;
  }
  // Without a year ("--0415" in 4.0, "--04-15" in 3.0), kept in a leap year so 29 February reads.
  static const QRegularExpression noYear("^--(\\d\\d)-?(\\d\\d)$");
  if (const auto match = noYear.match(value); match.hasMatch()) {
    const QDate date(1604, match.captured(1).toInt(), match.captured(2).toInt());
    if (date.isValid()) return date;
  }
  return std::nullopt;
}

void apply(Contact& contact, const QString& name, const QString& value) {
  if (name == "FN") {
    contact.fullName = text(value);
  } else if (name == "N") {
    const QStringList parts = components(value, ';');
    contact.familyName = parts.value(0);
    contact.givenName = parts.value(1);
  } else if (name == "ORG") {
    contact.organizationName = components(value, ';').value(0);
  } else if (name == "EMAIL") {
    contact.emailAddresses << text(value);
  } else if (name == "TEL") {
    contact.phoneNumbers << text(value).remove(QRegularExpression("^tel:"));
  } else if (name == "ADR") {
    // post office box; extended address; street; locality; region; postal code; country
    const QStringList parts = components(value, ';');
    contact.postalAddresses << PostalAddress{parts.value(2), parts.value(3), parts.value(4), parts.value(5),
                                             parts.value(6)};
  } else if (name == "BDAY") {
    contact.birthday = birthday(text(value));
  } else if (name == "UID") {
    contact.identifier = text(value);
  }
}

bool isVCard(const QString& value) { return value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0; }

}  // namespace

QList<Contact> parseVCards(const QByteArray& text) {
  QList<Contact> cards;
  std::optional<Contact> current;
  int nested = 0;  // depth of cards inside the current one (an agent's), which are not contacts
  for (const QString& raw : unfoldedLines(text)) {
    const std::optional<ContentLine> line = contentLine(raw);
    if (!line) continue;
    const bool begin = line->name == "BEGIN" && isVCard(line->value);
    const bool end = line->name == "END" && isVCard(line->value);
    if (current && nested > 0) {
      nested += begin ? 1 : end ? -1 : 0;
    } else if (begin) {
      if (current)
        ++nested;
      else
        current = Contact{};
    } else if (end) {
      if (current) cards << *current;
      current.reset();
    } else if (current) {
      apply(*current, line->name, line->value);
    }
  }
  return cards;
}

}  // namespace contacts
