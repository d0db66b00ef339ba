/*
 * Checks that a QColor survives encodeColor() followed by decodeColor(), and that decodeColor()
 * gives no value for bytes that are not such a colour. The first test sends one colour per row
 * through the pair; the second damages a good encoding in one way at a time and then feeds in
 * random bytes. The damage relies on the layout: four bytes of magic, a version byte, a model
 * byte, then components of eight bytes each.
 */
#include "platform/foundation/colorarchive.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <QRandomGenerator>
#include <limits>

using foundation::decodeColor;
using foundation::encodeColor;

TEST(ColorArchive, everyColourModelRoundTripsExactly) {
  const QColor colors[] = {
      QColor::fromRgbF(1.0f, 0.8f, 0.0f, 1.0f),
      QColor(12, 34, 56, 78),
      QColor::fromRgb(0, 0, 0, 0),
      QColor::fromRgbF(1.25f, -0.5f, 0.333f, 0.5f),  // extended: outside 0…1
      QColor::fromRgbF(0.2f, 0.4f, 0.6f).toExtendedRgb(),
      QColor::fromHsvF(0.61f, 0.3f, 0.9f, 0.25f),
      QColor::fromHsvF(-1.0f, 0.0f, 0.5f),  // achromatic: no hue
      QColor::fromHslF(0.1f, 0.9f, 0.4f),
      QColor::fromCmykF(0.1f, 0.2f, 0.3f, 0.4f, 0.5f),
  };
  for (const QColor& color : colors) {
    SCOPED_TRACE(color.name(QColor::HexArgb).toStdString() + " model " + std::to_string(color.spec()));
    const auto back = decodeColor(encodeColor(color));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->spec(), color.spec());
    EXPECT_EQ(*back, color);
  }
}

TEST(ColorArchive, decodesNothingButAColour) {
  const QByteArray good = encodeColor(QColor(10, 20, 30));
  // Swaps one double in a copy of the good bytes: index 3, the alpha, starts at 6 + 3 * 8 = 24.
  // DoublePrecision makes the stream write eight bytes, so the length stays the same and a refusal
  // must come from the value.
  auto withComponent = [&](int index, double value) {
    QByteArray bytes = good;
    QByteArray component;
    QDataStream stream(&component, QIODevice::WriteOnly);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
    stream << value;
    bytes.replace(6 + index * 8, 8, component);
    return bytes;
  };
  QByteArray badModel = good;
  badModel[5] = char(QColor::Invalid);
  QByteArray badVersion = good;
  badVersion[4] = 9;
  QByteArray hostileModel = good;
  hostileModel[5] = char(0xff);

  const std::pair<const char*, QByteArray> rows[] = {
      {"empty", QByteArray()},
      {"truncated", good.left(good.size() - 1)},
      {"trailing bytes", good + QByteArray(1, '\0')},
      {"header only", good.left(6)},
      {"wrong magic", "XCLR" + good.mid(4)},
      {"invalid model", badModel},
      {"unknown model", hostileModel},
      {"newer version", badVersion},
      {"component above one", withComponent(0, 1.5)},
      {"negative alpha", withComponent(3, -0.1)},
      {"not a number", withComponent(1, std::numeric_limits<double>::quiet_NaN())},
      {"infinite", withComponent(2, std::numeric_limits<double>::infinity())},
      {"a keyed archive of another kind", QByteArray("bplist00\xd4\x01\x02\x03\x04\x05\x06", 16)},
  };
  for (const auto& [what, bytes] : rows) {
    EXPECT_FALSE(decodeColor(bytes).has_value()) << what;
  }
  EXPECT_TRUE(decodeColor(good).has_value());
  EXPECT_TRUE(encodeColor(QColor()).isEmpty());

  // Random components behind a valid header: never a crash, and what decodes is a real colour.
  for (int i = 0; i < 2000; ++i) {
    // The payload is 0 to 47 bytes long and the model byte 0 to 7, so wrong lengths and unusable
    // models turn up among plausible ones.
    QByteArray noise = good.left(6) + QByteArray(QRandomGenerator::global()->bounded(48), '\0');
    noise[5] = char(QRandomGenerator::global()->bounded(8));
    for (qsizetype j = 6; j < noise.size(); ++j) noise[j] = char(QRandomGenerator::global()->bounded(256));
    if (const auto color = decodeColor(noise)) {
      EXPECT_TRUE(color->isValid());
    }
  }
}
