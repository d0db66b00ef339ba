#pragma once
// What the views' fixtures share: an empty settings store and the light theme for every test,
// the one value of view settings the views are handed (read as their owner reads it), and
// calendars in memory.

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <QVariant>

#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/viewsettings.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/dispatch.h"
#include "tests/support/records.h"
#include "tests/support/settings.h"

namespace testsupport {

class ViewFixture : public ::testing::Test, public ViewRecords {
 protected:
  void SetUp() override {
    foundation::UserDefaults::resetForTesting();
    setTheme(0);
    settingsChanged(viewSettings());
  }
  void TearDown() override {
    foundation::dispatch::runMainUntilIdle();
    foundation::Calendar::setFirstWeekdayForTesting(std::nullopt);
    foundation::UserDefaults::resetForTesting();
    ThemeManager::shared().update();
  }

  // Stores a setting as the preferences do and hands the settings, read afresh, to the views
  // the fixture holds.
  void set(const char* key, const QVariant& value) {
    setDefault(key, value);
    settingsChanged(viewSettings());
  }
  // The settings, the clock and the theme as the popover controller would hand them now; a view
  // a test makes itself is handed this value.
  static ViewSettings viewSettings() {
    return ViewSettings::read(PlistManager::shared().defaults(), ViewClock::current(),
                              ThemeManager::shared().currentTheme());
  }
  // The owner's clock ticks: the fixture's views are handed the program's clock as it is now.
  void tickClock() { settingsChanged(viewSettings()); }
  // Where a fixture's own views take the settings.
  virtual void settingsChanged(const ViewSettings&) {}

  // The theme as the preferences choose it and the popover puts it in force, handed to the
  // fixture's views.
  void setTheme(int theme) {
    testsupport::setTheme(theme);
    tickClock();
  }
  static calendarstore::CalendarPtr calendar(
      const QString& title, QColor color, bool writable = true,
      calendarstore::SourceType sourceType = calendarstore::SourceType::Local) {
    return calendarIn(title, color, writable, sourceType);
  }
};

}  // namespace testsupport
