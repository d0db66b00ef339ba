// Colour tag, hexadecimal colours, RGB equality and truncation.
#include <gtest/gtest.h>

#include "model/colortag.h"
#include "model/texthelpers.h"
#include "tests/model/recordfixtures.h"

TEST(ColorFromHex, takesExactlySixDigitsOfEitherCase) {
  for (const char* hex : {"ff8000", "FF8000"}) {
    const std::optional<QColor> c = colorFromHex(hex);
    ASSERT_TRUE(c) << hex;
    EXPECT_EQ(c->redF(), 1.0f);
    // The hexadecimal pair 80 is 128, while FF and 00 must give exactly 1 and 0.
    EXPECT_EQ(c->green(), 128);
    EXPECT_EQ(c->blueF(), 0.0f);
  }
  // Two of these have six characters, "ff80zz" and "0xff80", so checking the length alone would
  // let them through.
  for (const char* bad : {"F80", "FF80001", "", "ff80zz", "0xff80"}) EXPECT_FALSE(colorFromHex(bad)) << bad;
}

TEST(HexString, writesTruncatedUpperCaseChannels) {
  EXPECT_EQ(hexString(QColor(255, 128, 0)), "FF8000");
  EXPECT_EQ(hexString(Qt::white), "FFFFFF");
  EXPECT_EQ(hexString(QColor::fromRgbF(0.999f, 0, 0)), "FE0000");  // 254.7 truncates to 254
  // An invalid colour is written as black. The CMYK colour without ink comes out white, so the
  // channels are taken after conversion to RGB.
  EXPECT_EQ(hexString(QColor()), "000000");
  EXPECT_EQ(hexString(QColor::fromCmykF(0, 0, 0, 0)), "FFFFFF");
  // What the tag writes, the tag reads back.
  EXPECT_EQ(colorFromHex(hexString(QColor(12, 200, 99))), QColor(12, 200, 99));
}

// Finding a tag does not mean its colour is valid: "F80" is returned as a tag although
// colorFromHex rejects three digits. In "[![!123456!]" the first opening leads nowhere and the
// search still finds the second.
TEST(FirstColorTag, findsTheFirstTagAnywhere) {
  struct Case {
    const char* notes;
    const char* tag;  // nullptr: no tag
  } cases[] = {
      {"[!ff8000!] call back", "ff8000"},
      {"call back [!00FF00!]", "00FF00"},
      {"[!F80!] then [!ff8000!]", "F80"},  // a later valid tag is not looked at
      {"[!!] [!xyz!] [ff8000]", nullptr},
      {"[![!123456!]", "123456"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<ColorTag> tag = firstColorTag(c.notes);
    if (!c.tag) {
      EXPECT_FALSE(tag) << c.notes;
    } else {
      ASSERT_TRUE(tag) << c.notes;
      EXPECT_EQ(tag->digits, c.tag);
      // The text covers the brackets and marks too, the digits only what lies between them.
      EXPECT_EQ(tag->text, "[!" + QString(c.tag) + "!]");
    }
  }
}

// Only copies of the first tag go; a different tag and the spaces around stay. When nothing is
// left the result is no value, not an empty string.
TEST(RemovingColorTag, removesEveryCopyOfTheFirstTag) {
  struct Case {
    const char* notes;
    std::optional<QString> result;
  } cases[] = {
      {"[!ff8000!]", std::nullopt},
      {"", std::nullopt},
      {"plain notes", QString("plain notes")},
      {"[!F80!]short", QString("short")},
      {"[!ff8000!]a[!ff8000!]b", QString("ab")},
      {"[!ff8000!] a [!00ff00!]", QString(" a [!00ff00!]")},
  };
  for (const Case& c : cases) EXPECT_EQ(removingColorTag(c.notes), c.result) << c.notes;
}

TEST(IsEqualRGB, comparesGreysByLevelAndOtherColoursExactly) {
  const QColor greyRgb = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1);
  const QColor greyHsv = QColor::fromHsvF(0, 0, 0.5f, 1);
  // Greys match across colour models, but other colours must also agree in their representation,
  // as the extended RGB red below shows.
  EXPECT_TRUE(isEqualRGB(greyRgb, greyHsv));
  EXPECT_TRUE(isEqualRGB(QColor(255, 0, 0), QColor(255, 0, 0)));
  EXPECT_FALSE(isEqualRGB(QColor(255, 0, 0), QColor(255, 0, 0).toExtendedRgb()));
  EXPECT_FALSE(isEqualRGB(QColor(255, 0, 0), QColor(254, 0, 0)));
  // The level is the same here and only the opacity differs.
  EXPECT_FALSE(isEqualRGB(greyRgb, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f)));
  EXPECT_FALSE(isEqualRGB(QColor(), QColor())) << "a missing colour equals nothing";
  // A CMYK colour is passed through in its own model.
  EXPECT_EQ(rgbColor(QColor::fromCmykF(0, 0, 0, 0.5f)).spec(), QColor::Cmyk);
}

// In the middle position the limit includes the filler: of 10 characters 3 go to the dots, and the
// other 7 are split into 4 in front and 3 behind. At the head or tail the limit counts only the
// kept text, so 4 gives "abcd...", 7 characters long.
TEST(Truncate, cutsByCharactersAroundTheFiller) {
  struct Case {
    QString text;
    int n;
    TruncationPosition position;
    QString result;
  } cases[] = {
      {"abcdefghij", 10, TruncationPosition::middle, "abcdefghij"},
      {"abcdefghijk", 10, TruncationPosition::middle, "abcd...ijk"},
      {"abcdefghijkl", 10, TruncationPosition::middle, "abcd...jkl"},
      {"report-2026.pdf", 15, TruncationPosition::middle, "report-2026.pdf"},
      {"abcdefghijkl", 4, TruncationPosition::tail, "abcd..."},
      {"abcdefghijkl", 4, TruncationPosition::head, "...ijkl"},
      // An accented letter written as two code points is one character.
      {QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301"), 4, TruncationPosition::middle,
       QString::fromUtf8("e\u0301...")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(truncate(c.text, c.n, c.position, "..."), c.result) << c.text.toStdString();
}

TEST(FillFormat, fillsPlaceholdersInTurnOrByNumber) {
  EXPECT_EQ(fillFormat("%d hours, %d minutes", {"2", "30"}), "2 hours, 30 minutes");
  EXPECT_EQ(fillFormat("Every %d Years, %@ of %@", {"2", "1st Monday", "May"}),
            "Every 2 Years, 1st Monday of May");
  // Numbered placeholders pick their argument by position, counted from 1.
  EXPECT_EQ(fillFormat("%2$@ / %1$@", {"a", "b"}), "b / a");
  EXPECT_EQ(fillFormat("100%% %ld x", {"3"}), "100% 3 x");
  // A placeholder without an argument is left standing as it is.
  EXPECT_EQ(fillFormat("%@ and %@", {"one"}), "one and %@");
}
