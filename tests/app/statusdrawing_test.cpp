/*
 * Checks the functions behind the status clock and the day icon, which get format, time and
 * options as arguments, so tables of inputs and results cover them. Texts depend on the time zone
 * and locale and therefore use a fixture that pins both; the other tests run without it. Icons are
 * rendered for real, and the place of the number is found by comparing two renderings. They are
 * also saved to an "artefacts" folder below the working directory for viewing.
 */
#include "app/statusdrawing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include "tests/support/environment.h"

namespace {

using testsupport::dateIn;

// 14:05:09 on Tuesday, 3 March 2026 in Berlin.
foundation::Date afternoon() { return dateIn("2026-03-03T14:05:09", "Europe/Berlin"); }

// Holds the zone and locale for the whole test: the expected 14:05 needs Berlin, and "Tue 3 Mar"
// needs English names.
class StatusTexts : public ::testing::Test {
 protected:
  testsupport::ScopedTimeZone zone_{"Europe/Berlin"};
  testsupport::ScopedLocale locale_{"en_US"};
};

// 0 shows the icon, 1 the clock, 2 both. Values outside that range show neither.
TEST(StatusDrawing, whatEachStatusTypeShows) {
  const struct {
    qint64 type;
    bool icon;
    bool clock;
  } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, false, false}, {-1, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(statusdrawing::showsIcon(c.type), c.icon) << c.type;
    EXPECT_EQ(statusdrawing::showsClock(c.type), c.clock) << c.type;
  }
}

// The two functions judge a format separately. "HH:mm SS" gets a 60 second timer, as it has no
// lower-case seconds, but still a monospaced font.
TEST(StatusDrawing, theTimerTicksEverySecondOnlyForSecondsOrBlinking) {
  const struct {
    const char* format;
    bool flash;
    double interval;
    bool monospace;  // without forcing it
  } cases[] = {
      {"HH:mm:ss", false, 1.0, true},
      {"HH:mm", true, 1.0, false},
      {"HH:mm", false, 60.0, false},
      // The timer reads the format as stored, the font test in lower case.
      {"HH:mm SS", false, 60.0, true},
      {"EEE d MMM  HH:mm", false, 60.0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statusdrawing::timerInterval(c.format, c.flash), c.interval) << c.format;
    EXPECT_EQ(statusdrawing::usesMonospace(c.format, false), c.monospace) << c.format;
    // Forcing wins over whatever the format says.
    EXPECT_TRUE(statusdrawing::usesMonospace(c.format, true)) << c.format;
  }
}

// Capitalising lowers the rest of each word, so without the exceptions "PM" would turn into "Pm",
// "GMT+1" into "Gmt+1" and "AD" into "Ad". The row with 'am' holds both cases: the PM symbol stays
// upper case and the quoted word stays lower case.
TEST_F(StatusTexts, clockTextsAreCapitalisedButKeepQuotedWordsAndSymbols) {
  const struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"HH:mm", "14:05"},
      {"HH:mm:ss", "14:05:09"},
      {"EEE d MMM  HH:mm", "Tue 3 Mar  14:05"},
      {"EEEE 'week' w", "Tuesday week 10"},
      {"MMMM 'de' yyyy", "March de 2026"},
      {"h:mm a", "2:05 PM"},
      {"h:mm a 'am' EEE", "2:05 PM am Tue"},
      {"HH:mm z", "14:05 GMT+1"},
      {"d MMM y G", "3 Mar 2026 AD"},
      {"eeee", "Tuesday"},
  };
  for (const auto& c : cases) EXPECT_EQ(statusdrawing::clockText(c.format, afternoon()), c.text) << c.format;
}

// The slot of an X11 tray has room for hours and minutes only, on the clock the format uses.
TEST_F(StatusTexts, theSlotClockIsHoursAndMinutesOnTheFormatsClock) {
  const struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"HH:mm", "14:05"},         {"eee d MMM yyyy  HH:mm:ss", "14:05"},
      {"hh:mm a", "2:05"},        {"eee d MMM  K:mm a", "2:05"},
      {"EEE 'h' HH:mm", "14:05"},  // an h in quotes is a letter, not the hour
      {"EEEE d MMMM", "14:05"},    // no time in the format: the slot still shows one
  };
  for (const auto& c : cases)
    EXPECT_EQ(statusdrawing::slotClockText(c.format, afternoon()), c.text) << c.format;
}

// Apostrophes in between are part of the result. A literal with nothing in it gives no value, just
// as a format without quotes does.
TEST_F(StatusTexts, theQuotedLiteralRunsFromTheFirstToTheLastApostrophe) {
  EXPECT_EQ(statusdrawing::quotedLiteral("EEE 'at' HH 'h'"), "at' HH 'h");
  EXPECT_EQ(statusdrawing::quotedLiteral("'x'"), "x");
  EXPECT_FALSE(statusdrawing::quotedLiteral("''"));
  EXPECT_FALSE(statusdrawing::quotedLiteral("HH:mm"));
  // Spaces and tabs must survive unchanged, including the double space.
  EXPECT_EQ(statusdrawing::capitalized("tUE 3 mAR\tde  aBC"), "Tue 3 Mar\tDe  Abc");
}

TEST(StatusDrawing, theBlinkBlanksEveryColon) {
  EXPECT_EQ(statusdrawing::flashOffText("14:05:09"), QString("14\u200805\u200809"));
  EXPECT_EQ(statusdrawing::flashOffText("Tue 3 Mar"), "Tue 3 Mar");
}

// The result is the time left to the next boundary plus 10 ms, so the tick lands after it and
// reads the new time. 9.25 s into a minute leaves 50.75 s, hence 50'760. Exactly on a boundary a
// full interval is waited, 60'010, and not just 10 ms.
TEST(StatusDrawing, ticksComeJustAfterTheNextWholeSecondOrMinute) {
  const double minute = 1'775'000'040.0;  // a whole minute, in every zone of whole-minute offsets
  const struct {
    double interval, now;
    int milliseconds;
  } cases[] = {
      {60, minute + 9.25, 50'760}, {60, minute, 60'010}, {60, minute + 59.5, 510},
      {1, minute + 0.5, 510},      {1, minute, 1'010},
  };
  for (const auto& c : cases)
    EXPECT_EQ(statusdrawing::millisecondsToNextTick(c.interval, c.now), c.milliseconds) << c.now - minute;
}

TEST(StatusDrawing, clockFonts) {
  const auto named = statusdrawing::clockFont("DejaVu Serif", 2, true);
  // A named font is kept even when monospaced digits are asked for. QFont returns the family that
  // was requested, so this holds on machines without the font.
  EXPECT_EQ(named.font.family(), "DejaVu Serif");
  EXPECT_EQ(named.baselineOffset, 2);
  EXPECT_EQ(named.font.pixelSize(), 14);
  EXPECT_EQ(statusdrawing::clockFont("", 2, false).baselineOffset, 0) << "the offset belongs to a named font";
  // What the clock needs of a monospaced font: every digit as wide as the others (a font's
  // fixed-pitch flag depends on which monospace font the machine has installed).
  const QFontMetricsF digits(statusdrawing::clockFont("", 0, true).font);
  for (QChar digit : QString("123456789"))
    EXPECT_EQ(digits.horizontalAdvance(digit), digits.horizontalAdvance('0'));
}

// "status2" is the bigger image. Black and white adds "_bw" whatever the number of screens;
// otherwise more than one screen adds "_empty". In these rows the number is white only where a
// dark appearance meets more than one screen.
TEST(StatusDrawing, iconImageAndNumberColourFollowScreensAndAppearance) {
  const struct {
    bool bw, bigger, dark;
    int screens;
    const char* image;
    QColor color;
  } cases[] = {
      {false, false, true, 1, "status", Qt::black},        {false, false, true, 2, "status_empty", Qt::white},
      {false, false, false, 2, "status_empty", Qt::black}, {true, false, true, 2, "status_bw", Qt::white},
      {true, true, false, 1, "status2_bw", Qt::black},     {false, true, false, 1, "status2", Qt::black},
      {false, true, true, 3, "status2_empty", Qt::white},
  };
  for (const auto& c : cases) {
    statusdrawing::DayIconOptions options{c.bw, c.bigger, false, c.dark, c.screens};
    EXPECT_EQ(statusdrawing::imageName(options), c.image);
    EXPECT_EQ(statusdrawing::numberColor(options), c.color) << c.image;
  }
}

// The darkest pixels of the number, as a box: where it was drawn.
QRect inkBox(const QImage& icon, const QImage& blank) {
  // Starts as a null rectangle, which the first differing pixel replaces and later ones widen.
  // Equal images leave it invalid. Both images must have the same size, since one pair of
  // coordinates reads from both.
  QRect box;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x)
      if (icon.pixel(x, y) != blank.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(StatusDrawing, dayIconVariantsAreDrawnOnTheirImages) {
  const QString folder = QDir::current().filePath("artefacts");
  QDir().mkpath(folder);
  struct Variant {
    const char* name;
    statusdrawing::DayIconOptions options;
    int day;
  };
  const Variant variants[] = {
      {"plain", {false, false, false, false, 1}, 3},
      {"bold", {false, false, true, false, 1}, 28},
      {"bigger", {false, true, false, false, 1}, 31},
      {"bigger-bold", {false, true, true, false, 1}, 17},
      {"black-and-white", {true, false, false, false, 1}, 9},
      {"two-screens-dark", {false, false, false, true, 2}, 24},
      {"two-screens-light", {false, false, false, false, 2}, 24},
  };
  const int scale = 8;
  // One row of icons, each enlarged eight times from 22 to 176 pixels, on a grey that lets black
  // and white numbers both be seen.
  QImage sheet(22 * scale * int(std::size(variants)), 22 * scale, QImage::Format_ARGB32);
  sheet.fill(QColor(120, 120, 120));
  QPainter painter(&sheet);
  int column = 0;
  for (const auto& v : variants) {
    const QImage icon = statusdrawing::dayIcon(v.day, v.options);
    ASSERT_FALSE(icon.isNull()) << v.name;
    ASSERT_EQ(icon.size(), QSize(22, 22)) << v.name;
    EXPECT_TRUE(icon.save(folder + "/dayicon-" + v.name + ".png")) << v.name;
    painter.drawImage(QRect(column++ * 22 * scale, 0, 22 * scale, 22 * scale), icon);

    statusdrawing::DayIconOptions same = v.options;
    // Day 1 serves as the background, so the box covers the pixels in which the two numbers
    // differ. A variant for day 1 itself would therefore give no box.
    const QImage blank = statusdrawing::dayIcon(1, same);
    const QRect ink = inkBox(icon, blank);
    ASSERT_TRUE(ink.isValid()) << v.name;
    // The number sits in the page below the band, centred.
    EXPECT_GE(ink.top(), 5) << v.name;
    EXPECT_LE(ink.bottom(), 19) << v.name;
    // 11 is the middle of the 22 pixel icon; two pixels of play allow for digits of uneven width.
    EXPECT_LE(qAbs(ink.center().x() - 11), 2) << v.name;
  }
  // Painting has to end before the sheet is saved.
  painter.end();
  EXPECT_TRUE(sheet.save(folder + "/dayicons.png"));

  // The bigger number is taller; the named image itself is never drawn into.
  const auto small = inkBox(statusdrawing::dayIcon(8, {}), statusdrawing::dayIcon(1, {}));
  const auto big = inkBox(statusdrawing::dayIcon(8, {false, true}), statusdrawing::dayIcon(1, {false, true}));
  EXPECT_GT(big.height(), small.height());
  // Had the first call painted into a shared image, the second would come out different.
  EXPECT_EQ(statusdrawing::dayIcon(8, {}), statusdrawing::dayIcon(8, {}));
}

// The flag reports whether the intended font was found, and the test accepts either outcome. Size
// and weight must be right in both.
TEST(StatusDrawing, theDayNumberFallsBackToTheSystemFontWhereItsOwnIsMissing) {
  bool named = true;
  const QFont font = statusdrawing::numberFont({false, true, true}, &named);
  EXPECT_EQ(font.pixelSize(), 10);
  EXPECT_TRUE(font.bold());
  if (named)
    EXPECT_EQ(font.family(), "Verdana");
  else
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

}  // namespace
