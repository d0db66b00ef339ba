/*
 * Lays out, paints and hit-tests the bars of the all-day strip, and wraps the strip in a scroll
 * area of limited height. New items, a new date or a resize only mark the layout as stale; the
 * next call that needs bars, shown items or the height rebuilds it. Painting and clicking
 * therefore work on the same bars. The scroll area sets the strip's width first, then asks for the
 * content height and sizes both widgets from it.
 */
#include "views/week-grid/weekalldayview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"
#include "views/week-grid/timegridpainter.h"
#include "views/week-grid/timegridview.h"

WeekAllDayView::WeekAllDayView(QWidget* parent) : QWidget(parent) { labelFont_.setPixelSize(8); }

// The returned height is laid out for the widget's present width, so the caller has to set the
// width first.
double WeekAllDayView::update(const std::optional<QList<VMAppointmentPtr>>& appointments,
                              foundation::Date date, ViewType viewType) {
  isDayView_ = viewType == ViewType::portrait_WeekDay || viewType == ViewType::landscape_WeekDay;
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  startDate_ = isDayView_ ? calendar.startOfDay(date) : calendar.startOfDay(calendar.startOfWeek(date));
  const int n = int(isDayView_ ? settings_.fontDay : settings_.fontWeek);
  fontSize_ = 10 + n;
  // Larger text starts higher in its bar: n = 2 gives font size 12 and offset 1.5, n = 0 gives 10
  // and 3.
  yOffset_ = 3 - 0.75 * n;
  titleFont_ = QFont();
  titleFont_.setPixelSize(std::max(1, int(fontSize_)));
  titleFont_.setWeight(QFont::Medium);
  canceledFont_ = titleFont_;
  canceledFont_.setStrikeOut(true);
  items_ = appointments.value_or(QList<VMAppointmentPtr>());
  dirty_ = true;
  QWidget::update();
  return layout().height;
}

const AllDayLayout& WeekAllDayView::layout() const {
  // Rebuilds at most once per change, even from const accessors, which is why the cache fields are
  // mutable. References handed out earlier show the new content after a rebuild.
  if (dirty_) {
    dirty_ = false;
    const foundation::Calendar calendar = VMCalendar::shared().calendar();
    if (!startDate_ || items_.isEmpty())
      layout_ = {};
    else if (isDayView_)
      layout_ = layoutAllDayDay(items_, *startDate_, width(), calendar);
    else
      layout_ = layoutAllDayWeek(items_, *startDate_, width(), calendar);
  }
  return layout_;
}

void WeekAllDayView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bars are computed from the width, so a layout made for the old size can't be kept.
  dirty_ = true;
}

void WeekAllDayView::paintEvent(QPaintEvent*) {
  const AllDayLayout& l = layout();
  // Without bars the "all-day" label is left out too.
  if (l.bars.empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool light = settings_.light();
  p.setFont(labelFont_);
  p.setPen(QColor(170, 170, 170));
  p.drawText(QRectF(0, 2, kAllDayLabelWidth, 12), Qt::AlignHCenter | Qt::AlignTop, foundation::tr("all-day"));
  for (const AllDayBar& bar : l.bars) {
    const VMAppointment& item = *bar.item;
    const QRectF& r = bar.rect;
    switch (bar.style) {
      case AllDayBar::Style::plain:
        p.setPen(Qt::NoPen);
        p.setBrush(light ? item.lighterColor : item.darkerColor);
        p.drawRoundedRect(r, 2, 2);
        break;
      case AllDayBar::Style::grey:
        p.fillRect(r, light ? QColor(0, 0, 0, 13) : QColor(255, 255, 255, 26));
        break;
      case AllDayBar::Style::hatched: {
        const bool tentative = bar.event->invitationStatus == calendarstore::ParticipantStatus::Tentative;
        const QColor c = tentative ? item.color : light ? QColor(Qt::black) : QColor(Qt::white);
        // Leaves the first 2 px free for the solid colour edge drawn below. A continuing bar has
        // no such edge and is hatched over its full width.
        const double inset = bar.continuing ? 0 : 2;
        hatch(p, QRectF(r.x() + inset, r.y(), r.width() - inset, r.height()), withAlpha(c, 0.1));
        break;
      }
    }
    if (!bar.continuing) p.fillRect(QRectF(r.x(), r.y(), 2, r.height()), item.color);
    // Dark mode always takes white text; light mode takes it only on items whose colour is dark,
    // and the item's darker colour otherwise.
    const QColor text = !light || item.colorIsDark ? QColor(Qt::white) : item.darkerColor;
    QRectF titleRect(r.x() + 4, r.y() + yOffset_, r.width() - 4, r.height() - yOffset_);
    if (isDayView_ && bar.reminder) {
      p.setPen(QPen(text, 0.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(r.x() + 5, r.y() + 4, 11, 11), 2, 2);
      // The box drawn above ends at x + 16, so the title starts at x + 18.
      titleRect = QRectF(r.x() + 18, r.y() + yOffset_, r.width() - fontSize_ - 8, r.height() - yOffset_);
    }
    if (!item.fullTitle || titleRect.width() <= 0) continue;
    const QFont& font = bar.canceled ? canceledFont_ : titleFont_;
    p.setFont(font);
    p.setPen(text);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop,
               QFontMetricsF(font).elidedText(*item.fullTitle, Qt::ElideRight, titleRect.width()));
  }
}

void WeekAllDayView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends press, release, double click, release. The flag marks that last release so that it
  // doesn't open the item again.
  doubleClick_ = true;
  QWidget::mouseDoubleClickEvent(event);
}

void WeekAllDayView::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Only the first click of a double click opens the item.
  if (std::exchange(doubleClick_, false) || event->button() != Qt::LeftButton) return;
  const std::vector<AllDayBar>& all = bars();
  // Later bars are painted over earlier ones, so searching from the back finds the topmost bar
  // under the pointer.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!rectContains(it->rect, event->position())) continue;
    // A bar holds only a plain pointer, so the shared pointer is looked up among the shown items.
    // The cast that doesn't match the item's type yields null, which tells the delegate whether it
    // is an event or a reminder.
    if (delegate_) {
      for (const VMAppointmentPtr& ptr : appointments())
        if (ptr.get() == it->item)
          delegate_->showAppointment(std::dynamic_pointer_cast<VMEvent>(ptr),
                                     std::dynamic_pointer_cast<VMReminder>(ptr));
    }
    return;
  }
}

WeekAllDayScrollView::WeekAllDayScrollView(QWidget* parent)
    : QScrollArea(parent), allDayView_(new WeekAllDayView) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  // The scroll area takes ownership of the strip, which was created without a parent.
  setWidget(allDayView_);
  allDayView_->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setFixedHeight(0);
}

void WeekAllDayScrollView::update(const std::optional<QList<VMAppointmentPtr>>& appointments,
                                  foundation::Date date, ViewType viewType) {
  // The width has to be in place before the strip's update, which computes the bars and their
  // height from it.
  allDayView_->resize(viewport()->width(), allDayView_->height());
  verticalScrollBar()->setValue(0);
  const double h = allDayView_->update(appointments, date, viewType);
  // With the default limit of 111, a content height of 150.4 gives a view of 111 around a strip of
  // 151; a height of 40.2 makes both 41. Rounding up keeps the last row from being cut.
  setFixedHeight(int(std::ceil(std::min(maxHeight, h))));
  allDayView_->resize(viewport()->width(), int(std::ceil(h)));
}

void WeekAllDayScrollView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Only the width follows the viewport; the height stays as the last update set it.
  allDayView_->resize(viewport()->width(), allDayView_->height());
}

void WeekAllDayScrollView::wheelEvent(QWheelEvent* event) {
  QScrollArea::wheelEvent(event);
  // Has to follow the base call, which may accept the event; an ignored event is passed on to the
  // parent widget.
  event->ignore();
}
