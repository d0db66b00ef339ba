#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <functional>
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
  QFont itemFont;             // medium
  QFont canceledFont;         // medium, struck through
  QFont regularFont;          // the lines after the title
  QFont canceledRegularFont;  // those of a cancelled event, struck through too
  QFont reminderRegularFont;
  bool wideSuperview = true;  // the week grid shows travel icons only in landscape pages
  QImage car, walk, transit, attachment;

  static GridLook make(Grid grid, int fontOffset, bool light, double devicePixelRatio = 1);
};

// Prepared text of the pieces, kept across paints: a drag or a timer repaint shapes no text
// again, it only draws the glyph runs. Entries no paint has used for a while are dropped.
class PieceTextCache {
 public:
  struct Line {
    double top = 0, bottom = 0;
    QList<QGlyphRun> runs;
    double shift = 0;  // of the runs, down from where the layout set them
    // Glyph runs draw their strike-out away from their text: a struck title's line is drawn
    // over them instead.
    double strikeY = 0, strikeWidth = 0, strikeThickness = 1;
    QRectF ink;            // what the runs and the strike cover, from where they are drawn (null: unknown)
    bool clipped = false;  // taller than the room: drawn cut at its bottom
  };
  // The text wrapped at word boundaries to the width, the whole lines that fit the height (the
  // first line in any height): the title in `title`, from `titleLength` on in `rest`.
  const std::vector<Line>& lines(const QString& text, int titleLength, double width, double height,
                                 const QFont& title, const QFont& rest);
  // Draws them from `rect`'s top left in the painter's pen, but for the lines whose ink
  // `hidden` (when given) says lies under what is painted later.
  void draw(QPainter& painter, const QRectF& rect, const std::vector<Line>& lines,
            const std::function<bool(const QRectF&)>& hidden = {}) const;
  void clear() { entries_.clear(); }
  void endPaint();
  qsizetype size() const { return entries_.size(); }

 private:
  struct Entry {
    std::vector<Line> lines;
    double width = 0, height = 0;
    int titleLength = -1;
    QFont title, rest;
    quint64 generation = 0;
  };
  QHash<std::pair<QString, std::pair<int, int>>, Entry>
      entries_;  // by text, width and height in quarter points
  quint64 generation_ = 0;
  qsizetype used_ = 0;
};

// Antialiased pictures of the boxes, kept across paints: a repaint of the same boxes (scrolled
// by whole pixels, a timer tick, shown again) copies their pixels instead of filling their
// shapes again, the dearest part of a crowded week's paint. A copy is used only where it
// gives the very pixels of a direct fill. Entries no paint has used for a while are dropped,
// and the pictures never hold more than `maxBytes`.
class BoxImageCache {
 public:
  explicit BoxImageCache(qsizetype maxBytes = 6 << 20) : maxBytes_(maxBytes) {}
  // Fills `rect`, its corners rounded by `radius`, in `color` with no pen and antialiased, as
  // the painter would; false, painting nothing, where a copy could differ from that.
  bool draw(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
  void clear();
  void endPaint();
  qsizetype size() const { return entries_.size(); }
  qsizetype bytes() const { return bytes_; }
  qsizetype maxBytes() const { return maxBytes_; }

 private:
  // The box in device pixels from a whole pixel: boxes alike but for where they lie share one.
  struct Key {
    double left, top, width, height, scaleX, scaleY, radius;
    quint64 rgba;
    bool operator==(const Key&) const = default;
    friend size_t qHash(const Key& k, size_t seed) {
      return qHashMulti(seed, k.left, k.top, k.width, k.height, k.scaleX, k.scaleY, k.radius, k.rgba);
    }
  };
  struct Entry {
    QImage image;
    quint64 generation = 0;
  };
  // Drops the entries no paint used since paint `before`.
  void drop(quint64 before);

  QHash<Key, Entry> entries_;
  qsizetype maxBytes_;
  qsizetype bytes_ = 0;
  qsizetype usedBytes_ = 0;  // by the paint under way
  quint64 generation_ = 0;
  bool dropped_ = false;  // for room, in the paint under way
};

// The pieces' painting: the clearing of a moved piece, boxes with their status styles and
// travel bands, the fading first and last days of multi-day items, the colour bars, the
// reminders' check squares (day grid) and the text blocks.
// Pieces outside `exposed` (when given) are passed over. Without `boxes` every box is filled.
void paintPieces(QPainter& painter, const std::vector<GridPiece>& pieces, const GridLook& look,
                 PieceTextCache& texts, BoxImageCache* boxes = nullptr, const QRectF& exposed = QRectF());

// Diagonal stripes 9 pt apart over a rectangle, 8 pt wide, clipped to it.
void hatch(QPainter& painter, const QRectF& rect, const QColor& color);
// A colour at another alpha.
QColor withAlpha(QColor color, double alpha);
// Text on an item: its darker shade on light boxes of a light colour, white otherwise.
QColor itemTextColor(const VMAppointment& item, bool isLight);
// The contrast of two colours as WCAG measures it, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// `preferred`, or as near it in its hue as reads on the opaque `background`.
QColor readableOn(const QColor& preferred, const QColor& background);
