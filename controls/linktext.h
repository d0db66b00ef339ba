#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The link field of the editors: how its text becomes the link that is saved and the link
// that is opened. One rule for the event and the reminder page.
namespace linktext {

// The link as typed, once it reads as a URL: characters that may not stand in a URL are
// encoded, an escape already typed ("%20"), the query ("?") and the fragment ("#") are kept,
// so saving again changes nothing. Empty or unreadable text gives none.
std::optional<QUrl> linkFromText(const QString& text);

// Whether the text begins with a scheme ("https:", "mailto:"); a host with a port
// ("example.org:8080") has none.
bool hasScheme(const QString& text);

// The link the open button hands to the desktop: the typed link, with "https://" in front
// where it has no scheme. Nothing for empty text, for what is no web, mail or telephone link
// after that, and for local files: a link read from a synced calendar must not open one.
std::optional<QUrl> openableLink(const QString& text);

}  // namespace linktext
