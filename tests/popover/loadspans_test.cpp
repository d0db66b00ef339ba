/*
 * Pins down how much the popover loads for a layout and when it may reuse what it has. daysToLoad
 * gives a length in days, eventWindow gives the actual dates around a selected day, and covers
 * compares such a window with the items already loaded. The expected dates hold for Berlin time
 * with weeks starting on Monday. A separate test checks the links written for single events and
 * reminders.
 */
#include "popover/loadspans.h"

#include <gtest/gtest.h>

#include "model/plistmanager.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "tests/support/environment.h"

namespace {

using foundation::Date;

Date at(int y, int m, int d, int h = 0, int min = 0) {
  // Names Berlin explicitly; the fixture sets the same zone, so day boundaries worked out by the
  // tested code and the dates expected here agree.
  return foundation::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone("Europe/Berlin")));
}

class LoadSpans : public ::testing::Test {
 protected:
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
  // daysToLoad takes only the layout, so the agenda span reaches it through these shared settings.
  // A value holds until the next set, which makes the order of sets and expectations matter.
  foundation::UserDefaults& settings = PlistManager::shared().defaults();
};

TEST_F(LoadSpans, daysToLoadFollowTheLayoutAndTheAgendaSpan) {
  settings.set(8, "showEvents");
  EXPECT_EQ(popover::daysToLoad(ViewType::portrait_MonthList), 390);
  settings.set(9, "showEvents");
  EXPECT_EQ(popover::daysToLoad(ViewType::landscape_MonthList), 0);
  settings.set(5, "showEvents");
  EXPECT_EQ(popover::daysToLoad(ViewType::portrait_WeekList), 35);
  EXPECT_EQ(popover::daysToLoad(ViewType::landscape_Month), 90);
  EXPECT_EQ(popover::daysToLoad(ViewType::portrait_Year), 365);
  EXPECT_EQ(popover::daysToLoad(ViewType::none), 365);
  EXPECT_EQ(popover::daysToLoad(ViewType::portrait_WeekWeek), 21);
  EXPECT_EQ(popover::daysToLoad(ViewType::userDefaults), 21);
  // Month (90) to a WeekList of 21 days needs no load; WeekWeek (21) to Month does.
  settings.set(0, "showEvents");
  EXPECT_GE(popover::daysToLoad(ViewType::portrait_Month), popover::daysToLoad(ViewType::portrait_WeekList));
  EXPECT_LT(popover::daysToLoad(ViewType::portrait_WeekWeek), popover::daysToLoad(ViewType::portrait_Month));
}

TEST_F(LoadSpans, eachLayoutFetchesItsThreePagesAroundTheSelectedDate) {
  // This override is static and not undone by the fixture's members, so the test clears it at its
  // end; otherwise later tests would inherit Monday weeks.
  foundation::Calendar::setFirstWeekdayForTesting(2);  // Monday
  const Date selected = at(2026, 3, 15);
  const Date agendaEnd = at(2026, 3, 22);
  const auto month = popover::eventWindow(ViewType::portrait_Month, selected, agendaEnd);
  ASSERT_TRUE(month);
  EXPECT_EQ(month->from, at(2026, 1, 26));  // the Monday of the week holding 1 February
  EXPECT_EQ(month->to, at(2026, 5, 15));    // 1 May + 2 weeks
  // A year of agenda reaches beyond the grid.
  const auto monthList = popover::eventWindow(ViewType::landscape_MonthList, selected, at(2027, 3, 15));
  // The later end wins: the month grid alone would stop at 15 May 2026.
  EXPECT_EQ(monthList->to, at(2027, 3, 15));
  const auto agenda = popover::eventWindow(ViewType::portrait_WeekAgenda, at(2026, 3, 18, 10), agendaEnd);
  // The window runs from one week before the selected moment to two weeks after it and keeps 10:00
  // at both ends. The clocks go forward on 29 March, so adding 14 times 24 hours to 18 March 10:00
  // would give 11:00 on 1 April.
  EXPECT_EQ(agenda->from, at(2026, 3, 11, 10));
  EXPECT_EQ(agenda->to, at(2026, 4, 1, 10));  // across the spring change, on the wall clock
  const auto week = popover::eventWindow(ViewType::portrait_WeekWeek, at(2026, 3, 18), agendaEnd);
  // 18 March 2026 is a Wednesday, so its week starts on Monday the 16th; a week on either side
  // gives 9 to 30 March.
  EXPECT_EQ(week->from, at(2026, 3, 9));
  EXPECT_EQ(week->to, at(2026, 3, 30));
  const auto year = popover::eventWindow(ViewType::landscape_Year, selected, agendaEnd);
  EXPECT_EQ(year->from, at(2026, 1, 1));
  EXPECT_EQ(year->to, at(2027, 1, 1));
  EXPECT_FALSE(popover::eventWindow(ViewType::portrait_List, selected, agendaEnd));
  EXPECT_FALSE(popover::eventWindow(ViewType::none, selected, agendaEnd));
  foundation::Calendar::setFirstWeekdayForTesting(std::nullopt);
}

TEST_F(LoadSpans, loadedItemsServeALayoutOnlyWhenTheyCoverItsWindow) {
  foundation::Calendar::setFirstWeekdayForTesting(2);
  settings.set(0, "showEvents");
  const Date selected = at(2026, 3, 18);
  const Date agendaEnd = at(2026, 3, 19);
  const auto monthLoad =
      popover::LoadedEvents{*popover::eventWindow(ViewType::portrait_Month, selected, agendaEnd)};
  // The List layout's upcoming items: single records from the selected day on.
  const popover::LoadedEvents listLoad{{selected, at(2027, 3, 18)}, true};
  struct Row {
    const char* name;
    std::optional<popover::LoadedEvents> loaded;
    ViewType layout;
    bool covered;
  };
  // The month load reaches from late January to mid May: it holds the week grid's 9 to 30 March
  // but not the whole year. The widened list load does hold its layout's window and is still
  // refused, so the flag for single records decides by itself. Having no window leads to two
  // answers: `none` is covered even with nothing loaded, while List is not served by a month load.
  const Row rows[] = {
      {"month load, week grid", monthLoad, ViewType::portrait_WeekWeek, true},
      {"month load, year", monthLoad, ViewType::portrait_Year, false},
      {"month load, list", monthLoad, ViewType::portrait_List, false},
      {"list load, week and list", listLoad, ViewType::portrait_WeekList, false},
      {"list load, month", listLoad, ViewType::landscape_Month, false},
      {"list load widened, single copies", popover::LoadedEvents{{at(2025, 1, 1), at(2028, 1, 1)}, true},
       ViewType::portrait_WeekDay, false},
      {"nothing loaded", std::nullopt, ViewType::portrait_WeekDay, false},
      {"a layout that fetches nothing", std::nullopt, ViewType::none, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(popover::covers(row.loaded, row.layout, selected, agendaEnd), row.covered) << row.name;
  foundation::Calendar::setFirstWeekdayForTesting(std::nullopt);
}

TEST(ItemLink, writesTheOccurrenceOrTheReminderWithItsIdentifierEncoded) {
  auto store = std::make_shared<calendarstore::Event>();
  store->calendarItemExternalIdentifier = "a&b#c?d e";
  store->startDate = 1774000800;
  VMEvent event(store);
  // Left unencoded, the "&" would end the id parameter and the "#" would start a fragment. A whole
  // number of seconds is still written with one decimal, ".0".
  EXPECT_EQ(popover::itemLink(&event, nullptr),
            QStringLiteral("qnby:///show?id=a%26b%23c%3Fd%20e&type=event&date=1774000800.0"));
  // The event shares this store object, so changes made here show in its next link without
  // building a new VMEvent.
  store->startDate = 1774000800.25;
  EXPECT_EQ(popover::itemLink(&event, nullptr).value_or(""),
            QStringLiteral("qnby:///show?id=a%26b%23c%3Fd%20e&type=event&date=1774000800.25"));

  auto item = std::make_shared<calendarstore::Reminder>();
  item->calendarItemExternalIdentifier = "R1";
  VMReminder reminder(item);
  store->calendarItemExternalIdentifier.clear();
  // An event without an identifier passes to the reminder.
  EXPECT_EQ(popover::itemLink(&event, &reminder), QStringLiteral("qnby:///show?id=R1&type=reminder"));
  // With the identifier cleared and no reminder to fall back on, there is no link at all, not one
  // with an empty id.
  EXPECT_FALSE(popover::itemLink(&event, nullptr));
  EXPECT_FALSE(popover::itemLink(nullptr, nullptr));
}

}  // namespace
