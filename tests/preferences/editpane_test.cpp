#include "platform/foundation/formatting.h"
#include "preferences/editviewcontroller.h"
#include "tests/preferences/panefixture.h"

namespace {

using EditPaneTest = testsupport::PaneTest;

TEST_F(EditPaneTest, popupsStoreTheValuesOfTheirRows) {
  struct Case {
    QComboBox* EditViewController::*popup;
    int index;
    const char* key;
    qint64 stored;
  };
  const Case cases[] = {
      {&EditViewController::defaultDuration, 0, "defaultDuration", 0},
      {&EditViewController::defaultDuration, 6, "defaultDuration", 60},
      {&EditViewController::defaultDuration, 9, "defaultDuration", 180},
      {&EditViewController::defaultAlarm, 0, "defaultAlarm", 1},
      {&EditViewController::defaultAlarm, 2, "defaultAlarm", 0},
      {&EditViewController::defaultAlarm, 6, "defaultAlarm", -1800},
      {&EditViewController::defaultAlarm, 12, "defaultAlarm", -604800},
      {&EditViewController::defaultAlldayAlarm, 0, "defaultAllDayAlarm", 1},
      {&EditViewController::defaultAlldayAlarm, 2, "defaultAllDayAlarm", 0},
      {&EditViewController::defaultAlldayAlarm, 5, "defaultAllDayAlarm", -604800},
      {&EditViewController::defaultAvailability, 2, "defaultAvailability", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " row " << c.index);
    clearForceReload();
    {
      EditViewController pane;
      choose(pane.*c.popup, c.index);
    }
    EXPECT_EQ(settings().integerForKey(c.key), c.stored);
    EXPECT_TRUE(forceReload());
    EXPECT_EQ((EditViewController().*c.popup)->currentIndex(), c.index) << "read back";
  }
  settings().set(qint64(20), "defaultDuration");
  EXPECT_EQ(EditViewController().defaultDuration->currentIndex(), 0) << "20 is no row: as built";
}

TEST_F(EditPaneTest, checkboxesAndTheStepperStoreTheirKeys) {
  EditViewController pane;
  const bool zones = settings().boolForKey("timeZoneSupport");
  click(pane.timeZoneSupport);
  EXPECT_EQ(settings().boolForKey("timeZoneSupport"), !zones);
  EXPECT_TRUE(forceReload());
  clearForceReload();
  const bool natural = settings().boolForKey("startWithNaturalInput");
  click(pane.focusNaturalInput);
  EXPECT_EQ(settings().boolForKey("startWithNaturalInput"), !natural);
  EXPECT_TRUE(forceReload());
  clearForceReload();
  EXPECT_EQ(pane.completeAfterStepper->value(), 2) << "the first value";
  QTest::keyClick(pane.completeAfterStepper, Qt::Key_Up);
  EXPECT_EQ(settings().integerForKey("reminderCompleting"), 3);
  EXPECT_TRUE(forceReload());
}

TEST_F(EditPaneTest, theAllDayTimeIsEnabledUnlessThereIsNoAllDayAlarm) {
  settings().set(qint64(1), "defaultAllDayAlarm");
  EditViewController pane;
  EXPECT_FALSE(pane.alldayTime->isEnabled());
  choose(pane.defaultAlldayAlarm, 3);
  EXPECT_TRUE(pane.alldayTime->isEnabled());
  choose(pane.defaultAlldayAlarm, 0);
  EXPECT_FALSE(pane.alldayTime->isEnabled());
  settings().set(qint64(-3600), "defaultAllDayAlarm");
  EXPECT_TRUE(EditViewController().alldayTime->isEnabled()) << "a value in no row";
}

TEST_F(EditPaneTest, theAllDayAlarmTimeIsAWallClockTimeAlsoOnADaylightSavingDay) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  testsupport::ScopedLocale locale("en_US");
  // An ordinary day, the day the clocks go forward and the day they go back.
  for (const char* day : {"2026-03-03T10:00", "2026-03-29T10:00", "2026-10-25T10:00"}) {
    SCOPED_TRACE(day);
    testsupport::ScopedNow now(testsupport::dateIn(day, "Europe/Berlin"));
    settings().set(qint64(32400), "defaultAllDayAlarmTime");
    EditViewController pane;
    EXPECT_EQ(pane.alldayTime->time(), QTime(9, 0));
    clearForceReload();
    pane.alldayTime->setFocus();
    pane.alldayTime->setTime(QTime(8, 30));
    Q_EMIT pane.alldayTime->userTimeChanged(pane.alldayTime->time());
    const QVariant stored = settings().objectForKey("defaultAllDayAlarmTime");
    EXPECT_EQ(stored.typeId(), QMetaType::Double);
    EXPECT_EQ(stored.toDouble(), 30600.0);
    EXPECT_TRUE(forceReload());
  }
}

}  // namespace

namespace {

// The time is shown as the popover shows times, in the locale's own short form.
TEST_F(EditPaneTest, theAllDayAlarmTimeIsShownInTheLocalesShortForm) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  for (const char* name : {"C", "en_US", "de_DE", "en_GB"}) {
    SCOPED_TRACE(name);
    testsupport::ScopedLocale locale(name);
    settings().set(qint64(32400), "defaultAllDayAlarmTime");
    EditViewController pane;
    const foundation::Date nine = testsupport::dateIn("2026-03-03T09:00", "Europe/Berlin");
    EXPECT_EQ(pane.alldayTime->text(), foundation::DateFormatter().format(nine, foundation::FormatStyle::None,
                                                                          foundation::FormatStyle::Short));
  }
}

}  // namespace
