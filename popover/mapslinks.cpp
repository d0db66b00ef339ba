#include "popover/mapslinks.h"

#include <QLocale>

#include "app/appdelegate.h"
#include "model/plistmanager.h"
#include "platform/ui/workspace.h"

namespace popover {

namespace {

const QString kGoogleMaps = QStringLiteral("https://www.google.com");
const QString kHereWeGo = QStringLiteral("https://wego.here.com");

// What a host name may hold: everything else, a blank, "/", "?" and letters beyond ASCII
// included, is written as its UTF-8 bytes in percent escapes.
QString hostEncoded(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,;=:[]"));
}

QString fixedText(double value) { return QString::asprintf("%f", value); }

}  // namespace

std::optional<Place> placeOf(const VMEventPtr& event, const VMReminderPtr& reminder) {
  if (event && event->event) {
    const calendarstore::Event& e = *event->event;
    Place place{e.location, std::nullopt, e.title};
    if (e.structuredLocation) place.coordinate = e.structuredLocation->geoLocation;
    return place;
  }
  if (reminder && reminder->reminder)
    return Place{reminder->reminder->location, reminder->geoLocation, reminder->reminder->title};
  return std::nullopt;
}

QString coordinateText(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  if (!text.contains('.') && !text.contains('e') && !text.contains("inf") && !text.contains("nan"))
    text += QStringLiteral(".0");
  return text;
}

std::optional<QUrl> mapLink(int service, const Place& place) {
  const bool hasText = !place.text.isEmpty();
  if (!place.coordinate && !hasText) return std::nullopt;
  QString link;
  switch (service) {
    case 0:
      if (place.coordinate)
        link =
            QStringLiteral("geo:%1,%2")
                .arg(coordinateText(place.coordinate->latitude), coordinateText(place.coordinate->longitude));
      else
        link = QStringLiteral("geo:0,0?q=") + QString::fromLatin1(QUrl::toPercentEncoding(place.text));
      break;
    case 1: {
      if (!hasText) return std::nullopt;
      const QString text = hostEncoded(place.text);
      if (!place.coordinate)
        link = kGoogleMaps + QStringLiteral("/maps?q=") + text;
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
      if (!hasText) return std::nullopt;
      const QString text = hostEncoded(place.text);
      if (!place.coordinate)
        link = kHereWeGo + QStringLiteral("/search/") + text;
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
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

void openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder) {
  const auto place = placeOf(event, reminder);
  if (!place) return;
  const auto link = mapLink(int(PlistManager::shared().defaults().integerForKey("openMapIn")), *place);
  if (!link) return;
  // Closing the popover must not bring the application from before back over the map.
  if (AppDelegate* delegate = AppDelegate::shared()) delegate->setLastApp(std::nullopt);
  ui::Workspace::shared().openURL(*link);
}

}  // namespace popover
