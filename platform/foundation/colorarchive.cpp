/*
 * Turns a QColor into a short tagged byte string and back, keeping its colour model. Both
 * directions take the number of components from `componentCount`, so the length follows from the
 * model byte: 38 bytes with four components, 46 for CMYK. Decoding checks the header, the exact
 * length and then the values before it builds a colour.
 */
#include "platform/foundation/colorarchive.h"

#include <QDataStream>
#include <QIODevice>
#include <array>
#include <cmath>

namespace foundation {
namespace {

constexpr char kMagic[4] = {'Q', 'C', 'L', 'R'};
constexpr quint8 kVersion = 1;

// Gives 0 for a model that has no stored form, which `decodeColor` uses to reject it.
int componentCount(QColor::Spec model) {
  switch (model) {
    case QColor::Rgb:
    case QColor::ExtendedRgb:
    case QColor::Hsv:
    case QColor::Hsl:
      return 4;
    case QColor::Cmyk:
      return 5;
    default:
      return 0;
  }
}

bool inUnitRange(double d) { return d >= 0.0 && d <= 1.0; }

// The components a colour of this model may carry; keeps QColor from clamping or
// silently switching model on what it is handed.
bool valid(QColor::Spec model, const std::array<double, 5>& c) {
  // Extended RGB has no range check on red, green and blue below, so this loop is what keeps NaN
  // and infinity out of them.
  const int n = componentCount(model);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(c[i])) return false;
  }
  switch (model) {
    // Red, green and blue may lie outside 0 to 1 here, 1.2 for example; only alpha is bounded.
    case QColor::ExtendedRgb:
      return inUnitRange(c[3]);
    case QColor::Hsv:
    case QColor::Hsl:
      return (c[0] == -1.0 || inUnitRange(c[0])) && inUnitRange(c[1]) && inUnitRange(c[2]) &&
             inUnitRange(c[3]);
    default:
      for (int i = 0; i < n; ++i) {
        if (!inUnitRange(c[i])) return false;
      }
      return true;
  }
}

}  // namespace

QByteArray encodeColor(const QColor& color) {
  const QColor::Spec model = color.spec();
  // The getters fill floats; each is widened to a double when written, so the stored values carry
  // float precision.
  std::array<float, 5> c{};
  switch (model) {
    case QColor::Rgb:
    case QColor::ExtendedRgb:
      color.getRgbF(&c[0], &c[1], &c[2], &c[3]);
      break;
    case QColor::Hsv:
      color.getHsvF(&c[0], &c[1], &c[2], &c[3]);
      break;
    case QColor::Hsl:
      color.getHslF(&c[0], &c[1], &c[2], &c[3]);
      break;
    case QColor::Cmyk:
      color.getCmykF(&c[0], &c[1], &c[2], &c[3], &c[4]);
      break;
    default:
      return {};
  }
  QByteArray out;
  QDataStream stream(&out, QIODevice::WriteOnly);
  stream.setByteOrder(QDataStream::BigEndian);
  stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
  stream.writeRawData(kMagic, sizeof kMagic);
  stream << kVersion << static_cast<quint8>(model);
  for (int i = 0; i < componentCount(model); ++i) stream << static_cast<double>(c[i]);
  return out;
}

std::optional<QColor> decodeColor(const QByteArray& data) {
  // The six header bytes must be there before the version and model bytes are read by index.
  if (data.size() < 6 || !data.startsWith(QByteArray(kMagic, sizeof kMagic))) return std::nullopt;
  const auto version = static_cast<quint8>(data[4]);
  const auto rawModel = static_cast<quint8>(data[5]);
  if (rawModel > QColor::ExtendedRgb) return std::nullopt;  // before the cast: no enum out of its range
  const auto model = static_cast<QColor::Spec>(rawModel);
  const int n = componentCount(model);
  // Model byte 0 (`QColor::Invalid`) passes the check above and is stopped here by its count of 0.
  // The length must match exactly, so trailing bytes are refused as well as missing ones.
  if (version != kVersion || n == 0 || data.size() != 6 + n * 8) return std::nullopt;

  QDataStream stream(data.sliced(6));
  stream.setByteOrder(QDataStream::BigEndian);
  stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
  std::array<double, 5> c{};
  for (int i = 0; i < n; ++i) stream >> c[i];
  if (stream.status() != QDataStream::Ok || !valid(model, c)) return std::nullopt;

  QColor color;
  switch (model) {
    case QColor::Rgb:
      color.setRgbF(c[0], c[1], c[2], c[3]);
      break;
    case QColor::ExtendedRgb:
      color = QColor::fromRgbF(c[0], c[1], c[2], c[3]);
      // `fromRgbF` picks plain RGB when all components lie within 0 to 1, so the colour is
      // converted back to the model that was stored.
      if (color.spec() != QColor::ExtendedRgb) color = color.toExtendedRgb();
      break;
    case QColor::Hsv:
      color.setHsvF(c[0], c[1], c[2], c[3]);
      break;
    case QColor::Hsl:
      color.setHslF(c[0], c[1], c[2], c[3]);
      break;
    // Only CMYK gets here, as models without components were turned away above.
    default:
      color.setCmykF(c[0], c[1], c[2], c[3], c[4]);
      break;
  }
  return color;
}

}  // namespace foundation
