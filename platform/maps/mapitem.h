#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/location/geoclue.h"

namespace maps {

using location::Coordinate;
using location::isValid;
using location::kInvalidCoordinate;

// A postal address in its fields; one set of fields for contacts' and services' addresses.
struct PostalAddress {
  QString street, city, state, postalCode, country;
  bool operator==(const PostalAddress&) const = default;
};

struct Placemark {
  QString name;
  Coordinate coordinate = kInvalidCoordinate;  // invalid for an address not yet geocoded
  QStringList formattedAddressLines;           // as the service writes the address, if it does
  std::optional<PostalAddress> postalAddress;
  QString timeZone;  // the place's zone (an IANA name) where the service tells it, else empty
  bool operator==(const Placemark&) const = default;
};

// A place as the suggestion lists show it: its own name (a contact's, say) over a placemark.
struct MapItem {
  QString name;
  Placemark placemark;
  bool operator==(const MapItem&) const = default;
};

// A centre and a span in degrees; a zero span is no region.
struct Region {
  Coordinate center = kInvalidCoordinate;
  double latitudeDelta = 0;
  double longitudeDelta = 0;
  bool isUsable() const { return isValid(center) && latitudeDelta > 0 && longitudeDelta > 0; }
  bool operator==(const Region&) const = default;
};

// The region `northSouth` by `eastWest` metres around a centre.
Region regionAround(Coordinate center, double northSouthMetres, double eastWestMetres);
// Great-circle distance in metres.
double distance(Coordinate a, Coordinate b);

// The address on one line: the service's lines joined by ", ", else the postal fields.
QString addressText(const Placemark& placemark);

}  // namespace maps
