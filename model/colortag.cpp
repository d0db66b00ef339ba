#include "model/colortag.h"

#include <algorithm>

namespace {

bool isHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Channels as whole 0–255 values truncated, from Qt's 16-bit store: integer arithmetic, so
// 128/255 gives 128 and never 127.999.
int truncated255(quint16 channel) { return static_cast<int>(channel * 255u / 65535u); }

}  // namespace

// The same matches as the pattern "(\[!)([A-Fa-f0-9]+)(!\])", scanned by hand: a tag is the
// leftmost "[!" followed by one or more digits and "!]". Records are built on several threads
// at once, and this keeps the search free of shared state.
std::optional<ColorTag> firstColorTag(const QString& text) {
  const qsizetype n = text.size();
  for (qsizetype i = text.indexOf(QLatin1String("[!")); i >= 0;
       i = text.indexOf(QLatin1String("[!"), i + 1)) {
    qsizetype j = i + 2;
    while (j < n && isHexDigit(text[j])) ++j;
    if (j > i + 2 && j + 1 < n && text[j] == u'!' && text[j + 1] == u']') {
      return ColorTag{text.mid(i, j + 2 - i), text.mid(i + 2, j - i - 2)};
    }
  }
  return std::nullopt;
}

std::optional<QColor> colorFromHex(const QString& hex) {
  if (hex.size() != 6) return std::nullopt;
  if (!std::all_of(hex.begin(), hex.end(), isHexDigit)) return std::nullopt;
  const uint value = hex.toUInt(nullptr, 16);
  return QColor(static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                static_cast<int>(value & 0xff));
}

QString hexString(const QColor& color) {
  const QColor rgb = color.toRgb();
  if (!rgb.isValid()) return QStringLiteral("000000");
  const QRgba64 c = rgb.rgba64();
  return QString::asprintf("%02X%02X%02X", truncated255(c.red()), truncated255(c.green()),
                           truncated255(c.blue()));
}

std::optional<QString> removingColorTag(const QString& notes) {
  if (notes.isEmpty()) return std::nullopt;
  const std::optional<ColorTag> tag = firstColorTag(notes);
  if (!tag) return notes;
  QString rest = notes;
  rest.remove(tag->text);
  if (rest.isEmpty()) return std::nullopt;
  return rest;
}

QColor rgbColor(const QColor& color, QColor::Spec space) {
  const QColor::Spec spec = color.spec();
  if (spec != QColor::Rgb && spec != QColor::ExtendedRgb && spec != QColor::Hsv && spec != QColor::Hsl)
    return color;
  const float r = color.redF(), g = color.greenF(), b = color.blueF();
  if (r != g || g != b) return color;
  QColor grey = QColor::fromRgbF(r, r, r, color.alphaF());
  return grey.convertTo(space);
}

bool isEqualRGB(const QColor& a, const QColor& b) {
  // A colour that is not there cannot be rebuilt, so it equals nothing.
  if (!a.isValid() || !b.isValid()) return false;
  const QColor x = rgbColor(a), y = rgbColor(b);
  if (x.spec() != y.spec()) return false;
  if (x.spec() == QColor::ExtendedRgb) {
    return x.redF() == y.redF() && x.greenF() == y.greenF() && x.blueF() == y.blueF() &&
           x.alphaF() == y.alphaF();
  }
  return x == y;
}
