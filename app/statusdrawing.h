#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <optional>

#include "platform/foundation/date.h"

// What the status item shows, as functions of the settings and the clock, so
// that the texts, the timer and the day icon are checked without a tray.
namespace statusdrawing {

// "siType": 0 icon, 1 clock, 2 both; any other value shows neither.
inline bool showsIcon(qint64 siType) { return siType == 0 || siType == 2; }
inline bool showsClock(qint64 siType) { return siType == 1 || siType == 2; }

// Seconds between ticks: 1.0 when the format as stored shows seconds ("ss") or
// the separators blink, else 60.0 (the text and the day icon change only with the minute).
double timerInterval(const QString& clockFormat, bool flashSeparators);
// Milliseconds from `now` to just after the next whole tick, so an idle program wakes once
// per tick, right when the text changes.
int millisecondsToNextTick(double interval, double now);

// The text between the first and the last apostrophe, when there is any.
std::optional<QString> quotedLiteral(const QString& clockFormat);
// Each whitespace-separated word with a capital first letter and the rest lower case.
QString capitalized(const QString& text);
// The clock text of `now`: formatted, capitalised, then the quoted literal, the
// AM/PM symbol, zone names and the era given back their own case.
QString clockText(const QString& clockFormat, foundation::Date now);
// Hours and minutes of `now`, for a tray slot too small for the clock text: on a 12-hour
// clock where the format counts hours 1 to 12 ("h", "K"), else on a 24-hour clock.
QString slotClockText(const QString& clockFormat, foundation::Date now);
// Digits of equal width: forced, or whenever the format shows seconds.
bool usesMonospace(const QString& clockFormat, bool forceMonospace);
// The text with its colons blanked, for the off half of a blink.
QString flashOffText(const QString& text);

struct ClockFont {
  QFont font;
  int baselineOffset = 0;  // points up; only with a named font
};
// The named font at 14 pixels with its baseline offset, else the system font
// (with digits of equal width when asked).
ClockFont clockFont(const QString& siFont, qint64 siFontBaseline, bool monospace);

struct DayIconOptions {
  bool blackAndWhite = false;
  bool bigger = false;
  bool bold = false;
  bool darkAppearance = false;
  int screens = 1;
};
// The options as the status-item settings and the desktop have them now.
DayIconOptions currentDayIconOptions();
// "status", "status_bw", "status_empty" and the "status2" family for bigger numbers.
QString imageName(const DayIconOptions& options);
// White on a dark desktop with more than one screen, black otherwise.
QColor numberColor(const DayIconOptions& options);
// The clock text where it is drawn into the tray's image: white on a dark desktop, else black.
QColor clockColor(const DayIconOptions& options);
// The named font of the day number when it is installed; otherwise the system
// font of the same size and weight, which draws in a wider rectangle.
QFont numberFont(const DayIconOptions& options, bool* isNamedFont = nullptr);
// The day number drawn on a copy of the named image; a null image when the
// image cannot be loaded.
QImage dayIcon(int day, const DayIconOptions& options);

}  // namespace statusdrawing
