/*
 * Lays out and paints one month as six weeks of day cells, in a plain, a week-numbered or a titled
 * form. The style given at construction decides the geometry, through layoutMonthGrid, and
 * together with the theme the colours. update gives the 42 cells their days and prepares the
 * header texts; setAppointments then spreads the records over those cells, so it has to come after
 * update. paintEvent draws from what these two left behind. newDate carries the start time from
 * the opening of a day menu to the choice made in it, and update clears it.
 */
#include "views/month/monthview.h"

#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "controls/flatbutton.h"
#include "controls/platformcolors.h"
#include "model/colorhelpers.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"
#include "views/month/datelabelview.h"
#include "views/month/dayspans.h"
#include "views/month/pagelook.h"

namespace {

const QColor kLightHeader(249, 250, 250);
const QColor kDayText(57, 57, 57);

}  // namespace

MonthViewStyle MonthViewStyle::monthList(bool weekNumbers) {
  MonthViewStyle style;
  style.weekNumbers = weekNumbers;
  // The divider lies in the last point of the week number column, so it comes and goes with that
  // column.
  style.divider = weekNumbers;
  style.weekNumberWidth = weekNumbers ? 24 : 0;
  return style;
}

MonthViewStyle MonthViewStyle::yearMonth() {
  MonthViewStyle style;
  style.title = true;
  style.dayFontSize = 8;
  style.condensedDays = true;
  style.weekdayFontSize = 7;
  style.titleHeight = 16;
  style.weekdayHeight = 11;
  return style;
}

// The headers are taken off first and the rest is split seven by six. A month list with week
// numbers at 304 by 320 has left 24 and top 20, so its cells are 40 by 50 and cell 8 (row 1,
// column 1) starts at 64, 70. A size smaller than the headers gives empty cells instead of
// negative ones.
MonthGridLayout layoutMonthGrid(QSizeF size, const MonthViewStyle& style) {
  MonthGridLayout layout;
  const qreal left = style.weekNumbers ? style.weekNumberWidth : 0;
  const qreal top = (style.title ? style.titleHeight : 0) + style.weekdayHeight;
  const qreal cellWidth = std::max<qreal>(0, size.width() - left) / 7;
  const qreal cellHeight = std::max<qreal>(0, size.height() - top) / 6;
  // Edges on whole points, so neighbouring tints meet without a seam.
  const auto x = [&](int c) { return std::round(left + c * cellWidth); };
  const auto y = [&](int r) { return std::round(top + r * cellHeight); };
  if (style.title) layout.title = QRectF(0, 0, size.width(), style.titleHeight);
  if (style.divider) layout.divider = QRectF(left - 1, top, 1, y(6) - top);
  // Widths are differences of rounded edges, so neighbours may differ by a point: at width 300
  // with left 24 the first edges are 24, 63 and 103, giving columns of 39 and 40.
  for (int c = 0; c < 7; ++c)
    layout.weekdays[c] = QRectF(x(c), top - style.weekdayHeight, x(c + 1) - x(c), style.weekdayHeight);
  for (int r = 0; r < 6; ++r) {
    // Ends one point before the cells, which leaves left - 1 free for the divider.
    if (style.weekNumbers) layout.weekNumbers[r] = QRectF(0, y(r), left - 1, y(r + 1) - y(r));
    for (int c = 0; c < 7; ++c)
      layout.cells[7 * r + c] = QRectF(x(c), y(r), x(c + 1) - x(c), y(r + 1) - y(r));
  }
  return layout;
}

// Both dates are cut to the start of their day before they are compared, so the time of day passed
// in does not matter. With now at 14:20, today gives 15:00 and another day gives its own 12:00.
// Noon is set through calendar fields, not by adding hours, so a clock change that morning does
// not shift it.
foundation::Date newItemStart(foundation::Date day) {
  const foundation::Date now = foundation::now();
  if (dates::startOfDay(day) == dates::startOfDay(now)) return dates::nextFullHour(now);
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  foundation::DateComponents noon = calendar.components(day);
  noon.hour = 12;
  noon.minute = noon.second = 0;
  noon.fraction = 0;
  return calendar.date(noon);
}

MonthView::MonthView(MonthViewStyle style, QWidget* parent) : DayCellHost(parent), style_(style) {
  if (style_.title) {
    month_ = new FlatButton(this);
    month_->setBorderWidth(0);
    month_->setButtonColor(Qt::transparent);
    month_->setActiveButtonColor(Qt::transparent);
    month_->setFont(pagelook::systemFont(11, QFont::DemiBold));
    month_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(month_, &QAbstractButton::clicked, this, &MonthView::OnMonthClick);
  }
  headerFont_ = pagelook::systemFont(style_.weekdayFontSize, QFont::Medium);
  cells_.reserve(42);
  for (int i = 0; i < 42; ++i) {
    auto* cell = new DateLabelView(this);
    cell->fontSize = style_.dayFontSize;
    cell->condensed = style_.condensedDays;
    cell->awake();
    cell->delegate = this;
    cells_.append(cell);
  }
  // Has to come last: it indexes all 42 cells without a check.
  applyLayout();
}

MonthView::~MonthView() { qDeleteAll(cells_); }

void MonthView::update(foundation::Date date, bool reset) {
  selectedDate = date;
  newDate.reset();
  const bool highlightWeekend = viewSettings().highlightWeekend;
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  // The grid begins on the first weekday on or before the 1st. With weeks from Monday and a 1st on
  // Wednesday, cells 0 and 1 belong to the previous month and the 1st is cell 2.
  const foundation::Date gridStart = calendar.startOfWeek(calendar.startOfMonth(date));
  const foundation::Date today = viewSettings().clock.today;
  const Theme theme = viewSettings().theme;
  const int raw = rawValue(theme);
  setTodayColor(pagelook::todayColor(theme));
  const foundation::DateFormatter formatter(calendar);

  if (month_) {
    month_->setTextColor(raw < 3 ? pagelook::accentRed() : QColor(226, 69, 76));
    if (month_->state() == FlatButton::On) month_->animateColor(true);
    month_->setTitle(formatter.formatTemplate(date, "MMMM"));
  }
  // A row's number is that of its first day. The list is cleared because update can run many times
  // and paintEvent matches entries to rows by index.
  if (style_.weekNumbers) {
    weekNumbers_.clear();
    for (int r = 0; r < 6; ++r)
      weekNumbers_.append(QString::number(calendar.weekOfYear(calendar.addingWeeks(gridStart, r))));
  }
  using foundation::NameWidth;
  weekdayNames_ =
      rotatedToFirstWeekday(formatter.weekdaySymbols(month_ ? NameWidth::Narrow : NameWidth::Short));
  for (QString& name : weekdayNames_) name = name.toUpper();

  // The titled grid takes the light header colours from raw 3 up, the month list from raw 6, so at
  // raw 4 the two differ.
  const bool darkSet = raw >= 6 || (raw >= 3 && month_);
  weekNumberColor_ = darkSet ? kLightHeader : platformcolors::lightGray();
  dividerColor_ = darkSet ? QColor(Qt::black) : kLightHeader;
  weekdayColor_ = darkSet ? kLightHeader : darkBackgroundColor();
  weekdayTexts_.clear();
  // Laid out here so that painting need not do it. paintEvent sets the same headerFont_, on which
  // the prepared layout depends.
  for (const QString& name : weekdayNames_) weekdayTexts_.append(pagelook::preparedText(name, headerFont_));
  weekNumberTexts_.clear();
  for (const QString& number : weekNumbers_)
    weekNumberTexts_.append(pagelook::preparedText(number, headerFont_));

  const int shownMonth = calendar.components(date).month;
  const bool dots = !month_ && viewSettings().showDotsMicroTime == 0;
  const QColor shownText = raw < 3   ? kDayText
                           : raw < 6 ? (month_ ? QColor(Qt::white) : kDayText)
                                     : QColor(Qt::white);
  const QColor otherText = raw >= 6 ? kDayText : platformcolors::lightGray();
  const QColor weekendTint = raw >= 6 ? QColor(Qt::black) : QColor(235, 235, 241);
  const QList<pagelook::PageDay> days = pagelook::pageDays(gridStart, 42, calendar);
  for (int i = 0; i < 42; ++i) {
    DateLabelView* cell = cells_[i];
    const pagelook::PageDay& day = days[i];
    cell->setDrawDots(dots);
    // A titled grid hides the days outside its month further down, and this is where they are
    // shown again, so moving such a grid to another month needs reset. It also drops the old
    // records, which otherwise stay in the cells until setAppointments.
    if (reset) {
      cell->hidden = false;
      cell->date = pagelook::kDistantPast;
      cell->setAppointments({});
    }
    cell->isSelected = false;
    cell->setHighlightColor(std::nullopt);
    if (day.month == shownMonth) {
      // The titled grid marks today, the month list the passed date on its middle page. Starts are
      // compared exactly, so a date that is not the start of its day selects nothing.
      const bool selected = month_ ? day.start == today : visibleMonth && day.start == date;
      cell->isSelected = selected;
      cell->textColor = selected ? QColor(Qt::white) : shownText;
    } else {
      cell->textColor = otherText;
      if (month_) cell->hidden = true;
    }
    cell->date = day.start;
    cell->dateEnd = day.end;
    cell->setStringValue(QString::number(day.day));
    cell->backgroundColor = highlightWeekend && day.weekend ? weekendTint : QColor(Qt::transparent);
    cell->redisplay();
  }
  DayCellHost::update();
}

// Missing records empty the cells just as an empty list does; the member keeps the difference.
void MonthView::setAppointments(std::optional<QList<VMAppointmentPtr>> records) {
  appointments = std::move(records);
  distributeToCells(appointments.value_or(QList<VMAppointmentPtr>{}), cells_);
  for (DateLabelView* cell : cells_) cell->redisplay();
}

// The spans belong to the given records, so without records a null goes along with the empty list.
void MonthView::setAppointments(std::optional<QList<VMAppointmentPtr>> records, const DaySpans& spans) {
  appointments = std::move(records);
  distributeToCells(appointments.value_or(QList<VMAppointmentPtr>{}), cells_,
                    appointments ? &spans : nullptr);
  for (DateLabelView* cell : cells_) cell->redisplay();
}

// Cell 14 is sure to lie in the shown month: the 1st falls in cells 0 to 6, which makes cell 14 a
// day from the 9th to the 15th.
void MonthView::OnMonthClick() {
  if (MonthViewDelegate* owner = delegate.get())
    owner->monthClicked(VMCalendar::shared().calendar().startOfMonth(cells_[14]->date));
}

// newDate is copied and cleared before the call, so one menu gives at most one item, and an update
// of this page by the owner cannot disturb the start. If an update came while the menu was open,
// the date is gone and the choice does nothing.
void MonthView::menuNewEvent() {
  MonthViewDelegate* owner = delegate.get();
  if (!owner || !newDate) return;
  const foundation::Date start = *newDate;
  newDate.reset();
  owner->newEvent(start);
}

void MonthView::menuNewReminder() {
  MonthViewDelegate* owner = delegate.get();
  if (!owner || !newDate) return;
  const foundation::Date start = *newDate;
  newDate.reset();
  owner->newReminder(start);
}

void MonthView::dateLabelClicked(DateLabelView* label) {
  if (MonthViewDelegate* owner = delegate.get()) owner->dateLabelClicked(label);
}

// Opens for either mouse button, unlike the week strip. newDate is set first because the menu is
// built from it and its actions read it back.
void MonthView::dateLabelMenu(DateLabelView* label, bool) {
  newDate = newItemStart(label->date);
  dayMenu_ = popDayMenu(
      *newDate, label->frame().center(), [this] { menuNewEvent(); }, [this] { menuNewReminder(); });
}

// Copied one by one, since a list of derived pointers does not convert to a list of base pointers.
// Hidden cells are included.
std::optional<QList<DayCellView*>> MonthView::dayLabels() const {
  QList<DayCellView*> labels;
  labels.reserve(cells_.size());
  for (DateLabelView* cell : cells_) labels.append(cell);
  return labels;
}

void MonthView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect exposed = event->rect();
  // Before the first update the colour is invalid and the text lists are empty, so the header
  // parts are left out.
  if (style_.divider && dividerColor_.isValid()) painter.fillRect(layout_.divider, dividerColor_);
  painter.setFont(headerFont_);
  painter.setPen(weekdayColor_);
  for (int c = 0; c < weekdayTexts_.size() && c < 7; ++c)
    if (layout_.weekdays[c].intersects(exposed))
      pagelook::drawCentered(painter, weekdayTexts_[c], layout_.weekdays[c]);
  painter.setPen(weekNumberColor_);
  for (int r = 0; r < weekNumberTexts_.size() && r < 6; ++r)
    if (layout_.weekNumbers[r].intersects(exposed))
      pagelook::drawCentered(painter, weekNumberTexts_[r], layout_.weekNumbers[r]);
  paintCells(painter, exposed);
}

void MonthView::resizeEvent(QResizeEvent*) { applyLayout(); }

void MonthView::applyLayout() {
  layout_ = layoutMonthGrid(size(), style_);
  // Widget geometry needs whole numbers, so the rectangle grows to the nearest enclosing ones
  // after its left edge moves in by 4.
  if (month_) month_->setGeometry(layout_.title.adjusted(4, 0, 0, 0).toAlignedRect());
  for (int i = 0; i < 42; ++i) {
    cells_[i]->setFrame(layout_.cells[i]);
    cells_[i]->redisplay();
  }
}
