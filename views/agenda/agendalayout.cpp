/*
 * Lays out a week agenda page: the seven day cells first, then rows for the appointments.
 * layOutAgendaPage fills the cells through layOutDays and hands the records, in list order, to
 * RowPass, where read decides whether a record shows and place finds it room. The output gathers
 * in one AgendaLayout, whose stored rectangles are also the obstacles for later records, so
 * earlier records get the upper slots and later ones overflow. Along the way validUntil comes down
 * from the next midnight to the earliest coming end of an item that was read.
 */
#include "views/agenda/agendalayout.h"

#include <algorithm>

#include "model/vmcalendar.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/formatting.h"
#include "views/month/pagelook.h"

using calendarstore::EventStatus;
using calendarstore::ParticipantStatus;
using foundation::Calendar;
using foundation::Date;
using foundation::DateFormatter;
using foundation::FormatStyle;

namespace {

// Room enough for any time text (Qt's text widths overflow far beyond this).
constexpr qreal kUncut = 1e5;

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

void layOutDays(const AgendaLayoutInput& in, const Calendar& calendar, Date today, AgendaLayout& out) {
  const AgendaGeometry& g = in.geometry;
  const DateFormatter formatter(calendar);
  const QString skeleton = g.dayWidth >= 240 ? QStringLiteral("EEEE d MMMM") : QStringLiteral("EEEE d MMM");
  const int selectedMonth = calendar.components(in.selectedDate).month;
  int lastWeek = -1;
  Date day = in.selectedDate;
  for (int k = 0; k < 7; ++k) {
    // Each following day is taken back to its start because the comparisons with today and moveDay
    // need exact equality. selectedDate is used as given, so it must already be a start of day.
    if (k > 0) day = calendar.startOfDay(calendar.addingDays(day, 1));
    AgendaDayCell& cell = out.days[k];
    cell.day = day;
    cell.cell = g.cellRect(k);
    cell.band = g.titleBand(k);
    cell.titleRect = g.titleTextRect(k);
    const bool inMonth = k == 0 || calendar.components(day).month == selectedMonth;
    cell.kind = day == today ? AgendaDayCell::Title::Today
                : inMonth    ? AgendaDayCell::Title::SelectedMonth
                             : AgendaDayCell::Title::OtherMonth;
    cell.title = k == 0 ? formatter.format(day, FormatStyle::Full, FormatStyle::None)
                        : formatter.formatTemplate(day, skeleton);
    if (in.switches.showCalendarWeeks) {
      const int week = calendar.weekOfYear(day);
      // The number appears on the selected day and again where the week changes. With weeks
      // starting on Monday, a page from Wednesday shows it on Wednesday and on Monday.
      if (k == 0 || week != lastWeek) cell.title += QStringLiteral(" (%1)").arg(week);
      lastWeek = week;
    }
    // The selected day's fill stays below its band and inside its own cell.
    cell.fillRect =
        k == 0 ? QRectF(0, g.dayHeaderHeight, g.width, g.dayHeight - g.dayHeaderHeight) : cell.cell;
    // The drop target's fill takes precedence over the weekend fill.
    if (in.hold && in.hold->moveDay && *in.hold->moveDay == day)
      cell.fill = in.look->separator;
    else if (in.switches.highlightWeekend && pagelook::isWeekend(day, calendar))
      cell.fill = in.look->weekend;
    // The two lists run in parallel: the date at an index belongs to the rectangle at that index.
    out.dateRects.append(cell.titleRect);
    out.dateRectDates.append(day);
  }
}

// What the row rules read of one record, once.
struct Item {
  const VMAppointment* record = nullptr;
  VMEvent* event = nullptr;
  VMReminder* reminder = nullptr;
  // Start and end, then the normalized start and end, as read copies them from the record. Equal
  // normalized values mean the item stays within one day.
  double s = 0, e = 0, ns = 0, ne = 0;
  Date anchor = 0;  // the start, which decides the item's first cell
  Date last = 0;    // the last moment it occupies a day with
  int span = 0;     // day cells from its first visible day
  bool allDay = false;
  bool endedToday = false;
  bool canceled = false;
};

// Places records one at a time and keeps references to the input, calendar and output, which must
// outlive it. Its memory of occupied space is out_.appointmentRects.
class RowPass {
 public:
  RowPass(const AgendaLayoutInput& in, const Calendar& calendar, Date today, AgendaLayout& out)
      : in_(in), g_(in.geometry), look_(*in.look), calendar_(calendar), today_(today), out_(out) {
    pageEnd_ = calendar_.addingDays(in.endDate, 1);
  }

  void place(const VMAppointmentPtr& record) {
    std::optional<Item> item = read(record);
    if (!item) return;
    // Negative for an item begun before the page; rowOfOffset then puts it in the selected day's
    // row.
    const int k = calendar_.daysBetween(in_.selectedDate, item->anchor);
    const int row = AgendaGeometry::rowOfOffset(k);
    const double sel = in_.selectedDate;
    // An item of several days, or one in the selected day's row, takes the page width, others one
    // column, less a point on each side. On a 600-point page that is 598 or 298.
    const qreal width = item->span >= 2 || sel >= item->ns ? g_.width - 2 : g_.width * 0.5 - 2;
    // An item begun earlier goes straight to the left edge, since xForOffset would put offset -2
    // in the right column.
    const qreal x = sel > item->s ? 1 : g_.xForOffset(k) + 1;
    const QRectF rect = freeRect({x, g_.yForOffset(k) + 1, width, g_.eventHeight}, (row + 1) * g_.dayHeight);
    const bool held = in_.hold && in_.hold->holds(*item->record);
    if (rect.bottom() > (row + 1) * g_.dayHeight) {
      overflow(rect.x(), row, item->event != nullptr);
      if (held) {
        noteMoveTitle(*item);
        // A held item without room has no row to mark, so the strip at the top of its cell stands
        // in for it.
        out_.moveRects.append(QRectF(rect.x(), row * g_.dayHeight, g_.dayWidth, g_.dayHeaderHeight));
      }
      // An item whose first row does not fit gets no continuation rows either.
      return;
    }
    firstRow(*item, record, rect, row);
    if (held) {
      noteMoveTitle(*item);
      out_.moveRects.append(rect);
    }
    continuationRows(*item, record, row, held);
  }

 private:
  std::optional<Item> read(const VMAppointmentPtr& pointer) {
    const VMAppointment& r = *pointer;
    // A record lacking one of these dates cannot be placed and is left out.
    if (!r.sortStartDate || !r.sortStartDateInterval || !r.startDateInterval || !r.endDateInterval ||
        !r.normalizedStartDateInterval || !r.normalizedEndDateInterval)
      return std::nullopt;
    Item item;
    item.record = &r;
    item.s = *r.startDateInterval;
    item.e = *r.endDateInterval;
    item.ns = *r.normalizedStartDateInterval;
    item.ne = *r.normalizedEndDateInterval;
    const double sel = in_.selectedDate;
    // Shown when a day it covers lies on the page.
    const std::optional<CoveredDays> days = coveredDays(r);
    if (!days || !days->meets(sel, pageEnd_)) return std::nullopt;
    if (r.isReminder) {
      item.reminder = dynamic_cast<VMReminder*>(pointer.get());
      if (!item.reminder || !in_.switches.showOnADayRemindersWithEvents) return std::nullopt;
      if (!item.reminder->startDate || !item.reminder->dueDate) return std::nullopt;
      item.anchor = *item.reminder->startDate;
      item.last = *item.reminder->dueDate;
      if (item.e == item.ne) item.last -= 1;  // due at midnight: that day is not occupied
      const int d = calendar_.daysBetween(item.ns < sel ? sel : item.anchor, *item.reminder->dueDate);
      // From Monday 10:00 to Wednesday 09:00 d is 2 and the span 3; due Wednesday at 00:00 the
      // span stays 2. A reminder begun before the page counts from the selected day.
      item.span = item.e != item.ne ? d + 1 : d;
      item.allDay = r.allDay;
      noteChange(item.e);
      return item;
    }
    item.event = dynamic_cast<VMEvent*>(pointer.get());
    // Per-day copies are left out because continuationRows carries the event itself across its
    // days.
    if (!item.event || !item.event->event || r.isMultidayCopy) return std::nullopt;
    const calendarstore::Event& event = *item.event->event;
    // Only a timed event whose last day is today counts; one that ended on an earlier day keeps
    // its normal look.
    item.endedToday = !event.isAllDay && in_.now > event.endDate && item.ne == today_;
    if (item.endedToday && in_.switches.hidePastTodayEvents) return std::nullopt;
    noteChange(event.endDate);
    item.anchor = event.startDate;
    // The record's last day already leaves out a day the event only touches at midnight.
    // Days are calendar days, so a 23-hour day across the spring change counts as one.
    item.span = calendar_.daysBetween(item.ns < sel ? sel : item.ns, item.ne) + 1;
    item.last = event.endDate;
    // The test for a later end keeps a zero-length event at midnight on its own day; taking a
    // second off would move it to the day before.
    if (event.endDate > event.startDate && calendar_.startOfDay(event.endDate) == event.endDate)
      item.last -= 1;
    item.allDay = event.isAllDay;
    item.canceled = event.status == EventStatus::Canceled;
    return item;
  }

  void noteChange(Date moment) {
    // Moments already past are ignored, or the layout would be out of date as soon as it was made.
    if (moment > in_.now) out_.validUntil = std::min(out_.validUntil, moment);
  }

  // The candidate moved down below the rows already placed. Past `limit` it overflows its
  // cell whatever else it meets, so the search stops there.
  QRectF freeRect(QRectF candidate, qreal limit) const {
    for (;;) {
      if (candidate.bottom() > limit) return candidate;
      const bool taken = std::any_of(out_.appointmentRects.cbegin(), out_.appointmentRects.cend(),
                                     [&](const QRectF& placed) { return rectsIntersect(candidate, placed); });
      if (!taken) return candidate;
      // The step leaves one point between rows. With 20-point rows in a 150-point cell the tops
      // lie 21, 42 and so on up to 126 below the cell's top, so six rows fit.
      candidate.translate(0, g_.eventHeight + 1);
    }
  }

  // A cell shows "..." once, drawn by the first item that does not fit it.
  void overflow(qreal x, int row, bool isEvent) {
    const QRectF mark(x, row * g_.dayHeight, g_.dayWidth * 0.5, g_.dayHeaderHeight);
    for (const QRectF& other : out_.moreRects)
      if (rectsIntersect(other, mark)) return;
    const QRectF text(x + 7, row * g_.dayHeight + 4, g_.dayWidth, g_.dayHeaderHeight - 2);
    // The day comes from where the mark lies, not from the item, whose start may be days earlier
    // when a continuation row overflows. A mark in the right column of row 2 gives offset 4.
    const int offset = g_.dayOffsetAt(text.center());
    const Date day = calendar_.startOfDay(calendar_.addingDays(in_.selectedDate, offset));
    AgendaTextStyle style = AgendaTextStyle::OtherMonthMark;
    if (day == today_)
      style = AgendaTextStyle::TodayMark;
    else if (calendar_.components(day).month == calendar_.components(in_.selectedDate).month)
      style = isEvent ? AgendaTextStyle::MonthMark : AgendaTextStyle::RowTitle;
    out_.mores.append({mark, text, style});
    out_.moreRects.append(mark);
  }

  void firstRow(const Item& item, const VMAppointmentPtr& record, const QRectF& rect, int row) {
    const double sel = in_.selectedDate;
    AgendaRow out;
    out.rect = rect;
    out.record = record;
    setLook(item, out);
    // An item continued from before the page gets neither mark nor time, as its start is not on
    // the page.
    if (item.ns >= sel) {
      if (item.event)
        out.mark = withAlpha(item.record->color, item.endedToday ? 0.5 : 1.0);
      else
        out.mark = item.record->color;
      out.markOutlined = item.reminder != nullptr;
    }
    qreal timeWidth = 0;
    if (!item.allDay && item.ns >= sel) {
      // Only the selected day's row shows "start - end"; a zero-length item or one of several days
      // shows its start alone.
      const bool joined = row == 0 && item.s != item.e && item.ns == item.ne;
      QString start, end;
      if (item.event) {
        // The call comes before the two strings are read; one that is still unset counts as empty.
        item.event->prepareTimes();
        start = item.event->startNoneShort.value_or(QString());
        end = item.event->endNoneShort.value_or(QString());
      } else {
        start = item.reminder->startNoneShort.value_or(QString());
        end = item.reminder->dueNoneShort.value_or(QString());
      }
      out.time = joined ? start + QStringLiteral(" - ") + end : start;
      AgendaTextStyle measured = AgendaTextStyle::RowTime;
      // Past and overdue times are measured in the RowTime style; only a cancelled time is
      // measured in its own.
      if (item.canceled)
        measured = out.timeStyle = AgendaTextStyle::CancelledTime;
      else if (item.event)
        out.timeStyle = item.endedToday ? AgendaTextStyle::PastTime : AgendaTextStyle::RowTime;
      else
        out.timeStyle = in_.now > item.e ? AgendaTextStyle::OverdueTime : AgendaTextStyle::RowTime;
      out.timeText = look_.fitted(measured, out.time, kUncut);
      timeWidth = out.timeText.width;
      // Below the top row the time stays inside the first day's column even when the bar is wider.
      // With 300-point columns, a 598-point bar and a 40-point time, it begins 256 points from the
      // bar's left edge.
      const qreal reference = row == 0 ? rect.width() : std::min(rect.width(), g_.dayWidth);
      out.timeRect =
          QRectF(rect.x() + reference - timeWidth - 4, rect.y() + g_.yOffset, timeWidth, rect.height());
    }
    const qreal base = row > 0 ? g_.dayWidth : g_.width;
    // In a one-day row 298 points wide with a 40-point time, the title runs from 10 to 244 and the
    // time begins at 254.
    out.titleRect = QRectF(rect.x() + 10, rect.y() + g_.yOffset, base - timeWidth - 26, rect.height());
    out.titleStyle = item.canceled     ? AgendaTextStyle::CancelledTitle
                     : item.endedToday ? AgendaTextStyle::PastTitle
                                       : AgendaTextStyle::RowTitle;
    out.titleText = look_.fitted(out.titleStyle, titleOf(item), out.titleRect.width());
    // This is the text as fitted to the width, which can differ from the full title.
    out.title = out.titleText.text.text();
    append(std::move(out));
  }

  static QString titleOf(const Item& item) {
    QString title = item.record->fullTitle.value_or(QString());
    const QString place =
        item.event ? item.event->event->location : item.reminder->geoLocationTitle.value_or(QString());
    if (!place.isEmpty()) title += QStringLiteral(" (") + place + u')';
    return title;
  }

  void setLook(const Item& item, AgendaRow& row) const {
    const std::optional<ParticipantStatus> invitation =
        item.event ? item.event->invitationStatus : std::optional<ParticipantStatus>();
    enum { Plain, Faint, Hatched } status = Plain;
    // Without an invitation the look stays plain even for a cancelled event; firstRow still gives
    // that one its cancelled title style.
    if (!invitation)
      status = Plain;
    else if (*invitation == ParticipantStatus::Declined || item.canceled)
      status = Faint;
    else if (*invitation != ParticipantStatus::Accepted)
      status = Hatched;
    const QColor ink = look_.light ? QColor(Qt::black) : QColor(Qt::white);
    if (status == Faint) {
      row.look = AgendaRow::Look::Faint;
      row.fill = look_.light ? withAlpha(Qt::black, 0.05) : withAlpha(Qt::white, 0.1);
    } else if (status == Hatched) {
      row.look = AgendaRow::Look::Hatched;
      // A tentative answer hatches in the item's own colour, other open answers in the neutral
      // ink.
      row.fill = withAlpha(*invitation == ParticipantStatus::Tentative ? item.record->color : ink, 0.1);
      // The inset applies under the same condition as the mark in firstRow, an item that starts on
      // the page.
      const qreal inset = item.ns < in_.selectedDate ? 0 : 4;
      row.hatchArea = row.rect.adjusted(inset, 0, 0, 0);
    } else if (item.allDay || item.ns != item.ne) {
      // A timed item within one day reaches no branch here and keeps the row's defaults.
      row.look = AgendaRow::Look::Rounded;
      row.fill = look_.light ? item.record->lighterColor : item.record->darkerColor;
    }
  }

  // Draws the later parts of an item of several days, one bar for each lower row it reaches. Every
  // bar starts at the left column, whose offsets are 1, 3 and 5.
  void continuationRows(const Item& item, const VMAppointmentPtr& record, int row, bool held) {
    if (item.span <= 1) return;
    for (int r = row + 1; r <= 3; ++r) {
      const int k = 2 * (r - 1) + 1;
      const Date first = calendar_.startOfDay(calendar_.addingDays(in_.selectedDate, k));
      // Days from the row's first day to the item's last one. For an item ending on offset 4, row
      // 2 starts at offset 3, so n is 1 and the bar covers two columns. Since read takes a second
      // off an end at midnight, that day adds no bar.
      const int n = calendar_.daysBetween(first, item.last);
      if (n < 0) return;
      const qreal width = (n + 1) * g_.dayWidth - (item.event ? 2 : 1);
      const QRectF rect = freeRect({1, g_.yForOffset(k) + 1, width, g_.eventHeight}, (r + 1) * g_.dayHeight);
      if (rect.bottom() > (r + 1) * g_.dayHeight) {
        // Unlike in the first row, lack of room here does not end the item; the next row is still
        // tried.
        overflow(rect.x(), r, item.event != nullptr);
      } else {
        AgendaRow out;
        out.rect = rect;
        out.record = record;
        out.look = AgendaRow::Look::Rounded;
        out.fill = look_.light ? item.record->lighterColor : item.record->darkerColor;
        // A bar longer than the row runs off the page; its title fits the part on it.
        const qreal visible = std::min(rect.right(), g_.width) - rect.x();
        out.titleRect = QRectF(rect.x() + 10, rect.y() + g_.yOffset, rect.width() - 8, rect.height());
        out.titleText =
            look_.fitted(AgendaTextStyle::RowTitle, item.record->fullTitle.value_or(QString()), visible - 18);
        out.title = out.titleText.text.text();
        append(std::move(out));
        if (held) out_.moveRects.append(rect);
      }
      // With n at 0 or 1 the item ends within this row's two days.
      if (n <= 1) return;
    }
  }

  // The three lists must grow together, as an index found in the rectangles also picks the record
  // and the row. The move comes last because the row is still read before it.
  void append(AgendaRow&& row) {
    out_.appointmentRects.append(row.rect);
    out_.appointmentRectAppointments.append(row.record);
    out_.rows.append(std::move(row));
  }

  void noteMoveTitle(const Item& item) {
    // The first held record sets the title, and later matches leave it alone.
    if (out_.moveTitle) return;
    if (item.event)
      out_.moveTitle = AgendaMoveTitle{item.event->event->startDate, item.event->event->endDate,
                                       item.event->event->isAllDay};
    else
      out_.moveTitle =
          AgendaMoveTitle{*item.reminder->startDate, *item.reminder->dueDate, in_.hold->task.allDay};
  }

  const AgendaLayoutInput& in_;
  const AgendaGeometry& g_;
  const AgendaLook& look_;
  const Calendar& calendar_;
  Date today_;
  Date pageEnd_ = 0;
  AgendaLayout& out_;
};

}  // namespace

AgendaLayout layOutAgendaPage(const AgendaLayoutInput& in) {
  AgendaLayout out;
  out.geometry = in.geometry;
  const Calendar calendar = VMCalendar::shared().calendar();
  const Date today = calendar.startOfDay(in.now);
  // Which day counts as today changes at midnight, so the layout holds no longer than that;
  // noteChange can only bring the moment forward.
  out.validUntil = calendar.startOfDay(calendar.addingDays(today, 1));
  layOutDays(in, calendar, today, out);
  // With no appointments the day cells are still returned.
  if (!in.appointments || in.appointments->isEmpty()) return out;
  RowPass pass(in, calendar, today, out);
  out.rows.reserve(in.appointments->size());
  for (const VMAppointmentPtr& record : *in.appointments)
    if (record) pass.place(record);
  return out;
}
