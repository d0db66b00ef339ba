#pragma once

#include <QColor>
#include <QString>
#include <optional>

// The notes colour tag gives an item a colour of its own: "[!", hexadecimal digits, "!]",
// anywhere in the notes. The first tag counts; only six digits (RRGGBB) make a colour, but
// a tag of any length is still a tag and is removed for display.
struct ColorTag {
  QString text;    // the whole tag, "[!ff8000!]"
  QString digits;  // "ff8000"
};
std::optional<ColorTag> firstColorTag(const QString& text);

// The colour of six hexadecimal digits, either case; nothing for any other text.
std::optional<QColor> colorFromHex(const QString& hex);

// Six upper-case digits of the colour's RGB form, each channel × 255 truncated ("FF8000");
// "000000" for a colour with no RGB form.
QString hexString(const QColor& color);

// The notes without their first tag: every occurrence of that tag's exact text goes. Nothing
// when the notes are empty or nothing else remains; white space is kept as it is.
std::optional<QString> removingColorTag(const QString& notes);

// A grey (red = green = blue, in an RGB-like form) rebuilt in `space` with its level and
// alpha; every other colour, CMYK included, unchanged.
QColor rgbColor(const QColor& color, QColor::Spec space = QColor::Rgb);

// Equal after greys are rebuilt as plain RGB: the same form and the same components exactly,
// so two greys of one level are equal however they were made, while a colour in extended RGB
// and the same numbers in plain RGB are not.
bool isEqualRGB(const QColor& a, const QColor& b);
