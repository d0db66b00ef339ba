/*
 * Drives MainViewController through setLayout and checks which container it shows, which layout it
 * reports and what is stored. The fixture plays the popover's part: a chosen layout is written to
 * the settings, and a settings change comes back to the controller as ViewSettings. The arguments
 * after the layout force the switch, let it be remembered, and insist on portrait; without the
 * last, the shape set by portrait() or landscape() decides. A second fixture shows the controller
 * in a window, at a fixed time and zone, for swipes and renders.
 */
#include "paging/mainviewcontroller.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmevent.h"
#include "platform/foundation/notificationcenter.h"
#include "tests/paging/fakepages.h"
#include "tests/paging/input.h"
#include "tests/paging/render.h"
#include "tests/support/environment.h"

using foundation::UserDefaults;

namespace {

// The List layout's panel as the switcher sees it.
class FakeSearchPanel : public SearchPanel {
 public:
  // Both parts are children of the panel, so Qt deletes them with it and the raw pointers stay
  // valid as long as the panel lives.
  explicit FakeSearchPanel(QWidget* parent) : SearchPanel(parent), field(new QLineEdit(this)) {
    list = new TableViewContainer(this);
  }
  void setDelegate(SearchViewDelegate* d) override { delegate = d; }
  TableViewContainer* listContainer() const override { return list; }
  void updateView() override { ++updates; }
  QWidget* searchField() const override { return field; }
  void emptySearchField() override { field->clear(); }

  QLineEdit* field;
  TableViewContainer* list;
  SearchViewDelegate* delegate = nullptr;
  int updates = 0;
};

class Switcher : public ::testing::Test {
 protected:
  void SetUp() override {
    UserDefaults::resetForTesting();
    // Has to come before the controller is built: searchView already exists when the constructor
    // returns, and a test below casts it to FakeSearchPanel.
    resources::InterfaceRegistry::shared().registerWidget("", "Search",
                                                          [](QWidget* p) { return new FakeSearchPanel(p); });
    controller = std::make_unique<MainViewController>();
    // As the popover does: it stores the layouts the switcher remembers, and hands the switcher
    // the settings (and the theme they choose) again whenever one changes.
    QObject::connect(controller.get(), &MainViewController::layoutChosen,
                     [this](ViewType layout, bool portrait) {
                       settings().set(qint64(rawValue(layout)), portrait ? "viewMode" : "viewModeLandscape");
                     });
    // The tests change a setting and call setLayout on the next line without running an event
    // loop, so they count on this handler having run by then.
    observer_ = foundation::NotificationCenter::shared().addObserver(
        UserDefaults::kDidChangeNotification, foundation::NotificationCenter::Queue::Posting,
        [this](const foundation::Notification&) {
          // The theme is brought up to date first, because the settings read below take the
          // current theme as an argument.
          ThemeManager::shared().update();
          if (controller)
            controller->setViewSettings(
                ViewSettings::read(settings(), {}, ThemeManager::shared().currentTheme()));
        });
  }
  void TearDown() override {
    // The handler captures this fixture, so it is removed before the controller goes and before
    // the reset below touches the settings again.
    foundation::NotificationCenter::shared().removeObserver(observer_);
    controller.reset();
    UserDefaults::resetForTesting();
  }
  void portrait() { controller->resize(350, 535); }
  void landscape() { controller->resize(700, 420); }
  foundation::UserDefaults& settings() { return PlistManager::shared().defaults(); }
  // Keeps a missing key apart from a stored 0, which is the raw value of portrait_Month.
  std::optional<qint64> stored(const char* key) {
    return settings().hasKey(key) ? std::optional(settings().integerForKey(key)) : std::nullopt;
  }

  // Declared before the controller, so it is in force when SetUp runs and is destroyed after the
  // controller.
  testsupport::ScopedXdg xdg;
  std::unique_ptr<MainViewController> controller;
  foundation::NotificationCenter::Token observer_ = 0;
};

TEST_F(Switcher, loadsEveryContainerOnceWithItsParts) {
  auto& c = *controller;
  for (QWidget* container : std::initializer_list<QWidget*>{
           c.monthListView, c.monthListViewCW, c.monthListViewLandscape, c.monthListViewLandscapeCW,
           c.miniMonthPageControllerView, c.agendaPageControllerView, c.yearPageControllerView,
           c.yearPageControllerViewLandscape, c.weekView, c.weekListView, c.dayView, c.searchView})
    ASSERT_NE(container, nullptr);
  EXPECT_NE(c.monthListViewCW->monthView, nullptr);
  EXPECT_NE(c.monthListView->tableView->tableView, nullptr);
  EXPECT_NE(c.weekView->weekWeekView, nullptr);
  EXPECT_NE(c.dayView->weekDayView, nullptr);
  EXPECT_TRUE(c.yearPageControllerView->isPortrait);
  EXPECT_FALSE(c.yearPageControllerViewLandscape->isPortrait);
  // Each pager holds three pages: the one on screen at index 1 and a neighbour on either side.
  // That is why only page 1 is the visible month below.
  for (int size :
       {c.agendaPageControllerView->agendaViews().size(),
        c.miniMonthPageControllerView->miniMonthViews().size(),
        c.monthListView->monthView->monthViews().size(), c.monthListViewCW->monthView->monthViews().size(),
        c.yearPageControllerViewLandscape->yearViews().size(), c.weekListView->weekView->weekViews().size(),
        c.weekView->weekWeekView->weekViews().size(), c.dayView->weekDayView->weekViews().size()})
    EXPECT_EQ(size, 3);
  EXPECT_TRUE(c.monthListView->monthView->monthViews()[1]->visibleMonth);
  EXPECT_FALSE(c.monthListView->monthView->monthViews()[0]->visibleMonth);
  EXPECT_EQ(c.currentLayout, ViewType::none);
  EXPECT_EQ(c.shownContainer(), nullptr);
}

// `current` can differ from `asked`, and it is `current` that gets stored. A null key means that
// neither setting may be written.
struct Shown {
  ViewType asked;
  bool landscape;
  ViewType current;
  const char* container;
  const char* key;  // where the raw value of `current` is stored, or none
};

// Every layout in both orientations: the container it shows, the type it becomes and the
// one key it writes.
TEST_F(Switcher, everyLayoutShowsItsContainerAndRemembersOnlyWhatItShowed) {
  using V = ViewType;
  // The key follows the shape of the view, not the name of the layout: landscape_Month asked for
  // in portrait is stored under viewMode. Only portrait_MonthList and portrait_Year turn into
  // their landscape types, and only in landscape; a landscape type asked for in portrait stays
  // what it is. The List layout is not stored when its own orientation matches the shape, but it
  // is when the two are crossed.
  const QList<Shown> cases = {
      {V::portrait_Month, false, V::portrait_Month, "miniMonth", "viewMode"},
      {V::portrait_MonthList, false, V::portrait_MonthList, "monthList", "viewMode"},
      {V::portrait_WeekList, false, V::portrait_WeekList, "weekList", "viewMode"},
      {V::portrait_WeekWeek, false, V::portrait_WeekWeek, "week", "viewMode"},
      {V::portrait_WeekAgenda, false, V::portrait_WeekAgenda, "agenda", "viewMode"},
      {V::portrait_List, false, V::portrait_List, "search", nullptr},
      {V::portrait_WeekDay, false, V::portrait_WeekDay, "day", "viewMode"},
      {V::portrait_Year, false, V::portrait_Year, "year", "viewMode"},
      {V::landscape_Month, false, V::landscape_Month, "miniMonth", "viewMode"},
      {V::landscape_MonthList, false, V::landscape_MonthList, "monthListLandscape", "viewMode"},
      {V::landscape_WeekList, false, V::landscape_WeekList, "weekList", "viewMode"},
      {V::landscape_WeekWeek, false, V::landscape_WeekWeek, "week", "viewMode"},
      {V::landscape_WeekAgenda, false, V::landscape_WeekAgenda, "agenda", "viewMode"},
      {V::landscape_List, false, V::landscape_List, "search", "viewMode"},
      {V::landscape_WeekDay, false, V::landscape_WeekDay, "day", "viewMode"},
      {V::landscape_Year, false, V::landscape_Year, "yearLandscape", "viewMode"},
      {V::portrait_Month, true, V::portrait_Month, "miniMonth", "viewModeLandscape"},
      {V::portrait_MonthList, true, V::landscape_MonthList, "monthListLandscape", "viewModeLandscape"},
      {V::portrait_WeekList, true, V::portrait_WeekList, "weekList", "viewModeLandscape"},
      {V::portrait_WeekWeek, true, V::portrait_WeekWeek, "week", "viewModeLandscape"},
      {V::portrait_WeekAgenda, true, V::portrait_WeekAgenda, "agenda", "viewModeLandscape"},
      {V::portrait_List, true, V::portrait_List, "search", "viewModeLandscape"},
      {V::portrait_WeekDay, true, V::portrait_WeekDay, "day", "viewModeLandscape"},
      {V::portrait_Year, true, V::landscape_Year, "yearLandscape", "viewModeLandscape"},
      {V::landscape_Month, true, V::landscape_Month, "miniMonth", "viewModeLandscape"},
      {V::landscape_MonthList, true, V::landscape_MonthList, "monthListLandscape", "viewModeLandscape"},
      {V::landscape_WeekList, true, V::landscape_WeekList, "weekList", "viewModeLandscape"},
      {V::landscape_WeekWeek, true, V::landscape_WeekWeek, "week", "viewModeLandscape"},
      {V::landscape_WeekAgenda, true, V::landscape_WeekAgenda, "agenda", "viewModeLandscape"},
      {V::landscape_List, true, V::landscape_List, "search", nullptr},
      {V::landscape_WeekDay, true, V::landscape_WeekDay, "day", "viewModeLandscape"},
      {V::landscape_Year, true, V::landscape_Year, "yearLandscape", "viewModeLandscape"},
  };
  auto& c = *controller;
  const QHash<QString, QWidget*> containers = {{"miniMonth", c.miniMonthPageControllerView},
                                               {"monthList", c.monthListView},
                                               {"monthListLandscape", c.monthListViewLandscape},
                                               {"weekList", c.weekListView},
                                               {"week", c.weekView},
                                               {"agenda", c.agendaPageControllerView},
                                               {"search", c.searchView},
                                               {"day", c.dayView},
                                               {"year", c.yearPageControllerView},
                                               {"yearLandscape", c.yearPageControllerViewLandscape}};
  for (const Shown& shown : cases) {
    SCOPED_TRACE(QStringLiteral("asked %1, %2")
                     .arg(rawValue(shown.asked))
                     .arg(shown.landscape ? "landscape" : "portrait")
                     .toStdString());
    settings().removeObject("viewMode");
    settings().removeObject("viewModeLandscape");
    shown.landscape ? landscape() : portrait();
    // Empties the view between cases, since an unforced request for the layout already on screen
    // does nothing. With the third argument false this leaves the two keys just removed alone.
    c.setLayout(ViewType::none, true, false, false);

    c.setLayout(shown.asked, false, true, false);

    EXPECT_EQ(c.currentLayout, shown.current);
    EXPECT_EQ(c.shownContainer(), containers[shown.container]);
    EXPECT_EQ(c.shownContainer()->geometry(), c.rect());
    // Both keys are checked, so a write to the wrong one fails too. Asking for portrait_MonthList
    // in landscape, for example, must store landscape_MonthList under viewModeLandscape and leave
    // viewMode missing. The null test comes first because a null key cannot be compared.
    for (const char* key : {"viewMode", "viewModeLandscape"})
      EXPECT_EQ(stored(key), shown.key && QString(key) == shown.key
                                 ? std::optional<qint64>(rawValue(shown.current))
                                 : std::nullopt)
          << key;
  }
}

TEST_F(Switcher, theStoredLayoutIsShownAgainForItsOrientation) {
  settings().set(qint64(2), "viewMode");
  settings().set(qint64(12), "viewModeLandscape");
  portrait();
  controller->setLayout(ViewType::userDefaults, false, true, false);
  EXPECT_EQ(controller->currentLayout, ViewType::portrait_WeekList);
  landscape();
  controller->setLayout(ViewType::userDefaults, false, true, false);
  EXPECT_EQ(controller->currentLayout, ViewType::landscape_WeekAgenda);
  EXPECT_EQ(controller->shownContainer(), controller->agendaPageControllerView);
  // The portrait argument wins over the shape.
  controller->setLayout(ViewType::userDefaults, false, true, true);
  // The view is still 700 by 420, so its shape alone would pick viewModeLandscape and its 12. With
  // the last argument true, viewMode and its 2 are used.
  EXPECT_EQ(controller->currentLayout, ViewType::portrait_WeekList);
}

// A stored value the switcher cannot show (left by an older version or a hand edit) must not
// leave the popover empty: the first-launch layout of that orientation is shown instead.
TEST_F(Switcher, aStoredValueThatNamesNoShownLayoutFallsBackToTheFirstLayout) {
  // The empty optional stands for a missing key and appears in the trace as -1000.
  for (const std::optional<qint64> junk :
       {std::optional<qint64>(-1), std::optional<qint64>(16), std::optional<qint64>(17),
        std::optional<qint64>(18), std::optional<qint64>(99), std::optional<qint64>()}) {
    SCOPED_TRACE(junk ? *junk : -1000);
    for (const char* key : {"viewMode", "viewModeLandscape"})
      junk ? void(settings().set(*junk, key)) : settings().removeObject(key);
    portrait();
    controller->setLayout(ViewType::userDefaults, false, true, false);
    EXPECT_EQ(controller->currentLayout, ViewType::portrait_MonthList);
    EXPECT_NE(controller->shownContainer(), nullptr);
    // The fallback is also written back over the junk: 1 for portrait_MonthList, and 11 for
    // landscape_WeekWeek below. As each round ends on the landscape layout, the next portrait
    // request is a real change and needs no force.
    EXPECT_EQ(stored("viewMode"), 1);
    landscape();
    controller->setLayout(ViewType::userDefaults, false, true, false);
    EXPECT_EQ(controller->currentLayout, ViewType::landscape_WeekWeek);
    EXPECT_EQ(controller->shownContainer(), controller->weekView);
    EXPECT_EQ(stored("viewModeLandscape"), 11);
  }
}

TEST_F(Switcher, theLayoutOnScreenAskedForAgainChangesNothingUnlessForced) {
  portrait();
  controller->setLayout(ViewType::portrait_Month, false, true, false);
  // With the key gone, any later write shows up. The plain repeat must leave it missing, while the
  // forced one stores 0 again.
  settings().removeObject("viewMode");
  controller->setLayout(ViewType::portrait_Month, false, true, false);
  EXPECT_FALSE(settings().hasKey("viewMode"));
  controller->setLayout(ViewType::portrait_Month, true, true, false);
  EXPECT_EQ(stored("viewMode"), 0);
}

TEST_F(Switcher, remindersModeShowsTheListWithoutTouchingTheRememberedLayouts) {
  settings().set(qint64(3), "viewMode");
  settings().set(qint64(11), "viewModeLandscape");
  for (bool wide : {false, true}) {
    wide ? landscape() : portrait();
    // The third argument is what protects the stored values here. With it true, portrait_List in
    // landscape would be stored under viewModeLandscape, as the table above shows.
    controller->setLayout(ViewType::portrait_List, false, false, false);
    EXPECT_EQ(controller->shownContainer(), controller->searchView);
    EXPECT_EQ(stored("viewMode"), 3);
    EXPECT_EQ(stored("viewModeLandscape"), 11);
    // Without this the second round would find the list already on screen, and its unforced
    // request would test nothing.
    controller->setLayout(ViewType::none, true, false, false);
  }
}

TEST_F(Switcher, searchAndNoneGivenWithForceLeaveTheViewEmpty) {
  portrait();
  controller->setLayout(ViewType::portrait_Month, false, true, false);
  for (ViewType nothing : {ViewType::search, ViewType::none}) {
    // Remembering is allowed here, yet the 0 stored for portrait_Month must survive: an empty view
    // is not a layout to come back to.
    controller->setLayout(nothing, true, true, false);
    EXPECT_EQ(controller->shownContainer(), nullptr);
    EXPECT_EQ(stored("viewMode"), 0);
  }
}

TEST_F(Switcher, calendarWeeksPickTheTwinContainerTheNextTimeTheListIsShown) {
  portrait();
  controller->setLayout(ViewType::portrait_MonthList, false, true, false);
  EXPECT_EQ(controller->shownContainer(), controller->monthListView);
  settings().set(true, "showCalendarWeeks");
  // The list is already on screen and the call is not forced, so the container without weeks stays
  // although the setting has changed. The new setting takes effect only when a list is shown anew,
  // as with the stored 9 in landscape below.
  controller->setLayout(ViewType::portrait_MonthList, false, true, false);
  EXPECT_EQ(controller->shownContainer(), controller->monthListView);
  settings().set(qint64(9), "viewModeLandscape");
  landscape();
  controller->setLayout(ViewType::userDefaults, false, true, false);
  EXPECT_EQ(controller->shownContainer(), controller->monthListViewLandscapeCW);
}

TEST_F(Switcher, theListLayoutEmptiesItsSearchFieldAndRefreshesThePanel) {
  auto* panel = static_cast<FakeSearchPanel*>(controller->searchView);
  panel->field->setText("old");
  portrait();
  controller->setLayout(ViewType::landscape_List, false, true, false);
  EXPECT_EQ(panel->field->text(), "");
  // Exactly one refresh is expected for one showing of the panel.
  EXPECT_EQ(panel->updates, 1);
}

TEST_F(Switcher, theThemeColoursTheListAndThePagers) {
  // No colour is handed over by the test itself: the change reaches the controller through the
  // fixture's observer, which updates the theme and passes on new settings.
  settings().set(qint64(6), "theme");  // Darkest
  portrait();
  controller->setLayout(ViewType::portrait_WeekList, false, true, false);
  EXPECT_EQ(controller->weekListView->weekView->backgroundColor(), darkBackgroundColor());
  settings().set(qint64(0), "theme");
  controller->setLayout(ViewType::portrait_WeekAgenda, false, true, false);
  EXPECT_EQ(controller->agendaPageControllerView->backgroundColor(), QColor(Qt::white));
}

}  // namespace

namespace {

// Makes 40 one-hour events spread over about two months from `first`, enough to fill the page in
// view and the one being swiped in. They share one calendar, and the index gives each its own
// identifier.
QList<VMAppointmentPtr> someEvents(foundation::Date first) {
  auto source = std::make_shared<calendarstore::Source>();
  auto calendar = std::make_shared<calendarstore::Calendar>();
  calendar->title = "Home";
  calendar->color = QColor(27, 173, 248);
  calendar->source = source;
  const auto cal = foundation::Calendar::current();
  QList<VMAppointmentPtr> items;
  for (int i = 0; i < 40; ++i) {
    auto event = std::make_shared<calendarstore::Event>();
    event->calendarItemIdentifier = event->eventIdentifier = QString::number(i);
    event->title = QString("Meeting %1").arg(i);
    event->calendar = calendar;
    // The day moves on by three and starts over after 20 events, and the hour runs from 9 to 16.
    // Event 1 falls on day 3 at 10:00; event 21 gives 63 % 60 = 3 and 9 + 5 = 14, so it shares
    // that day at 14:00.
    event->startDate = cal.addingHours(cal.addingDays(first, i * 3 % 60), 9 + i % 8);
    event->endDate = event->startDate + 3600;
    items.append(std::make_shared<VMEvent>(event, QString()));
  }
  return items;
}

// The switcher on screen in portrait, on 18 March 2026 in Berlin.
class OnScreen : public Switcher {
 protected:
  void SetUp() override {
    Switcher::SetUp();
    paging::PagingView::setSlideDurationForTesting(40);
    portrait();
    controller->show();
    // The swipes are sent to the window handle, so the window has to be up first. A failure here
    // keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
  }
  void TearDown() override {
    // The duration is a static setting, so the override is dropped for the tests that follow.
    paging::PagingView::setSlideDurationForTesting(std::nullopt);
    Switcher::TearDown();
  }
  // As members, the zone and the clock are set before SetUp builds the controller, so it never
  // sees the machine's own.
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedNow now{testsupport::dateIn("2026-03-18T10:00", "Europe/Berlin")};
};

// The real month list, half way through a swipe to the next month.
TEST_F(OnScreen, renderOfTheMonthListHalfWayToTheNextMonth) {
  controller->setLayout(ViewType::portrait_MonthList, false, true, false);
  MonthPageController* pager = controller->monthListView->monthView;
  ASSERT_EQ(pager->monthViews().size(), 3);
  const auto first = testsupport::dateIn("2026-03-01T00:00", "Europe/Berlin");
  pager->setDate(testsupport::dateIn("2026-03-18T00:00", "Europe/Berlin"));
  pager->setAppointments(someEvents(first));
  QWindow* window = controller->windowHandle();
  // Mouse events go to the window, so the point is mapped from the pager to the controller.
  // Starting 20 pixels from the right edge leaves room to drag half a width to the left.
  const QPoint from = pager->mapTo(controller.get(), QPoint(pager->width() - 20, pager->height() - 6));
  QTest::mousePress(window, Qt::LeftButton, {}, from);
  QTest::mouseMove(window, from - QPoint(80, 0), 20);
  QTest::mouseMove(window, from - QPoint(pager->width() / 2, 0), 20);
  pagingtest::renderAndSave(*controller, "monthlist-swipe-half-way");
  // The middle page at rest is position 1, and half a width to the left adds 0.5.
  EXPECT_NEAR(pager->position(), 1.5, 0.01);
  QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(pager->width() / 2, 0), 20);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !pager->isSliding(); }, 5000));
  // Once the slide has ended, index 1 is again the page on screen, now a month further on. The new
  // month is selected at its first day, not at the 18th.
  EXPECT_EQ(pager->monthViews()[1]->selectedDate, testsupport::dateIn("2026-04-01T00:00", "Europe/Berlin"));
}

}  // namespace

namespace {

// The Month layout's page, half way through a two-finger swipe back to the previous month.
TEST_F(OnScreen, renderOfTheMonthPageHalfWayBack) {
  controller->setLayout(ViewType::portrait_Month, false, true, false);
  auto* pager = controller->miniMonthPageControllerView;
  pager->setDate(testsupport::dateIn("2026-03-18T00:00", "Europe/Berlin"));
  pager->setAppointments(someEvents(testsupport::dateIn("2026-02-01T00:00", "Europe/Berlin")));
  QWidget& page = *pager->miniMonthViews()[1];
  pagingtest::sendWheel(page, {}, {}, Qt::ScrollBegin, 1000);
  // Seven steps of 25 pixels make 175, half of the 350 pixel wide page. Scrolling to positive x
  // goes back, so the position falls from 1 to 0.5.
  for (int i = 1; i <= 7; ++i)
    pagingtest::sendWheel(page, QPoint(25, 0), QPoint(100, 0), Qt::ScrollUpdate, 1000 + 40 * i);
  EXPECT_NEAR(pager->position(), 0.5, 0.01);
  pagingtest::renderAndSave(*controller, "month-page-swipe-half-way-back");
  // Only the end of the scroll lets the strip settle, here on February.
  pagingtest::sendWheel(page, {}, {}, Qt::ScrollEnd, 1400);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !pager->isSliding(); }, 5000));
  EXPECT_EQ(pager->miniMonthViews()[1]->selectedDate,
            testsupport::dateIn("2026-02-01T00:00", "Europe/Berlin"));
}

// Serves as delegate of both the pager and its month pages and writes to a single list, so a drag
// that also counted as a click would show up as two entries.
class MonthListRecorder : public MonthPageControllerDelegate, public MonthViewDelegate {
 public:
  void nextMonth() override { heard << "next"; }
  void previousMonth() override { heard << "previous"; }
  void monthClicked(foundation::Date) override { heard << "month"; }
  void dateLabelClicked(DateLabelView*) override { heard << "day"; }
  void newEvent(foundation::Date) override {}
  void newReminder(foundation::Date) override {}
  QStringList heard;
};

// A drag that starts on a day cell belongs to the strip once it goes sideways: short of the
// threshold it changes nothing at all (neither a period nor the day under the pointer),
// past it it is one step and no click.
TEST_F(OnScreen, aDragOnADayCellIsASwipeOrNothingNeverHalfOfBoth) {
  MonthListRecorder recorder;
  controller->setDelegates(LayoutDelegates{.monthPager = &recorder, .month = &recorder});
  controller->setLayout(ViewType::portrait_MonthList, false, true, false);
  MonthPageController* pager = controller->monthListView->monthView;
  pager->setDate(testsupport::dateIn("2026-03-18T00:00", "Europe/Berlin"));
  QWindow* window = controller->windowHandle();
  // Starting at three quarters of the width leaves room for the longest drag: at a width of 350
  // the press is at x = 262, and 250 to the left still ends inside at 12.
  const QPoint cell = pager->mapTo(controller.get(), QPoint(pager->width() * 3 / 4, pager->height() / 2));

  struct Case {
    const char* name;
    int dx;
    QStringList heard;
  };
  // The expected list is the whole of what may be heard: the short drag gives neither a step nor a
  // click, and the long one gives a step without a click.
  for (const Case& c :
       {Case{"click", 0, {"day"}}, Case{"short drag", -60, {}}, Case{"long drag", -250, {"next"}}}) {
    SCOPED_TRACE(c.name);
    recorder.heard.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, cell);
    // The click case sends no move at all, just a press and a release on the same spot.
    if (c.dx) {
      QTest::mouseMove(window, cell + QPoint(c.dx / 2, 0), 150);
      QTest::mouseMove(window, cell + QPoint(c.dx, 0), 150);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, cell + QPoint(c.dx, 0), 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pager->isSliding(); }, 5000));
    EXPECT_EQ(recorder.heard, c.heard);
    EXPECT_EQ(pager->selectedIndex(), 1);
    // The long drag leaves the pager a month on, so the date is put back for the next case to
    // start from March.
    pager->setDate(testsupport::dateIn("2026-03-18T00:00", "Europe/Berlin"));
    pager->setAppointments(std::nullopt);
  }
}

}  // namespace

namespace {

// Each pager has its own clipboard, shared by its three pages: what one page copied another
// page of the same pager pastes after a swipe, and no other pager sees it.
TEST_F(Switcher, theClipboardBelongsToThePagerNotThePage) {
  auto* month = controller->miniMonthPageControllerView;
  auto copied = std::make_shared<VMEvent>(std::make_shared<calendarstore::Event>(), QString());
  // Copies through the middle page and reads through its neighbour. Getting the same object back
  // shows that the pages reach one clipboard held by the pager.
  month->miniMonthViews()[1]->delegate2->setCopy(copied, nullptr);
  EXPECT_EQ(month->miniMonthViews()[2]->delegate2->getCopyEvent(), copied);
  EXPECT_EQ(controller->agendaPageControllerView->agendaViews()[1]->delegate2()->copiedEvent(), nullptr);
  // Clearing works through yet another page, and the pager's own field shows the result.
  month->miniMonthViews()[0]->delegate2->setCopy(nullptr, nullptr);
  EXPECT_EQ(month->copyEvent, nullptr);
  auto* grid = controller->dayView->weekDayView;
  EXPECT_EQ(grid->copiedEvent(), nullptr);
}

TEST_F(Switcher, showingTheWeekGridTurnsItsTimersOnOnceAndLeavesThemOn) {
  portrait();
  // Adds up the three grids of the week pager, so 3 means one for each page, including the two out
  // of view.
  auto timers = [&] {
    int on = 0;
    for (auto* page : controller->weekView->weekWeekView->weekViews())
      on += page->weekViewScrollView()->gridView()->timersActive();
    return on;
  };
  ASSERT_EQ(controller->weekView->weekWeekView->weekViews().size(), 3);
  EXPECT_EQ(timers(), 0);
  controller->setLayout(ViewType::portrait_WeekWeek, false, true, false);
  controller->setLayout(ViewType::portrait_WeekWeek, true, true, false);
  // The forced second showing must not start anything twice, so the sum stays at 3.
  EXPECT_EQ(timers(), 3);
  controller->setLayout(ViewType::portrait_Month, false, true, false);
  EXPECT_EQ(timers(), 3);
}

}  // namespace

namespace {

// Every page and list of every layout takes the settings and the clock it is handed: a page
// left out would show by the settings of an empty store.
TEST_F(Switcher, theSettingsReachEveryPageAndListOfEveryLayout) {
  ViewSettings settings;
  settings.highlightWeekend = true;
  settings.fontLists = 2;
  settings.theme = Theme::DarkBlue;
  settings.clock = ViewClock::at(testsupport::dateIn("2026-03-18T10:00", "Europe/Berlin"));
  // Handed over directly, without going through the store, and before any layout is shown, so
  // hidden containers have to take the settings too.
  controller->setViewSettings(settings);
  auto& c = *controller;
  int pages = 0;
  // Counts as well as compares, because a loop over an empty list of pages would otherwise pass
  // without checking anything.
  const auto expectHanded = [&](const ViewSettings& handed, const char* where) {
    ++pages;
    EXPECT_EQ(handed, settings) << where;
  };
  for (auto* container : {c.monthListView, c.monthListViewLandscape}) {
    for (auto* page : container->monthView->pages()) expectHanded(page->viewSettings(), "month list");
    expectHanded(container->tableView->tableView->viewSettings(), "month list's list");
  }
  for (auto* container : {c.monthListViewCW, c.monthListViewLandscapeCW})
    for (auto* page : container->monthView->pages()) expectHanded(page->viewSettings(), "month list, weeks");
  for (auto* page : c.miniMonthPageControllerView->pages()) expectHanded(page->viewSettings(), "month");
  for (auto* page : c.agendaPageControllerView->pages()) expectHanded(page->viewSettings(), "agenda");
  // A year page is made of twelve small months, and each of them is checked.
  for (auto* year : {c.yearPageControllerView, c.yearPageControllerViewLandscape})
    for (auto* page : year->yearViews())
      for (auto* month : page->monthViews()) expectHanded(month->monthView()->viewSettings(), "year");
  for (auto* strip : {c.weekView->weekView, c.weekListView->weekView, c.dayView->weekView})
    for (auto* page : strip->pages()) expectHanded(page->viewSettings(), "week strip");
  for (auto* page : c.weekView->weekWeekView->weekViews())
    expectHanded(page->gridScrollView->gridView()->viewSettings(), "week grid");
  for (auto* page : c.dayView->weekDayView->weekViews())
    expectHanded(page->gridScrollView->gridView()->viewSettings(), "day grid");
  expectHanded(c.weekListView->tableView->tableView->viewSettings(), "week list's list");
  expectHanded(c.searchView->listContainer()->tableView->viewSettings(), "search list");
  // The terms follow the order of the checks: four month lists of 3 pages, the 2 lists under them,
  // 3 month pages, 3 agenda pages, 72 small months, 9 week strip pages, 3 week grids, 3 day grids,
  // and the week list's and search lists, 109 in all. A new page or list needs both a check above
  // and a term here.
  EXPECT_EQ(pages, 4 * 3 + 2 + 3 + 3 + 2 * 3 * 12 + 3 * 3 + 3 + 3 + 2);
}

}  // namespace
