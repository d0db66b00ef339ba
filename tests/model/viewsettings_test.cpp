#include "model/viewsettings.h"

#include <gtest/gtest.h>

#include "platform/foundation/userdefaults.h"
#include "tests/support/environment.h"

using foundation::UserDefaults;

namespace {

class ViewSettingsTest : public ::testing::Test {
 protected:
  ViewSettingsTest() { UserDefaults::resetForTesting(); }
  ~ViewSettingsTest() override { UserDefaults::resetForTesting(); }
  UserDefaults& store() { return UserDefaults::suite("group.viewsettings"); }

  testsupport::ScopedXdg xdg_;
};

// A store without the keys reads as the views read it before they were handed a value: false,
// 0, and no zoom (a grid then takes twice its visible height, not a zero ratio).
TEST_F(ViewSettingsTest, anEmptyStoreReadsAsFalseZeroAndNoZoom) {
  const ViewSettings read = ViewSettings::read(store(), {}, Theme::Light);
  EXPECT_EQ(read, ViewSettings{});
  EXPECT_FALSE(read.weekZoom);
  EXPECT_FALSE(read.dayZoom);
}

TEST_F(ViewSettingsTest, eachKeyLandsInItsOwnField) {
  store().set(true, "showCalendarWeeks");
  store().set(true, "highlightAllDay");
  store().set(qint64(-2), "fontWeek");
  store().set(qint64(3), "fontLists");
  store().set(qint64(7), "dayStartsAt");
  store().set(2.5, "fontDay");  // a number of another type converts as the store converts it
  store().set(QVariant(float(1.25)), "dayZoom");
  store().set(qint64(12), "viewModeLandscape");
  const ViewSettings read = ViewSettings::read(store(), {}, Theme::Light);
  EXPECT_TRUE(read.showCalendarWeeks);
  EXPECT_TRUE(read.highlightAllDay);
  EXPECT_FALSE(read.highlightWeekend);
  EXPECT_EQ(read.fontWeek, -2);
  EXPECT_EQ(read.fontLists, 3);
  EXPECT_EQ(read.fontDay, 2);
  EXPECT_EQ(read.fontMonth, 0);
  EXPECT_EQ(read.dayStartsAt, 7);
  EXPECT_EQ(read.dayEndsAt, 0);
  EXPECT_EQ(read.dayZoom, 1.25);
  EXPECT_FALSE(read.weekZoom);
  EXPECT_EQ(read.landscapeLayout, 12);
  EXPECT_FALSE(read.portraitLayout);
}

// A layout switch stores the layout shown: the pages show alike, anything else they show by
// differs.
TEST_F(ViewSettingsTest, thePagesShowAlikeWhereOnlyTheLayoutsRememberedDiffer) {
  ViewSettings shown;
  shown.portraitLayout = 2;
  ViewSettings switched = shown;
  switched.portraitLayout = 4;
  switched.landscapeLayout = 12;
  EXPECT_TRUE(switched.showsAlike(shown));
  EXPECT_FALSE(switched == shown);
  ViewSettings bigger = switched;
  bigger.fontMonth = 1;
  ViewSettings darker = switched;
  darker.theme = Theme::Dark;
  ViewSettings later = switched;
  later.clock.now += 60;
  for (const ViewSettings& other : {bigger, darker, later}) EXPECT_FALSE(other.showsAlike(shown));
}

// The clock's day is the calendar day of its moment, also on a 23-hour day.
TEST_F(ViewSettingsTest, theClocksDayIsTheStartOfItsMomentsDay) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  const ViewClock clock = ViewClock::at(testsupport::dateIn("2026-03-29T03:30", "Europe/Berlin"));
  EXPECT_EQ(clock.today, testsupport::dateIn("2026-03-29T00:00", "Europe/Berlin"));
  EXPECT_EQ(ViewSettings::read(store(), clock, Theme::DarkRed).clock, clock);
}

}  // namespace
