#pragma once

#include "paging/pagerbase.h"
#include "paging/pagerprotocols.h"

// The pagers of the calendar pages that show one period each (a month, a week, seven
// days, a year). Written over the page class, which is the views' own; each page offers
// the operations its layout names (update(date, reset), setDate, setAppointments, and its
// selected date and items as members or accessors, read through pagerbase.h).

namespace paging {

using foundation::Date;

// The month grid's pager (MonthList layout). With `todayNeighbours` an outer page whose
// month is the current one is given today rather than its first day, the day the
// popover's month step selects; the calendar-week twin always gives the first day.
template <class Page, class Delegate, bool todayNeighbours>
class MonthPagerOf : public PagerBase<Page, Delegate> {
  using Base = PagerBase<Page, Delegate>;

 public:
  explicit MonthPagerOf(QWidget* parent = nullptr) : Base(parent) {}

  const QList<Page*>& monthViews() const { return this->pages_; }

  void awakeFromNib() {
    this->loadPages(todayNeighbours ? "MonthView" : "MonthViewCW", [](Page*) {});
    this->setTakesDragsFromPages(true);  // a month grid moves no items
    if (this->loaded()) {
      if constexpr (requires(Page & p) { p.setVisibleMonth(true); })
        this->pages_[1]->setVisibleMonth(true);
      else
        this->pages_[1]->visibleMonth = true;
    }
  }

  void setDate(Date date) { this->showPeriods(date, showDate, neighbour); }
  void setAppointments(const Appointments& appointments) { this->showAppointments(appointments); }
  void setAppointments(const Appointments& appointments, const TouchedSpans& touched) {
    static_assert(CellPage<Page>, "a month page shows its records in day cells");
    this->showAppointments(appointments, touched);
  }

 protected:
  void pageControllerDidEndLiveTransition() override {
    this->endSwipe(
        showDate, [](Delegate* d) { d->nextMonth(); }, [](Delegate* d) { d->previousMonth(); });
  }

 private:
  static void showDate(Page* page, Date date) { page->update(date, true); }
  static Date neighbour(Date date, int months) {
    const Date first = monthsFrom(date, months);
    return todayNeighbours ? todayIfCurrentMonth(first) : first;
  }
};

// The Month layout's pager. The pages share the pager's clipboard through `ClipboardProtocol`, the
// page's second-delegate protocol.
template <class Page, class ClipboardProtocol>
class MiniMonthPagerOf : public PagerBase<Page, MiniMonthPageControllerDelegate>,
                         public PagerClipboard<ClipboardProtocol> {
  using Base = PagerBase<Page, MiniMonthPageControllerDelegate>;

 public:
  explicit MiniMonthPagerOf(QWidget* parent = nullptr) : Base(parent) {}

  const QList<Page*>& miniMonthViews() const { return this->pages_; }

  void awakeFromNib() {
    this->loadPages("MiniMonth",
                    [this](Page* page) { setClipboardOf(*page, static_cast<ClipboardProtocol*>(this)); });
  }

  void setDate(Date date) { this->showPeriods(date, showDate, monthsFrom); }
  void setAppointments(const Appointments& appointments) { this->showAppointments(appointments); }

 protected:
  void pageControllerDidEndLiveTransition() override {
    this->endSwipe(
        showDate, [](auto* d) { d->nextMonth(); }, [](auto* d) { d->previousMonth(); });
  }

 private:
  static void showDate(Page* page, Date date) { page->setDate(date); }
};

// The week agenda's pager: seven days from any day, so the neighbours are exactly one
// week away and the steps count from the selected day.
template <class Page, class ClipboardProtocol>
class AgendaPagerOf : public PagerBase<Page, AgendaPageControllerDelegate>,
                      public PagerClipboard<ClipboardProtocol> {
  using Base = PagerBase<Page, AgendaPageControllerDelegate>;

 public:
  explicit AgendaPagerOf(QWidget* parent = nullptr) : Base(parent) {}

  const QList<Page*>& agendaViews() const { return this->pages_; }

  void awakeFromNib() {
    this->loadPages("AgendaView",
                    [this](Page* page) { setClipboardOf(*page, static_cast<ClipboardProtocol*>(this)); });
  }

  void setDate(Date date) { this->showPeriods(date, showDate, weeksFrom); }
  void setAppointments(const Appointments& appointments) { this->showAppointments(appointments); }

 protected:
  void pageControllerDidEndLiveTransition() override {
    this->endSwipe(
        showDate, [](auto* d) { d->nextWeek(false); }, [](auto* d) { d->previousWeek(false); });
  }

 private:
  static void showDate(Page* page, Date date) { page->setDate(date); }
  static Date weeksFrom(Date date, int weeks) {
    return dates::adding(date, weeks, foundation::Calendar::Unit::Week);
  }
};

// The one-week strip's pager (above the list and the time grids). The strip takes the
// new week at once; its item marks follow with the next items.
template <class Page, class Layout>
class WeekStripPagerOf : public PagerBase<Page, WeekViewPageControllerDelegate> {
  using Base = PagerBase<Page, WeekViewPageControllerDelegate>;

 public:
  explicit WeekStripPagerOf(QWidget* parent = nullptr) : Base(parent) {}

  const QList<Page*>& weekViews() const { return this->pages_; }

  void awakeFromNib() {
    this->loadPages("WeekView", [](Page*) {});
    this->setTakesDragsFromPages(true);
    if (this->loaded()) {
      if constexpr (requires(Page & p) { p.setVisibleWeek(true); })
        this->pages_[1]->setVisibleWeek(true);
      else
        this->pages_[1]->visibleWeek = true;
    }
  }

  void setDate(Date date, Layout layout) {
    if (!this->loaded()) return;
    const Date week = dates::startOfWeek(date);
    this->pages_[1]->update(date, layout);
    this->pages_[0]->update(dates::adding(week, -1, foundation::Calendar::Unit::Week), layout);
    this->pages_[2]->update(dates::adding(week, 1, foundation::Calendar::Unit::Week), layout);
  }

  void setAppointments(const Appointments& appointments) {
    if (!this->loaded()) return;
    for (int i : {1, 0, 2}) this->pages_[i]->setAppointments(appointments);
    this->setSelectedIndex(1);
  }

 protected:
  void pageControllerDidEndLiveTransition() override {
    if (Page* outer = this->swipedToPage()) {
      const auto type = typeOf(*outer);
      if (auto date = selectedDateOf(*outer); date && type) this->pages_[1]->update(*date, *type);
      this->reportStep([](auto* d) { d->nextWeek(true); }, [](auto* d) { d->previousWeek(true); });
    }
    this->rest();
  }
};

// The Year layout's pager. Its pages never get items from it (the popover hands them
// to the middle page), and after a swipe it stays on the outer page until the next date.
// It answers the twelve months of each page (`MonthDelegate`) and passes day clicks on to
// the popover.
template <class Page, class MonthDelegate>
class YearPagerOf : public PagerBase<Page, YearPageControllerDelegate>, public MonthDelegate {
  using Base = PagerBase<Page, YearPageControllerDelegate>;

 public:
  explicit YearPagerOf(QWidget* parent = nullptr) : Base(parent) {}

  const QList<Page*>& yearViews() const { return this->pages_; }
  // Set before the pages are loaded; read only then.
  bool isPortrait = true;

  void awakeFromNib() {
    this->loadPages(isPortrait ? "YearView" : "YearViewLandscape",
                    [this](Page* page) { page->setDelegate(static_cast<MonthDelegate*>(this)); });
    this->setTakesDragsFromPages(true);
  }

  void setDate(Date date) {
    if (!this->loaded()) return;
    const Date month = dates::startOfMonth(date);
    this->pages_[1]->update(date);
    this->pages_[0]->update(dates::addingYears(month, -1));
    this->pages_[2]->update(dates::addingYears(month, 1));
    this->setSelectedIndex(1);
    restingIndex_ = 1;
  }

  // A month title: today when it is the current month, else its first day.
  void yearMonthClicked(Date firstDay) {
    if (auto* d = this->delegate()) d->yearDayClicked(todayIfCurrentMonth(firstDay));
  }
  void yearDayClicked(Date day) {
    if (auto* d = this->delegate()) d->yearDayClicked(day);
  }

 protected:
  // The strip waits on the outer page for the popover's date; a drag in that time that
  // settles where it began is no further step, and one back to the middle is a step back.
  void pageControllerDidEndLiveTransition() override {
    const int index = this->selectedIndex();
    if (this->loaded() && index != restingIndex_) {
      auto* d = this->delegate();
      if (d) index > restingIndex_ ? d->nextYear() : d->previousYear();
      restingIndex_ = index;
    }
    this->completeTransition();
  }

 private:
  int restingIndex_ = 1;
};

}  // namespace paging
