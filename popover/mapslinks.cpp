/*
 * Turns a place into a link for one of three map services and hands it to the desktop.
 * openInMaps() finds the place of an event or reminder and passes it to openPlace(), which reads
 * the service from the setting "openMapIn" and opens what mapLink() builds for it. Text goes
 * through the encoders first, because the finished link is parsed strictly.
 */
#include "popover/mapslinks.h"

#include <QLocale>

#include "model/plistmanager.h"
#include "platform/ui/workspace.h"
#include "popover/loadspans.h"

namespace popover {

namespace {

const QString kGoogleMaps = QStringLiteral("https://www.google.com");
const QString kHereWeGo = QStringLiteral("https://wego.here.com");

// What a host name may hold: everything else, a blank, "/", "?" and letters beyond ASCII
// included, is written as its UTF-8 bytes in percent escapes.
QString hostEncoded(const QString& text) {
  // The listed marks stay as they are, besides the letters, digits, "-", ".", "_" and "~" that are
  // not escaped anyway. "Café/Bar" becomes "Caf%C3%A9%2FBar", so a slash in the text starts no new
  // path segment.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,;=:[]"));
}

// A search text as one query value: "&", "+", "=" and "#" would end it or read as a blank.
QString queryEncoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Six decimals whatever the value: 52.5 gives "52.500000".
QString fixedText(double value) { return QString::asprintf("%f", value); }

}  // namespace

QString coordinateText(double value) { return plainDecimal(value); }

std::optional<QUrl> mapLink(int service, const Place& place) {
  const bool hasText = !place.text.isEmpty();
  // Either half of a place is enough for all three services. Past this line a missing coordinate
  // means that the text is not empty, which the search links below rely on.
  if (!place.coordinate && !hasText) return std::nullopt;
  QString link;
  switch (service) {
    case 0:
      // A coordinate wins and the text is left out; "Main St 5" alone gives
      // "geo:0,0?q=Main%20St%205".
      if (place.coordinate)
        link =
            QStringLiteral("geo:%1,%2")
                .arg(coordinateText(place.coordinate->latitude), coordinateText(place.coordinate->longitude));
      else
        link = QStringLiteral("geo:0,0?q=") + queryEncoded(place.text);
      break;
    case 1: {
      // The escaped text is joined with "+": a later arg() would take an escape such as "%20" for
      // a place marker.
      const QString text = hostEncoded(place.text);
      if (!place.coordinate)
        link = kGoogleMaps + QStringLiteral("/maps?q=") + queryEncoded(place.text);
      else if (text.isEmpty())
        link = kGoogleMaps +
               QStringLiteral("/maps?q=%1,%2")
                   .arg(fixedText(place.coordinate->latitude), fixedText(place.coordinate->longitude));
      else
        link = kGoogleMaps + QStringLiteral("/maps/place/") + text + QStringLiteral("/@") +
               coordinateText(place.coordinate->latitude) + "," + coordinateText(place.coordinate->longitude);
      break;
    }
    case 2: {
      // With a coordinate, an empty text gives "/?map=" and the text "Cafe" gives
      // "/directions/mix/Cafe?map=".
      const QString text = hostEncoded(place.text);
      if (!place.coordinate)
        link = kHereWeGo + QStringLiteral("/search/") + queryEncoded(place.text);
      else
        link = kHereWeGo +
               (text.isEmpty() ? QStringLiteral("/") : QStringLiteral("/directions/mix/") + text) +
               QStringLiteral("?map=") + coordinateText(place.coordinate->latitude) + "," +
               coordinateText(place.coordinate->longitude) + QStringLiteral(",15,normal");
      break;
    }
    default:
      return std::nullopt;
  }
  // Strict parsing corrects nothing, so a character left unescaped by mistake yields no link
  // instead of a changed one.
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

// A null host only skips the notice; the map still opens.
void openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder, PopoverHost* host) {
  const auto place = mapPlaceOf(event, reminder);
  if (!place) return;
  // Closing the popover must not bring the application from before back over the map.
  openPlace(*place, [host] {
    if (host) host->forgetLastApp();
  });
}

bool openPlace(const Place& place, const std::function<void()>& willOpen) {
  const auto link = mapLink(int(PlistManager::shared().defaults().integerForKey("openMapIn")), place);
  if (!link) return false;
  // Called only once a link exists, so a place without one leaves the host's state alone. It has
  // run even if openURL() then reports a failure.
  if (willOpen) willOpen();
  return ui::Workspace::shared().openURL(*link);
}

}  // namespace popover
