/*
 * Finds links and telephone numbers in text and gives their places as ranges in the original
 * string. For links, the text is cut at white space, the words lose the punctuation around them,
 * and linkOf() judges from the spelling alone whether one is a full address, a mail address or a
 * bare host name. For telephone numbers a cheap digit count runs first; the libphonenumber matcher
 * then works on a UTF-8 copy, whose byte offsets are turned back into QString positions.
 */
#include "platform/foundation/textdetectors.h"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <QSet>

namespace foundation {

namespace {

bool isClosingBracket(QChar c) { return c == u')' || c == u']' || c == u'}' || c == u'>'; }

QChar openingOf(QChar c) {
  switch (c.unicode()) {
    case u')':
      return u'(';
    case u']':
      return u'[';
    case u'}':
      return u'{';
    default:
      return u'<';
  }
}

// Drops what a sentence puts after a link: stops, commas, quotes, and a closing bracket
// that opens nowhere in the link.
QStringView trimTrailing(QStringView word) {
  // Brackets are counted anew after each cut. In "example.com/a_(b))." the stop goes, then one
  // bracket, since two close and one opens; now the counts match and "example.com/a_(b)" stays
  // whole.
  while (!word.isEmpty()) {
    const QChar last = word.back();
    if (QStringView(u".,;:!?'\"").contains(last)) {
      word.chop(1);
    } else if (isClosingBracket(last) && word.count(openingOf(last)) < word.count(last)) {
      word.chop(1);
    } else {
      break;
    }
  }
  return word;
}

// The ISO code of the United Kingdom is GB, so "uk" would not pass as a territory code and has to
// be listed here.
const QSet<QString>& genericTopLevelDomains() {
  static const QSet<QString> domains{"com",  "org",  "net",    "edu",   "gov",  "mil",  "int", "info",
                                     "biz",  "name", "pro",    "io",    "app",  "dev",  "xyz", "online",
                                     "site", "shop", "blog",   "cloud", "tech", "uk",   "eu",  "museum",
                                     "aero", "coop", "travel", "jobs",  "mobi", "page", "art", "news"};
  return domains;
}

// Letters only, so "3.14" is no host. A two-letter label also passes when it is a territory code:
// "index.de" reads as a host, "file.txt" does not.
bool isTopLevelDomain(QStringView label) {
  if (label.size() < 2) return false;
  for (QChar c : label)
    if (!c.isLetter()) return false;
  const QString lower = label.toString().toLower();
  if (genericTopLevelDomains().contains(lower)) return true;
  return label.size() == 2 && QLocale::codeToTerritory(lower.toUpper()) != QLocale::AnyTerritory;
}

// Letters of any script pass, so "münchen.de" works. The test for an empty label rejects "a..b"
// and must come before front() and back(), which need a character.
bool isHostLabel(QStringView label) {
  if (label.isEmpty() || label.front() == u'-' || label.back() == u'-') return false;
  for (QChar c : label)
    if (!c.isLetterOrNumber() && c != u'-') return false;
  return true;
}

// A host name that reads as one without a scheme: "www." in front or a known last label.
bool isBareHost(QStringView host) {
  const QList<QStringView> labels = host.split(u'.');
  if (labels.size() < 2) return false;
  for (QStringView label : labels)
    if (!isHostLabel(label)) return false;
  return isTopLevelDomain(labels.back()) ||
         (labels.size() >= 3 && labels.front().compare(u"www", Qt::CaseInsensitive) == 0);
}

bool isMailLocalPart(QStringView local) {
  if (local.isEmpty()) return false;
  for (QChar c : local)
    if (!c.isLetterOrNumber() && !QStringView(u"._%+-").contains(c)) return false;
  return true;
}

std::optional<QUrl> linkOf(QStringView word) {
  static const QStringView schemes[] = {u"https://", u"http://", u"ftp://", u"mailto:"};
  for (QStringView scheme : schemes) {
    if (word.startsWith(scheme, Qt::CaseInsensitive) && word.size() > scheme.size()) {
      QUrl url(word.toString(), QUrl::TolerantMode);
      if (url.isValid()) return url;
      return std::nullopt;
    }
  }
  const qsizetype at = word.indexOf(u'@');
  if (at > 0) {
    if (isMailLocalPart(word.first(at)) && isBareHost(word.sliced(at + 1)) &&
        isTopLevelDomain(word.sliced(word.lastIndexOf(u'.') + 1)))
      return QUrl(QStringLiteral("mailto:") + word.toString());
    return std::nullopt;
  }
  // The host ends at the earliest of these marks, so "example.com:8080/a?b" is judged by
  // "example.com" alone, while the URL is built from the whole word.
  qsizetype hostEnd = word.size();
  for (QChar stop : {u'/', u'?', u'#', u':'}) {
    const qsizetype index = word.indexOf(stop);
    if (index >= 0) hostEnd = std::min(hostEnd, index);
  }
  if (!isBareHost(word.first(hostEnd))) return std::nullopt;
  QUrl url(QStringLiteral("http://") + word.toString(), QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

// Whether some stretch of digits and the marks between a number's groups holds enough digits
// for a telephone number. The matcher costs tens of microseconds, and most typed lines hold
// nothing but a time and a date.
bool mayHoldPhoneNumber(const QString& text) {
  constexpr int kShortestNumber = 5;
  int digits = 0;
  for (QChar c : text) {
    if (c.isDigit()) {
      if (++digits >= kShortestNumber) return true;
    } else if (!QStringView(u" -./()+").contains(c)) {
      // Any other character ends the stretch: "17:30, 12/5" gives runs of 2, 2 and 3 digits and is
      // turned down, while "555-0199" passes at its fifth digit.
      digits = 0;
    }
  }
  return false;
}

// A number without a country code can only be read against some region, so a locale that names no
// territory falls back to the United States.
QLocale::Territory regionOf(const QLocale& locale) {
  return locale.territory() == QLocale::AnyTerritory ? QLocale::UnitedStates : locale.territory();
}

}  // namespace

QList<LinkMatch> detectLinks(const QString& text) {
  QList<LinkMatch> links;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && text[i].isSpace()) ++i;
    qsizetype end = i;
    while (end < n && !text[end].isSpace()) ++end;
    qsizetype begin = i;
    while (begin < end && QStringView(u"([{<\"'").contains(text[begin])) ++begin;
    const QStringView word = trimTrailing(QStringView(text).sliced(begin, end - begin));
    if (!word.isEmpty())
      if (std::optional<QUrl> url = linkOf(word)) links.append({{begin, word.size()}, *url});
    i = end;
  }
  return links;
}

std::optional<LinkMatch> firstLink(const QString& text) {
  QList<LinkMatch> links = detectLinks(text);
  if (links.isEmpty()) return std::nullopt;
  return links.first();
}

QList<PhoneMatch> detectPhoneNumbers(const QString& text, const QLocale& locale) {
  using namespace i18n::phonenumbers;
  if (!mayHoldPhoneNumber(text)) return {};
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  const std::string region = QLocale::territoryToCode(regionOf(locale)).toStdString();
  const QByteArray utf8 = text.toUtf8();
  // Local numbers without an area code ("555-0199") are only possible, never valid; numbers
  // written with full stops or slashes only are dates more often than numbers.
  PhoneNumberMatcher matcher(util, utf8.toStdString(), region, PhoneNumberMatcher::POSSIBLE, 1000);
  QList<PhoneMatch> matches;
  while (matcher.HasNext()) {
    PhoneNumberMatch match;
    matcher.Next(&match);
    const QString raw = QString::fromStdString(match.raw_string());
    const bool separatedLikeADate = !raw.contains(u'-') && !raw.contains(u' ') && !raw.contains(u'(') &&
                                    (raw.contains(u'.') || raw.contains(u'/'));
    // A number such as "12.05.2024" must be valid in full, not merely possible, to be kept.
    if (separatedLikeADate && !util.IsValidNumber(match.number())) continue;
    // The matcher counts UTF-8 bytes. Decoding the text before the match gives UTF-16 units: in "é
    // 555-0199" the match starts at byte 3 but at position 2.
    const qsizetype location = QString::fromUtf8(utf8.constData(), match.start()).size();
    matches.append({{location, raw.size()}, raw});
  }
  return matches;
}

std::optional<PhoneMatch> firstPhoneNumber(const QString& text, const QLocale& locale) {
  QList<PhoneMatch> matches = detectPhoneNumbers(text, locale);
  if (matches.isEmpty()) return std::nullopt;
  return matches.first();
}

}  // namespace foundation
