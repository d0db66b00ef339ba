/*
 * Runs setupDefaultSettings() on an emptied settings store and checks which keys it fills, resets,
 * converts or leaves alone. A test puts values into the store through settings(), calls the setup
 * once or more and reads the result back from the same store. Seeding has to come before the call,
 * because the outcome depends on what is already stored. The fixture fixes the clock, time zone
 * and locale, so dates and formats worked out from them can be compared exactly.
 */
#include "app/defaultsettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "model/calendarsets.h"
#include "model/plistmanager.h"
#include "platform/foundation/colorarchive.h"
#include "tests/support/environment.h"

using foundation::UserDefaults;
using testsupport::dateIn;

namespace {

// The store is shared by the whole process, so it is reset on both sides of a test. The scoped
// members are built before SetUp() and destroyed after TearDown(), so both resets run inside the
// test's own environment.
class DefaultSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { UserDefaults::resetForTesting(); }
  void TearDown() override { UserDefaults::resetForTesting(); }

  // setupDefaultSettings() takes no store as an argument, so the tests have to look at the shared
  // one.
  UserDefaults& settings() { return PlistManager::shared().defaults(); }

  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
  // The day Berlin changes from UTC+1 to UTC+2. Midnight is still at +1 and 15:00 already at +2,
  // so a start of day found by taking off 15 hours would land on 23:00 the day before.
  testsupport::ScopedNow now{dateIn("2026-03-29T15:00", "Europe/Berlin")};
};

TEST_F(DefaultSettingsTest, aFreshStoreGetsEveryFirstValue) {
  setupDefaultSettings();
  // The values that are worked out rather than copied: the search window around today.
  EXPECT_EQ(settings().objectForKey("searchStart"), QVariant(dateIn("2025-03-29T00:00", "Europe/Berlin")));
  // The two ends have different UTC offsets: 29 March is before the change to summer time in 2025
  // and after it in 2027.
  EXPECT_EQ(settings().objectForKey("searchEnd"), QVariant(dateIn("2027-03-29T00:00", "Europe/Berlin")));
  // Keys without a first value stay missing.
  for (const char* key : {"requestLocation", "weekZoom", "dayZoom", "calendars", "defaultCalendar"})
    EXPECT_FALSE(settings().hasKey(key)) << key;

  const QVariantList sets = *settings().arrayForKey(CalendarSets::kSetsKey);
  ASSERT_EQ(sets.size(), 1);
  const QVariantMap first = sets.first().toMap();
  // A QVariantMap lists its keys sorted, hence the alphabetical order. The exact match also rules
  // out a further entry in a fresh set.
  EXPECT_EQ(first.keys(), (QStringList{"color", "name"}));
  EXPECT_EQ(first.value("name"), "Default");
  EXPECT_EQ(foundation::decodeColor(first.value("color").toByteArray()), QColor::fromRgbF(1.0, 0.8, 0.0));

  const QVariantList colors = *settings().arrayForKey("customColors");
  ASSERT_EQ(colors.size(), 7);
  EXPECT_EQ(foundation::decodeColor(colors.first().toByteArray())->name(), "#ff2968");
  EXPECT_EQ(foundation::decodeColor(colors.last().toByteArray())->name(), "#a2845e");

  // Committed at once, not left to the periodic save.
  EXPECT_TRUE(QFile::exists(settings().filePath()));
}

// The four per-launch keys are checked by value and then taken out of both snapshots, so the final
// comparison catches a key that was changed, added or dropped among the rest.
TEST_F(DefaultSettingsTest, aSecondLaunchChangesOnlyThePerLaunchKeys) {
  setupDefaultSettings();
  settings().set(false, "highlightDay");
  settings().set(false, "searchNotes");
  // The layout migration would move 7 to 8, so a 7 that survives the second setup shows that the
  // migration did not run again.
  settings().set(qint64(7), "viewMode");
  settings().set(qint64(4), "theme");
  QVariantMap before;
  for (const QString& key : settings().keys()) before.insert(key, settings().objectForKey(key));

  testsupport::ScopedNow later(dateIn("2026-07-01T08:00", "Europe/Berlin"));
  setupDefaultSettings();
  QVariantMap after;
  for (const QString& key : settings().keys()) after.insert(key, settings().objectForKey(key));

  EXPECT_EQ(after.value("highlightDay"), true);
  EXPECT_EQ(after.value("searchNotes"), true);
  EXPECT_EQ(after.value("searchStart"), dateIn("2025-07-01T00:00", "Europe/Berlin"));
  EXPECT_EQ(after.value("searchEnd"), dateIn("2027-07-01T00:00", "Europe/Berlin"));
  for (const char* reset : {"highlightDay", "searchNotes", "searchStart", "searchEnd"}) {
    before.remove(reset);
    after.remove(reset);
  }
  EXPECT_EQ(after, before);
}

// `stored` is what the key holds before the first setup, `migrated` what it must hold after that
// and after a second one.
struct MigrationCase {
  const char* name;
  const char* key;
  qint64 stored;
  qint64 migrated;
};

// gtest finds this by argument-dependent lookup; without it a failing parameter would be printed
// as raw bytes.
void PrintTo(const MigrationCase& c, std::ostream* os) { *os << c.name; }

class LayoutMigrationTest : public DefaultSettingsTest,
                            public ::testing::WithParamInterface<MigrationCase> {};

TEST_P(LayoutMigrationTest, movesOldLayoutNumbersOnce) {
  const MigrationCase& c = GetParam();
  settings().set(c.stored, c.key);
  setupDefaultSettings();
  EXPECT_EQ(settings().integerForKey(c.key), c.migrated);
  // Theme 5 shows why the second run matters: it becomes 6, and a stored 6 becomes 8, so migrating
  // twice would end at 8.
  setupDefaultSettings();
  EXPECT_EQ(settings().integerForKey(c.key), c.migrated);
}

// How far a number moves depends on its key and range: viewMode 4 goes up by one while 3 and 8
// stay, viewModeLandscape 8 goes up by one but 12 by two. The largest qint64 has to stay, since
// adding to it would overflow. The case names become part of the test names, where gtest accepts
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutMigrationTest,
    ::testing::Values(MigrationCase{"portrait3Stays", "viewMode", 3, 3},
                      MigrationCase{"portrait4", "viewMode", 4, 5},
                      MigrationCase{"portrait7", "viewMode", 7, 8},
                      MigrationCase{"portrait8Stays", "viewMode", 8, 8},
                      MigrationCase{"landscape8", "viewModeLandscape", 8, 9},
                      MigrationCase{"landscape12", "viewModeLandscape", 12, 14},
                      MigrationCase{"landscape15", "viewModeLandscape", 15, 17},
                      MigrationCase{"landscapeNotALayout", "viewModeLandscape", 20, 21},
                      MigrationCase{"landscapeAtTheEndOfTheRange", "viewModeLandscape",
                                    std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
                      MigrationCase{"theme2Stays", "theme", 2, 2}, MigrationCase{"theme3", "theme", 3, 4},
                      MigrationCase{"theme5", "theme", 5, 6}, MigrationCase{"theme6", "theme", 6, 8},
                      MigrationCase{"themeNegativeStays", "theme", -4, -4},
                      MigrationCase{"themeAtTheEndOfTheRange", "theme", std::numeric_limits<qint64>::max(),
                                    std::numeric_limits<qint64>::max()}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the markers viewModeLandscape 12 would become 14 and theme 5 would become 6. The values
// stored under darkTheme and darkSwitch must themselves come through unchanged.
TEST_F(DefaultSettingsTest, migrationsLeaveAStoreThatHasTheirMarkers) {
  settings().set(true, "weekAgendaUpdate");
  settings().set(qint64(5), "viewMode");
  settings().set(qint64(12), "viewModeLandscape");
  settings().set(qint64(3), "darkTheme");
  settings().set(true, "darkSwitch");
  settings().set(qint64(5), "theme");
  setupDefaultSettings();
  EXPECT_EQ(settings().integerForKey("viewMode"), 5);
  EXPECT_EQ(settings().integerForKey("viewModeLandscape"), 12);
  EXPECT_EQ(settings().integerForKey("theme"), 5);
  EXPECT_EQ(settings().integerForKey("darkTheme"), 3);
  EXPECT_TRUE(settings().boolForKey("darkSwitch"));
}

// Text cannot be shifted like a layout number; writing back a converted number would lose what was
// stored.
TEST_F(DefaultSettingsTest, aLayoutNumberThatIsNoNumberIsLeftAsItIs) {
  settings().set(QString("week"), "viewModeLandscape");
  settings().set(QString("month"), "viewMode");
  setupDefaultSettings();
  EXPECT_EQ(settings().stringForKey("viewModeLandscape"), "week");
  EXPECT_EQ(settings().stringForKey("viewMode"), "month");
}

TEST_F(DefaultSettingsTest, theOlderSingleSelectionBecomesTheFirstSet) {
  const QVariantMap calendars{{"cal-1", QVariantMap{{"eventsVisible", false}}}};
  settings().set(calendars, "calendars");
  settings().set(QString("cal-2"), "defaultCalendar");
  settings().set(QString("list-1"), "defaultList");
  setupDefaultSettings();

  // Reading the result through CalendarSets also shows that the stored form is one that class can
  // load.
  CalendarSets sets(settings());
  sets.load();
  ASSERT_EQ(sets.count(), 1);
  EXPECT_EQ(sets.activeId(), 0);
  const CalendarSetPtr first = sets.activeSet();
  EXPECT_EQ(first->calendars(), calendars);
  EXPECT_EQ(first->defaultCalendar(), "cal-2");
  EXPECT_EQ(first->defaultList(), "list-1");
  // The old keys are read, never removed.
  EXPECT_TRUE(settings().hasKey("calendars"));
}

// Only the active index is missing. It is filled with 0, and its absence must not be taken as a
// sign that the sets need building.
TEST_F(DefaultSettingsTest, aLostActiveIndexKeepsTheUsersSets) {
  const QVariantList stored{QVariantMap{{"name", "Home"}}, QVariantMap{{"name", "Work"}}};
  settings().set(stored, CalendarSets::kSetsKey);
  setupDefaultSettings();
  EXPECT_EQ(settings().arrayForKey(CalendarSets::kSetsKey), stored);
  EXPECT_EQ(settings().integerForKey(CalendarSets::kActiveKey), 0);
}

// A value of the wrong type and an empty list both count as no sets. The stored index 3 would
// point past the single rebuilt set, so it has to return to 0 as well.
TEST_F(DefaultSettingsTest, setsThatHoldNoSetAreBuiltAgain) {
  for (const QVariant& garbage : {QVariant(QString("sets")), QVariant(QVariantList{})}) {
    settings().set(garbage, CalendarSets::kSetsKey);
    settings().set(qint64(3), CalendarSets::kActiveKey);
    setupDefaultSettings();
    const auto sets = settings().arrayForKey(CalendarSets::kSetsKey);
    ASSERT_TRUE(sets);
    ASSERT_EQ(sets->size(), 1);
    EXPECT_EQ(sets->first().toMap().value("name"), "Default");
    EXPECT_EQ(settings().integerForKey(CalendarSets::kActiveKey), 0);
  }
}

// An unknown family, an empty name and a number all end as the empty name, while an installed
// family is kept. The DejaVu Sans row needs that font on the machine that runs the test.
TEST_F(DefaultSettingsTest, aClockFontThatIsGoneFallsBackToTheSystemFont) {
  const std::pair<QVariant, QString> cases[] = {{QString("No Such Font 123"), QString()},
                                                {QString("DejaVu Sans"), QString("DejaVu Sans")},
                                                {QString(), QString()},
                                                {qint64(12), QString()}};
  for (const auto& [stored, expected] : cases) {
    settings().set(stored, "siFont");
    setupDefaultSettings();
    EXPECT_EQ(settings().stringForKey("siFont"), expected) << stored.toString().toStdString();
  }
}

TEST_F(DefaultSettingsTest, theClockFormatIsTheLocalesOwnWithoutCommas) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US", "EEE MMM d HH:mm"}, {"de_DE", "EEE d. MMM HH:mm"}, {"ja_JP", "M月d日EEE H:mm"}};
  for (const auto& [name, expected] : cases) {
    testsupport::ScopedLocale scoped(name);
    // A stored format is kept, so without this the first locale's result would stay for the other
    // two.
    settings().removeObject("siClockFormat");
    setupDefaultSettings();
    EXPECT_EQ(settings().stringForKey("siClockFormat"), QString::fromUtf8(expected)) << name;
  }
  // A stored format is the user's.
  settings().set(QString("HH:mm:ss"), "siClockFormat");
  setupDefaultSettings();
  EXPECT_EQ(settings().stringForKey("siClockFormat"), "HH:mm:ss");
}

}  // namespace

TEST_F(DefaultSettingsTest, attachmentsGoToTheSyncedFolderWhereTheUserHasDocuments) {
  // The folder must exist before the setup runs, since its presence is what the setup's choice
  // depends on.
  ASSERT_TRUE(QDir().mkpath(xdg.home() + "/Documents"));
  setupDefaultSettings();
  EXPECT_TRUE(settings().boolForKey("iCloudSync"));
}
