/*
 * Checks how calendar sets are loaded from the settings, activated, saved and removed. Most tests
 * write a list of sets and an active index straight into the settings, call load, and then compare
 * the object in memory with what is stored. The test object and the settings helper use the same
 * shared defaults, so a change made through one is seen by the other. Values written directly to
 * the settings take effect only after another load.
 */
#include "model/calendarsets.h"

#include <gtest/gtest.h>

#include "model/plistmanager.h"
#include "platform/foundation/colorarchive.h"
#include "tests/support/environment.h"

using foundation::UserDefaults;

namespace {

// Builds a set in its stored form, where the colour is an encoded byte array and not text.
QVariantMap storedSet(const QString& name, const QColor& color = QColor(10, 20, 30)) {
  return {{"name", name}, {"color", foundation::encodeColor(color)}};
}

// Each test starts from an empty settings suite in its own folders.
class CalendarSetsTest : public ::testing::Test {
 protected:
  void SetUp() override { UserDefaults::resetForTesting(); }
  void TearDown() override { UserDefaults::resetForTesting(); }

  UserDefaults& settings() { return PlistManager::shared().defaults(); }

  // Stores sets named "0" … "n-1" with the given active index and loads them.
  CalendarSets& loaded(int n, std::optional<qint64> active) {
    QVariantList list;
    for (int i = 0; i < n; ++i) list.append(storedSet(QString::number(i)));
    settings().set(list, CalendarSets::kSetsKey);
    // Without an index the key is left out altogether, which is how the test for a missing key
    // gets its state.
    if (active) settings().set(*active, CalendarSets::kActiveKey);
    sets.load();
    return sets;
  }

  // Members are constructed in this order, so the scoped environment is in place before the shared
  // settings are fetched for the sets.
  testsupport::ScopedXdg xdg;
  CalendarSets sets{PlistManager::shared().defaults()};
};

TEST_F(CalendarSetsTest, eitherKeyMissingLeavesNoSetsAndNoActiveSet) {
  loaded(3, std::nullopt);
  EXPECT_EQ(sets.count(), 0);
  EXPECT_FALSE(sets.activeId());
  EXPECT_EQ(sets.activeSet(), nullptr);

  // Now the other way round: an active index without any list of sets.
  settings().removeObject(CalendarSets::kSetsKey);
  settings().set(qint64(0), CalendarSets::kActiveKey);
  sets.load();
  EXPECT_EQ(sets.count(), 0);
  EXPECT_EQ(sets.activeSet(), nullptr);
}

TEST_F(CalendarSetsTest, anActiveIndexOutOfRangeActivatesAndStoresTheFirstSet) {
  // Three sets allow the indexes 0 to 2, so 3 is the first one past the end and -1 lies just below
  // the start.
  for (qint64 stored : {qint64(5), qint64(3), qint64(-1)}) {
    loaded(3, stored);
    EXPECT_EQ(sets.activeId(), 0) << stored;
    // The corrected index is also written back to the settings, not just kept in memory.
    EXPECT_EQ(settings().integerForKey(CalendarSets::kActiveKey), 0) << stored;
    ASSERT_NE(sets.activeSet(), nullptr);
    EXPECT_EQ(sets.activeSet()->name(), "0");
  }
}

TEST_F(CalendarSetsTest, setAtTheStoredActiveIndexIsTheActiveObjectItself) {
  loaded(3, 1);
  // These are pointer comparisons: the active index gives the shared object, while any other valid
  // index gives a new object built from the stored values.
  EXPECT_EQ(sets.set(1), sets.activeSet());
  const CalendarSetPtr other = sets.set(2);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, sets.set(2));  // a fresh object each time
  EXPECT_EQ(other->id(), 2);
  EXPECT_EQ(other->name(), "2");
  EXPECT_EQ(sets.set(-1), nullptr);
  EXPECT_EQ(sets.set(3), nullptr);

  // A change through the shared object is the active set's change.
  sets.set(1)->setName(QString("renamed"));
  EXPECT_EQ(sets.activeSet()->name(), "renamed");
}

TEST_F(CalendarSetsTest, setActiveStoresTheIndexAndRebuildsTheActiveSet) {
  loaded(3, 0);
  const CalendarSetPtr before = sets.activeSet();
  sets.setActive(2);
  EXPECT_EQ(sets.activeId(), 2);
  EXPECT_EQ(settings().integerForKey(CalendarSets::kActiveKey), 2);
  EXPECT_EQ(sets.activeSet()->name(), "2");
  sets.setActive(2);
  EXPECT_NE(sets.activeSet(), before);

  // An index outside 0 to 2 leaves the active set as it was; there is no fallback to the first set
  // as there is on loading.
  for (int ignored : {-1, 3, 99}) {
    sets.setActive(ignored);
    EXPECT_EQ(sets.activeId(), 2) << ignored;
  }
}

TEST_F(CalendarSetsTest, savingANewSetAppendsItWithoutActivatingIt) {
  loaded(2, 1);
  const CalendarSetPtr active = sets.activeSet();
  CalendarSet added;
  // The id -1 marks a set that is not stored yet, and save appends it. A set without an id is
  // treated differently and is not saved at all.
  added.setId(-1);
  added.setName(QString("Holidays"));
  added.setColor(QColor(200, 0, 0));
  added.setShows("cal-1", CalendarSet::kEventsVisible, false);
  added.setDefaultList(QString("list-1"));
  sets.save(added);

  EXPECT_EQ(sets.count(), 3);
  EXPECT_EQ(sets.activeId(), 1);
  // Pointer equality shows that appending does not rebuild the active set, so references held
  // elsewhere stay current.
  EXPECT_EQ(sets.activeSet(), active);
  const auto stored = settings().arrayForKey(CalendarSets::kSetsKey);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 3);
  const QVariantMap last = stored->at(2).toMap();
  EXPECT_EQ(last.value("name"), "Holidays");
  EXPECT_EQ(foundation::decodeColor(last.value("color").toByteArray()), QColor(200, 0, 0));
  EXPECT_EQ(last.value("defaultList"), "list-1");
  // A field that was never set is left out of the stored map instead of being stored as an empty
  // value.
  EXPECT_FALSE(last.contains("defaultCalendar"));
  EXPECT_FALSE(last.value("calendars").toMap().value("cal-1").toMap().value("eventsVisible").toBool());

  // It reads back the same after a fresh load.
  sets.load();
  const CalendarSetPtr again = sets.set(2);
  EXPECT_EQ(again->name(), "Holidays");
  EXPECT_EQ(again->color(), QColor(200, 0, 0));
  EXPECT_FALSE(again->shows("cal-1", CalendarSet::kEventsVisible));
  // Only the events flag was stored for this calendar. A flag that is absent means shown, so
  // reminders stay visible.
  EXPECT_TRUE(again->shows("cal-1", CalendarSet::kRemindersVisible));
  EXPECT_EQ(again->defaultList(), "list-1");
  EXPECT_FALSE(again->defaultCalendar());
}

TEST_F(CalendarSetsTest, savingAnExistingSetReplacesItAndKeepsKeysItDoesNotKnow) {
  QVariantMap first = storedSet("Default");
  // Saving has to merge into the stored map: a key the class does not know must survive, while a
  // known key whose field is now empty must go.
  first.insert("futureKey", 7);
  first.insert("defaultCalendar", "cal-1");
  settings().set(QVariantList{first}, CalendarSets::kSetsKey);
  settings().set(qint64(0), CalendarSets::kActiveKey);
  sets.load();

  const CalendarSetPtr active = sets.activeSet();
  active->setName(QString("Work"));
  active->setDefaultCalendar(std::nullopt);
  sets.save(*active);

  const QVariantMap stored = settings().arrayForKey(CalendarSets::kSetsKey)->at(0).toMap();
  EXPECT_EQ(stored.value("name"), "Work");
  EXPECT_EQ(stored.value("futureKey"), 7);
  EXPECT_FALSE(stored.contains("defaultCalendar"));

  CalendarSet stray;  // no id, or an id past the end, names no set
  stray.setName(QString("x"));
  sets.save(stray);
  stray.setId(5);
  sets.save(stray);
  EXPECT_EQ(sets.count(), 1);
}

// One removal from four sets named "0" to "3". The fields active and removed are the indexes
// before the call, the rest is the state expected after it. As names equal the original indexes,
// activeName tells which set really ended up active.
struct RemoveCase {
  const char* name;
  int active;
  int removed;
  int count;
  int activeAfter;
  const char* activeName;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

class CalendarSetsRemoveTest : public CalendarSetsTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(CalendarSetsRemoveTest, removingASetKeepsTheFirstAndMovesTheActiveOne) {
  const RemoveCase& c = GetParam();
  loaded(4, c.active);
  sets.removeSet(c.removed);
  EXPECT_EQ(sets.count(), c.count);
  EXPECT_EQ(settings().arrayForKey(CalendarSets::kSetsKey)->size(), c.count);
  EXPECT_EQ(sets.activeId(), c.activeAfter);
  // Memory and settings must agree, or the next load would activate another set.
  EXPECT_EQ(settings().integerForKey(CalendarSets::kActiveKey), c.activeAfter);
  EXPECT_EQ(sets.activeSet()->name(), c.activeName);
}

// Removing the active set or one before it activates the first set. With 3 active and 1 removed,
// "0", "2" and "3" remain and the index becomes 0; it does not follow "3" to its new place at 2.
// Removing a later set leaves the index alone.
INSTANTIATE_TEST_SUITE_P(Cases, CalendarSetsRemoveTest,
                         ::testing::Values(RemoveCase{"firstNeverRemoved", 2, 0, 4, 2, "2"},
                                           RemoveCase{"outOfRangeIgnored", 2, 4, 4, 2, "2"},
                                           RemoveCase{"beforeTheActiveOne", 3, 1, 3, 0, "0"},
                                           RemoveCase{"theActiveOne", 2, 2, 3, 0, "0"},
                                           RemoveCase{"afterTheActiveOne", 1, 2, 3, 1, "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalendarSetsTest, storedValuesThisProgramNeverWritesReadAsEmptyFields) {
  // Not an array: no sets at all.
  settings().set(QString("garbage"), CalendarSets::kSetsKey);
  settings().set(qint64(0), CalendarSets::kActiveKey);
  sets.load();
  EXPECT_EQ(sets.count(), 0);
  EXPECT_EQ(sets.activeSet(), nullptr);

  // Elements of the wrong kind keep their positions and read as empty sets.
  QVariantMap odd{
      {"name", 42},
      {"color", QByteArray("not a colour")},
      {"calendars", QVariantMap{{"cal-1", "hidden"}, {"cal-2", QVariantMap{{"eventsVisible", 0}}}}},
      {"defaultCalendar", QVariantList{}}};
  // The string in front must keep its place; if it were dropped, index 1 would mean the set "ok"
  // and not the odd one.
  settings().set(QVariantList{QString("x"), odd, storedSet("ok")}, CalendarSets::kSetsKey);
  settings().set(qint64(1), CalendarSets::kActiveKey);
  sets.load();
  ASSERT_EQ(sets.count(), 3);
  const CalendarSetPtr active = sets.activeSet();
  ASSERT_NE(active, nullptr);
  EXPECT_FALSE(active->name());
  EXPECT_FALSE(active->color());
  EXPECT_FALSE(active->defaultCalendar());
  // Neither value hides its calendar: the entry for cal-1 is a string instead of a map, and the
  // flag for cal-2 is the integer 0, not a boolean false.
  EXPECT_TRUE(active->shows("cal-1", CalendarSet::kEventsVisible));
  EXPECT_TRUE(active->shows("cal-2", CalendarSet::kEventsVisible));
  EXPECT_FALSE(sets.set(0)->name());
  EXPECT_EQ(sets.set(2)->name(), "ok");
}

}  // namespace
