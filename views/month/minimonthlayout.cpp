/*
 * Computes the Month page as plain values, from cell rectangles and labels to item bars and the
 * title of a move. layoutGrid lays out six rows of seven cells, itemFor turns a record into dates
 * and looks, and BarLayout places items on that grid one after another. Each week row keeps a list
 * of lines, each a bit mask of the columns taken, so the order of add() decides who gets the upper
 * lines and who is left with an overflow mark. The grid must outlive the BarLayout, which holds it
 * by reference.
 */
#include "views/month/minimonthlayout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "controls/platformcolors.h"
#include "model/colorhelpers.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/formatting.h"

namespace minimonth {

namespace {

using calendarstore::EventStatus;
using calendarstore::ParticipantStatus;

// The page index of the day holding a moment; days beyond the page count on.
int dayIndexOf(Date moment, const Grid& grid) {
  const auto& days = grid.days;
  // Before the page the answer is -1 whatever the distance, while later days count on: with 43
  // days listed, the moment the last one ends gives 43.
  if (moment < days.first().start) return -1;
  if (moment >= days.last().end) {
    const foundation::Calendar calendar = VMCalendar::shared().calendar();
    return int(days.size()) + calendar.daysBetween(days.last().end, moment);
  }
  const auto after = std::upper_bound(days.begin(), days.end(), moment,
                                      [](Date t, const pagelook::PageDay& day) { return t < day.start; });
  return int(after - days.begin()) - 1;
}

// The first line of a week row whose columns are all free.
int firstFreeLine(const QList<quint8>& lines, quint8 columns) {
  int line = 0;
  while (line < lines.size() && (lines[line] & columns)) ++line;
  return line;
}

// Bit c stands for column c, and columns outside the week are cut off: first 5 with count 4 sets
// bits 5 and 6, or 0x60.
quint8 columnMask(int first, int count) {
  quint8 mask = 0;
  for (int c = std::max(0, first); c < std::min(7, first + count); ++c) mask |= quint8(1u << c);
  return mask;
}

}  // namespace

int Geometry::dayIndexAt(QPointF point) const {
  if (dayWidth <= 0 || dayHeight <= 0) return 0;
  // Truncated toward zero, as the platform's integer conversion does.
  const int row = int((point.y() - weekDaysHeight) / dayHeight);
  const int column = int(point.x() / dayWidth);
  return 7 * row + column;
}

// At 700 by 625 points each day is 100 by 100, as the 25-point weekday band comes off the height
// before six rows share it. A font offset of 2 gives 12-point text, 18-point bars and a yOffset of
// 1.
Geometry geometryFor(QSizeF size, int fontOffset) {
  Geometry g;
  g.width = size.width();
  g.dayWidth = size.width() / 7;
  g.dayHeight = (size.height() - g.weekDaysHeight) / 6;
  g.fontSize = 10 + fontOffset;
  g.eventHeight = 16 + fontOffset;
  g.yOffset = 1.5 - 0.25 * fontOffset;
  return g;
}

Look Look::of(const ViewSettings& settings) {
  Look look;
  look.theme = settings.theme;
  look.highlightWeekend = settings.highlightWeekend;
  look.showCalendarWeeks = settings.showCalendarWeeks;
  look.hidePastTodayEvents = settings.hidePastTodayEvents;
  look.showReminders = settings.showOnADayRemindersWithEvents;
  look.fontOffset = int(settings.fontMonth);
  return look;
}

QColor Look::gridColor() const { return light() ? QColor(249, 250, 250) : QColor(30, 30, 30); }
QColor Look::pageColor() const { return light() ? QColor(Qt::white) : darkBackgroundColor(); }
QColor Look::bandColor() const {
  return pagelook::isDarkestTheme(theme) ? darkBackgroundColor() : QColor(Qt::white);
}
// Must split on the same test as bandColor(), or the names could take the colour of the band
// behind them.
QColor Look::weekdayColor() const {
  return pagelook::isDarkestTheme(theme) ? QColor(Qt::white) : darkBackgroundColor();
}
QColor Look::weekendColor() const { return light() ? QColor(235, 235, 241) : QColor(Qt::black); }
QColor Look::shownLabelColor() const { return light() ? platformcolors::darkGray() : QColor(Qt::white); }
QColor Look::otherLabelColor() const {
  return light() ? platformcolors::lightGray() : platformcolors::darkGray();
}

Grid layoutGrid(QSizeF size, Date startDate, Date selectedDate, const Look& look, Date today) {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  const foundation::DateFormatter formatter(calendar);
  Grid grid;
  grid.geometry = geometryFor(size, look.fontOffset);
  const Geometry& g = grid.geometry;
  using foundation::NameWidth;
  grid.weekdayNames = rotatedToFirstWeekday(
      formatter.weekdaySymbols(size.width() > 550 ? NameWidth::Wide : NameWidth::Short));
  for (QString& name : grid.weekdayNames) name = name.toUpper();
  // The 43rd day has no cell; its start tells onPage() where the page ends.
  grid.days = pagelook::pageDays(startDate, 43, calendar);
  const int shownMonth = calendar.components(selectedDate).month;
  // Zero matches no week, so the first cell shows its number and later ones only where the week
  // changes.
  int lastWeek = 0;
  // A label ends 5 pt left of its cell's right edge and keeps 2 pt from the left one, so that
  // it never runs into the label of the day before.
  const QFontMetricsF labelMetrics(pagelook::systemFont(10, QFont::Bold));
  const qreal labelRoom = g.dayWidth - 7;
  for (int i = 0; i < 42; ++i) {
    const pagelook::PageDay& day = grid.days[i];
    DayCell& cell = grid.cells[i];
    const qreal x = (i % 7) * g.dayWidth;
    const qreal top = g.rowTop(i / 7);
    cell.day = day.start;
    cell.header = QRectF(x, top, g.dayWidth, g.dayHeaderHeight);
    cell.body = QRectF(x, top + g.dayHeaderHeight, g.dayWidth, g.dayHeight - g.dayHeaderHeight);
    cell.weekend = look.highlightWeekend && day.weekend;
    const bool inMonth = day.month == shownMonth;
    const bool isToday = day.start == today;
    if (inMonth) cell.headerFill = isToday ? look.todayColor() : look.gridColor();
    QString weekNumber;
    if (look.showCalendarWeeks) {
      const int week = calendar.weekOfYear(day.start);
      if (week != lastWeek) {
        weekNumber = QString(" (%1)").arg(week);
        lastWeek = week;
      }
    }
    // The first of a month names the month only in cells wider than 50 points, and only if the
    // text fits: a 100-point cell leaves it 93.
    const QString withMonth = day.day == 1 && g.dayWidth > 50
                                  ? formatter.formatTemplate(day.start, "dMMMM") + weekNumber
                                  : QString();
    if (!withMonth.isEmpty() && labelMetrics.horizontalAdvance(withMonth) <= labelRoom) {
      cell.label = withMonth;
      cell.labelLook = isToday ? DayCell::LabelLook::Today : DayCell::LabelLook::Shown;
    } else {
      cell.label = formatter.formatTemplate(day.start, "d") + weekNumber;
      cell.labelLook = isToday && inMonth ? DayCell::LabelLook::Today
                       : inMonth          ? DayCell::LabelLook::Shown
                                          : DayCell::LabelLook::Other;
    }
  }
  return grid;
}

Clock Clock::of(const ViewClock& view) {
  Clock clock;
  clock.now = view.now;
  clock.today = view.today;
  clock.tomorrow = dates::nextDay(clock.today);
  return clock;
}

// A null record, or one without its store item, falls through to the empty key, which BarLayout
// takes as no press. The kind keeps an event and a reminder with equal identifiers apart.
PressKey pressKeyOf(const VMAppointment* record) {
  if (const auto* event = dynamic_cast<const VMEvent*>(record); event && event->event)
    return {true, event->event->calendarItemIdentifier};
  if (const auto* reminder = dynamic_cast<const VMReminder*>(record); reminder && reminder->reminder)
    return {false, reminder->reminder->calendarItemIdentifier};
  return {};
}

void fillTexts(Item& item) {
  const VMAppointment* record = item.record.get();
  item.title = record->fullTitle.value_or(QString());
  if (const auto* event = dynamic_cast<const VMEvent*>(record); event && event->event)
    item.previewTitle = event->event->title;
  else if (const auto* reminder = dynamic_cast<const VMReminder*>(record); reminder && reminder->reminder)
    item.previewTitle = reminder->reminder->title;
  item.pressKey = pressKeyOf(record);
}

std::optional<Item> itemFor(const VMAppointmentPtr& record, const Look& look, const Clock& clock,
                            std::optional<std::pair<Date, Date>> dates, bool texts) {
  // The same dates dayCellSpan requires, so a record missing one is left out here and in the day
  // cells alike.
  if (!record || !record->sortStartDate || !record->sortStartDateInterval || !record->startDateInterval ||
      !record->endDateInterval || !record->normalizedStartDateInterval || !record->normalizedEndDateInterval)
    return std::nullopt;
  Item item;
  item.record = record;
  item.color = record->color;
  item.barColor = look.light() ? record->lighterColor : record->darkerColor;
  if (const auto* event = dynamic_cast<const VMEvent*>(record.get())) {
    if (event->isMultidayCopy || !event->event) return std::nullopt;
    item.start = dates ? dates->first : event->event->startDate;
    item.end = dates ? dates->second : event->event->endDate;
    item.allDay = event->event->isAllDay;
    // Start, end and allDay must be set by now, since endedToday reads them.
    item.endedToday = endedToday(item, clock);
    if (item.endedToday && look.hidePastTodayEvents) return std::nullopt;
    const bool canceled = event->event->status == EventStatus::Canceled;
    const std::optional<ParticipantStatus> answer = event->invitationStatus;
    // A canceled event turns faint only if it carries an invitation answer; without one it keeps
    // its usual fill and its title look alone tells. Answers other than declined or accepted, such
    // as Tentative, are hatched.
    if (answer == ParticipantStatus::Declined || (answer && canceled))
      item.fill = Fill::Faint;
    else if (!answer || answer == ParticipantStatus::Accepted)
      item.fill = item.allDay ? Fill::Rounded : Fill::None;
    else
      item.fill = Fill::Hatched;
    // A timed event has no fill within one day but gets a bar across several, as from 22:00 to
    // 02:00.
    item.longFill = item.fill == Fill::None ? Fill::Rounded : item.fill;
    item.hatchColor = answer == ParticipantStatus::Tentative ? record->color
                      : look.light()                         ? QColor(Qt::black)
                                                             : QColor(Qt::white);
    item.hatchColor.setAlphaF(0.1f);
    item.titleLook = canceled ? TextLook::Canceled : item.endedToday ? TextLook::Past : TextLook::Normal;
    if (texts) fillTexts(item);
    return item;
  }
  if (const auto* reminder = dynamic_cast<const VMReminder*>(record.get())) {
    if (!look.showReminders || !reminder->startDate || !reminder->dueDate || !reminder->reminder)
      return std::nullopt;
    // Cleared so that endedToday, which accepts events only, does not fade a reminder.
    item.isEvent = false;
    item.start = dates ? dates->first : *reminder->startDate;
    item.end = dates ? dates->second : *reminder->dueDate;
    item.allDay = record->allDay;
    item.fill = item.allDay ? Fill::Rounded : Fill::None;
    item.longFill = Fill::Rounded;
    if (texts) fillTexts(item);
    return item;
  }
  return std::nullopt;
}

bool endedToday(const Item& item, const Clock& clock) {
  // At 15:00 an event from 9:00 to 10:00 today counts; one that ended yesterday does not, as its
  // last moment lies before today.
  const Date last = lastMoment(item.start, item.end);
  return item.isEvent && !item.allDay && clock.now > item.end && last >= clock.today && last < clock.tomorrow;
}

void moveClock(Item& item, const Clock& clock) {
  item.endedToday = endedToday(item, clock);
  // Works both ways, so a clock set back restores the normal look. Hiding ended events is decided
  // in itemFor; the item stays in place here.
  if (item.titleLook != TextLook::Canceled)
    item.titleLook = item.endedToday ? TextLook::Past : TextLook::Normal;
}

std::pair<int, int> coveredDays(const Item& item, const Grid& grid) {
  const Date first = grid.days.first().start;
  // An item begun before the page starts at cell 0. One that also ended before it would give {0,
  // -1}, which max() turns into {0, 0}, so onPage() has to be asked first, as add() does.
  const int from = item.start < first ? 0 : dayIndexOf(item.start, grid);
  return {from, std::max(from, dayIndexOf(lastMoment(item.start, item.end), grid))};
}

bool onPage(Date start, Date end, const Grid& grid) {
  // Without the 43rd day the page's end is unknown, so nothing is ruled out; add() rejects such a
  // grid itself.
  if (grid.days.size() < 43) return true;
  return start < grid.days[42].start && lastMoment(start, end) >= grid.days.first().start;
}

BarLayout::BarLayout(const Grid& grid, Date selectedDate, PressKey pressKey)
    : grid_(grid),
      pressKey_(std::move(pressKey)),
      selectedDate_(selectedDate),
      selectedMonth_(VMCalendar::shared().calendar().components(selectedDate).month) {}

std::optional<std::pair<int, qreal>> BarLayout::freeLine(int row, quint8 columns) const {
  const Geometry& g = grid_.geometry;
  const int line = firstFreeLine(lines_[row], columns);
  const qreal y = g.rowTop(row) + g.dayHeaderHeight + line * (g.eventHeight + 1);
  // The first free line is the highest one, so if it does not fit, no lower one can.
  if (y + g.eventHeight > g.rowBottom(row)) return std::nullopt;
  return std::pair(line, y);
}

std::optional<qreal> BarLayout::place(int row, int column, int count) {
  const quint8 columns = columnMask(column, count);
  const auto free = freeLine(row, columns);
  if (!free) return std::nullopt;
  const auto [line, y] = *free;
  while (lines_[row].size() <= line) lines_[row].append(0);
  lines_[row][line] |= columns;
  return y;
}

void BarLayout::mark(qreal x, int row, int column) {
  const Geometry& g = grid_.geometry;
  const int index = 7 * row + column;
  // Several items can overflow on one day, but it shows one mark. matters() reads the same flag to
  // skip further records.
  if (marked_[index]) return;
  marked_[index] = true;
  MoreMark more;
  more.hit = QRectF(x, g.rowTop(row), g.dayWidth * 0.5, g.dayHeaderHeight);
  more.text = QRectF(x + 4, g.rowTop(row) + g.yOffset, g.dayWidth, g.dayHeaderHeight - 2);
  // The mark's own cell: its row counts from below the weekday band.
  more.dayIndex = index;
  const pagelook::PageDay& day = grid_.days[index];
  more.look = day.start == selectedDate_    ? TextLook::SelectedDay
              : day.month == selectedMonth_ ? TextLook::Normal
                                            : TextLook::OtherMonth;
  out_.more.append(more);
}

bool BarLayout::matters(const VMAppointment& record) const {
  // With a press under way each record counts, since add() gives even a pressed item without a bar
  // its move rectangle.
  if (!pressKey_.isEmpty() || grid_.days.size() < 43 || record.isReminder ||
      !record.normalizedStartDateInterval || !record.normalizedEndDateInterval)
    return true;
  // By the record's own days: its last one may lie later than its item's (never earlier).
  const Date firstDay = *record.normalizedStartDateInterval;
  const int first = firstDay < grid_.days.first().start ? 0 : dayIndexOf(firstDay, grid_);
  const int last = std::min(dayIndexOf(std::max(firstDay, *record.normalizedEndDateInterval), grid_), 41);
  if (first > last) return true;
  // Each week row it covers starts at a cell where it would have to go.
  for (int cell = first; cell <= last; cell = 7 * (cell / 7 + 1))
    if (!marked_[cell] || freeLine(cell / 7, columnMask(cell % 7, 1))) return true;
  // An item covering cells 9 to 30 is tested at 9, 14, 21 and 28. The test asks for one free
  // column where a bar needs all of its own, so a record refused here could add neither a bar nor
  // a mark.
  return false;
}

void BarLayout::add(const Item& item, qsizetype index) {
  const Geometry& g = grid_.geometry;
  if (grid_.days.size() < 43 || !onPage(item.start, item.end, grid_)) return;
  const Date pageStart = grid_.days.first().start;
  const auto [first, last] = coveredDays(item, grid_);
  // Items made without texts have no key yet, so it is read from the record.
  const bool pressed = !pressKey_.isEmpty() &&
                       (item.pressKey.isEmpty() ? pressKeyOf(item.record.get()) : item.pressKey) == pressKey_;
  int row = first / 7;
  int column = first % 7;
  int count = last - first + 1;
  const qreal x = column * g.dayWidth + 1;
  const std::optional<qreal> y = place(row, column, count);
  // No room in the first week ends the whole item: its later weeks get no bar even if they have
  // space. A pressed one still gets a rectangle in the day's header strip.
  if (!y) {
    mark(x, row, column);
    if (pressed) {
      out_.moveTitleItem = index;
      out_.moveRects.append(QRectF(x, g.rowTop(row) + 3, g.dayWidth, g.dayHeaderHeight));
    }
    return;
  }
  // The count is not cut at the week's end: with 100-point days, 4 days from column 5 give a
  // rectangle 399 wide that runs past the last column.
  const QRectF rect(x, *y, count * g.dayWidth - 1, g.eventHeight);
  out_.bars.append({rect, index, true, item.start >= pageStart, last > first || item.start < pageStart});
  if (pressed) {
    out_.moveTitleItem = index;
    out_.moveRects.append(rect);
  }
  // For cells 5 to 16 the rows see 12, then 10, then 3 days left, and the 3 ends the loop. Row 5
  // is the last on the page.
  while (column + count > 7 && ++row <= 5) {
    column = 0;
    count = last - 7 * row + 1;
    const std::optional<qreal> rowY = place(row, 0, count);
    if (!rowY) {
      mark(1, row, 0);
      // Unlike in the first week, a full row here does not stop the item; the next row is still
      // tried.
      continue;
    }
    const QRectF next(1, *rowY, count * g.dayWidth - 1, g.eventHeight);
    out_.bars.append({next, index, false, false, true});
    if (pressed)
      out_.moveRects.append(item.isEvent ? next
                                         : QRectF(1, g.rowTop(row) + 3, g.dayWidth, g.dayHeaderHeight));
  }
}

Bars layoutBars(const QList<Item>& items, const Grid& grid, Date selectedDate, const PressKey& pressKey) {
  BarLayout layout(grid, selectedDate, pressKey);
  for (qsizetype i = 0; i < items.size(); ++i) layout.add(items[i], i);
  return layout.take();
}

QString moveTitle(Date start, Date end, bool allDay) {
  using foundation::FormatStyle;
  const foundation::DateFormatter formatter;
  const auto sameDay = [](Date a, Date b) { return dates::startOfDay(a) == dates::startOfDay(b); };
  if (allDay) {
    // An all-day end at the very start of a day belongs to the day before, so a one-day item
    // ending at the next midnight shows a single date.
    const Date last = dates::startOfDay(end) == end ? end - 1 : end;
    if (sameDay(start, last)) return formatter.format(start, FormatStyle::Long, FormatStyle::None);
    return QString("%1 - %2").arg(formatter.format(start, FormatStyle::Short, FormatStyle::None),
                                  formatter.format(last, FormatStyle::Short, FormatStyle::None));
  }
  // Timed spans keep a midnight end as it is: 22:00 to 0:00 counts as two days and shows both
  // dates in full.
  if (sameDay(start, end)) {
    if (start == end) return formatter.format(start, FormatStyle::Short, FormatStyle::Short);
    return QString("%1, %2 - %3")
        .arg(formatter.format(start, FormatStyle::Short, FormatStyle::None),
             formatter.format(start, FormatStyle::None, FormatStyle::Short),
             formatter.format(end, FormatStyle::None, FormatStyle::Short));
  }
  return QString("%1 - %2").arg(formatter.format(start, FormatStyle::Short, FormatStyle::Short),
                                formatter.format(end, FormatStyle::Short, FormatStyle::Short));
}

}  // namespace minimonth
