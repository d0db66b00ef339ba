/*
 * Converts between metres and degrees on a spherical Earth and puts a placemark's address on one
 * line, keeping no state between calls.
 */
#include "platform/maps/mapitem.h"

#include <QRegularExpression>
#include <QtMath>

namespace maps {
namespace {
constexpr double kEarthRadius = 6371008.8;
constexpr double kMetresPerDegree = kEarthRadius * M_PI / 180.0;
}  // namespace

Region regionAround(Coordinate center, double northSouthMetres, double eastWestMetres) {
  if (!isValid(center)) return {};
  // A degree of longitude shrinks with the cosine of the latitude: at 60°, 1000 m is about 0.009°
  // north to south but 0.018° east to west. The floor of 1e-6 keeps the division finite at the
  // poles.
  const double cosine = std::max(std::cos(qDegreesToRadians(center.latitude)), 1e-6);
  return {center, northSouthMetres / kMetresPerDegree, eastWestMetres / (kMetresPerDegree * cosine)};
}

double distance(Coordinate a, Coordinate b) {
  const double lat1 = qDegreesToRadians(a.latitude), lat2 = qDegreesToRadians(b.latitude);
  const double dLat = lat2 - lat1, dLon = qDegreesToRadians(b.longitude - a.longitude);
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can lift the root just above 1 for opposite points, where asin would give NaN.
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

QString addressText(const Placemark& placemark) {
  if (!placemark.formattedAddressLines.isEmpty()) return placemark.formattedAddressLines.join(", ");
  if (!placemark.postalAddress) return {};
  const PostalAddress& a = *placemark.postalAddress;
  // Mailing order: street; postal code and city; state; country.
  QStringList lines;
  // A blank postal code or city drops out here, so no stray space is left.
  const QString cityLine = QStringList{a.postalCode, a.city}.filter(QRegularExpression("\\S")).join(' ');
  for (const QString& line : {a.street, cityLine, a.state, a.country})
    if (!line.trimmed().isEmpty()) lines << line.trimmed();
  return lines.join(", ");
}

}  // namespace maps
