/*
 * Draws one day of a calendar page: the day number, an optional disc behind it, and dots or time
 * bars for the day's appointments along the bottom edge. Setters store their value and at most
 * mark the marks as stale; the next layout recomputes them, either from redisplay() or, at the
 * latest, when the cell is painted. Marks are kept relative to the cell's own corner and shifted
 * by the frame's origin while painting. Clicks go out through the delegate, if there is one.
 */
#include "views/month/datelabelview.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "controls/platformcolors.h"
#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "views/month/daycellhost.h"

namespace {

// Hours since the day's start as its wall clock reads them. A day of 24 hours has no
// clock change inside it; a 23- or 25-hour day asks the calendar.
double wallClockHours(foundation::Date moment, foundation::Date day, foundation::Date dayEnd) {
  if (dayEnd - day == 86400) return (moment - day) / 3600.0;
  // With the clock moved forward overnight, a 10:00 start is only 9 elapsed hours into the day;
  // reading the components still puts it at 10.
  const foundation::DateComponents c = VMCalendar::shared().calendar().components(moment);
  return c.hour + c.minute / 60.0 + (c.second + c.fraction) / 3600.0;
}

QFont::Weight weightFor(int code) {
  switch (code) {
    case 0:
      return QFont::Light;
    case 2:
      return QFont::Medium;
    case 3:
      return QFont::DemiBold;
    case 4:
      return QFont::Bold;
    default:
      return QFont::Normal;
  }
}

}  // namespace

DayMarks layoutDayMarks(const QList<VMAppointmentPtr>& appointments, foundation::Date day,
                        foundation::Date dayEnd, QSizeF size, bool dotsMode) {
  DayMarks marks;
  const double w = size.width();
  const double h = size.height();
  if (dotsMode) {
    // Each dot takes a slot 7 wide and appointments that do not fit are dropped: a width of 30
    // holds 4, starting at x = 1, 8, 15 and 22.
    const qsizetype n = std::min<qsizetype>(appointments.size(), qsizetype(w / 7));
    for (qsizetype i = 0; i < n; ++i) {
      const VMAppointment& record = *appointments[i];
      const double x = (w - 7.0 * n) / 2 + 7.0 * i;
      if (record.isReminder)
        marks.dots.append({QRectF(x + 2, h - 4.5, 3, 3), record.color, true});
      else
        marks.dots.append({QRectF(x + 1.5, h - 5, 4, 4), record.color, false});
    }
    return marks;
  }
  for (const VMAppointmentPtr& record : appointments) {
    if (!record->sortStartDate || !record->sortStartDateInterval || !record->startDateInterval ||
        !record->endDateInterval || !record->normalizedStartDateInterval ||
        !record->normalizedEndDateInterval)
      continue;
    foundation::Date start = 0;
    foundation::Date end = 0;
    if (const auto* event = dynamic_cast<const VMEvent*>(record.get())) {
      // A multi-day event is drawn from the record that is not a copy, using the event's real
      // start and end, which are clipped to this day below.
      if (event->isMultidayCopy || !event->event) continue;
      start = event->event->startDate;
      end = event->event->endDate;
    } else if (const auto* reminder = dynamic_cast<const VMReminder*>(record.get())) {
      if (!reminder->startDate || !reminder->dueDate) continue;
      start = *reminder->startDate;
      end = *reminder->dueDate;
    } else {
      continue;
    }
    // The start's whole hour; the end at its own time of day, so an end on the hour stops there.
    double x1 = start >= day && start < dayEnd ? w / 24 * std::floor(wallClockHours(start, day, dayEnd)) : 0;
    // A time outside the day runs the bar to the cell's edge, so the list must hold only
    // appointments that touch this day; one lying wholly before or after it would fill the full
    // width.
    double x2 = end >= day && end < dayEnd ? w / 24 * wallClockHours(end, day, dayEnd) : w;
    // With a width of 48, 9:00 to 9:30 gives 18 to 19 and is widened to 21. 23:00 to 23:30 gives
    // 46 to 47 and grows left to 44 instead, staying inside the cell.
    if (x2 - x1 < 2) {
      if (x2 <= 28)
        x2 += 2;
      else
        x1 -= 2;
    }
    marks.bars.append({QRectF(x1, h - 3, x2 - x1, 2), record->color});
  }
  return marks;
}

DateLabelView::DateLabelView(DayCellHost* host) : host_(host) { awake(); }

void DateLabelView::awake() {
  // The font is rebuilt from scratch, so later changes to fontSize, fontWeight or condensed show
  // only after this runs again.
  font_ = pagelook::systemFont(fontSize, weightFor(fontWeight));
  if (condensed) font_.setStretch(QFont::SemiCondensed);
  numberHeight_ = QFontMetricsF(font_).height();
  number_.prepare(QTransform(), font_);
}

void DateLabelView::setStringValue(const QString& text) {
  if (text == stringValue_) return;
  stringValue_ = text;
  number_.setText(text);
  number_.setTextFormat(Qt::PlainText);
  // Preparing with font_ makes number_.size() the size in that font; paint() needs it for the disc
  // and for centring.
  number_.prepare(QTransform(), font_);
}

void DateLabelView::setDrawDots(bool dots) {
  if (dots == drawDots_) return;
  drawDots_ = dots;
  marksDirty_ = true;
}

void DateLabelView::setFrame(const QRectF& frame) {
  // Moving the cell keeps its marks, since they do not depend on the origin.
  if (frame.size() != frame_.size()) marksDirty_ = true;
  frame_ = frame;
}

void DateLabelView::setAppointments(QList<VMAppointmentPtr> appointments) {
  appointments_ = std::move(appointments);
  marksDirty_ = true;
}

void DateLabelView::redisplay() {
  layoutIfNeeded();
  if (host_) host_->updateCell(*this);
}

void DateLabelView::layoutIfNeeded() {
  // A new date or dateEnd does not mark the layout stale here, so both must be set before the
  // layout runs.
  if (!marksDirty_) return;
  marks_ = layoutDayMarks(appointments_, date, dateEnd, frame_.size(), drawDots_);
  marksDirty_ = false;
}

DateLabelView::Disc DateLabelView::disc(foundation::Date today, const QColor& todayColor) const {
  // The first match wins: highlight colour, then today, then selection. Today is compared exactly,
  // so the caller must pass the same day value that date holds, not the current time.
  if (highlightColor_) return {highlightColor_, Qt::white};
  if (date == today) {
    QColor color = todayColor;
    if (!isSelected) color.setAlphaF(0.5f);
    return {color, Qt::white};
  }
  if (isSelected) return {platformcolors::lightGray(), textColor};
  return {std::nullopt, textColor};
}

void DateLabelView::paint(QPainter& painter, foundation::Date today, const QColor& todayColor) const {
  if (hidden) return;
  const_cast<DateLabelView*>(this)->layoutIfNeeded();  // a resize the owner has not laid out yet
  const QPointF origin = frame_.topLeft();
  const double w = frame_.width();
  const double h = frame_.height();
  if (backgroundColor.alpha() > 0) painter.fillRect(frame_, backgroundColor);
  painter.setPen(Qt::NoPen);
  const Disc shown = disc(today, todayColor);
  if (shown.color) {
    painter.setBrush(*shown.color);
    // Never smaller than the day number it sits behind (the year page's cells are small).
    const double text = std::max(number_.size().width(), numberHeight_ * 0.8);
    // A 16 by 16 cell with a number 12 wide gets radius 7.5 rather than 5.6. The height term above
    // keeps the disc from shrinking too far behind a narrow digit.
    const double r = std::max(0.35 * std::min(w, h), text / 2 + 1.5);
    painter.drawEllipse(origin + QPointF(w / 2, h / 2), r, r);
  }
  for (const DayMarks::Dot& dot : marks_.dots) {
    if (dot.reminder) {
      QColor fill = dot.color;
      fill.setAlphaF(0.1f);
      painter.setBrush(fill);
      painter.setPen(QPen(dot.color, 0.5));
      painter.drawRoundedRect(dot.rect.translated(origin), 1, 1);
      // Without this reset the event dots that follow would get the reminder's outline.
      painter.setPen(Qt::NoPen);
    } else {
      painter.setBrush(dot.color);
      painter.drawEllipse(dot.rect.translated(origin));
    }
  }
  for (const DayMarks::Bar& bar : marks_.bars) painter.fillRect(bar.rect.translated(origin), bar.color);
  painter.setPen(shown.numberColor);
  painter.setFont(font_);
  const QSizeF textSize = number_.size();
  // Static text is placed by its top left corner, not its baseline. A height of 30 and a number 17
  // high give 6.5, rounded to 7, then 6.
  const double y = std::round((h - numberHeight_) / 2) - 1;
  painter.drawStaticText(origin + QPointF((w - textSize.width()) / 2, y), number_);
}

void DateLabelView::mouseUp(int clickCount) {
  DateLabelDelegate* owner = delegate.get();
  if (!owner) return;
  // Only a count of exactly 2 asks for the menu; a third quick click is reported as a plain click
  // again.
  if (clickCount == 2)
    owner->dateLabelMenu(this, false);
  else
    owner->dateLabelClicked(this);
}

void DateLabelView::rightMouseUp() {
  if (DateLabelDelegate* owner = delegate.get()) owner->dateLabelMenu(this, true);
}
