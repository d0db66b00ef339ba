#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QStaticText>

#include "model/theme.h"

class QPainter;
#include "platform/foundation/calendar.h"

// Colours and rules the calendar pages share.
namespace pagelook {

// Today's mark and the month titles.
inline QColor accentRed() { return QColor(221, 31, 41); }
// Today's mark under the blue themes.
inline QColor accentBlue() { return QColor(7, 117, 174); }
inline bool isBlueTheme(Theme theme) { return rawValue(theme) % 3 == 2; }
inline bool isDarkestTheme(Theme theme) { return rawValue(theme) >= 6; }
inline bool isLightTheme(Theme theme) { return rawValue(theme) < 3; }
inline QColor todayColor(Theme theme) { return isBlueTheme(theme) ? accentBlue() : accentRed(); }

// A day the user's locale does not count among its working days.
bool isWeekend(foundation::Date day, const foundation::Calendar& calendar);

// The system font at a size in pixels, in one of the weights the pages name.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// One day of a page: its start and the next day's start on the wall clock of the user's
// zone, with its fields.
struct PageDay {
  foundation::Date start = 0;
  foundation::Date end = 0;
  int year = 0;
  int month = 0;
  int day = 0;
  bool weekend = false;
};
// `count` days from the day of `first` on, each found from its date on the calendar (a
// daylight-saving day is one day of 23 or 25 hours).
QList<PageDay> pageDays(foundation::Date first, int count, const foundation::Calendar& calendar);

// A prepared text drawn centred in a rectangle, both ways.
void drawCentered(QPainter& painter, const QStaticText& text, const QRectF& rect);
QStaticText preparedText(const QString& text, const QFont& font);
// A prepared text drawn from its top left; with a struck-through font, struck through, as
// prepared texts leave out.
void drawStaticText(QPainter& painter, QPointF topLeft, const QStaticText& text, const QFont& font);

// Before every date a page can show; a cell's day until its page fills it.
constexpr foundation::Date kDistantPast = -62135769600.0;

}  // namespace pagelook
