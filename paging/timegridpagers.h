#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <array>

#include "model/colorhelpers.h"
#include "model/theme.h"
#include "model/viewtype.h"
#include "paging/layercolors.h"
#include "paging/pagerbase.h"
#include "paging/pagerprotocols.h"

// The pagers of the two time grids. A page is a container of the all-day strip above
// the scrolling grid; both halves always show the same week (day). After a swipe the
// middle page takes the neighbour's strip, items, date and scroll position at once, so
// the jump back to it is invisible, and then scrolls to its usual starting place.

namespace paging {

using foundation::Date;

// One page: the all-day strip's scroll view above the grid's scroll view.
template <class AllDayScroll, class GridScroll>
class TimeGridPage : public QWidget {
 public:
  explicit TimeGridPage(QWidget* parent = nullptr) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    allDayScrollView = new AllDayScroll(this);
    gridScrollView = new GridScroll(this);
    layout->addWidget(allDayScrollView);
    layout->addWidget(gridScrollView, 1);
  }
  void setViewSettings(const ViewSettings& settings) {
    if constexpr (requires { allDayScrollView->allDayView()->setViewSettings(settings); })
      allDayScrollView->allDayView()->setViewSettings(settings);
    if constexpr (requires { gridScrollView->setViewSettings(settings); })
      gridScrollView->setViewSettings(settings);
  }
  void layoutSubtreeIfNeeded() {
    if (auto* l = layout()) l->activate();
  }

  AllDayScroll* allDayScrollView = nullptr;
  GridScroll* gridScrollView = nullptr;
};

// The period tells the two apart: the week pager moves by weeks and leaves the middle
// grid's week alone right after a swipe; the day pager moves by days and sets all three.
enum class GridPeriod { Week, Day };

template <class Page, class Delegate, class ClipboardProtocol, GridPeriod period>
class TimeGridPagerOf : public PagerBase<Page, Delegate>, public PagerClipboard<ClipboardProtocol> {
  using Base = PagerBase<Page, Delegate>;

 public:
  explicit TimeGridPagerOf(QWidget* parent = nullptr) : Base(parent) {}

  const QList<Page*>& weekViews() const { return this->pages_; }

  // `nib` names the page layout; the pager is the second delegate of every grid.
  void awakeFromNib(const QString& nib) {
    this->loadPages(nib, [this](Page* page) { page->gridScrollView->gridView()->setDelegate2(this); });
  }

  void updateColors() {
    if (!this->loaded()) return;
    const bool light = this->settings_.light();
    for (Page* page : this->pages_)
      setLayerBackground(page->allDayScrollView, light ? QColor(249, 250, 250) : QColor(30, 30, 30));
    for (Page* page : this->pages_)
      setLayerBackground(page->gridScrollView->gridView(), light ? QColor(Qt::white) : darkBackgroundColor());
  }

  void setDate(Date date) {
    if (!this->loaded()) return;
    // Right after a swipe the week pager leaves the middle grid's week alone; the day
    // pager sets it again (to the same day).
    if (period == GridPeriod::Day || !this->swiped_) showPeriod(this->pages_[1], date);
    showPeriod(this->pages_[0], neighbour(date, -1));
    showPeriod(this->pages_[2], neighbour(date, 1));
  }

  void setAppointments(const QList<VMAppointmentPtr>& appointments, Date date, ViewType layout, bool scroll) {
    if (!this->loaded()) return;
    Page* middle = this->pages_[1];
    // Each page gets its own period's records, with a day's margin on either side for what
    // reaches across a period's edge (travel time, an item ending after midnight).
    const auto own = [&](int page) {
      return Period{dates::addingDays(neighbour(date, page - 1), -1),
                    dates::addingDays(neighbour(date, page), 1)};
    };
    const Period periods[] = {own(0), own(1), own(2)};
    std::vector<QList<VMAppointmentPtr>> owned =
        this->swiped_ ? recordsOverlappingEach(appointments, std::array{periods[0], periods[2]})
                      : recordsOverlappingEach(appointments, periods);
    const QList<VMAppointmentPtr> previous = std::move(owned.front()), next = std::move(owned.back()),
                                  shown = this->swiped_ ? QList<VMAppointmentPtr>() : std::move(owned[1]);
    if (!this->swiped_) {
      middle->allDayScrollView->update(shown, date, layout);
      middle->layoutSubtreeIfNeeded();
    }
    this->pages_[0]->allDayScrollView->update(previous, neighbour(date, -1), layout);
    this->pages_[2]->allDayScrollView->update(next, neighbour(date, 1), layout);
    this->pages_[0]->layoutSubtreeIfNeeded();
    this->pages_[2]->layoutSubtreeIfNeeded();
    if (!this->swiped_) middle->gridScrollView->setAppointments(shown, scroll);
    this->pages_[0]->gridScrollView->setAppointments(previous, scroll);
    this->pages_[2]->gridScrollView->setAppointments(next, scroll);
    if (this->swiped_) middle->gridScrollView->scrollToFirstItem();
    this->swiped_ = false;
  }

  // The time grid's pages hold the records by grid and by all-day strip.
  void releaseAppointments(ViewType layout) {
    for (Page* page : this->pages_) {
      if (const auto start = page->allDayScrollView->allDayView()->startDate())
        page->allDayScrollView->update(QList<VMAppointmentPtr>{}, *start, layout);
      page->gridScrollView->setAppointments({}, false);
    }
  }

  // After a change of the text size.
  void redisplay() {
    if (!this->loaded()) return;
    for (int i : {1, 0, 2}) {
      this->redraw(this->pages_[i]->allDayScrollView->allDayView());
      this->redraw(this->pages_[i]->gridScrollView->gridView());
    }
  }

 protected:
  void pageControllerDidEndLiveTransition() override {
    Page* outer = this->swipedToPage();
    if (!outer) {
      this->rest();
      if (this->loaded()) this->redraw(this->pages_[1]->allDayScrollView->allDayView());
      return;
    }
    this->swiped_ = true;
    Page* middle = this->pages_[1];
    const auto* outerStrip = outer->allDayScrollView->allDayView();
    const ViewType stripType = middle->allDayScrollView->allDayView()->isDayView()
                                   ? ViewType::portrait_WeekDay
                                   : ViewType::portrait_WeekWeek;
    if (auto start = outerStrip->startDate())
      middle->allDayScrollView->update(outerStrip->appointments(), *start, stripType);
    // The grid scrolled exactly as the page the user swiped to, before its own scroll starts.
    auto* scroller = middle->gridScrollView;
    scroller->verticalScrollBar()->setValue(outer->gridScrollView->verticalScrollBar()->value());
    if (auto shown = shownDate(outer)) showPeriod(middle, *shown);
    scroller->setAppointments(outer->gridScrollView->gridView()->appointments(), true);
    if constexpr (period == GridPeriod::Week)
      this->reportStep([](auto* d) { d->nextWeek(true); }, [](auto* d) { d->previousWeek(true); });
    else
      this->reportStep([](auto* d) { d->nextDay(); }, [](auto* d) { d->previousDay(); });
    this->rest();
  }

 private:
  // The week grid is told its week, the day grid's scroll view its day.
  static void showPeriod(Page* page, Date date) {
    if constexpr (period == GridPeriod::Week)
      page->gridScrollView->gridView()->setWeek(date);
    else
      page->gridScrollView->setDate(date);
  }
  static std::optional<Date> shownDate(const Page* page) {
    if constexpr (period == GridPeriod::Week)
      return page->gridScrollView->gridView()->startDate();
    else
      return page->gridScrollView->gridView()->currentDate();
  }
  static Date neighbour(Date date, int count) {
    if (period == GridPeriod::Day) return dates::addingDays(date, count);
    return dates::adding(dates::startOfWeek(date), count, foundation::Calendar::Unit::Week);
  }
};

}  // namespace paging
