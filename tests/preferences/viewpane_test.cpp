/*
 * Tests check that the View pane shows what the settings hold, stores what the user picks and
 * titles its hours by the locale. They put values into the settings, build a ViewViewController
 * and drive its controls with the fixture's click and choose. Settings are written before the pane
 * is built, because it takes its state from them at that moment. Building another pane afterwards
 * shows whether a stored value is read back.
 */
#include "preferences/viewviewcontroller.h"
#include "tests/preferences/panefixture.h"

namespace {

using ViewPaneTest = testsupport::PaneTest;

TEST_F(ViewPaneTest, checkboxesStoreTheirKeysAndEveryChangeSetsForceReload) {
  // Pointers to members let the table name a control before any pane exists; pane.*box then picks
  // it out of each new pane.
  const std::pair<QCheckBox * ViewViewController::*, const char*> boxes[] = {
      {&ViewViewController::calendarWeeks, "showCalendarWeeks"},
      {&ViewViewController::calendarWeekend, "highlightWeekend"},
      {&ViewViewController::hidePastEvents, "hidePastTodayEvents"},
      {&ViewViewController::showDeclinedEvents, "showDeclinedEvents"},
      {&ViewViewController::highlightAllDay, "highlightAllDay"},
      {&ViewViewController::showTimes, "dayWeekTime"},
  };
  for (const auto& [box, key] : boxes) {
    SCOPED_TRACE(key);
    for (bool value : {true, false}) {
      // The opposite value is stored first, so that a single click has to change it: for true, the
      // box starts unchecked and the click stores true.
      settings().set(!value, key);
      clearForceReload();
      ViewViewController pane;
      EXPECT_EQ((pane.*box)->isChecked(), !value);
      click(pane.*box);
      EXPECT_EQ(settings().boolForKey(key), value);
      EXPECT_TRUE(forceReload());
    }
  }
}

TEST_F(ViewPaneTest, popupsStoreTheirIndexAndTheEndHoursFromThirteen) {
  struct Case {
    QComboBox* ViewViewController::*popup;
    int index;
    const char* key;
    qint64 stored;
  };
  // Most rows store their own index, but dayEndsAt counts from 13: row 0 stores 13 and row 11
  // stores 24, the midnight that ends the day.
  const Case cases[] = {
      {&ViewViewController::miniView, 1, "showDotsMicroTime", 1},
      {&ViewViewController::previewTime, 8, "showEvents", 8},
      {&ViewViewController::dayStartsAt, 0, "dayStartsAt", 0},
      {&ViewViewController::dayStartsAt, 10, "dayStartsAt", 10},
      {&ViewViewController::dayEndsAt, 0, "dayEndsAt", 13},
      {&ViewViewController::dayEndsAt, 11, "dayEndsAt", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " row " << c.index);
    clearForceReload();
    {
      ViewViewController pane;
      choose(pane.*c.popup, c.index);
    }
    EXPECT_EQ(settings().integerForKey(c.key), c.stored);
    EXPECT_TRUE(forceReload());
    // A new pane has to turn the stored value back into a row, for example 24 into row 11 of
    // dayEndsAt.
    EXPECT_EQ((ViewViewController().*c.popup)->currentIndex(), c.index) << "read back";
  }
}

TEST_F(ViewPaneTest, overdueRemindersFollowTheRemindersOfADay) {
  // A pair the pane itself would not leave behind: the dependent setting is on while the one it
  // depends on is off. Building the pane must not write to the settings.
  settings().set(false, "showOnADayRemindersWithEvents");
  settings().set(true, "showOverdueRemindersWithEvents");
  ViewViewController pane;
  EXPECT_FALSE(pane.overdueReminders->isEnabled());
  EXPECT_FALSE(pane.overdueReminders->isChecked());
  EXPECT_TRUE(settings().boolForKey("showOverdueRemindersWithEvents")) << "only on screen";

  settings().set(true, "showOnADayRemindersWithEvents");
  ViewViewController on;
  EXPECT_TRUE(on.overdueReminders->isChecked());
  // Unlike building a pane, this click does clear the dependent setting in the store as well.
  click(on.remindersWithEvents);
  EXPECT_FALSE(on.overdueReminders->isEnabled());
  EXPECT_FALSE(on.overdueReminders->isChecked());
  EXPECT_FALSE(settings().boolForKey("showOnADayRemindersWithEvents"));
  EXPECT_FALSE(settings().boolForKey("showOverdueRemindersWithEvents"));
  click(on.remindersWithEvents);
  EXPECT_TRUE(on.overdueReminders->isEnabled());
  EXPECT_FALSE(on.overdueReminders->isChecked()) << "left for the user to check";
  EXPECT_FALSE(settings().boolForKey("showOverdueRemindersWithEvents"));
}

QStringList titles(QComboBox* popup) {
  QStringList all;
  for (int i = 0; i < popup->count(); ++i) all << popup->itemText(i);
  return all;
}

// Titles must not come from adding hours to midnight. On 29 March Berlin skips from 2:00 to 3:00,
// so midnight plus two hours would read "3 AM"; on 25 October the hour from 2:00 comes twice, and
// so would "2 AM".
TEST_F(ViewPaneTest, hourTitlesAreWallClockHoursAlsoOnADaylightSavingDay) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  struct Case {
    const char* locale;
    QStringList starts;
    QStringList ends;
  };
  const Case cases[] = {
      {"en_US",
       {"12 AM", "1 AM", "2 AM", "3 AM", "4 AM", "5 AM", "6 AM", "7 AM", "8 AM", "9 AM", "10 AM"},
       {"1 PM", "2 PM", "3 PM", "4 PM", "5 PM", "6 PM", "7 PM", "8 PM", "9 PM", "10 PM", "11 PM", "12 AM"}},
      {"de_DE",
       {"00:00", "01:00", "02:00", "03:00", "04:00", "05:00", "06:00", "07:00", "08:00", "09:00", "10:00"},
       {"13:00", "14:00", "15:00", "16:00", "17:00", "18:00", "19:00", "20:00", "21:00", "22:00", "23:00",
        "00:00"}},
  };
  // An ordinary day, the day the clocks go forward and the day they go back.
  for (const char* day : {"2026-03-03T10:00", "2026-03-29T10:00", "2026-10-25T10:00"})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.locale << " on " << day);
      testsupport::ScopedLocale locale(c.locale);
      testsupport::ScopedNow now(testsupport::dateIn(day, "Europe/Berlin"));
      // Built inside the scopes above, so its titles are made under this locale and this day.
      ViewViewController pane;
      EXPECT_EQ(titles(pane.dayStartsAt), c.starts);
      EXPECT_EQ(titles(pane.dayEndsAt), c.ends);
    }
  testsupport::ScopedLocale locale("en_US");
  // Neither pop-up offers hour 12, as one ends at 10 and the other starts at 13, so its title is
  // asked for directly.
  EXPECT_EQ(ViewViewController::hourTitle(12), "Noon");
}

}  // namespace
