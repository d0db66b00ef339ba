/*
 * Turns a theme and two text sizes into the colours, fonts and metrics a page is drawn with, and
 * cuts texts to a width in those fonts. make() fills the style table; fitted() then elides and
 * prepares a text in one of these styles and remembers the result. Its cache key holds text, style
 * and width but neither theme nor size, so a change of either needs a new AgendaLook rather than
 * edits to an existing one.
 */
#include "views/agenda/agendalook.h"

#include <QApplication>

#include "controls/platformcolors.h"

namespace {

QFont systemFont(qreal pixelSize, QFont::Weight weight, bool strike = false) {
  QFont font = QApplication::font();
  font.setPixelSize(std::max(1, qRound(pixelSize)));
  font.setWeight(weight);
  font.setStrikeOut(strike);
  return font;
}

bool blueTint(Theme theme) { return rawValue(theme) % 3 == 2; }

}  // namespace

AgendaLook AgendaLook::make(Theme theme, qreal fontSize, qreal dayFontSize) {
  AgendaLook look;
  look.theme = theme;
  look.fontSize = fontSize;
  // The looks depend on the numeric order of the Theme values: below 3 is light, 6 and up is
  // darkest, and remainder 2 on division by 3 picks the blue today band. Raw value 5 is thus
  // neither light nor darkest, with a blue band.
  const int raw = rawValue(theme);
  look.light = raw < 3;
  look.darkest = raw >= 6;
  const QColor paper(249, 250, 250);
  const QColor ink(30, 30, 30);
  look.separator = look.light ? paper : ink;
  look.monthBand = look.darkest ? ink : paper;
  look.todayBand = blueTint(theme) ? QColor(7, 117, 174) : QColor(221, 31, 41);
  look.weekend = look.light ? QColor(235, 235, 241) : QColor(Qt::black);
  look.monthTitleColor = look.darkest ? QColor(Qt::white) : platformcolors::darkGray();
  look.otherTitleColor = look.darkest ? platformcolors::darkGray() : platformcolors::lightGray();
  look.dayTitleFont = systemFont(dayFontSize, QFont::Medium);
  look.todayTitleFont = systemFont(dayFontSize, QFont::Bold);
  look.moveFont = systemFont(fontSize, QFont::Medium);

  const QColor grey57(57, 57, 57);
  const QColor white(Qt::white);
  const QColor plain = look.light ? grey57 : white;
  const QFont medium = systemFont(fontSize, QFont::Medium);
  // Digits of the desktop's interface fonts are tabular already, so times line up as the
  // monospaced-digit variant would have them.
  const QFont digits = systemFont(fontSize, QFont::Normal);
  const QFont struckDigits = systemFont(fontSize, QFont::Normal, true);
  const QFont struck = systemFont(fontSize, QFont::Medium, true);
  auto set = [&look](AgendaTextStyle s, const QFont& font, const QColor& color) {
    look.styles[static_cast<int>(s)] = {font, color, QFontMetricsF(font)};
  };
  set(AgendaTextStyle::OtherMonthMark, medium,
      look.light ? platformcolors::lightGray() : platformcolors::darkGray());
  set(AgendaTextStyle::MonthMark, medium, look.darkest ? white : grey57);
  set(AgendaTextStyle::TodayMark, medium, white);
  set(AgendaTextStyle::RowTitle, medium, plain);
  set(AgendaTextStyle::PastTitle, medium, platformcolors::gray());
  set(AgendaTextStyle::CancelledTitle, struck, plain);
  set(AgendaTextStyle::RowTime, digits, plain);
  set(AgendaTextStyle::OverdueTime, digits, look.light ? QColor(221, 31, 41) : QColor(226, 69, 76));
  set(AgendaTextStyle::PastTime, digits, platformcolors::gray());
  set(AgendaTextStyle::CancelledTime, struckDigits, plain);
  return look;
}

AgendaFittedText AgendaLook::fitted(AgendaTextStyle s, const QString& text, qreal maxWidth) const {
  if (text.isEmpty() || maxWidth <= 0) return {};
  // The width is keyed in steps of 1/64, so 100.5 becomes 6432 and widths within one step share an
  // entry. The cap keeps a huge width from overflowing the integer.
  const FitKey key{text, static_cast<int>(s), qint64(std::min(maxWidth, 1e5) * 64)};
  if (auto it = fitted_.constFind(key); it != fitted_.cend()) return *it;
  const AgendaTextLook& look = style(s);
  const QString shown = look.metrics.elidedText(text, Qt::ElideRight, std::min(maxWidth, 1e5));
  AgendaFittedText out{QStaticText(shown), look.metrics.horizontalAdvance(shown)};
  out.text.setTextFormat(Qt::PlainText);
  out.text.setPerformanceHint(QStaticText::AggressiveCaching);
  out.text.prepare(QTransform(), look.font);
  // A page shows some dozens of texts; the bound only matters for a long drag through many widths.
  if (fitted_.size() > 4000) fitted_.clear();
  return *fitted_.insert(key, out);
}
