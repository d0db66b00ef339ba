#include "views/week-grid/timegridpainter.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLine>
#include <algorithm>
#include <cmath>

#include "controls/coloredviews.h"
#include "model/colorhelpers.h"
#include "model/durationtexts.h"
#include "model/theme.h"
#include "platform/foundation/localization.h"
#include "resources/resourcefiles.h"

using Kind = GridPiece::Kind;

namespace {

constexpr double kBoxRadius = 2;

QImage icon(const char* name, double dpr) {
  QImage image = resources::image(QString::fromLatin1(name) + "_16");
  if (image.isNull()) image = resources::image(QString::fromLatin1(name));
  if (image.isNull()) return image;
  image = image.scaled(QSize(16, 16) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  image.setDevicePixelRatio(dpr);
  return image;
}

// A template image drawn in a colour: its alpha, filled.
void drawTemplate(QPainter& p, const QRectF& rect, const QImage& image, const QColor& color) {
  if (image.isNull()) return;
  QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter t(&tinted);
  t.setCompositionMode(QPainter::CompositionMode_SourceIn);
  t.fillRect(tinted.rect(), color);
  t.end();
  p.drawImage(rect, tinted);
}

void gradient(QPainter& p, const QRectF& g, const QColor& color, bool isLight, bool fadeIn) {
  QColor c = color.toRgb();
  c.setAlphaF(0.3f);
  const QColor other = isLight ? QColor(255, 255, 255, 255) : QColor(0, 0, 0, 0);
  QLinearGradient lg(QPointF(g.center().x(), g.top()), QPointF(g.center().x(), g.bottom()));
  lg.setColorAt(0, fadeIn ? other : c);
  lg.setColorAt(1, fadeIn ? c : other);
  p.fillRect(g, lg);
}

// Where the boxes of the pieces paint every device pixel in full with an opaque colour: what
// an earlier piece drew there never shows. In a crowded week most titles lie under the boxes
// of the pieces after them, and their glyphs are the dearest part of the paint.
class Cover {
 public:
  // Only a painter that maps by scaling and moving keeps boxes axis-aligned.
  explicit Cover(const QTransform& device) : device_(device), usable_(device.type() <= QTransform::TxScale) {}

  // The box of piece `index`, its corners rounded by `radius`.
  void add(int index, const QRectF& box, double radius) {
    if (!usable_) return;
    const QRectF d = device_.mapRect(box);
    const double rx = radius * std::abs(device_.m11()), ry = radius * std::abs(device_.m22());
    // Off the corners, the pixels wholly inside.
    add(index, d.left(), d.top() + ry, d.right(), d.bottom() - ry);
    add(index, d.left() + rx, d.top(), d.right() - rx, d.bottom());
  }

  // Whether `ink` (logical) lies within the box of one piece painted after piece `index`.
  bool hides(int index, const QRectF& ink) const {
    if (!usable_ || ink.isNull() || cells_.isEmpty()) return false;
    // Antialiased and hinted glyphs reach a little past their outlines.
    const QRectF d = device_.mapRect(ink).adjusted(-1.5, -1.5, 1.5, 1.5);
    const int x1 = int(std::floor(d.left())), y1 = int(std::floor(d.top()));
    const int x2 = int(std::ceil(d.right())), y2 = int(std::ceil(d.bottom()));
    const auto it = cells_.constFind(key(cellOf(x1), cellOf(y1)));
    if (it == cells_.cend()) return false;
    for (const Core& c : *it)
      if (c.index > index && c.x1 <= x1 && c.y1 <= y1 && c.x2 >= x2 && c.y2 >= y2) return true;
    return false;
  }

 private:
  struct Core {
    int index, x1, y1, x2, y2;  // whole device pixels, ends excluded
  };
  static constexpr int kCell = 32;
  static int cellOf(int v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); }
  static quint64 key(int cx, int cy) { return (quint64(quint32(cx)) << 32) | quint32(cy); }

  void add(int index, double left, double top, double right, double bottom) {
    const Core c{index, int(std::ceil(left)), int(std::ceil(top)), int(std::floor(right)),
                 int(std::floor(bottom))};
    if (c.x2 <= c.x1 || c.y2 <= c.y1) return;
    for (int cy = cellOf(c.y1); cy <= cellOf(c.y2 - 1); ++cy)
      for (int cx = cellOf(c.x1); cx <= cellOf(c.x2 - 1); ++cx) cells_[key(cx, cy)].push_back(c);
  }

  QTransform device_;
  bool usable_;
  QHash<quint64, std::vector<Core>> cells_;
};

// A box with corners rounded by 2 pt: one antialiased shape.
void roundedBox(QPainter& p, const QRectF& r, const QColor& color, BoxImageCache* boxes) {
  if (boxes && boxes->draw(p, r, kBoxRadius, color)) return;
  // The pieces paint without antialiasing otherwise: their bars and lines lie on half points.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(r, kBoxRadius, kBoxRadius);
  p.setRenderHint(QPainter::Antialiasing, false);
}

void checkbox(QPainter& p, const QRectF& r, double cx, const QColor& color) {
  p.setPen(QPen(color, 0.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(r.x() + cx, r.y() + 9, 9, 9), 2, 2);
}

struct Insets {
  double left, top, bottom;
};

Insets textInsets(const GridLook& look, const GridPiece& piece) {
  if (look.grid == GridLook::Grid::week) return {4, 2, 2};
  if (piece.reminder)
    return piece.kind == Kind::box || piece.kind == Kind::whole ? Insets{19, 4, 4} : Insets{15, 4, 4};
  if (piece.kind == Kind::start) return {6, 0, 4};
  return {6, 4, 4};
}

void travelLine(QPainter& p, const GridLook& look, const GridPiece& piece, const QRectF& text,
                const QColor& color, PieceTextCache& texts,
                const std::function<bool(const QRectF&)>& hidden) {
  const bool week = look.grid == GridLook::Grid::week;
  QString line = durationText(piece.travel, week);
  if (!week) line += foundation::tr(" travel time");
  const std::optional<QString> routing = events::travelRouting(*piece.event->event);
  QRectF rect(text.x(), text.y(), text.width(), piece.band);
  if (routing && (!week || look.wideSuperview)) {
    const QImage& image = *routing == "WALKING" ? look.walk : *routing == "TRANSIT" ? look.transit : look.car;
    drawTemplate(p, QRectF(text.x(), text.y() + look.fontOffset * 0.5, 16, 16), image, color);
    rect.adjust(20, 0, 0, 0);
  }
  p.setPen(color);
  texts.draw(p, rect, texts.lines(line, 0, rect.width(), rect.height(), look.regularFont, look.regularFont),
             hidden);
}

// Declined and canceled invitations show a shade, unanswered ones stripes, the rest a box.
enum class BoxStyle { box, shade, stripes };
BoxStyle boxStyle(const GridPiece& piece) {
  if (!piece.event || !piece.event->invitationStatus) return BoxStyle::box;
  using calendarstore::ParticipantStatus;
  const ParticipantStatus s = *piece.event->invitationStatus;
  if (s == ParticipantStatus::Declined || piece.event->event->status == calendarstore::EventStatus::Canceled)
    return BoxStyle::shade;
  return s == ParticipantStatus::Accepted ? BoxStyle::box : BoxStyle::stripes;
}

QColor shadeColor(const GridLook& look) {
  return look.isLight ? QColor(0, 0, 0, 13) : QColor(255, 255, 255, 26);
}

QColor stripesColor(const GridLook& look, const GridPiece& piece) {
  const bool tentative = *piece.event->invitationStatus == calendarstore::ParticipantStatus::Tentative;
  return withAlpha(tentative ? piece.item->color : look.isLight ? Qt::black : Qt::white, 0.1);
}

// `over` laid on the opaque `under`.
QColor blended(const QColor& under, const QColor& over) {
  const double a = over.alphaF();
  return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                          float(over.greenF() * a + under.greenF() * (1 - a)),
                          float(over.blueF() * a + under.blueF() * (1 - a)));
}

// What lies behind the text of a look without a box: the grid's background under its shade
// or its stripes.
std::optional<QColor> backdrop(const GridLook& look, const GridPiece& piece) {
  if (piece.kind != Kind::box && piece.kind != Kind::whole) return std::nullopt;
  switch (boxStyle(piece)) {
    case BoxStyle::box:
      return std::nullopt;
    case BoxStyle::shade:
      return blended(look.background, shadeColor(look));
    case BoxStyle::stripes:
      return blended(look.background, stripesColor(look, piece));
  }
  return std::nullopt;
}

void textBlock(QPainter& p, const GridLook& look, const GridPiece& piece, PieceTextCache& texts,
               const std::function<bool(const QRectF&)>& hidden) {
  const VMAppointment& item = *piece.item;
  const QRectF& r = piece.rect;
  const Insets in = textInsets(look, piece);
  QRectF rect(r.x() + in.left, r.y() + in.top, r.width() - in.left, r.height() - in.bottom);
  // Pieces of other lanes lying over this one take that part of its text's room.
  rect.setRight(std::min(rect.right(), piece.textRight - 2));
  rect.setBottom(std::min(rect.bottom(), piece.textBottom - 1));
  // The fading first and last days end in white in the light themes: white text would vanish.
  const bool fades = piece.kind == Kind::start || piece.kind == Kind::end;
  QColor color = fades && look.isLight ? item.darkerColor : itemTextColor(item, look.isLight);
  // White is the rule's colour for text on a box; without one it would stand on the grid.
  if (const std::optional<QColor> behind = backdrop(look, piece))
    color = readableOn(look.isLight ? item.darkerColor : QColor(Qt::white), *behind);
  const bool week = look.grid == GridLook::Grid::week;
  if (piece.band > 0 && piece.kind != Kind::end) {
    if (piece.band > look.fontOffset + (week ? 12 : 17))
      travelLine(p, look, piece, rect, look.isLight ? item.darkerColor : QColor(Qt::white), texts, hidden);
    rect.adjust(0, piece.band, 0, 0);
  }
  if (!week && piece.event && piece.kind == Kind::box && item.hasAttachment) rect.adjust(0, 0, -20, 0);
  if (rect.width() <= 0 || rect.height() <= 0 || piece.text().isEmpty()) return;
  const bool canceled = piece.event && piece.event->event->status == calendarstore::EventStatus::Canceled;
  // A cancelled event's whole text is struck: title, times and place.
  const QFont& rest = piece.reminder && week ? look.reminderRegularFont
                      : canceled             ? look.canceledRegularFont
                                             : look.regularFont;
  p.setPen(color);
  texts.draw(p, rect,
             texts.lines(piece.text(), piece.titleLength(), rect.width(), rect.height(),
                         canceled ? look.canceledFont : look.itemFont, rest),
             hidden);
}

QRectF boxRect(const GridPiece& piece) {
  const QRectF& r = piece.rect;
  return QRectF(r.x(), r.y() + piece.band, r.width(), r.height() - piece.band);
}

QColor boxColor(const GridLook& look, const VMAppointment& item) {
  return look.isLight ? item.lighterColor : item.darkerColor;
}

void paintBox(QPainter& p, const GridLook& look, const GridPiece& piece, PieceTextCache& texts,
              BoxImageCache* boxes, const std::function<bool(const QRectF&)>& hidden) {
  const VMAppointment& item = *piece.item;
  const QRectF& r = piece.rect;
  const BoxStyle style = boxStyle(piece);
  if (style == BoxStyle::shade) {
    p.fillRect(r, shadeColor(look));
  } else if (style == BoxStyle::stripes) {
    hatch(p, QRectF(r.x() + 2, r.y(), r.width() - 2, r.height()), stripesColor(look, piece));
  } else {
    if (piece.band > 0)
      hatch(p, QRectF(r.x() + 2, r.y(), r.width() - 2, piece.band), withAlpha(item.color, 0.1));
    roundedBox(p, boxRect(piece), boxColor(look, item), boxes);
    if (piece.moved) {
      p.setPen(QPen(look.background, 0.5));
      p.drawLine(QPointF(r.x() + 2, r.y() + 0.5), QPointF(r.right() - 1, r.y() + 0.5));
      p.drawLine(QPointF(r.x() + 2, r.bottom()), QPointF(r.right() - 1, r.bottom()));
    }
  }
  p.fillRect(QRectF(r.x(), r.y(), 2, r.height()), item.color);
  if (look.grid == GridLook::Grid::day && piece.reminder) checkbox(p, r, 6, item.color);
  textBlock(p, look, piece, texts, hidden);
  if (look.grid == GridLook::Grid::day && piece.event && piece.kind == Kind::box && item.hasAttachment)
    drawTemplate(p, QRectF(r.right() - 20, r.y() + piece.band + 4, 16, 16), look.attachment,
                 look.isLight ? item.darkerColor : QColor(Qt::white));
}

void paintStart(QPainter& p, const GridLook& look, const GridPiece& piece, PieceTextCache& texts,
                const std::function<bool(const QRectF&)>& hidden) {
  const VMAppointment& item = *piece.item;
  const QRectF& r = piece.rect;
  if (piece.band > 0)
    hatch(p, QRectF(r.x() + 2, r.y(), r.width() - 2, piece.band), withAlpha(item.color, 0.1));
  const QRectF g = piece.event ? r.translated(0, piece.band) : r;
  gradient(p, g, item.color, look.isLight, false);
  p.fillRect(QRectF(r.x(), r.y(), 2, r.height() + (piece.event ? piece.band : 0)), item.color);
  if (look.grid == GridLook::Grid::day && piece.reminder) checkbox(p, r, 4, item.color);
  textBlock(p, look, piece, texts, hidden);
}

void paintEnd(QPainter& p, const GridLook& look, const GridPiece& piece, PieceTextCache& texts,
              const std::function<bool(const QRectF&)>& hidden) {
  const VMAppointment& item = *piece.item;
  const QRectF& r = piece.rect;
  gradient(p, r, item.color, look.isLight, true);
  const bool rightBar = look.grid == GridLook::Grid::week && piece.event;
  p.fillRect(QRectF(rightBar ? r.right() - 2 : r.x(), r.y(), 2, r.height()), item.color);
  if (look.grid == GridLook::Grid::day && piece.reminder) checkbox(p, r, 4, item.color);
  textBlock(p, look, piece, texts, hidden);
}

}  // namespace

GridLook GridLook::make(Grid grid, int fontOffset, bool light, double dpr) {
  GridLook look;
  look.grid = grid;
  look.isLight = light;
  look.background = look.isLight ? QColor(Qt::white) : darkBackgroundColor();
  look.fontOffset = fontOffset;
  look.fontSize = fontOffset + (grid == Grid::week ? 10 : 12);
  QFont base;
  base.setPixelSize(std::max(1, int(look.fontSize)));
  look.itemFont = base;
  look.itemFont.setWeight(QFont::Medium);
  look.canceledFont = look.itemFont;
  look.canceledFont.setStrikeOut(true);
  look.regularFont = base;
  look.regularFont.setWeight(QFont::Normal);
  look.canceledRegularFont = look.regularFont;
  look.canceledRegularFont.setStrikeOut(true);
  look.reminderRegularFont = look.regularFont;
  if (grid == Grid::week) look.reminderRegularFont.setPixelSize(std::max(1, int(look.fontSize) - 1));
  look.car = icon("car", dpr);
  look.walk = icon("walk", dpr);
  look.transit = icon("transit", dpr);
  if (grid == Grid::day) look.attachment = icon("attachment", dpr);
  return look;
}

namespace {

// Where a struck-through title's line runs: from the line's start to `width`.
void strike(PieceTextCache::Line& line, const QFont& font, double width) {
  if (!font.strikeOut() || width <= 0) return;
  // Runs that keep the flag draw their own line, far from the text.
  for (QGlyphRun& run : line.runs) run.setStrikeOut(false);
  const QFontMetricsF metrics(font);
  line.strikeY = line.top + metrics.ascent() - metrics.strikeOutPos();
  line.strikeWidth = width;
  line.strikeThickness = std::max<qreal>(1, metrics.lineWidth());
}

// What the glyphs of a line's runs and its strike cover, from where they are drawn; null where
// a run cannot say.
void inkOf(PieceTextCache::Line& line) {
  QRectF ink;
  for (const QGlyphRun& run : line.runs) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (!font.isValid() || glyphs.size() != positions.size()) {
      line.ink = QRectF();
      return;
    }
    for (qsizetype i = 0; i < glyphs.size(); ++i)
      ink |= font.boundingRect(glyphs[i]).translated(positions[i] + QPointF(0, line.shift));
  }
  if (line.strikeWidth > 0)
    ink |= QRectF(0, line.strikeY - line.strikeThickness / 2, line.strikeWidth, line.strikeThickness);
  line.ink = ink;
}

// One line of text set on its own, cut to the width with an ellipsis.
PieceTextCache::Line elidedLine(const QString& text, const QFont& font, double width, double top) {
  QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
  // An ellipsis alone says nothing: no room for a letter shows nothing.
  if (shown == QString(QChar(0x2026))) shown.clear();
  QTextLayout layout(shown, font);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setPosition(QPointF(0, top));
  layout.endLayout();
  if (!line.isValid() || shown.isEmpty()) return {top, top, {}};
  PieceTextCache::Line out{top, top + line.height(), line.glyphRuns(), 0};
  strike(out, font, line.naturalTextWidth());
  inkOf(out);
  return out;
}

}  // namespace

const std::vector<PieceTextCache::Line>& PieceTextCache::lines(const QString& text, int titleLength,
                                                               double width, double height,
                                                               const QFont& title, const QFont& rest) {
  Entry& entry = entries_[{text, {int(width * 4), int(std::max(0.0, height) * 4)}}];
  if (entry.width != width || entry.height != height || entry.titleLength != titleLength ||
      entry.title != title || entry.rest != rest) {
    // QTextLayout breaks lines only at line separators; the texts use line feeds.
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, title);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // At word boundaries only: a word wider than the box is cut with an ellipsis below
    // rather than broken into pieces.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    if (titleLength < shown.size()) {
      QTextLayout::FormatRange range;
      range.start = titleLength;
      range.length = int(shown.size()) - titleLength;
      range.format.setFont(rest);
      layout.setFormats({range});
    }
    entry.lines.clear();
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
    // Whole lines only. A text line that needs breaking inside a word is shown as its first
    // line with an ellipsis; so is the last line that fits where its text line runs on.
    struct Pick {
      int line;
      bool elide;
      qsizetype paragraphEnd;
    };
    std::vector<Pick> picks;
    qsizetype skipTo = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      if (line.textStart() < skipTo) continue;
      qsizetype paragraphEnd = shown.indexOf(QChar::LineSeparator, line.textStart());
      if (paragraphEnd < 0) paragraphEnd = shown.size();
      const bool elide = line.naturalTextWidth() > width + 0.01;
      if (elide) skipTo = paragraphEnd;
      picks.push_back({i, elide, paragraphEnd});
    }
    y = 0;
    for (size_t k = 0; k < picks.size(); ++k) {
      const QTextLine line = layout.lineAt(picks[k].line);
      // The first line shows in any box, cut at its bottom.
      const bool clipped = y + line.height() > height + 0.01;
      if (clipped && k > 0) break;
      const int from = line.textStart(), to = from + line.textLength();
      const bool nextFits = k + 1 < picks.size() &&
                            y + line.height() + layout.lineAt(picks[k + 1].line).height() <= height + 0.01;
      const bool runsOn = !nextFits && picks[k].paragraphEnd > to;
      const QFont& font = from < titleLength ? title : rest;
      if (picks[k].elide || runsOn) {
        entry.lines.push_back(
            elidedLine(shown.mid(from, picks[k].paragraphEnd - from).trimmed(), font, width, y));
      } else {
        Line out{y, y + line.height(), line.glyphRuns(), y - line.y()};
        // A line runs struck as far as its struck fonts go.
        int struckTo = rest.strikeOut() ? to : std::min<int>(to, titleLength);
        if (struckTo > from && shown[struckTo - 1] == QChar::LineSeparator) --struckTo;
        // Not over the space a wrapped line ends with.
        if (from < struckTo)
          strike(out, font,
                 std::min(line.cursorToX(struckTo) - line.cursorToX(from), line.naturalTextWidth()));
        inkOf(out);
        entry.lines.push_back(std::move(out));
      }
      entry.lines.back().clipped = clipped;
      y += line.height();
      if (runsOn) break;
    }
    entry.width = width;
    entry.height = height;
    entry.titleLength = titleLength;
    entry.title = title;
    entry.rest = rest;
  }
  if (entry.generation != generation_ + 1) ++used_;
  entry.generation = generation_ + 1;
  return entry.lines;
}

void PieceTextCache::draw(QPainter& p, const QRectF& rect, const std::vector<Line>& lines,
                          const std::function<bool(const QRectF&)>& hidden) const {
  for (const Line& line : lines) {
    if (hidden && !line.ink.isNull() && hidden(line.ink.translated(rect.topLeft()))) continue;
    if (line.clipped) {
      p.save();
      p.setClipRect(QRectF(rect.x() - 4, rect.y() - 4, rect.width() + 8, rect.height() + 4),
                    Qt::IntersectClip);
    }
    for (const QGlyphRun& run : line.runs) p.drawGlyphRun(rect.topLeft() + QPointF(0, line.shift), run);
    if (line.strikeWidth > 0)
      p.fillRect(QRectF(rect.x(), rect.y() + line.strikeY - line.strikeThickness / 2, line.strikeWidth,
                        line.strikeThickness),
                 p.pen().color());
    if (line.clipped) p.restore();
  }
}

void PieceTextCache::endPaint() {
  ++generation_;
  // Keep what recent paints used; drop the rest once the cache holds twice as much.
  if (entries_.size() > 2 * std::max<qsizetype>(used_, 64)) {
    for (auto it = entries_.begin(); it != entries_.end();)
      it = it->generation + 4 < generation_ ? entries_.erase(it) : std::next(it);
  }
  used_ = 0;
}

void paintPieces(QPainter& p, const std::vector<GridPiece>& pieces, const GridLook& look,
                 PieceTextCache& texts, BoxImageCache* boxes, const QRectF& exposed) {
  p.save();
  // Boxes and bars are axis-aligned on half points: whole device pixels from 2x on.
  p.setRenderHint(QPainter::Antialiasing, false);
  const auto painted = [&exposed](const GridPiece& piece) {
    return piece.offHours == GridPiece::OffHours::no &&
           (exposed.isNull() || exposed.intersects(piece.rect.normalized()));
  };
  // Over an opaque box another compositing could still let what lies under it show.
  const bool covers = p.compositionMode() == QPainter::CompositionMode_SourceOver;
  Cover cover(p.deviceTransform());
  if (covers) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      const GridPiece& piece = pieces[i];
      const bool box = piece.kind == Kind::box || piece.kind == Kind::whole;
      if (box && painted(piece) && boxStyle(piece) == BoxStyle::box &&
          boxColor(look, *piece.item).alpha() == 255)
        cover.add(int(i), boxRect(piece), kBoxRadius);
    }
  }
  int index = -1;
  const std::function<bool(const QRectF&)> hidden = [&cover, &index](const QRectF& ink) {
    return cover.hides(index, ink);
  };
  for (const GridPiece& piece : pieces) {
    ++index;
    if (!painted(piece)) continue;
    if (piece.moved) {
      p.setCompositionMode(currentCompositingOperation(&p));
      p.fillRect(piece.rect, look.background);
    }
    switch (piece.kind) {
      case Kind::box:
      case Kind::whole:
        paintBox(p, look, piece, texts, boxes, hidden);
        break;
      case Kind::start:
        paintStart(p, look, piece, texts, hidden);
        break;
      case Kind::end:
        paintEnd(p, look, piece, texts, hidden);
        break;
    }
  }
  p.restore();
  texts.endPaint();
  if (boxes) boxes->endPaint();
}

namespace {

// Where a shape's picture copied at a whole pixel gives the pixels that filling the shape
// gives: the raster painter on 32-bit pixels, blending at full opacity, and no clip of the
// painter's own (a clip path's partial coverage rounds another way).
bool copiesLikeFills(QPainter& p) {
  if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1 || p.hasClipping())
    return false;
  const QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  const QPaintDevice* target = engine->paintDevice();
  if (!target || target->devType() != QInternal::Image) return false;
  const QImage::Format format = static_cast<const QImage*>(target)->format();
  return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
}

}  // namespace

bool BoxImageCache::draw(QPainter& p, const QRectF& rect, double radius, const QColor& color) {
  const QTransform device = p.deviceTransform();
  if (device.type() > QTransform::TxScale || !device.isInvertible() || !copiesLikeFills(p)) return false;
  const QRectF d = device.mapRect(rect);
  const double x0 = std::floor(d.left()) - 1, y0 = std::floor(d.top()) - 1;
  const Key key{d.left() - x0, d.top() - y0, d.width(), d.height(),
                device.m11(),  device.m22(), radius,    quint64(color.rgba64())};
  const QTransform world = p.worldTransform();
  // Device pixels as they are: the copy must land on whole pixels, unscaled.
  p.setWorldTransform(device.inverted() * world);
  const QTransform now = p.deviceTransform();
  const auto whole = [](double v) { return v == std::round(v); };
  if (now.type() > QTransform::TxTranslate || !whole(now.dx()) || !whole(now.dy())) {
    p.setWorldTransform(world);
    return false;
  }
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    const double w = std::ceil(d.right()) + 1 - x0, h = std::ceil(d.bottom()) + 1 - y0;
    const double size = w * h * 4;
    const auto fits = [&] { return size <= double(maxBytes_ - bytes_); };  // false for a NaN too
    if (!fits() && !dropped_) {
      // Room for this paint's boxes before those of paints before the last.
      dropped_ = true;
      drop(generation_);
    }
    if (!fits()) {
      p.setWorldTransform(world);
      return false;
    }
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter q(&image);
    q.setRenderHint(QPainter::Antialiasing);
    q.setPen(Qt::NoPen);
    q.setBrush(color);
    q.setTransform(device * QTransform::fromTranslate(-x0, -y0));
    q.drawRoundedRect(rect, radius, radius);
    q.end();
    bytes_ += image.sizeInBytes();
    it = entries_.insert(key, Entry{std::move(image), 0});
  }
  if (it->generation != generation_ + 1) usedBytes_ += it->image.sizeInBytes();
  it->generation = generation_ + 1;
  p.drawImage(QPointF(x0 - now.dx(), y0 - now.dy()), it->image);
  p.setWorldTransform(world);
  return true;
}

void BoxImageCache::clear() {
  entries_.clear();
  bytes_ = usedBytes_ = 0;
}

void BoxImageCache::endPaint() {
  ++generation_;
  dropped_ = false;
  // Keep what recent paints used; drop the rest once the cache holds twice as much.
  if (bytes_ > 2 * std::max(usedBytes_, maxBytes_ / 8)) drop(generation_ > 3 ? generation_ - 3 : 0);
  usedBytes_ = 0;
}

void BoxImageCache::drop(quint64 before) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->generation < before) {
      bytes_ -= it->image.sizeInBytes();
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void hatch(QPainter& p, const QRectF& rect, const QColor& color) {
  // One period of the stripes (9 pt across, 45 degrees) as a tile, drawn once per colour:
  // stroking each 8-pt line costs a paint of a busy week its speed.
  static QHash<QRgb, QBrush> tiles;
  const QRgb key = color.rgba();
  auto it = tiles.find(key);
  if (it == tiles.end()) {
    constexpr int scale = 4, period = 9;
    QImage tile(period * scale, period * scale, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter t(&tile);
    t.setRenderHint(QPainter::Antialiasing);
    t.scale(scale, scale);
    t.setPen(QPen(color, 8, Qt::SolidLine, Qt::FlatCap));
    for (int s = -3 * period; s <= 3 * period; s += period)
      t.drawLine(QPointF(s - 4, period + 4), QPointF(s + 4 + period, -4));
    t.end();
    tile.setDevicePixelRatio(scale);
    it = tiles.insert(key, QBrush(tile));
  }
  QBrush brush = *it;
  // Stripes start at the rectangle's lower left, as the rule draws them from there.
  brush.setTransform(QTransform::fromTranslate(rect.x(), rect.bottom()));
  p.fillRect(rect, brush);
}

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

QColor itemTextColor(const VMAppointment& item, bool isLight) {
  return isLight && !item.colorIsDark ? item.darkerColor : QColor(Qt::white);
}

double relativeLuminance(const QColor& color) {
  const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const QColor c = color.toRgb();
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& preferred, const QColor& background) {
  // Body text's contrast; darker on a light background, lighter on a dark one, in its hue.
  constexpr double kReadable = 4.5;
  const QColor target = relativeLuminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
  QColor color = preferred.toRgb();
  color.setAlphaF(1);
  for (int step = 1; step <= 10 && contrastRatio(color, background) < kReadable; ++step)
    color = blended(preferred.toRgb(), withAlpha(target, step / 10.0));
  return color;
}
