#include "platform/contacts/vcard.h"

#include <QRegularExpression>

namespace contacts {
namespace {

// Long synced files are bounded: a card past this size is not a contact anyone typed.
constexpr qsizetype kMaxLineLength = 64 * 1024;

// Lines joined across folds (a line break followed by a blank or a tab continues the line).
QStringList unfoldedLines(const QByteArray& text) {
  QStringList lines;
  const QString all = QString::fromUtf8(text);
  for (QString line : all.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
      if (lines.last().size() < kMaxLineLength) lines.last() += line.mid(1);
      continue;
    }
    lines << line;
  }
  return lines;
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

}  // namespace

QList<Contact> parseVCards(const QByteArray& text) {
  QList<Contact> cards;
  std::optional<Contact> current;
  for (const QString& line : unfoldedLines(text)) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) continue;
    // "item1.ADR;TYPE=home" → "ADR": groups and parameters say nothing we use.
    QString name = line.left(colon).section(';', 0, 0).toUpper();
    name = name.section('.', -1);
    const QString value = line.mid(colon + 1);
    if (name == "BEGIN" && value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0) {
      current = Contact{};
    } else if (name == "END" && value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0) {
      if (current) cards << *current;
      current.reset();
    } else if (current) {
      apply(*current, name, value);
    }
  }
  return cards;
}

}  // namespace contacts
