#include "controls/linktext.h"

#include <QRegularExpression>

namespace linktext {

std::optional<QUrl> linkFromText(const QString& text) {
  const QString typed = text.trimmed();
  if (typed.isEmpty()) return std::nullopt;
  // The tolerant reading encodes what may not stand in a URL (a blank, a lone "%") and keeps
  // everything else as typed.
  const QUrl url(typed, QUrl::TolerantMode);
  if (!url.isValid() || url.isEmpty()) return std::nullopt;
  return url;
}

bool hasScheme(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = scheme.match(text.trimmed());
  if (!match.hasMatch()) return false;
  // "example.org:8080/path" and "localhost:3000": a port, not a scheme.
  static const QRegularExpression port(QStringLiteral("^[0-9]+(/.*)?$"),
                                       QRegularExpression::DotMatchesEverythingOption);
  return !port.match(match.captured(2)).hasMatch();
}

std::optional<QUrl> openableLink(const QString& text) {
  QString typed = text.trimmed();
  if (typed.isEmpty()) return std::nullopt;
  if (!hasScheme(typed)) typed.prepend(QStringLiteral("https://"));
  const std::optional<QUrl> url = linkFromText(typed);
  if (!url) return std::nullopt;
  static const QStringList kSchemes = {"http", "https", "mailto", "tel"};
  if (!kSchemes.contains(url->scheme().toLower())) return std::nullopt;
  if ((url->scheme().compare("http", Qt::CaseInsensitive) == 0 ||
       url->scheme().compare("https", Qt::CaseInsensitive) == 0) &&
      url->host().isEmpty())
    return std::nullopt;
  return url;
}

}  // namespace linktext
