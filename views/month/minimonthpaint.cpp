// Painting of the Month layout's page: it draws what the layout placed, nothing more.
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "controls/platformcolors.h"
#include "views/month/minimonthview.h"

namespace {

using minimonth::Fill;
using minimonth::TextLook;

// Looks not named here, Normal and Canceled among them, share the default: near-black on a light
// page, white on a dark one. Past and SelectedDay keep one colour call for both themes.
QColor lookColor(TextLook look, bool light) {
  switch (look) {
    case TextLook::Past:
      return platformcolors::gray();
    case TextLook::OtherMonth:
      return light ? platformcolors::lightGray() : platformcolors::darkGray();
    case TextLook::SelectedDay:
      return Qt::white;
    default:
      return light ? QColor(57, 57, 57) : QColor(Qt::white);
  }
}

// Fills the bar with diagonal stripes at 45 degrees. Lines start 9 apart along the bar, which is
// about 6.4 across their own direction, so stripes 8 wide overlap by about 1.6 and a translucent
// colour comes out stronger there.
void hatch(QPainter& painter, const QRectF& bar, const QColor& color) {
  // The left 2 units stay free for the mark that paintBars puts there afterwards.
  const QRectF area = bar.adjusted(2, 0, 0, 0);
  const qreal k = std::max(area.width(), area.height());
  const qreal h = bar.height();
  painter.save();
  painter.setClipRect(area, Qt::IntersectClip);
  painter.setPen(QPen(color, 8));
  // A stripe leans right by the bar's height on its way up, so the first ones start k to the left,
  // or the upper left corner would stay empty. For a bar 60 by 16 at x 0, the area runs from 2 to
  // 60, k is 58, and s goes from -56 to 52 in 13 lines. The ends stick out by 4 and the clip cuts
  // them.
  for (qreal s = area.left() - k; s <= area.right(); s += 9)
    painter.drawLine(QPointF(s - 4, bar.y() + h + 4), QPointF(s + h + 4, bar.y() - 4));
  painter.restore();
}

}  // namespace

// The grid is painted before antialiasing is switched on, which keeps its lines and fills
// hard-edged; the rounded bars need it. The preview comes last so that it lies over the other
// bars.
void MiniMonthView::paintEvent(QPaintEvent*) {
  if (!startDate) return;
  ensureItems();
  QPainter painter(this);
  paintGrid(painter);
  painter.setRenderHint(QPainter::Antialiasing);
  paintBars(painter);
  paintPreview(painter);
}

void MiniMonthView::paintGrid(QPainter& painter) const {
  const minimonth::Geometry& g = grid_.geometry;
  painter.fillRect(rect(), look_.pageColor());
  painter.fillRect(QRectF(0, 0, width(), g.weekDaysHeight), look_.bandColor());
  painter.setPen(look_.weekdayColor());
  for (int i = 0; i < names_.size(); ++i) {
    const QSizeF size = names_[i].size();
    // Centres the name in its column: with days 100 wide, a name 30 wide in column 2 starts at
    // 235.
    painter.drawStaticText(QPointF(i * g.dayWidth + (g.dayWidth - size.width()) / 2, 5), names_[i]);
  }
  const QColor gridColor = look_.gridColor();
  for (int i = 0; i < 42; ++i) {
    const minimonth::DayCell& cell = grid_.cells[i];
    painter.setPen(gridColor);
    painter.drawLine(QPointF(cell.header.x(), cell.header.y()), QPointF(cell.header.x(), height()));
    // The day under a drag takes the grid colour in place of the weekend fill. The match is exact,
    // which works because dayAt hands out the start of a grid day.
    if (drag_.moveDay == cell.day)
      painter.fillRect(cell.body, gridColor);
    else if (cell.weekend)
      painter.fillRect(cell.body, look_.weekendColor());
    if (cell.headerFill) painter.fillRect(cell.header, *cell.headerFill);
    using Label = minimonth::DayCell::LabelLook;
    painter.setPen(cell.labelLook == Label::Today   ? QColor(Qt::white)
                   : cell.labelLook == Label::Shown ? look_.shownLabelColor()
                                                    : look_.otherLabelColor());
    // labels_ runs parallel to the cells, since layoutGrid refills both together, so one index
    // serves both.
    const QStaticText& label = labels_[i];
    painter.drawStaticText(QPointF(cell.header.right() - 5 - label.size().width(), cell.header.y() + 2),
                           label);
  }
}

// The returned reference points into the hash and holds until the next insertion or clearing, so
// draw with it before asking for another title.
const QStaticText& MiniMonthView::titleText(const minimonth::Item& item, qreal width, TextLook look) const {
  // Width and look are packed into one number: width 57.6 with a look of value 2 gives 57 * 8 + 2
  // = 458. Look values have to stay below 8, or two looks would share an entry. Widths with the
  // same whole part share one text.
  const std::pair<QString, int> key(item.title, int(width) * 8 + int(look));
  auto found = titles_.find(key);
  if (found == titles_.end()) {
    const QFont& font = look == TextLook::Canceled ? canceledFont_ : titleFont_;
    const QString shown =
        QFontMetricsF(font).elidedText(item.title, Qt::ElideRight, std::max<qreal>(0, width));
    found = titles_.insert(key, pagelook::preparedText(shown, font));
  }
  return *found;
}

void MiniMonthView::paintBars(QPainter& painter) const {
  const minimonth::Geometry& g = grid_.geometry;
  const bool light = look_.light();
  for (const minimonth::Bar& bar : bars_.bars) {
    const minimonth::Item& item = items_[bar.item];
    const QRectF& r = bar.rect;
    TextLook look = TextLook::Normal;
    painter.setPen(Qt::NoPen);
    const Fill fill = bar.severalDays ? item.longFill : item.fill;
    // A bar that continues an item is filled solid whatever the item's own fill, and it gets
    // neither the left mark nor the item's title look.
    if (!bar.first || fill == Fill::Rounded) {
      painter.setBrush(item.barColor);
      painter.drawRoundedRect(r, 2, 2);
    } else if (fill == Fill::Faint) {
      painter.fillRect(r, light ? QColor(0, 0, 0, 13) : QColor(255, 255, 255, 26));
    } else if (fill == Fill::Hatched) {
      hatch(painter, r, item.hatchColor);
    }
    if (bar.first) {
      if (bar.leftMark) {
        QColor mark = item.color;
        if (item.endedToday) mark.setAlphaF(0.5f);
        painter.fillRect(QRectF(r.x(), r.y(), 2, r.height()), mark);
      }
      look = item.titleLook;
    }
    // Titles end at the page's edge, where a bar that runs on is cut.
    const qreal textWidth = std::min(r.width() - 3, width() - r.x() - 4);
    // A canceled title takes the normal colour; the struck-out font sets it apart.
    painter.setPen(lookColor(look == TextLook::Canceled ? TextLook::Normal : look, light));
    const QFont& font = look == TextLook::Canceled ? canceledFont_ : titleFont_;
    painter.setFont(font);
    // The title starts 4 in, clear of the 2 wide mark. On a page 400 wide, a bar at 300 that is
    // 200 wide leaves it min(197, 96) = 96.
    pagelook::drawStaticText(painter, QPointF(r.x() + 4, r.y() + g.yOffset), titleText(item, textWidth, look),
                             font);
  }
  // The last bar may have left the struck-out font set.
  painter.setFont(titleFont_);
  for (const minimonth::MoreMark& more : bars_.more) {
    painter.setPen(lookColor(more.look, light));
    painter.drawText(more.text, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("..."));
  }
}

void MiniMonthView::paintPreview(QPainter& painter) const {
  if (!drag_.holds() || bars_.moveRects.isEmpty()) return;
  const VMAppointmentPtr held = drag_.record();
  QColor fill = held->color;
  // An opaque fill keeps the bars beneath from showing through.
  fill.setAlphaF(1);
  QString title;
  for (const minimonth::Item& item : items_)
    if (item.record == held) title = item.previewTitle;
  painter.setPen(Qt::NoPen);
  for (const QRectF& rect : bars_.moveRects) {
    // A soft shadow under the lifted bar.
    for (int spread = 3; spread >= 1; --spread) {
      // The three layers overlap, so the shadow is strongest next to the bar and fades outwards.
      // The corner radius grows with the spread, from 3 to 5.
      painter.setBrush(QColor(0, 0, 0, 18));
      painter.drawRoundedRect(rect.translated(0, 1).adjusted(-spread, -spread + 1, spread, spread),
                              2 + spread, 2 + spread);
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 2, 2);
  }
  // Titles are drawn in a second pass, or the shadow of a later rectangle could fall on the title
  // of an earlier one.
  painter.setPen(Qt::white);
  painter.setFont(titleFont_);
  for (const QRectF& rect : bars_.moveRects)
    painter.drawText(QRectF(rect.x() + 4, rect.y() + grid_.geometry.yOffset,
                            std::min(rect.width() - 4, width() - rect.x() - 4), rect.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
}
