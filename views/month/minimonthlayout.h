#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "model/theme.h"
#include "model/viewsettings.h"
#include "model/vmappointment.h"
#include "platform/foundation/calendar.h"
#include "views/month/pagelook.h"

// The Month layout's page as values: the day grid, the item bars with their overflow marks,
// and what a pressed or dragged item adds. Paint draws these; hit-testing reads them.
namespace minimonth {

using foundation::Date;

// The sizes of the page, from its size and the text-size offset ("fontMonth").
struct Geometry {
  qreal width = 0;
  qreal weekDaysHeight = 25;
  qreal dayHeaderHeight = 16;
  qreal dayWidth = 0;
  qreal dayHeight = 0;
  qreal eventHeight = 16;
  qreal fontSize = 10;
  qreal yOffset = 1.5;

  qreal rowTop(int row) const { return weekDaysHeight + row * dayHeight; }
  qreal rowBottom(int row) const { return rowTop(row + 1); }
  // The cell under a point (row × 7 + column, truncated toward zero; outside the grid
  // it lies before or after the 42 days).
  int dayIndexAt(QPointF point) const;
};
Geometry geometryFor(QSizeF size, int fontOffset);

// What the page reads of the settings and the theme, once per change.
struct Look {
  Theme theme = Theme::Light;
  bool highlightWeekend = false;
  bool showCalendarWeeks = false;
  bool hidePastTodayEvents = false;
  bool showReminders = false;  // "showOnADayRemindersWithEvents"
  int fontOffset = 0;          // "fontMonth"
  // By the given settings and their theme.
  static Look of(const ViewSettings& settings);
  friend bool operator==(const Look&, const Look&) = default;

  bool light() const { return rawValue(theme) < 3; }
  QColor gridColor() const;
  // Behind the days: white, or the dark background, so the grid colour shows on either.
  QColor pageColor() const;
  QColor bandColor() const;
  QColor weekdayColor() const;
  QColor weekendColor() const;
  QColor shownLabelColor() const;
  QColor otherLabelColor() const;
  QColor todayColor() const { return pagelook::todayColor(theme); }
};

// One cell of the day grid.
struct DayCell {
  Date day = 0;
  QRectF header;  // the header strip with the day label
  QRectF body;    // below it, where the bars go
  QString label;
  enum class LabelLook { Shown, Other, Today } labelLook = LabelLook::Shown;
  std::optional<QColor> headerFill;  // grid colour, today's colour, or none (other months)
  bool weekend = false;
};

struct Grid {
  Geometry geometry;
  QStringList weekdayNames;  // upper case, from the user's first weekday
  std::array<DayCell, 42> cells;
  QList<pagelook::PageDay> days;  // the 42 days and the day after them
};
// The day grid of the page whose first day is `startDate`, showing the month of `selectedDate`.
Grid layoutGrid(QSizeF size, Date startDate, Date selectedDate, const Look& look, Date today);

// How an item's first bar is filled.
enum class Fill { None, Rounded, Faint, Hatched };
// Which text colour and decoration a title or mark takes.
enum class TextLook { Normal, Past, OtherMonth, Canceled, SelectedDay };

// Every occurrence of one item is pressed together: they share their kind and identifier.
struct PressKey {
  bool isEvent = true;
  QString identifier;
  bool isEmpty() const { return identifier.isEmpty(); }
  friend bool operator==(const PressKey&, const PressKey&) = default;
};

// A record as the bars need it: its dates (a dragged item's proposed ones) and its looks.
struct Item {
  VMAppointmentPtr record;
  bool isEvent = true;
  Date start = 0;
  Date end = 0;
  bool allDay = false;
  Fill fill = Fill::None;      // on one day
  Fill longFill = Fill::None;  // over several days
  TextLook titleLook = TextLook::Normal;
  bool endedToday = false;
  QColor color, barColor, hatchColor;
  QString title;         // the record's display title
  QString previewTitle;  // the plain item title
  PressKey pressKey;
};
// The moments the looks depend on: now, and the starts of today and tomorrow.
struct Clock {
  Date now = 0;
  Date today = 0;
  Date tomorrow = 0;
  static Clock of(const ViewClock& clock);
};
// The item a record is drawn as, or none when the page skips it. `dates` override the
// record's start and end (an item being dragged).
// Without `texts` the titles and press key stay empty until `fillTexts`: a busy page lays out
// thousands of records of which only those with a bar are drawn.
std::optional<Item> itemFor(const VMAppointmentPtr& record, const Look& look, const Clock& clock,
                            std::optional<std::pair<Date, Date>> dates = std::nullopt, bool texts = true);
void fillTexts(Item& item);
// Whether a timed event ended earlier today, by the clock's now: it is drawn faded.
bool endedToday(const Item& item, const Clock& clock);
// The clock moved on within the day: an event that has ended since takes the faded look.
void moveClock(Item& item, const Clock& clock);
PressKey pressKeyOf(const VMAppointment* record);

struct Bar {
  QRectF rect;
  qsizetype item = 0;  // index into the items laid out
  bool first = true;   // the item's first bar; continuation bars are plain rounded bars
  bool leftMark = false;
  bool severalDays = false;  // the item covers more than its start's day
};
struct MoreMark {
  QRectF hit;   // the left half of the day's header strip: click target and one-per-day test
  QRectF text;  // where "..." is drawn
  int dayIndex = 0;
  TextLook look = TextLook::Normal;
};
struct Bars {
  QList<Bar> bars;
  QList<MoreMark> more;
  QList<QRectF> moveRects;                 // the pressed item as drawn, for its preview
  std::optional<qsizetype> moveTitleItem;  // the pressed item whose dates the title shows
};
// Places items in order: each takes the first free line of its days in each week row it
// covers; one that finds none leaves a "..." on its day. `pressKey` names the pressed item.
class BarLayout {
 public:
  BarLayout(const Grid& grid, Date selectedDate, PressKey pressKey);
  // Whether an event can still change the page: not when the first day of each week row it
  // covers is full and shows "..." already, unless an item is pressed. Judged by the record's
  // own dates, before its item is made.
  bool matters(const VMAppointment& record) const;
  void add(const Item& item, qsizetype index);
  Bars take() { return std::move(out_); }

 private:
  // The first line of a week row free in `columns`, and its top, when it fits in the row.
  std::optional<std::pair<int, qreal>> freeLine(int row, quint8 columns) const;
  std::optional<qreal> place(int row, int column, int count);
  void mark(qreal x, int row, int column);

  const Grid& grid_;
  PressKey pressKey_;
  Date selectedDate_;
  int selectedMonth_;
  std::array<QList<quint8>, 6> lines_;
  std::array<bool, 42> marked_{};
  Bars out_;
};
Bars layoutBars(const QList<Item>& items, const Grid& grid, Date selectedDate, const PressKey& pressKey);
// Whether an item from `start` to `end` shows on the page's 42 days.
bool onPage(Date start, Date end, const Grid& grid);

// Which page days an item covers: from the day of its start (the first day when it began
// before the page) to the day of its last moment; -1 / 42 beyond the page.
std::pair<int, int> coveredDays(const Item& item, const Grid& grid);

// The move title: an item's time span in the user's formats.
QString moveTitle(Date start, Date end, bool allDay);

}  // namespace minimonth
