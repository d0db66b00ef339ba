/*
 * Drives an EditViewController the way a person would, by choosing rows, clicking boxes and typing
 * into the time field, and then checks what landed in the settings, under which key and with which
 * type. Most tests build a second pane afterwards, because a fresh pane must show again what the
 * first one stored. The force-reload flag is shared state: it is cleared before an action, so that
 * finding it set proves that this action set it. Time zone, locale and the current time are put in
 * place before a pane is built, since the time it shows depends on them.
 */
#include <QApplication>
#include <QLineEdit>

#include "platform/foundation/formatting.h"
#include "preferences/editviewcontroller.h"
#include "tests/preferences/panefixture.h"
#include "tests/support/typing.h"

namespace {

using EditPaneTest = testsupport::PaneTest;

TEST_F(EditPaneTest, popupsStoreTheValuesOfTheirRows) {
  struct Case {
    // A pointer to member, so that one loop can drive four different popups; it is applied to a
    // pane with .* below.
    QComboBox* EditViewController::*popup;
    int index;
    const char* key;
    qint64 stored;
  };
  // Row numbers and stored values differ: row 6 of the duration popup stores 60. In both alarm
  // popups row 0 stores 1 and row 2 stores 0, while the later rows listed here store negative
  // numbers.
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
    // Without this, the flag set by the row before would satisfy the check below even if this row
    // set nothing.
    clearForceReload();
    {
      // The pane is gone before the checks run, so the value must have reached the settings and
      // not just the popup.
      EditViewController pane;
      choose(pane.*c.popup, c.index);
    }
    EXPECT_EQ(settings().integerForKey(c.key), c.stored);
    EXPECT_TRUE(forceReload());
    // The temporary pane is built from the value just stored and lives until the end of this
    // statement, long enough to ask for its row.
    EXPECT_EQ((EditViewController().*c.popup)->currentIndex(), c.index) << "read back";
  }
  // The last duration case left 180, which is row 9. With 20, which matches no row, the popup
  // stays at row 0.
  settings().set(qint64(20), "defaultDuration");
  EXPECT_EQ(EditViewController().defaultDuration->currentIndex(), 0) << "20 is no row: as built";
}

TEST_F(EditPaneTest, checkboxesAndTheStepperStoreTheirKeys) {
  EditViewController pane;
  // The start value is read first and its opposite expected, so the check holds whichever way the
  // setting begins.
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
  // The stepper starts at 2, so one step up must store 3.
  EXPECT_EQ(pane.completeAfterStepper->value(), 2) << "the first value";
  QTest::keyClick(pane.completeAfterStepper, Qt::Key_Up);
  EXPECT_EQ(settings().integerForKey("reminderCompleting"), 3);
  EXPECT_TRUE(forceReload());
}

TEST_F(EditPaneTest, theAllDayTimeIsEnabledUnlessThereIsNoAllDayAlarm) {
  // 1 is the value that row 0 of this popup stores, and it is the one that disables the time.
  // Another row, such as 3 below, enables it.
  settings().set(qint64(1), "defaultAllDayAlarm");
  EditViewController pane;
  EXPECT_FALSE(pane.alldayTime->isEnabled());
  choose(pane.defaultAlldayAlarm, 3);
  EXPECT_TRUE(pane.alldayTime->isEnabled());
  choose(pane.defaultAlldayAlarm, 0);
  EXPECT_FALSE(pane.alldayTime->isEnabled());
  // Enabling goes by the stored value and not by a matching row: -3600 has no row, but it is not
  // 1, so the time can be edited.
  settings().set(qint64(-3600), "defaultAllDayAlarm");
  EXPECT_TRUE(EditViewController().alldayTime->isEnabled()) << "a value in no row";
}

// The pane in a window of its own, active, so that keys go to the field that has the focus.
class ShownEditPane {
 public:
  // A constructor cannot use the ASSERT macros, so a window that does not become active is
  // recorded as a failure and the test runs on.
  ShownEditPane() {
    pane.show();
    pane.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&pane));
  }
  // A click on the text of the time's hour or minutes, where a person points.
  void clickTheHour() { clickAfter(QString()); }
  // The text before the minutes is the hour with its colon: for "09:00" it is "09:", so the click
  // lands on the first digit after it.
  void clickTheMinutes() { clickAfter(pane.alldayTime->text().section(':', 0, 0) + ':'); }
  // The click goes to the width of the text before the target, plus half a digit and three pixels
  // of margin, at half the height. The width is measured in the field's own font, so it follows
  // the text shown at that moment.
  void clickAfter(const QString& before) {
    QLineEdit* text = pane.alldayTime->findChild<QLineEdit*>();
    const QFontMetrics metrics = text->fontMetrics();
    QTest::mouseClick(text, Qt::LeftButton, {},
                      QPoint(metrics.horizontalAdvance(before) + metrics.horizontalAdvance('0') / 2 + 3,
                             text->height() / 2));
    QApplication::processEvents();
  }
  EditViewController pane;
};

// The hour typed key by key replaces the one shown, applied when the editing ends.
TEST_F(EditPaneTest, anHourTypedIntoTheAllDayAlarmTimeIsStored) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  testsupport::ScopedNow now(testsupport::dateIn("2026-03-03T10:00", "Europe/Berlin"));
  struct Case {
    const char* locale;
    QString typed;
    int endKey;
    double stored;
    const char* shown;
  };
  const Case cases[] = {
      {"en_US", "8", Qt::Key_Return, 8 * 3600, "8:00"},
      {"en_US", "10", Qt::Key_Tab, 10 * 3600, "10:00"},
      {"de_DE", "8", Qt::Key_Return, 8 * 3600, "08:00"},
      {"de_DE", "17", Qt::Key_Return, 17 * 3600, "17:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locale << " typed " << c.typed.toStdString());
    // Set before the pane is built and undone at the end of each round, so each case starts with
    // its own locale.
    testsupport::ScopedLocale locale(c.locale);
    settings().set(qint64(0), "defaultAllDayAlarm");  // on the day: the time is enabled
    // 32400 is 9 * 3600, nine o'clock, an hour that no case types; a stored value that had not
    // changed would therefore be noticed.
    settings().set(qint64(32400), "defaultAllDayAlarmTime");
    clearForceReload();
    ShownEditPane shown;
    shown.clickTheHour();
    testsupport::typeText(c.typed);
    // Typing "10" passes through "1", and such a half-typed hour must not reach the settings.
    EXPECT_EQ(settings().integerForKey("defaultAllDayAlarmTime"), 32400)
        << "applied only when the editing ends";
    testsupport::pressKeys({c.endKey});
    const QVariant stored = settings().objectForKey("defaultAllDayAlarmTime");
    // The start value was set as a qint64, so finding a double also shows that the pane wrote this
    // one.
    EXPECT_EQ(stored.typeId(), QMetaType::Double);
    EXPECT_EQ(stored.toDouble(), c.stored);
    EXPECT_TRUE(forceReload());
    // Just the start is compared, because en_US puts AM or PM after the time.
    EXPECT_TRUE(shown.pane.alldayTime->text().startsWith(c.shown))
        << shown.pane.alldayTime->text().toStdString();
    EXPECT_TRUE(EditViewController().alldayTime->text().startsWith(c.shown)) << "read back";
  }
}

// Adding 32400 seconds to midnight would go wrong on two of these days: in Berlin it gives 10:00
// on 29 March, when an hour is skipped, and 08:00 on 25 October, when one is repeated. The pane
// must show 09:00 on each day and store 8 * 3600 + 30 * 60 = 30600 for 08:30.
TEST_F(EditPaneTest, theAllDayAlarmTimeIsAWallClockTimeAlsoOnADaylightSavingDay) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  testsupport::ScopedLocale locale("de_DE");
  // An ordinary day, the day the clocks go forward and the day they go back.
  for (const char* day : {"2026-03-03T10:00", "2026-03-29T10:00", "2026-10-25T10:00"}) {
    SCOPED_TRACE(day);
    testsupport::ScopedNow now(testsupport::dateIn(day, "Europe/Berlin"));
    // With 1 stored here the time would be disabled and would take neither clicks nor keys.
    settings().set(qint64(0), "defaultAllDayAlarm");
    settings().set(qint64(32400), "defaultAllDayAlarmTime");
    ShownEditPane shown;
    EXPECT_EQ(shown.pane.alldayTime->text(), "09:00");
    clearForceReload();
    shown.clickTheHour();
    testsupport::typeText("08");
    // The position is worked out anew from the text as it stands after the hour was typed.
    shown.clickTheMinutes();
    testsupport::typeText("30");
    testsupport::pressKeys({Qt::Key_Return});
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
    // The day does not matter, as the date style is None. The expected text comes from the
    // formatter instead of being written out, so it follows the locale data of the system.
    const foundation::Date nine = testsupport::dateIn("2026-03-03T09:00", "Europe/Berlin");
    EXPECT_EQ(pane.alldayTime->text(), foundation::DateFormatter().format(nine, foundation::FormatStyle::None,
                                                                          foundation::FormatStyle::Short));
  }
}

}  // namespace
