#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "views/week-grid/timegridlayout.h"

class QPainter;

// Everything painting needs that does not change from piece to piece: built once per theme,
// text size or settings change and handed to paint, which reads no settings itself.
struct GridLook {
  enum class Grid { week, day };
  Grid grid = Grid::week;
  bool isLight = true;
  QColor background;
  double fontSize = 10;
  double fontOffset = 0;
  QFont itemFont;      // medium
  QFont canceledFont;  // medium, struck through
  QFont regularFont;   // the lines after the title
  QFont reminderRegularFont;
  bool wideSuperview = true;  // the week grid shows travel icons only in landscape pages
  QImage car, walk, transit, attachment;

  static GridLook make(Grid grid, int fontOffset, double devicePixelRatio = 1);
};

// Prepared text of the pieces, kept across paints: a drag or a timer repaint lays out no
// text again. Entries no paint has used for a while are dropped.
class PieceTextCache {
 public:
  const QTextLayout& layout(const QString& text, int titleLength, double width, const QFont& title,
                            const QFont& rest);
  void clear() { entries_.clear(); }
  void endPaint();
  qsizetype size() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<QTextLayout> layout;
    double width = 0;
    int titleLength = 0;
    quint64 generation = 0;
  };
  QHash<std::pair<QString, int>, Entry> entries_;  // by text and width in quarter points
  quint64 generation_ = 0;
  qsizetype used_ = 0;
};

// The pieces' painting: the clearing of a moved piece, boxes with their status styles and
// travel bands, the fading first and last days of multi-day items, the colour bars, the
// reminders' check squares (day grid) and the text blocks.
void paintPieces(QPainter& painter, const std::vector<GridPiece>& pieces, const GridLook& look,
                 PieceTextCache& texts);

// Diagonal stripes 9 pt apart over a rectangle, 8 pt wide, clipped to it.
void hatch(QPainter& painter, const QRectF& rect, const QColor& color);
// A colour at another alpha.
QColor withAlpha(QColor color, double alpha);
// Text on an item: its darker shade on light boxes of a light colour, white otherwise.
QColor itemTextColor(const VMAppointment& item, bool isLight);
