/*
 * Picks the theme from the settings: update() reads the stored number and keeps the result for the
 * other methods.
 */
#include "model/theme.h"

#include "model/plistmanager.h"

std::optional<Theme> themeFromRawValue(qint64 raw) {
  // Checked before the cast, so a Theme always has a named value.
  if (raw < 0 || raw > 8) return std::nullopt;
  return static_cast<Theme>(raw);
}

ThemeManager& ThemeManager::shared() {
  static ThemeManager manager;
  return manager;
}

void ThemeManager::update() {
  auto& settings = PlistManager::shared().defaults();
  // Only the presence of the key counts, not its text.
  const bool systemDark =
      foundation::UserDefaults::standard().stringForKey("AppleInterfaceStyle").has_value();
  const QString key = settings.boolForKey("darkSwitch") && systemDark ? "darkTheme" : "theme";
  // Values outside 0–8 are never written by the program; treat them as the first theme.
  currentTheme_ = themeFromRawValue(settings.integerForKey(key)).value_or(Theme::Light);
}

QColor ThemeManager::backgroundColor() const {
  return isDarkest() ? QColor(30, 30, 30) : QColor(249, 250, 250);
}
