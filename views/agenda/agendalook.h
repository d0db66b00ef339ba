#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>
#include <array>

#include "model/theme.h"

// The text styles of a page's item rows and "..." marks.
enum class AgendaTextStyle {
  OtherMonthMark,
  MonthMark,
  TodayMark,
  RowTitle,
  PastTitle,
  CancelledTitle,
  RowTime,
  OverdueTime,
  PastTime,
  CancelledTime,
};
constexpr int kAgendaTextStyleCount = 10;

struct AgendaTextLook {
  QFont font;  // strikethrough is the font's
  QColor color;
  QFontMetricsF metrics{QFont()};
};

// A text cut to a width (with an ellipsis where it did not fit), laid out once for drawing.
struct AgendaFittedText {
  QStaticText text;
  qreal width = 0;
};

// Colours and fonts of a page for one theme and text size, built once per change of either.
struct AgendaLook {
  Theme theme = Theme::Light;
  qreal fontSize = 0;
  bool light = true;
  bool darkest = false;

  QColor separator;  // also the drop-target fill
  QColor monthBand;
  QColor todayBand;
  QColor weekend;
  QColor monthTitleColor;
  QColor otherTitleColor;
  QFont dayTitleFont;    // medium
  QFont todayTitleFont;  // bold, drawn white
  QFont moveFont;        // the held item's title, medium, drawn white
  std::array<AgendaTextLook, kAgendaTextStyleCount> styles;

  static AgendaLook make(Theme theme, qreal fontSize, qreal dayFontSize);
  const AgendaTextLook& style(AgendaTextStyle s) const { return styles[static_cast<int>(s)]; }

  // The text in a style, cut to at most `maxWidth`. Shaping text is most of what a page
  // costs, and a drag lays the page out at every step with the same texts, so the results
  // are kept until the look changes.
  AgendaFittedText fitted(AgendaTextStyle style, const QString& text, qreal maxWidth) const;

 private:
  struct FitKey {
    QString text;
    int style;
    qint64 width;
    bool operator==(const FitKey&) const = default;
  };
  friend size_t qHash(const FitKey& key, size_t seed) {
    return qHashMulti(seed, key.text, key.style, key.width);
  }
  mutable QHash<FitKey, AgendaFittedText> fitted_;
};
