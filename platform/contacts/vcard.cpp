#include "platform/contacts/vcard.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <cctype>

namespace contacts {
namespace {

// Long synced files are bounded: a line past this size is not a contact anyone typed.
constexpr qsizetype kMaxLineLength = 64 * 1024;

// vCard 2.1 values may be quoted-printable ("ENCODING=QUOTED-PRINTABLE" or the bare
// parameter), with "=" at a line's end as a soft break.
bool isQuotedPrintable(QByteArrayView line) {
  const qsizetype colon = line.indexOf(':');
  const QByteArray head = (colon < 0 ? line : line.first(colon)).toByteArray().toUpper();
  return head.contains("QUOTED-PRINTABLE");
}

// Logical lines: a line ends at CR, LF or CRLF, and a line that starts with a blank or a tab
// continues the one before, as does every line after a quoted-printable soft break. The
// joining is done on bytes, so a fold that splits a UTF-8 letter in two still gives the letter.
QList<QByteArray> unfoldedLines(const QByteArray& text) {
  QList<QByteArray> lines;
  qsizetype i = 0;
  const qsizetype n = text.size();
  bool softBreak = false;
  while (i < n) {
    qsizetype end = i;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    const QByteArrayView line(text.constData() + i, end - i);
    if (softBreak) {
      lines.last().chop(1);
      if (lines.last().size() < kMaxLineLength)
        lines.last() += line.first(std::min(line.size(), kMaxLineLength));
    } else if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
      if (lines.last().size() < kMaxLineLength) lines.last() += line.sliced(1);
    } else {
      lines << line.first(std::min(line.size(), kMaxLineLength)).toByteArray();
    }
    softBreak = lines.last().endsWith('=') && isQuotedPrintable(lines.last());
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
    i = end + 1;
  }
  return lines;
}

QByteArray fromQuotedPrintable(QByteArrayView value) {
  QByteArray bytes;
  bytes.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == '=' && i + 2 < value.size() && std::isxdigit(uchar(value[i + 1])) &&
        std::isxdigit(uchar(value[i + 2]))) {
      bytes += char(value.sliced(i + 1, 2).toByteArray().toInt(nullptr, 16));
      i += 2;
    } else if (value[i] != '=' || i + 1 < value.size()) {  // a last "=" is a soft break
      bytes += value[i];
    }
  }
  return bytes;
}

// A content line's name (without its group) and value. Parameter values may be quoted, and a
// quoted value may hold ':' and ';' ("ADR;LABEL=\"Mail Drop: TNE QB\";GEO=\"geo:1,2\":…").
// A quoted-printable value is decoded in the charset its line names (UTF-8 without one).
struct ContentLine {
  QString name, value;
};

QString decodedValue(const QByteArray& head, QByteArrayView value) {
  if (!isQuotedPrintable(head)) return QString::fromUtf8(value);
  const QByteArray bytes = fromQuotedPrintable(value);
  QByteArray charset;
  for (const QByteArray& parameter : head.split(';'))
    if (parameter.trimmed().toUpper().startsWith("CHARSET=")) charset = parameter.trimmed().mid(8);
  charset.replace('"', "");
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) {
      QString text = decoder.decode(bytes);
      if (!decoder.hasError()) return text;
    }
  }
  return QString::fromUtf8(bytes);
}

std::optional<ContentLine> contentLine(const QByteArray& line) {
  qsizetype nameEnd = -1;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ';' || c == ':')) {
      if (nameEnd < 0) nameEnd = i;
      if (c == ':') {
        // "item1.ADR" → "ADR": groups say nothing we use; of the parameters, only the encoding.
        const QString name = QString::fromUtf8(line.left(nameEnd)).section('.', -1).toUpper();
        return ContentLine{name, decodedValue(line.left(i), QByteArrayView(line).sliced(i + 1))};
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
  for (const QByteArray& raw : unfoldedLines(text)) {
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
