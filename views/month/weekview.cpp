/*
 * Shows one week as seven day cells under their names, with an optional week number cell at the
 * left. update sets the layout type, the days, the colours and whether the number shows, and
 * setAppointments then fills the day cells, depending on that type. days_ holds the cells that
 * take records, while hosted_ adds the number cell for painting and deletion. Clicks change the
 * selection here before the delegate hears of them, and a right click leaves its start time in
 * newDate for the menu's actions.
 */
#include "views/month/weekview.h"

#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "controls/platformcolors.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/formatting.h"
#include "views/month/datelabelview.h"
#include "views/month/dayspans.h"
#include "views/month/monthview.h"
#include "views/month/pagelook.h"

namespace {

const QColor kDarkestText(235, 235, 241);
constexpr qreal kNameHeight = 16;
constexpr qreal kWeekNumberWidth = 26;

bool marksSelection(std::optional<ViewType> type) {
  return type == ViewType::portrait_WeekList || type == ViewType::portrait_WeekDay ||
         type == ViewType::landscape_WeekList || type == ViewType::landscape_WeekDay;
}

bool isWeekWeek(std::optional<ViewType> type) {
  return type == ViewType::portrait_WeekWeek || type == ViewType::landscape_WeekWeek;
}

}  // namespace

// At 376 by 60 with the week number, 26 points go to the number and 16 to the names, leaving cells
// of 50 by 44. Without it the cells start at 0 and the number's rectangle stays empty. Edges are
// rounded first and widths taken between them, so neighbours meet exactly.
WeekStripLayout layoutWeekStrip(QSizeF size, bool weekNumber) {
  WeekStripLayout layout;
  const qreal left = weekNumber ? kWeekNumberWidth : 0;
  const qreal w = std::max<qreal>(0, size.width() - left) / 7;
  const qreal cellHeight = std::max<qreal>(0, size.height() - kNameHeight);
  const auto x = [&](int i) { return std::round(left + i * w); };
  for (int i = 0; i < 7; ++i) {
    layout.weekdays[i] = QRectF(x(i), 0, x(i + 1) - x(i), kNameHeight);
    layout.cells[i] = QRectF(x(i), kNameHeight, x(i + 1) - x(i), cellHeight);
  }
  if (weekNumber) layout.weekNumber = QRectF(0, kNameHeight, left, cellHeight);
  return layout;
}

WeekView::WeekView(QWidget* parent) : DayCellHost(parent), selectedDate(foundation::now()) {
  nameFont_ = pagelook::systemFont(10, QFont::Medium);
  for (int i = 0; i < 7; ++i) {
    auto* cell = new DateLabelView(this);
    cell->delegate = this;
    days_.append(cell);
  }
  weekNumber_ = new DateLabelView(this);
  weekNumber_->fontSize = 10;
  weekNumber_->awake();
  // Hidden until update reads the setting; applyLayout takes this flag to decide whether to keep a
  // column free.
  weekNumber_->hidden = true;
  hosted_ = days_;
  hosted_.append(weekNumber_);
  dayNameColors_.fill(Qt::black, 7);
  applyLayout();
}

// hosted_ holds the day cells and the number cell once each, so deleting through days_ as well
// would free the days twice.
WeekView::~WeekView() { qDeleteAll(hosted_); }

void WeekView::update(foundation::Date date, ViewType viewType) {
  selectedDate = date;
  newDate.reset();
  type = viewType;
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  const foundation::DateFormatter formatter(calendar);
  using foundation::NameWidth;
  // The width is looked at here and not on a resize, so a strip that grows past 550 keeps its
  // short names until the next update.
  dayNames_ =
      rotatedToFirstWeekday(formatter.weekdaySymbols(width() > 550 ? NameWidth::Wide : NameWidth::Short));
  for (QString& name : dayNames_) name = name.toUpper();

  const foundation::Date first = calendar.startOfWeek(date);
  weekNumber_->setStringValue(QString::number(calendar.weekOfYear(first)));
  const Theme theme = viewSettings().theme;
  const bool darkest = pagelook::isDarkestTheme(theme);
  setTodayColor(pagelook::todayColor(theme));
  weekNumber_->textColor = darkest ? platformcolors::darkGray() : platformcolors::lightGray();
  const QColor nameColor = darkest ? kDarkestText : QColor(Qt::black);
  // Must be set before applyLayout below, which reads it to place the cells.
  weekNumber_->hidden = !viewSettings().showCalendarWeeks;
  const bool highlightWeekend = viewSettings().highlightWeekend;
  applyLayout();

  const foundation::Date today = viewSettings().clock.today;
  const QList<pagelook::PageDay> days = pagelook::pageDays(first, 7, calendar);
  dayNameColors_.fill(nameColor, 7);
  for (int i = 0; i < 7; ++i) {
    DateLabelView* cell = days_[i];
    const pagelook::PageDay& day = days[i];
    cell->textColor = darkest ? kDarkestText : platformcolors::darkGray();
    cell->isSelected = false;
    // Today's name is marked in whichever month of the strip it lies.
    if (visibleWeek && day.start == date) {
      // In the list and day layouts the passed day is shown by selection, and if it is also today
      // its name keeps the plain colour. In the other layouts nothing is selected, and the name is
      // coloured if the day is today.
      if (marksSelection(type)) {
        cell->isSelected = true;
        cell->textColor = Qt::white;
      } else if (day.start == today) {
        dayNameColors_[i] = darkest ? QColor(Qt::white) : pagelook::accentRed();
      }
    } else if (day.start == today) {
      // Reached when today is not the passed day, or on a strip that is not the middle one. With
      // Wednesday passed and today a Friday, Friday's name turns red.
      dayNameColors_[i] = pagelook::accentRed();
    }
    cell->date = day.start;
    cell->dateEnd = day.end;
    cell->setStringValue(QString::number(day.day));
    cell->backgroundColor = highlightWeekend && day.weekend ? QColor(0, 0, 0, 10) : QColor(Qt::transparent);
  }
  dayNameTexts_.clear();
  for (const QString& name : dayNames_) dayNameTexts_.append(pagelook::preparedText(name, nameFont_));
  redisplayCells();
}

// An empty list is still handed out, as that is what clears the old marks. The week layouts take
// this path even with records. The type comes from the last update, which does not touch the
// records itself, so a change of layout needs this call again.
void WeekView::setAppointments(const std::optional<QList<VMAppointmentPtr>>& records) {
  if (!records || records->isEmpty() || isWeekWeek(type))
    distributeToCells({}, days_);
  else
    distributeToCells(*records, days_);
  redisplayCells();
}

// Taking the date out of newDate first means a menu choice works once, and not at all after an
// update has cleared it.
void WeekView::menuNewEvent() {
  WeekViewDelegate* owner = delegate.get();
  if (!owner || !newDate) return;
  const foundation::Date start = *newDate;
  newDate.reset();
  owner->newEvent(start, nullptr);
}

void WeekView::menuNewReminder() {
  WeekViewDelegate* owner = delegate.get();
  if (!owner || !newDate) return;
  const foundation::Date start = *newDate;
  newDate.reset();
  owner->newReminder(start, nullptr);
}

void WeekView::dateLabelClicked(DateLabelView* label) {
  DateLabelView* reported = label;
  // Here a day stays selected when it is clicked again. In the other layouts a click toggles: the
  // first on Tuesday selects and reports it, the second deselects it and reports null.
  if (type == ViewType::portrait_WeekList) {
    for (DateLabelView* cell : days_) cell->isSelected = cell->date == label->date;
  } else {
    for (DateLabelView* cell : days_)
      if (cell != label) cell->isSelected = false;
    label->isSelected = !label->isSelected;
    if (!label->isSelected) reported = nullptr;
  }
  redisplayCells();
  if (WeekViewDelegate* owner = delegate.get()) owner->weekStripDateClicked(reported);
}

void WeekView::dateLabelMenu(DateLabelView* label, bool rightClick) {
  // A left click leaves newDate alone and opens nothing.
  if (!rightClick) return;
  newDate = newItemStart(label->date);
  dayMenu_ = popDayMenu(
      *newDate, label->frame().center(), [this] { menuNewEvent(); }, [this] { menuNewReminder(); });
}

void WeekView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The font the names were prepared with; another one would not fit their stored layout.
  painter.setFont(nameFont_);
  for (int i = 0; i < dayNameTexts_.size() && i < 7; ++i) {
    painter.setPen(dayNameColors_[i]);
    pagelook::drawCentered(painter, dayNameTexts_[i], layout_.weekdays[i]);
  }
  paintCells(painter, event->rect());
}

void WeekView::resizeEvent(QResizeEvent*) {
  applyLayout();
  redisplayCells();
}

void WeekView::applyLayout() {
  // The number cell's flag alone decides the column, so whoever changes it has to call this again.
  layout_ = layoutWeekStrip(size(), !weekNumber_->hidden);
  for (int i = 0; i < 7; ++i) days_[i]->setFrame(layout_.cells[i]);
  weekNumber_->setFrame(layout_.weekNumber);
}

void WeekView::redisplayCells() {
  // Goes through hosted_ so that the week number is refreshed along with the days.
  for (DateLabelView* cell : hosted_) cell->redisplay();
  DayCellHost::update();
}
