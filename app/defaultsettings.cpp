/*
 * Prepares the stored settings at launch so that later code finds a value under each key written
 * here. Most keys are filled only when absent, which keeps the user's choices; a few are checked,
 * shifted once or reset on each run. setupDefaultSettings drives the rest, and its order matters:
 * a migration has to see the numbers as an older version left them, before or after the defaults
 * as its own rule demands. The migrations mark themselves as done with a key of their own. The
 * last step commits everything.
 */
#include "app/defaultsettings.h"

#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QVariant>
#include <limits>
#include <optional>
#include <utility>

#include "model/attachmentstore.h"
#include "model/calendarsets.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "platform/foundation/colorarchive.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"

namespace {

using foundation::UserDefaults;

using Defaults = std::initializer_list<std::pair<const char*, QVariant>>;

// Absent means no value at all: a stored false or 0 is a choice and counts as present.
bool missing(const UserDefaults& settings, const char* key) { return !settings.objectForKey(key).isValid(); }

// Safe to repeat at every launch, since a key that has a value is never overwritten.
void writeMissing(UserDefaults& settings, Defaults defaults) {
  for (const auto& [key, value] : defaults)
    if (missing(settings, key)) settings.set(value, key);
}

// The integer of a stored number; nothing for a missing key or a value of another kind.
std::optional<qint64> storedInteger(const UserDefaults& settings, const char* key) {
  // A Boolean or a text under the key gives nothing, so the layout migration leaves such a value
  // alone.
  switch (settings.objectForKey(key).typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return settings.integerForKey(key);
    default:
      return std::nullopt;
  }
}

// Stored numbers are the user's to keep: one near the end of the range stays as it is.
void increase(UserDefaults& settings, const char* key, qint64 value, qint64 by) {
  // The limit is lowered by the step instead of adding first, because the sum itself could
  // overflow. This holds for steps that are not negative; the callers pass 1 or 2.
  if (value <= std::numeric_limits<qint64>::max() - by) settings.set(value + by, key);
}

// A font that was uninstalled falls back to the system font. The installed fonts
// are known only to a GUI application; without one the stored font stays.
void checkClockFont(UserDefaults& settings) {
  const std::optional<QString> family = settings.stringForKey("siFont");
  // The application type is tested before the font database is asked, which needs a GUI
  // application. An empty family has nothing to look up.
  if (family && (family->isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))) return;
  if (!family || !QFontDatabase::families().contains(*family, Qt::CaseInsensitive))
    settings.set(QString(), "siFont");
}

// Attachments go to the synced folder by default wherever the user has one.
bool syncedAttachmentFolderAvailable() { return FileManager::iCloudDocumentsURL().has_value(); }

bool holdsSets(const UserDefaults& settings) {
  // An absent key, a value that is no array and an empty array all count as having no sets.
  const std::optional<QVariantList> sets = settings.arrayForKey(CalendarSets::kSetsKey);
  return sets && !sets->isEmpty();
}

// Keeps the user's sets when only the active index is lost; without sets, builds
// the first one from the single selection of older versions.
void setupCalendarSets(UserDefaults& settings) {
  const bool haveSets = holdsSets(settings);
  // With both the sets and the index present there is nothing to repair.
  if (haveSets && !missing(settings, CalendarSets::kActiveKey)) return;
  if (!haveSets) {
    CalendarSet first;
    first.setName(foundation::tr("Default"));
    first.setColor(QColor::fromRgbF(1.0, 0.8, 0.0, 1.0));
    // The first set takes over the older keys, which are read here but not removed.
    first.setCalendars(settings.dictionaryForKey("calendars"));
    first.setDefaultCalendar(settings.stringForKey("defaultCalendar"));
    first.setDefaultList(settings.stringForKey("defaultList"));
    settings.set(QVariantList{CalendarSets::encode(first)}, CalendarSets::kSetsKey);
  }
  // Reached when the index is missing or the sets were just built. In the second case an old index
  // is overwritten too, as it could point past the only set.
  settings.set(qint64(0), CalendarSets::kActiveKey);
}

// Older versions had fewer layouts: week agenda (portrait) and two landscape layouts came later.
void migrateLayoutNumbers(UserDefaults& settings) {
  if (!missing(settings, "weekAgendaUpdate")) return;
  // The mark is written on a fresh installation as well. There the layout keys are still missing,
  // so nothing is shifted, and the defaults written later are not shifted at the next launch.
  settings.set(true, "weekAgendaUpdate");
  // Portrait layouts 4 to 7 move up by one, so 4 becomes 5 and 7 becomes 8, while 3 stays 3.
  if (const auto v = storedInteger(settings, "viewMode"); v && *v >= 4 && *v <= 7)
    settings.set(*v + 1, "viewMode");
  // Landscape layouts 12 to 15 move up by two and the others by one: 11 becomes 12, and 12 becomes
  // 14.
  if (const auto w = storedInteger(settings, "viewModeLandscape"))
    increase(settings, "viewModeLandscape", *w, *w >= 12 && *w <= 15 ? 2 : 1);
}

// Older versions had seven themes; the red and blue tints of the dark groups came later.
void migrateThemes(UserDefaults& settings) {
  // The presence of "darkTheme" marks this migration as done. It is written at the end of this
  // function, so it must not get a default anywhere earlier.
  if (!missing(settings, "darkTheme")) return;
  const qint64 theme = settings.integerForKey("theme");
  // Themes 0 to 2 keep their number, 3 to 5 move up by one and those from 6 on by two: 3 becomes
  // 4, and 6 becomes 8.
  if (theme > 2) increase(settings, "theme", theme, theme > 5 ? 2 : 1);
  settings.set(false, "darkSwitch");
  settings.set(qint64(6), "darkTheme");
}

// A search always starts over the two years around today, in titles, locations and notes.
void resetSearch(UserDefaults& settings) {
  // Both bounds come from one reading of the clock, so they cannot fall on different days around
  // midnight. A launch at noon on 15 June gives the midnights of 15 June last year and next year.
  const foundation::Date now = foundation::now();
  settings.set(dates::secondsSince1970(dates::startOfDay(dates::addingYears(now, -1))), "searchStart");
  settings.set(dates::secondsSince1970(dates::startOfDay(dates::addingYears(now, 1))), "searchEnd");
  for (const char* key : {"searchTitle", "searchLocation", "searchNotes"}) settings.set(true, key);
}

}  // namespace

QString localizedClockFormat(const QString& clockTemplate) {
  const foundation::DateFormatter formatter(VMCalendar::shared().calendar());
  const QString day = formatter.patternForTemplate("d");
  if (day.isEmpty()) return "hh:mm";
  // Where the locale's day pattern is "d.", the template "eee d MMM  HH:mm" is passed on as "eee
  // d. MMM  HH:mm".
  QString format = formatter.patternForTemplate(QString(clockTemplate).replace("d", day));
  if (format.isEmpty()) return "hh:mm";
  // A pattern such as "eee, d MMM HH:mm" becomes "eee d MMM HH:mm".
  return format.remove(',');
}

QVariantList defaultCustomColors() {
  const int components[][3] = {{255, 41, 104}, {255, 149, 0},   {255, 204, 0}, {99, 218, 56},
                               {27, 173, 248}, {204, 115, 225}, {162, 132, 94}};
  QVariantList colors;
  // Dividing by 255.0 keeps the fraction, so 204 becomes 0.8; integer division would give 0 for
  // each component below 255.
  for (const auto& [r, g, b] : components)
    colors.append(foundation::encodeColor(QColor::fromRgbF(r / 255.0, g / 255.0, b / 255.0, 1.0)));
  return colors;
}

void setupDefaultSettings() {
  UserDefaults& settings = PlistManager::shared().defaults();
  using L = qint64;

  writeMissing(
      settings,
      {{"siBlackAndWhiteIcon", false}, {"siBiggerFont", false}, {"siBoldFont", false}, {"siType", L(0)}});
  checkClockFont(settings);
  writeMissing(settings, {{"siFontBaseline", L(0)}});
  // Tested here and not through writeMissing, which would work out the locale's pattern at every
  // launch only to discard it.
  if (missing(settings, "siClockFormat"))
    settings.set(localizedClockFormat("eee d MMM  HH:mm"), "siClockFormat");
  // "theme" gets its default before migrateThemes runs. That is harmless, because 0 lies below the
  // numbers that are shifted.
  writeMissing(settings, {{"siFlashSeparators", false},
                          {"siForceMonospace", false},
                          {"popoverWidth", 350.0f},
                          {"popoverHeight", 675.0f},
                          {"autoOpen", false},
                          {"autoOpenDelay", L(5)},
                          {"jumpToToday", true},
                          {"theme", L(0)},
                          {"popoverAnimations", true},
                          {"startView", L(-1)},
                          {"yearToView", L(1)},
                          {"showCalendarWeeks", false},
                          {"highlightDay", true},
                          {"highlightWeekend", false},
                          {"showDotsMicroTime", L(0)},
                          {"showEvents", L(5)},
                          {"showDeclinedEvents", false},
                          {"hidePastTodayEvents", false},
                          {"defaultDuration", L(60)},
                          {"showOnADayRemindersWithEvents", true},
                          {"showOverdueRemindersWithEvents", true},
                          {"reminderCompleting", L(2)},
                          {"openMapIn", L(0)},
                          {"timeZoneSupport", false},
                          {"startWithNaturalInput", false}});
  // The synced folder is looked for at each launch, but the answer is stored only the first time.
  // A folder that appears or vanishes later does not change the setting.
  writeMissing(settings, {{"iCloudSync", syncedAttachmentFolderAvailable()},
                          {"defaultAlarm", L(-1800)},
                          {"defaultAllDayAlarm", L(1)},
                          {"defaultAllDayAlarmTime", L(32400)},
                          {"notifications", L(2)}});
  setupCalendarSets(settings);
  migrateLayoutNumbers(settings);
  // Has to follow migrateLayoutNumbers: a default of 11 written before it would be taken for an
  // old number and become 12.
  writeMissing(settings, {{"viewMode", L(1)}, {"viewModeLandscape", L(11)}});
  writeMissing(settings,
               {{"eventSound", QString(kDefaultSoundName)}, {"reminderSound", QString(kDefaultSoundName)}});
  migrateThemes(settings);
  writeMissing(settings, {{"forceReload", true}});
  // A stored false does not survive a launch: this key is forced back to true.
  if (!settings.boolForKey("highlightDay")) settings.set(true, "highlightDay");
  if (missing(settings, "customColors")) settings.set(defaultCustomColors(), "customColors");
  writeMissing(settings, {{"fontMonth", L(0)},
                          {"fontAgenda", L(0)},
                          {"fontWeek", L(0)},
                          {"fontDay", L(0)},
                          {"fontLists", L(0)},
                          {"defaultAvailability", L(0)},
                          {"dayStartsAt", L(0)},
                          {"dayEndsAt", L(24)},
                          {"dayWeekTime", true},
                          {"highlightAllDay", false}});
  resetSearch(settings);
  // Comes last, so that the migrated numbers and the marks that keep them from being shifted again
  // are committed together.
  PlistManager::shared().synchronize();
}
