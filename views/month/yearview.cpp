/*
 * Builds a year page from twelve month grids and hands each of them the delegate, settings, dates
 * and records it receives. The tiles are created once in the constructor as child widgets and then
 * reused, so showing another year only changes their dates. On a resize the page places the tiles,
 * and each tile then stretches its month grid over itself.
 */
#include "views/month/yearview.h"

#include "model/vmcalendar.h"
#include "views/month/dayspans.h"
#include "views/month/monthview.h"

YearMonthView::YearMonthView(QWidget* parent)
    : QWidget(parent), monthView_(new MonthView(MonthViewStyle::yearMonth(), this)) {}

void YearMonthView::resizeEvent(QResizeEvent*) { monthView_->setGeometry(rect()); }

YearView::YearView(Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  for (YearMonthView*& month : months_) month = new YearMonthView(this);
}

void YearView::setDelegate(MonthViewDelegate* delegate) {
  for (YearMonthView* month : months_) month->monthView()->delegate = delegate;
}

void YearView::setViewSettings(const ViewSettings& settings) {
  for (YearMonthView* month : months_) month->monthView()->setViewSettings(settings);
}

// Tile k gets the start of the year plus k - 1 months, except the date's own month: for 15 May,
// tile 5 gets 15 May itself and tile 6 gets 1 June.
void YearView::update(foundation::Date date) {
  const foundation::Calendar calendar = VMCalendar::shared().calendar();
  const foundation::Date yearStart = calendar.startOfYear(date);
  const int shownMonth = calendar.components(date).month;
  const foundation::Calendar adding = VMCalendar::shared().autoupdatingCalendar();
  for (int k = 1; k <= 12; ++k)
    months_[k - 1]->monthView()->update(k == shownMonth ? date : adding.addingMonths(yearStart, k - 1), true);
}

void YearView::setAppointments(const std::optional<QList<VMAppointmentPtr>>& records) {
  // Every month walks the whole year: read each record's span once for all twelve.
  const DaySpans spans = records ? dayCellSpans(*records) : DaySpans();
  for (YearMonthView* month : months_) month->monthView()->setAppointments(records, spans);
}

void YearView::resizeEvent(QResizeEvent*) {
  const int columns = orientation_ == Orientation::Portrait ? 3 : 4;
  const int rows = 12 / columns;
  const qreal margin = 6;
  const qreal gap = 10;
  // At a width of 332 in portrait, w is (332 - 12 - 20) / 3 = 100, so May (i = 4, row 1, column 1)
  // starts at x = 6 + 110 = 116.
  const qreal w = (width() - 2 * margin - (columns - 1) * gap) / columns;
  const qreal h = (height() - 2 * margin - (rows - 1) * gap) / rows;
  for (int i = 0; i < 12; ++i) {
    const int r = i / columns;
    const int c = i % columns;
    months_[i]->setGeometry(QRectF(margin + c * (w + gap), margin + r * (h + gap), w, h).toRect());
  }
}
