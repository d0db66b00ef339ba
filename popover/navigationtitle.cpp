/*
 * Builds a title's text, fonts and colour for a layout and a date. periodTitle() chooses a month,
 * a week's range, a full date or a year by the layout, and plain() wraps the text in one run of a
 * single font; the month titles add a second run for the year. hoverTitle() wraps a given text in
 * the same way. Nothing is kept between calls, so each title takes up the application font of the
 * moment.
 */
#include "popover/navigationtitle.h"

#include <QApplication>

#include "model/texthelpers.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"

namespace popover {

namespace {

using foundation::Date;
using foundation::DateFormatter;
using foundation::FormatStyle;

// Changes a copy of the application font, so the family follows the application while size and
// weight are fixed here. The size is in pixels, not points, and so does not vary with the screen's
// dots per inch.
QFont systemFont(int pixelSize, QFont::Weight weight) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

NavigationTitle plain(const QString& text, const QFont& font, Theme theme) {
  // The run covers the whole text, counted in UTF-16 units as QString::size() does.
  return NavigationTitle{text, {{0, int(text.size()), font}}, titleColor(theme)};
}

// "%@ - %@" of a week's first and last day in medium style.
QString weekRange(Date first) {
  const DateFormatter formatter;
  // One week on and one day back, so both ends are included: from Monday 3 June the last day is
  // Sunday 9 June. `first` may be any weekday.
  const Date last = dates::addingDays(dates::adding(first, 1, foundation::Calendar::Unit::Week), -1);
  return fillFormat(foundation::tr("%@ - %@"),
                    {formatter.format(first, FormatStyle::Medium, FormatStyle::None),
                     formatter.format(last, FormatStyle::Medium, FormatStyle::None)});
}

}  // namespace

QColor titleColor(Theme theme) { return theme == Theme::Light ? QColor(221, 31, 41) : QColor(Qt::white); }

NavigationTitle hoverTitle(const QString& text, Theme theme) {
  return plain(text, systemFont(20, QFont::Normal), theme);
}

std::optional<NavigationTitle> periodTitle(ViewType layout, Date selected, Theme theme) {
  const DateFormatter formatter;
  const QFont regular = systemFont(20, QFont::Normal);
  switch (layout) {
    case ViewType::portrait_Month:
    case ViewType::landscape_Month:
    case ViewType::portrait_MonthList:
    case ViewType::landscape_MonthList: {
      NavigationTitle title = plain(formatter.formatTemplate(selected, QStringLiteral("MMMM yyyy")),
                                    systemFont(22, QFont::Medium), theme);
      // The year is formatted alone and looked up in the title, because its place depends on the
      // language. In "June 2024" it is found at 5 with length 4. Its run overlaps the first one,
      // which covers the whole text, so it has to come after it. If the year reads differently
      // inside the title, the single font stays.
      const QString year = formatter.formatTemplate(selected, QStringLiteral("yyyy"));
      const int at = int(title.text.indexOf(year));
      if (at >= 0) title.runs.append({at, int(year.size()), systemFont(25, QFont::Light)});
      return title;
    }
    case ViewType::portrait_WeekList:
    case ViewType::landscape_WeekList:
    case ViewType::portrait_WeekWeek:
    case ViewType::landscape_WeekWeek:
      // These layouts snap to the start of the week, while WeekAgenda below counts from the
      // selected day itself. With weeks starting on Monday, Wednesday 5 June gives 3 to 9 June
      // here and 5 to 11 June there.
      return plain(weekRange(dates::startOfWeek(selected)), regular, theme);
    case ViewType::portrait_WeekAgenda:
    case ViewType::landscape_WeekAgenda:
      return plain(weekRange(selected), regular, theme);
    case ViewType::portrait_List:
    case ViewType::portrait_WeekDay: {
      QString text = formatter.format(selected, FormatStyle::Full, FormatStyle::None);
      // Long dates do not fit beside the step buttons in portrait.
      if (text.size() >= 27) {
        // The weekday counts from 1 and the name lists from 0. "Wednesday, September 18, 2024" has
        // 29 characters and gets the short name; "Monday, June 3, 2024" has 20 and stays whole.
        const int weekday = formatter.calendar().components(selected).weekday - 1;
        const QString wide =
            formatter.weekdaySymbols(foundation::NameWidth::Wide, foundation::NameContext::Format)[weekday];
        const QString narrow =
            formatter.weekdaySymbols(foundation::NameWidth::Short, foundation::NameContext::Format)[weekday];
        // Works only where the full date spells the weekday exactly as the wide name does;
        // otherwise the text keeps its length.
        text.replace(wide, narrow);
      }
      return plain(text, regular, theme);
    }
    case ViewType::landscape_List:
    case ViewType::landscape_WeekDay:
      return plain(formatter.format(selected, FormatStyle::Full, FormatStyle::None), regular, theme);
    case ViewType::portrait_Year:
    case ViewType::landscape_Year:
      return plain(formatter.formatTemplate(selected, QStringLiteral("yyyy")), systemFont(25, QFont::Light),
                   theme);
    default:
      return std::nullopt;
  }
}

}  // namespace popover
