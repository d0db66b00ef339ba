/*
 * Works out which stretch of dates a layout needs, tells whether the events already loaded cover
 * it, and builds the link that names an item. eventWindow derives the span from the selected date
 * and covers compares that span with the last load, so a change to a window also changes when a
 * new load is needed. The settings are read only for the day counts of the MonthList and WeekList
 * layouts.
 */
#include "popover/loadspans.h"

#include <QUrl>
#include <array>
#include <cmath>

#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"

namespace popover {

namespace {

using foundation::Calendar;
using foundation::Date;

// The setting is the index into the nine counts: with showEvents at 7 the MonthList layout gets
// 210 days and the WeekList layout 187.
int showEventsDays(const std::array<int, 9>& days) {
  const qint64 showEvents = PlistManager::shared().defaults().integerForKey("showEvents");
  return showEvents >= 0 && showEvents <= 8 ? days[size_t(showEvents)] : 0;
}

Date later(Date first, Date second) { return std::max(first, second); }

}  // namespace

int daysToLoad(ViewType type) {
  switch (type) {
    case ViewType::portrait_Month:
    case ViewType::landscape_Month:
      return 90;
    case ViewType::portrait_MonthList:
    case ViewType::landscape_MonthList:
      return showEventsDays({90, 90, 90, 90, 90, 90, 120, 210, 390});
    case ViewType::portrait_WeekList:
    case ViewType::landscape_WeekList:
      return showEventsDays({21, 21, 21, 21, 21, 35, 97, 187, 367});
    case ViewType::portrait_List:
    case ViewType::landscape_List:
    case ViewType::portrait_Year:
    case ViewType::landscape_Year:
    case ViewType::search:
    case ViewType::none:
      return 365;
    default:
      return 21;
  }
}

std::optional<EventWindow> eventWindow(ViewType layout, Date selected, Date agendaEnd) {
  using Unit = Calendar::Unit;
  const auto add = [](Date date, int count, Unit unit) { return dates::adding(date, count, unit); };
  const Date month = dates::startOfMonth(selected);
  const Date week = dates::startOfWeek(selected);
  // The window holds the previous, the selected and the next month with the weeks that spill over.
  // For 15 May it runs from the start of the week containing 1 April to 15 July, two weeks after 1
  // July.
  const Date monthGridStart = dates::startOfWeek(add(month, -1, Unit::Month));
  const Date monthGridEnd = add(add(month, 2, Unit::Month), 2, Unit::Week);
  switch (layoutKind(layout)) {
    case ViewType::landscape_Month:
      return EventWindow{monthGridStart, monthGridEnd};
    case ViewType::landscape_MonthList:
      // agendaEnd can only lengthen the window, so the grid pages stay filled when the list needs
      // fewer days.
      return EventWindow{monthGridStart, later(monthGridEnd, agendaEnd)};
    case ViewType::landscape_WeekList:
      return EventWindow{add(week, -1, Unit::Week), later(add(week, 2, Unit::Week), agendaEnd)};
    case ViewType::landscape_WeekWeek:
    case ViewType::landscape_WeekDay:
      return EventWindow{add(week, -1, Unit::Week), add(week, 2, Unit::Week)};
    case ViewType::landscape_WeekAgenda:
      // Counted from the selected day itself, not from the start of its week.
      return EventWindow{add(selected, -1, Unit::Week), add(selected, 2, Unit::Week)};
    case ViewType::landscape_Year: {
      const Date year = dates::startOfYear(selected);
      return EventWindow{year, add(year, 1, Unit::Year)};
    }
    default:
      return std::nullopt;
  }
}

bool covers(const std::optional<LoadedEvents>& loaded, ViewType layout, Date selected, Date agendaEnd) {
  if (layoutKind(layout) == ViewType::landscape_List) return false;
  const auto needed = eventWindow(layout, selected, agendaEnd);
  if (!needed) return true;
  // Single copies leave out the later days of a multi-day event that the other layouts show.
  return loaded && !loaded->singleCopies && loaded->window.from <= needed->from &&
         loaded->window.to >= needed->to;
}

QString plainDecimal(double value) {
  QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  // The number 5 comes out as "5" and becomes "5.0". Infinity and not-a-number have no decimals to
  // complete and stay as they are.
  if (std::isfinite(value) && !text.contains('.')) text += QStringLiteral(".0");
  return text;
}

QString linkSeconds(double seconds) { return plainDecimal(seconds); }

std::optional<QString> itemLink(const VMEvent* event, const VMReminder* reminder) {
  const auto encoded = [](const QString& identifier) {
    // Percent-encoded text is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
  };
  // An event without an external identifier does not end the search: a reminder passed along with
  // it is tried next.
  if (event && event->event && !event->event->calendarItemExternalIdentifier.isEmpty())
    return QStringLiteral("qnby:///show?id=") + encoded(event->event->calendarItemExternalIdentifier) +
           QStringLiteral("&type=event&date=") + linkSeconds(event->event->startDate);
  if (reminder && reminder->reminder && !reminder->reminder->calendarItemExternalIdentifier.isEmpty())
    return QStringLiteral("qnby:///show?id=") + encoded(reminder->reminder->calendarItemExternalIdentifier) +
           QStringLiteral("&type=reminder");
  return std::nullopt;
}

}  // namespace popover
