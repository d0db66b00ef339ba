#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "popover/mainviewlayouts.h"
#include "popover/popoverviewcontroller.h"
#include "popover/searchview.h"
#include "tests/agenda/agendafixture.h"
#include "views/day-grid/weekdayscrollview.h"
#include "views/week-grid/timegridview.h"
#include "views/week-grid/weekweekscrollview.h"

namespace {

// Where each time grid's scroll view stood when its grid was first painted.
class FirstPaints : public QObject {
 public:
  std::map<const QObject*, int> at;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint || at.contains(object) || !qobject_cast<TimeGridView*>(object))
      return false;
    for (QObject* up = object->parent(); up; up = up->parent())
      if (auto* page = qobject_cast<TimeGridScrollView*>(up)) {
        at[object] = page->verticalScrollBar()->value();
        break;
      }
    return false;
  }
};

// The real popover opening on a time grid right after the program started: Wednesday 25
// March 2026 14:00, hours 0-24.
class GridOpening : public agendatest::AgendaStore {
 protected:
  void TearDown() override {
    controller.reset();
    AgendaStore::TearDown();
  }
  std::unique_ptr<PopoverViewController> controller;
};

TEST_F(GridOpening, theFirstOpeningShowsItsPlaceAtTheFirstPaintAndStaysThere) {
  event("lunch", "SUMMARY:Lunch\nDTSTART;TZID=Europe/Berlin:20260325T120000\nDURATION:PT1H");
  set("dayStartsAt", qint64(0));
  set("dayEndsAt", qint64(24));
  SearchView::registerInterfaces();
  for (ViewType layout : {ViewType::portrait_WeekWeek, ViewType::portrait_WeekDay}) {
    set("startView", qint64(rawValue(layout)));
    open();
    manager->observeStoreChanges(false);
    controller = std::make_unique<PopoverViewController>(std::make_unique<MainViewLayouts>(), *manager);
    controller->resize(350, 675);
    // As the popover window opens it: told before it shows, then shown.
    FirstPaints paints;
    qApp->installEventFilter(&paints);
    controller->popoverWillShow();
    controller->show();
    ASSERT_TRUE(modeltest::waitUntil([&] { return !manager->refreshing && !manager->refreshingWait; }));
    QTest::qWait(800);  // a scroll's animation and the markers' refresh
    qApp->removeEventFilter(&paints);
    TimeGridScrollView* shown = nullptr;
    for (TimeGridScrollView* page : controller->findChildren<TimeGridScrollView*>())
      if (page->isVisible() && paints.at.contains(page->findChild<TimeGridView*>())) shown = page;
    ASSERT_TRUE(shown) << rawValue(layout);
    TimeGridView* grid = shown->findChild<TimeGridView*>();
    // Today's page: the current hour, at once.
    const int place = shown->verticalScrollBar()->value();
    EXPECT_GT(place, 0) << rawValue(layout);
    EXPECT_EQ(place, int(std::lround(std::clamp(*shown->firstItemTarget(), 0.0,
                                                double(shown->verticalScrollBar()->maximum())))))
        << rawValue(layout);
    EXPECT_EQ(paints.at[grid], place) << rawValue(layout) << ": the first paint stood where the grid rests";
    controller.reset();
  }
}

}  // namespace
