/*
 * Turns a start date into the periods that loads ask for, stepping with the shared calendar's own
 * units instead of fixed numbers of seconds.
 */
#include "agenda/loadwindows.h"

#include "model/vmcalendar.h"

namespace agenda {

using Unit = foundation::Calendar::Unit;

Date agendaWindowEnd(Date from, qint64 showEvents) {
  struct Step {
    int count;
    Unit unit;
  };
  static constexpr Step kSteps[] = {{1, Unit::Day},   {2, Unit::Day},   {3, Unit::Day},
                                    {1, Unit::Week},  {2, Unit::Week},  {1, Unit::Month},
                                    {3, Unit::Month}, {6, Unit::Month}, {1, Unit::Year}};
  // Checked before the table is read: index 4 gives two weeks, while -1 or 9 returns `from`
  // itself.
  if (showEvents < 0 || showEvents >= static_cast<qint64>(std::size(kSteps))) return from;
  const Step step = kSteps[showEvents];
  return VMCalendar::shared().autoupdatingCalendar().adding(from, step.count, step.unit);
}

QList<std::pair<Date, Date>> pastEventWindows(Date from, Date to) {
  QList<std::pair<Date, Date>> windows;
  const foundation::Calendar calendar = VMCalendar::shared().autoupdatingCalendar();
  Date start = from;
  while (true) {
    Date end = calendar.addingYears(start, 2);
    if (to < end) end = to;
    windows.append({start, end});
    // A window that does not move on (a calendar that cannot add) would never end.
    if (end >= to || end <= start) break;
    // Each window begins exactly where the previous one ended, so no gap opens: five years split
    // into two, two and one.
    start = end;
  }
  return windows;
}

}  // namespace agenda
