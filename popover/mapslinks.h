#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "model/mapplace.h"
#include "popover/popoverhost.h"

// Where an item's place is shown: the desktop's maps application through a geo: link, or one
// of the two web map sites, by the setting "openMapIn" (0, 1, 2).
namespace popover {

using Place = MapPlace;

// The link for a service, or none: a place with neither text nor coordinate, a web site
// without a place text, or an unknown service. A place text without a coordinate is searched
// for by its text.
std::optional<QUrl> mapLink(int service, const Place& place);

// The shortest decimal text that reads back as the same number, "1.0" for a whole one, never
// in exponent form.
QString coordinateText(double value);

// Opens the item's place in the chosen service; nothing when there is no link.
void openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder, PopoverHost* host);
// Opens a place in the service "openMapIn" chooses; false, with nothing done, when it makes
// no link. `willOpen` runs just before the link goes out.
bool openPlace(const Place& place, const std::function<void()>& willOpen = {});

}  // namespace popover
