#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <span>
#include <vector>

#include "model/rects.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "views/week-grid/timescale.h"

// Placing the timed items of a time grid, as values: which items show, the rectangles of
// their pieces after the overlap rule, and the text each piece shows. Painting reads these
// and nothing else; hit tests, menus and the out-of-view markers read the rectangles.

// One painted rectangle of an item.
struct GridPiece {
  enum class Kind {
    box,    // an item within one day
    start,  // the first day of a multi-day item
    end,    // its last day
    whole,  // a multi-day item over all shown hours of its first or last day (day grid)
  };
  Kind kind = Kind::box;
  QRectF rect;
  VMAppointment* item = nullptr;  // owned by the grid's appointments
  VMEvent* event = nullptr;       // the item as what it is: one of the two
  VMReminder* reminder = nullptr;
  double band = 0;     // travel band height above the box
  double travel = 0;   // travel time in seconds
  bool moved = false;  // the overlap rule pushed it right of an earlier piece
  int lane = 0;        // how many lanes right of the pieces it meets it lies
  // A piece whose whole time lies before or after the shown hours of its day: not drawn and
  // not hit, only the out-of-view markers show it.
  enum class OffHours { no, before, after };
  OffHours offHours = OffHours::no;
  bool showTime = true;  // a box shows its times ("dayWeekTime")
  // Where the text may go: up to the left edge of a later piece over its title, and above
  // the top of one further down, so no piece of another lane covers it.
  double textRight = 1e9;
  double textBottom = 1e9;

  // The text the piece shows, made on the first ask: of a busy week's pieces most are never
  // drawn, and each text costs date formatting.
  const QString& text() const;
  int titleLength() const;  // UTF-16 length of the title at the start of `text()`

 private:
  mutable std::optional<QString> text_;
  mutable int titleLength_ = 0;
};

// What the week and the day grid do differently with the same rules.
struct GridMetrics {
  double indent = 0.2;             // of a column per overlap level
  double minHeight = 12;           // of any piece
  double itemInset = 2;            // a box is this much narrower than its column
  bool endPieceFullColumn = true;  // the end piece spans its whole column
  bool wholeDayPieces = false;     // draw a multi-day item over the shown hours it covers
  // Lanes narrow no piece below this (its title's first letters and a time stay readable);
  // where they do not fit, the lanes of the crowded pieces come closer, down to `crowdOffset`,
  // and below it where even that leaves the last no room.
  double minWidth = 32;
  double crowdOffset = 4;
  // What the title's first line needs: a piece starting lower than this below another's top
  // leaves that title in view.
  double titleLine = 16;

  static GridMetrics week() { return {}; }
  static GridMetrics day() { return {0.166, 25, 1, false, true, 48, 4, 20}; }
};

// The shown days, side by side: one column per day, each with its own scale.
struct GridColumns {
  QList<TimeScale> days;
  double x0 = 40;  // left edge of the first column
  double dayWidth = 0;
  double height = 0;
  double top = 8;

  int columnOf(foundation::Date date) const;  // clamped to the shown columns
  QPointF startPoint(foundation::Date date) const;
  QPointF endPoint(foundation::Date end, foundation::Date start) const;
  // What the grid selects items by: the week's midnights, or the day's shown hours.
  foundation::Date rangeStart = 0;
  foundation::Date rangeEnd = 0;
};

// The overlap rule: raises `rect` to the minimum height, then shifts it right of the earlier
// pieces it meets (or touches from above by one point). True when it met one. `met` gets the
// indices of the pieces it was shifted by.
bool cascade(QRectF& rect, std::span<const GridPiece> placed, double dayWidth, double quarterHeight,
             const GridMetrics& metrics, std::vector<size_t>* met = nullptr);

// How the overlap rule is run: `reference` is `cascade` over the pieces themselves; `packed`
// takes the same steps over a packed copy of their spans, as a busy week needs (the rule
// tests every earlier piece for each new one). Both give the same rectangles.
enum class OverlapRule { packed, reference };

// Every timed item of `items` in array order (later pieces lie on top).
std::vector<GridPiece> layoutTimedItems(const QList<VMAppointmentPtr>& items, const GridColumns& columns,
                                        const GridMetrics& metrics, bool showReminders, bool showTime,
                                        OverlapRule rule = OverlapRule::packed);

// Limits each piece's text to where no later piece of another lane lies over it.
void keepTextsInView(std::vector<GridPiece>& pieces, const GridColumns& columns, const GridMetrics& metrics);

// The UTF-16 length of `title` where `text` begins with it, else of the text's first line:
// a range that never runs past the text.
int titleLengthIn(const QString& text, const std::optional<QString>& title);
