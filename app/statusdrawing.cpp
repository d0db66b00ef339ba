/*
 * Works out the text, font and timing of the status clock and paints the day number into its icon.
 * For the icon, currentDayIconOptions() reads settings, appearance and screens once into a struct,
 * from which dayIcon() takes image, font and color through the smaller functions. For the clock,
 * clockText() capitalizes the formatted time and then puts back the parts that must keep their
 * case. The functions keep no changing state between calls.
 */
#include "app/statusdrawing.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

#include "model/plistmanager.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/userdefaults.h"
#include "resources/resourcefiles.h"

namespace {

// The font the day number is designed for; where it is missing the system font
// takes its place.
constexpr const char* kNumberFamily = "Verdana";
constexpr int kClockPixelSize = 14;

bool fontInstalled(const QString& family) {
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace

namespace statusdrawing {

double timerInterval(const QString& clockFormat, bool flashSeparators) {
  // The "or" binds tighter than the "?", so either seconds in the format or flashing separators
  // give a tick each second.
  return clockFormat.contains(QLatin1String("ss")) || flashSeparators ? 1.0 : 60.0;
}

int millisecondsToNextTick(double interval, double now) {
  constexpr int kLate = 10;  // a timer that fires a little early must not draw the old text
  // Aims at the next multiple of the interval: with 60 and a time of 125.5, 54.5 seconds are left
  // and the result is 54510. Exactly on a tick it waits one full interval.
  const double wait = interval - std::fmod(now, interval);
  return int(std::ceil(wait * 1000.0)) + kLate;
}

std::optional<QString> quotedLiteral(const QString& clockFormat) {
  static const QRegularExpression quoted("'.*'", QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = quoted.match(clockFormat);
  // The quotes count in the length, so an empty pair, of length 2, has no literal. "HH 'Uhr'"
  // gives "Uhr".
  if (!match.hasMatch() || match.capturedLength() < 3) return std::nullopt;
  return match.captured().mid(1, match.capturedLength() - 2);
}

// Lowers the whole text and raises the first character after a space, so "mon 5 PM" becomes "Mon 5
// Pm". clockText() has to mend what this does to day periods and zones.
QString capitalized(const QString& text) {
  QString result = text.toLower();
  bool wordStart = true;
  for (QChar& c : result) {
    if (c.isSpace()) {
      wordStart = true;
    } else if (wordStart) {
      c = c.toUpper();
      wordStart = false;
    }
  }
  return result;
}

QString clockText(const QString& clockFormat, foundation::Date now) {
  const foundation::DateFormatter formatter;
  QString text = capitalized(formatter.formatPattern(now, clockFormat));
  // Finds the literal in its capitalized form and restores it: a quoted "uhr" has become "Uhr" and
  // turns back into "uhr".
  if (const auto literal = quotedLiteral(clockFormat)) text.replace(capitalized(*literal), *literal);
  const QString lower = clockFormat.toLower();
  // A trigger is looked for in the lowered format; its pattern is then formatted alone to learn
  // the right spelling. With "a" in the format, "Pm" becomes "PM" again in an English locale.
  const std::pair<const char*, const char*> repairs[] = {
      {"a", "a"}, {"z", "z"}, {"g", "G"}, {"zzzz", "zzzz"}, {"v", "v"}};
  for (const auto& [trigger, pattern] : repairs) {
    if (!lower.contains(QLatin1String(trigger))) continue;
    const QString symbol = formatter.formatPattern(now, pattern);
    if (!symbol.isEmpty()) text.replace(capitalized(symbol), symbol);
  }
  return text;
}

// Keeps just hours and minutes of the format. Quoted letters do not count: "HH 'h'" stays with 24
// hours, "h:mm a" gives 12.
QString slotClockText(const QString& clockFormat, foundation::Date now) {
  bool quoted = false, twelveHours = false;
  for (const QChar c : clockFormat) {
    if (c == u'\'') quoted = !quoted;
    twelveHours = twelveHours || (!quoted && (c == u'h' || c == u'K'));
  }
  return foundation::DateFormatter().formatPattern(now, twelveHours ? "h:mm" : "HH:mm");
}

bool usesMonospace(const QString& clockFormat, bool forceMonospace) {
  return forceMonospace || clockFormat.toLower().contains(QLatin1String("ss"));
}

QString flashOffText(const QString& text) {
  QString result = text;
  // U+2008 is the punctuation space, about as wide as a point, so the text hardly moves when the
  // colons vanish.
  result.replace(':', QChar(0x2008));
  return result;
}

// A font chosen by name wins over the fixed-width one and alone sets the baseline offset. The
// pixel size is the same for all three.
ClockFont clockFont(const QString& siFont, qint64 siFontBaseline, bool monospace) {
  ClockFont result;
  if (!siFont.isEmpty()) {
    result.font = QFont(siFont);
    result.baselineOffset = int(siFontBaseline);
  } else if (monospace) {
    // Qt offers no tabular-digit variant of the system font; its fixed-width
    // font keeps the clock from jittering all the same.
    result.font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  } else {
    result.font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  }
  result.font.setPixelSize(kClockPixelSize);
  return result;
}

DayIconOptions currentDayIconOptions() {
  const foundation::UserDefaults& settings = PlistManager::shared().defaults();
  DayIconOptions options;
  options.blackAndWhite = settings.boolForKey("siBlackAndWhiteIcon");
  options.bigger = settings.boolForKey("siBiggerFont");
  options.bold = settings.boolForKey("siBoldFont");
  // The presence of the key means dark; its value is not read.
  options.darkAppearance = foundation::UserDefaults::standard().hasKey("AppleInterfaceStyle");
  options.screens = int(QGuiApplication::screens().size());
  return options;
}

// Black and white goes before the number of screens: a bigger icon on two screens is "status2_bw"
// with it and "status2_empty" without.
QString imageName(const DayIconOptions& options) {
  const QString base = options.bigger ? QStringLiteral("status2") : QStringLiteral("status");
  if (options.blackAndWhite) return base + "_bw";
  return options.screens > 1 ? base + "_empty" : base;
}

QColor numberColor(const DayIconOptions& options) {
  // White needs a second screen as well as the dark appearance; the clock's color depends on the
  // appearance alone.
  return options.darkAppearance && options.screens > 1 ? QColor(Qt::white) : QColor(Qt::black);
}

QColor clockColor(const DayIconOptions& options) {
  return options.darkAppearance ? QColor(Qt::white) : QColor(Qt::black);
}

// Reports through isNamedFont, which may be null, whether the designed font was found, as
// dayIcon() places the number differently for each case.
QFont numberFont(const DayIconOptions& options, bool* isNamedFont) {
  const bool named = fontInstalled(kNumberFamily);
  if (isNamedFont) *isNamedFont = named;
  QFont font = named ? QFont(kNumberFamily) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(options.bigger ? 10 : 8);
  font.setBold(options.bold);
  return font;
}

QImage dayIcon(int day, const DayIconOptions& options) {
  const QImage named = resources::image(imageName(options));
  // A missing image gives a null icon, which the caller must expect.
  if (named.isNull()) return {};
  // Drawn into a copy: the named image stays as loaded.
  QImage image = named.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  bool namedFont = false;
  const QFont font = numberFont(options, &namedFont);
  // The rectangles are the image's, counted from its bottom edge.
  const int height = image.height();
  QRect box;
  if (namedFont) {
    const int bottom = options.bigger ? 6 : 5;
    // Turns a distance from the bottom into Qt's top coordinate: at a height of 22 the bigger
    // number starts at 22 - 6 - 12 = 4.
    box = QRect(2, height - bottom - 12, 18, 12);
  } else {
    const int boxHeight = options.bigger ? 13 : 12;
    box = QRect(0, height - 3 - boxHeight, image.width(), boxHeight);
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(numberColor(options));
  painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, QString::number(day));
  return image;
}

}  // namespace statusdrawing
