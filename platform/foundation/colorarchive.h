#pragma once

#include <QByteArray>
#include <QColor>
#include <optional>

namespace foundation {

// Colours kept in the settings: the colour's model (QColor::Spec: RGB, extended RGB, HSV, HSL or
// CMYK) and its components as doubles, in a small fixed binary form:
//   "QCLR", version byte, model byte, then the components (big-endian IEEE doubles):
//   rgb/extended rgb: red green blue alpha; hsv: hue saturation value alpha;
//   hsl: hue saturation lightness alpha; cmyk: cyan magenta yellow black alpha.
// Hue is -1 for achromatic colours. An invalid colour encodes to empty data.
QByteArray encodeColor(const QColor& color);

// Decodes only this form, only into a colour: anything else (garbage, truncated,
// wrong lengths, components out of range or not finite) gives nothing.
std::optional<QColor> decodeColor(const QByteArray& data);

}  // namespace foundation
