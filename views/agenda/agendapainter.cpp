/*
 * Draws a page from rectangles, texts and looks that were decided beforehand, so nothing here
 * measures or places an item, apart from cutting the held item's title. paintAgendaPage() works
 * from back to front, because the day fills and bands would otherwise cover the rows. The helpers
 * share one painter and mostly leave their pen, font and brush set, so each sets what it needs
 * before drawing. The only state kept between calls is the cache of hatch tiles.
 */
#include "views/agenda/agendapainter.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "controls/coloredviews.h"
#include "views/agenda/agendahold.h"
#include "views/agenda/agendalayout.h"

namespace {

// The style must be the one the text was fitted in: its width and prepared layout belong to that
// font, and nothing is cut again here.
void drawFitted(QPainter& p, const AgendaTextLook& style, const AgendaFittedText& text, QPointF topLeft) {
  p.setFont(style.font);
  p.setPen(style.color);
  // Laid-out text loses its strikethrough, so struck texts are drawn plainly.
  if (style.font.strikeOut())
    p.drawText(QRectF(topLeft, QSizeF(text.width + 1, style.metrics.height())), Qt::AlignLeft | Qt::AlignTop,
               text.text.text());
  else
    p.drawStaticText(topLeft, text.text);
}

void paintDays(QPainter& p, const AgendaLayout& layout, const AgendaLook& look, const QRectF& exposed) {
  for (int k = 0; k < 7; ++k) {
    const AgendaDayCell& cell = layout.days[k];
    if (!rectsIntersect(cell.cell, exposed)) continue;
    if (cell.fill) p.fillRect(cell.fillRect, *cell.fill);
    if (k > 0) {
      // The half-point offset centres the 1-wide pen inside a pixel column: for a cell at x = 100
      // the line covers 100 to 101 instead of straddling two columns.
      p.setPen(QPen(look.separator, 1));
      p.drawLine(QPointF(cell.cell.x() + 0.5, cell.cell.y()),
                 QPointF(cell.cell.x() + 0.5, cell.cell.bottom()));
    }
    const bool today = cell.kind == AgendaDayCell::Title::Today;
    if (today)
      p.fillRect(cell.band, look.todayBand);
    else if (cell.kind == AgendaDayCell::Title::SelectedMonth)
      p.fillRect(cell.band, look.monthBand);
    p.setFont(today ? look.todayTitleFont : look.dayTitleFont);
    p.setPen(today                                              ? QColor(Qt::white)
             : cell.kind == AgendaDayCell::Title::SelectedMonth ? look.monthTitleColor
                                                                : look.otherTitleColor);
    p.drawText(cell.titleRect, Qt::AlignRight | Qt::AlignTop, cell.title);
  }
}

// One period of the hatch: 8-point lines rising at 45 degrees every 9 points, so a tile of
// 9 by 9 repeats it exactly; a row's hatch is one fill with it instead of dozens of strokes.
const QImage& hatchTile(const QColor& color, qreal dpr) {
  // Tiles stay for the life of the process, one per colour and pixel ratio (1.25 is keyed as 125).
  // The returned reference holds only until a later insertion, so the caller copies the image into
  // its brush at once.
  static QHash<std::pair<QRgb, int>, QImage> tiles;
  const auto key = std::pair(color.rgba(), qRound(dpr * 100));
  auto it = tiles.find(key);
  if (it != tiles.end()) return *it;
  QImage tile(QSize(9, 9) * dpr, QImage::Format_ARGB32_Premultiplied);
  tile.setDevicePixelRatio(dpr);
  tile.fill(Qt::transparent);
  QPainter p(&tile);
  p.setRenderHint(QPainter::Antialiasing);
  // A stroke 8 wide covers x + y up to about 5.7 either side of its line, so neighbours 9 apart
  // overlap. With a translucent colour the overlaps come out denser, which one path holding all
  // the lines would lose. The tile spans x + y from 0 to 18, so the loop's range also covers
  // strokes that reach in from outside.
  p.setPen(QPen(color, 8, Qt::SolidLine, Qt::FlatCap));
  // Lines where x + y is a multiple of 9, each stroked on its own as the row would have them.
  for (int c = -18; c <= 36; c += 9) p.drawLine(QPointF(c + 20, -20), QPointF(c - 20, 20));
  p.end();
  return *tiles.insert(key, tile);
}

void paintHatch(QPainter& p, const AgendaRow& row) {
  const QRectF h = row.hatchArea;
  if (h.width() <= 0 || h.height() <= 0) return;
  // The strokes run through (x - 4, bottom + 4) for x = left - m, left - m + 9, ..., so their
  // x + y is that x plus the bottom, modulo 9.
  const qreal m = std::max(h.width(), h.height());
  // fmod keeps the sign of its first argument, hence the correction below. With x = 10, bottom =
  // 50 and m = 100 the sum is -40, the remainder -4 and the shift 5, which moves the tile's lines
  // onto x + y = 5 modulo 9.
  const qreal phase = std::fmod(h.x() - m + h.bottom(), 9.0);
  QBrush brush(hatchTile(row.fill, p.device()->devicePixelRatioF()));
  brush.setTransform(QTransform::fromTranslate(phase < 0 ? phase + 9 : phase, 0));
  p.fillRect(h, brush);
}

void paintRow(QPainter& p, const AgendaRow& row, const AgendaLook& look) {
  switch (row.look) {
    case AgendaRow::Look::Clear:
      break;
    case AgendaRow::Look::Rounded: {
      QPainterPath path;
      path.addRoundedRect(row.rect, 2, 2);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(path, row.fill);
      p.setRenderHint(QPainter::Antialiasing, false);
      break;
    }
    case AgendaRow::Look::Faint:
      // The save and restore keep the changed composition mode from reaching the mark and texts
      // drawn after it.
      p.save();
      p.setCompositionMode(currentCompositingOperation(&p));
      p.fillRect(row.rect, row.fill);
      p.restore();
      break;
    case AgendaRow::Look::Hatched:
      paintHatch(p, row);
      break;
  }
  if (row.mark) {
    if (row.markOutlined) {
      p.setPen(QPen(*row.mark, 1));
      p.setBrush(Qt::NoBrush);
      // With its pen centred on the inset edge, the outline spans x to x + 4, the same width as
      // the filled bar below.
      p.drawRect(QRectF(row.rect.x() + 0.5, row.rect.y() + 0.5, 3, row.rect.height() - 1));
    } else {
      p.fillRect(QRectF(row.rect.x(), row.rect.y(), 4, row.rect.height()), *row.mark);
    }
  }
  // Times are right-aligned by their fitted width: a right edge of 200 and a width of 30 start the
  // text at 170.
  if (!row.time.isEmpty())
    drawFitted(p, look.style(row.timeStyle), row.timeText,
               QPointF(row.timeRect.right() - row.timeText.width, row.timeRect.y()));
  if (!row.title.isEmpty()) drawFitted(p, look.style(row.titleStyle), row.titleText, row.titleRect.topLeft());
}

void paintHeld(QPainter& p, const AgendaLayout& layout, const AgendaLook& look, const AgendaHold& hold) {
  const VMAppointment* record = hold.record();
  if (!record || layout.moveRects.isEmpty()) return;
  // A held record without an event is taken to be a reminder, which is dereferenced unchecked.
  const QString title = hold.event() ? hold.event()->event->title : hold.reminder()->reminder->title;
  const QFontMetricsF metrics(look.moveFont);
  for (const QRectF& rect : layout.moveRects) {
    // A soft shadow one point below, as a blur of five points would leave it.
    for (int i = 3; i >= 1; --i)
      p.fillRect(rect.translated(0, 1).adjusted(-i, -i + 1, i, i), QColor(0, 0, 0, 18));
    p.fillRect(rect, record->color);
    if (title.isEmpty()) continue;
    const QRectF text(rect.x() + 10, rect.y() + layout.geometry.yOffset, rect.width() - 8, rect.height());
    p.setFont(look.moveFont);
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(title, Qt::ElideRight, text.width()));
  }
}

}  // namespace

void paintAgendaPage(QPainter& p, const AgendaLayout& layout, const AgendaLook& look, const AgendaHold& hold,
                     const QRectF& exposed) {
  paintDays(p, layout, look, exposed);
  for (const AgendaRow& row : layout.rows)
    if (rectsIntersect(row.rect, exposed)) paintRow(p, row, look);
  // Unlike cells and rows, the marks and the held item are drawn without a test against the
  // exposed area.
  for (const AgendaMoreMark& more : layout.mores) {
    const AgendaTextLook& style = look.style(more.style);
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(more.textRect, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("..."));
  }
  paintHeld(p, layout, look, hold);
}
