#include "views/agenda/agendapainter.h"

#include <QPainter>
#include <QPainterPath>

#include "controls/coloredviews.h"
#include "views/agenda/agendahold.h"
#include "views/agenda/agendalayout.h"

namespace {

void paintDays(QPainter& p, const AgendaLayout& layout, const AgendaLook& look, const QRectF& exposed) {
  for (int k = 0; k < 7; ++k) {
    const AgendaDayCell& cell = layout.days[k];
    if (!rectsIntersect(cell.cell, exposed)) continue;
    if (cell.fill) p.fillRect(cell.fillRect, *cell.fill);
    if (k > 0) {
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

void paintHatch(QPainter& p, const AgendaRow& row) {
  const QRectF h = row.hatchArea;
  if (h.width() <= 0 || h.height() <= 0) return;
  p.save();
  p.setClipRect(h, Qt::IntersectClip);
  p.setPen(QPen(row.fill, 8, Qt::SolidLine, Qt::FlatCap));
  const qreal m = std::max(h.width(), h.height());
  for (qreal x = h.x() - m; x <= h.x() + h.width(); x += 9)
    p.drawLine(QPointF(x - 4, h.bottom() + 4), QPointF(x + h.height() + 4, h.y() - 4));
  p.restore();
}

void paintRow(QPainter& p, const AgendaRow& row, const AgendaLook& look) {
  switch (row.look) {
    case AgendaRow::Look::Clear:
      break;
    case AgendaRow::Look::Rounded: {
      QPainterPath path;
      path.addRoundedRect(row.rect, 2, 2);
      p.fillPath(path, row.fill);
      break;
    }
    case AgendaRow::Look::Faint:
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
      p.drawRect(QRectF(row.rect.x() + 0.5, row.rect.y() + 0.5, 3, row.rect.height() - 1));
    } else {
      p.fillRect(QRectF(row.rect.x(), row.rect.y(), 4, row.rect.height()), *row.mark);
    }
  }
  if (!row.time.isEmpty()) {
    const AgendaTextLook& style = look.style(row.timeStyle);
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(row.timeRect, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, row.time);
  }
  if (!row.title.isEmpty()) {
    const AgendaTextLook& style = look.style(row.titleStyle);
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(row.titleRect, Qt::AlignLeft | Qt::AlignTop, row.title);
  }
}

void paintHeld(QPainter& p, const AgendaLayout& layout, const AgendaLook& look, const AgendaHold& hold) {
  const VMAppointment* record = hold.record();
  if (!record || layout.moveRects.isEmpty()) return;
  const QString title = hold.event ? hold.event->event->title : hold.reminder->reminder->title;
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
  for (const AgendaMoreMark& more : layout.mores) {
    const AgendaTextLook& style = look.style(more.style);
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(more.textRect, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("..."));
  }
  paintHeld(p, layout, look, hold);
}
