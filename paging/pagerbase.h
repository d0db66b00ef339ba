#pragma once

#include <QDebug>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>
#include <typeinfo>
#include <utility>

#include "model/viewsettings.h"
#include "model/viewtype.h"
#include "model/vmappointment.h"
#include "model/vmcalendar.h"
#include "paging/pagingview.h"
#include "platform/foundation/weakinterface.h"
#include "resources/interfaceregistry.h"

namespace paging {

using Appointments = std::optional<QList<VMAppointmentPtr>>;
// Spans of time [from, to) whose records changed.
using TouchedSpans = QList<std::pair<foundation::Date, foundation::Date>>;
// A page of day cells that keeps its records as a member: a patch may spare its cells.
template <class Page>
concept CellPage = requires(Page* page, const Appointments& records) {
  page->cells().first()->dateEnd;
  page->appointments = records;
};

// The pages keep some of what the pagers read as plain members and some behind accessors;
// these read and set either.
template <class Page>
std::optional<foundation::Date> selectedDateOf(const Page& page) {
  if constexpr (requires { page.selectedDate(); })
    return std::optional<foundation::Date>(page.selectedDate());
  else
    return std::optional<foundation::Date>(page.selectedDate);
}
template <class Page>
Appointments appointmentsOf(const Page& page) {
  if constexpr (requires { page.appointments(); })
    return page.appointments();
  else
    return page.appointments;
}
template <class Page>
std::optional<ViewType> typeOf(const Page& page) {
  if constexpr (requires { page.type(); })
    return std::optional<ViewType>(page.type());
  else
    return page.type;
}
// What every pager shares: three pages of one class loaded from one layout, the
// delegate that hears the steps, and the strip they slide in.
template <class Page, class Delegate>
class PagerBase : public PagingView {
 public:
  explicit PagerBase(QWidget* parent = nullptr) : PagingView(parent) {}

  Delegate* delegate() const { return delegate_.get(); }
  void setDelegate(Delegate* delegate) { delegate_ = delegate; }

  // The pages in index order: 0 previous, 1 on screen, 2 next; empty until loaded.
  const QList<Page*>& pages() const { return pages_; }

  // The pages of a layout no longer shown let go of their records (a busy store's months
  // are tens of thousands); the distribution that shows the layout again fills them.
  void releaseAppointments() {
    for (Page* page : pages_) page->setAppointments(std::nullopt);
  }

  // Right after a swipe the middle page already shows the period swiped to, so the next
  // dates and records leave it alone; the records end that.
  bool swiped() const { return swiped_; }

  // The settings every page shows by, also pages loaded later.
  void setViewSettings(const ViewSettings& settings) {
    settings_ = settings;
    for (Page* page : pages_) handSettings(page);
  }

  // After a change of the text size: all three pages again.
  void redisplay() {
    for (int i : {1, 0, 2})
      if (loaded()) redraw(pages_[i]);
  }

 protected:
  // The three pages from the layout `nib`, each an object of exactly class Page; `prepare`
  // runs on each before it joins. A pager works with all three or none: a missing one
  // leaves the strip empty (and says so) rather than shifting what the indices mean.
  template <class Prepare>
  void loadPages(const QString& nib, Prepare prepare) {
    QList<Page*> pages;
    for (int i = 0; i < 3; ++i) {
      QObject* object = resources::InterfaceRegistry::shared().instantiate("", nib);
      Page* page = dynamic_cast<Page*>(object);
      if (!page || typeid(*object) != typeid(Page)) {
        delete object;
        continue;
      }
      page->setProperty("identifier", QString::number(i));
      prepare(page);
      handSettings(page);
      pages.append(page);
    }
    if (pages.size() != 3) {
      qWarning().noquote() << "The pager's layout" << nib << "gave" << pages.size() << "of its three pages";
      qDeleteAll(pages);
      return;
    }
    pages_ = pages;
    setArrangedPages(QList<QWidget*>(pages.begin(), pages.end()));
    setSelectedIndex(1);
  }

  bool loaded() const { return pages_.size() == 3; }
  void handSettings(Page* page) const {
    if constexpr (requires { page->setViewSettings(settings_); }) page->setViewSettings(settings_);
  }
  // A plain redraw; pages name their own update(…) operations, which hide QWidget's.
  static void redraw(QWidget* page) { page->update(); }
  // The page the strip rests on after a swipe to a neighbour, or none.
  Page* swipedToPage() const {
    const int index = selectedIndex();
    return loaded() && (index == 0 || index == 2) ? pages_[index] : nullptr;
  }
  // Tells the delegate which way the swipe went, if it is still there.
  template <class Next, class Previous>
  void reportStep(Next next, Previous previous) {
    if (Delegate* d = delegate()) selectedIndex() == 2 ? next(d) : previous(d);
  }
  // Back to the middle page, which already shows what the user swiped to.
  void rest() {
    completeTransition();
    setSelectedIndex(1);
  }

  // The pages' periods: `show(page, date)` for the middle page's date (unless just swiped)
  // and for `neighbour(date, -1)` and `neighbour(date, 1)` on either side.
  template <class Show, class Neighbour>
  void showPeriods(foundation::Date date, Show show, Neighbour neighbour) {
    if (!loaded()) return;
    if (!swiped_) show(pages_[1], date);
    show(pages_[0], neighbour(date, -1));
    show(pages_[2], neighbour(date, 1));
  }
  // The same records to every page, the middle one's own kept right after a swipe.
  void showAppointments(const Appointments& appointments) {
    if (!loaded()) return;
    if (!swiped_) pages_[1]->setAppointments(appointments);
    pages_[0]->setAppointments(appointments);
    pages_[2]->setAppointments(appointments);
    swiped_ = false;
  }
  // The same, where only records within `touched` changed: a page of day cells whose days
  // none of them reaches keeps the cells it has, whose records are the same, and takes the new
  // records alone.
  void showAppointments(const Appointments& appointments, const TouchedSpans& touched) {
    if (!loaded()) return;
    for (int i : {1, 0, 2}) {
      if (i == 1 && swiped_) continue;
      Page* page = pages_[i];
      if constexpr (requires {
                      page->cells().first()->dateEnd;
                      page->appointments = appointments;
                    }) {
        const auto& cells = page->cells();
        const bool reached = cells.isEmpty() || page->appointments.has_value() != appointments.has_value() ||
                             std::any_of(touched.begin(), touched.end(), [&](const auto& span) {
                               return span.second > cells.first()->date && span.first < cells.last()->dateEnd;
                             });
        if (!reached) {
          page->appointments = appointments;
          continue;
        }
      }
      page->setAppointments(appointments);
    }
    swiped_ = false;
  }
  // The end of a swipe: to a neighbour, the middle page takes its date (`show`) and records
  // at once, the delegate hears the step and the strip rests on the middle page again; back
  // where it began, the middle page is drawn again.
  template <class Show, class Next, class Previous>
  void endSwipe(Show show, Next next, Previous previous) {
    if (Page* outer = swipedToPage()) {
      swiped_ = true;
      Page* middle = pages_[1];
      if (auto date = selectedDateOf(*outer)) show(middle, *date);
      middle->setAppointments(appointmentsOf(*outer));
      reportStep(next, previous);
      rest();
      return;
    }
    rest();
    if (loaded()) redraw(pages_[1]);
  }

  QList<Page*> pages_;
  WeakInterface<Delegate> delegate_;
  ViewSettings settings_;
  bool swiped_ = false;
};

template <class Page, class Delegate>
void setDelegateOf(Page& page, Delegate* delegate) {
  if constexpr (requires { page.setDelegate(delegate); })
    page.setDelegate(delegate);
  else
    page.delegate = delegate;
}

template <class Page, class ClipboardProtocol>
void setClipboardOf(Page& page, ClipboardProtocol* delegate) {
  if constexpr (requires { page.setDelegate2(delegate); })
    page.setDelegate2(delegate);
  else
    page.delegate2 = delegate;
}

// Dates of the neighbouring periods, in the user's calendar.
inline foundation::Date monthsFrom(foundation::Date date, int months) {
  return dates::adding(dates::startOfMonth(date), months, foundation::Calendar::Unit::Month);
}
// The start of today when the date's month is the current month, else the date.
inline foundation::Date todayIfCurrentMonth(foundation::Date date) {
  const auto calendar = VMCalendar::shared().calendar();
  const auto a = calendar.components(date);
  const auto b = calendar.components(foundation::now());
  return a.year == b.year && a.month == b.month ? dates::today() : date;
}

}  // namespace paging
