#pragma once

#include <QColor>
#include <optional>

// Raw value = 3 × brightness (light 0, dark 1, darkest 2) + tint (neutral 0, red 1, blue 2).
enum class Theme : int {
  Light = 0,
  LightRed = 1,
  LightBlue = 2,
  Dark = 3,
  DarkRed = 4,
  DarkBlue = 5,
  Darkest = 6,
  DarkestRed = 7,
  DarkestBlue = 8,
};

// A theme for 0 to 8; nothing for every other value.
std::optional<Theme> themeFromRawValue(qint64 raw);
inline int rawValue(Theme theme) { return static_cast<int>(theme); }

// The theme in force. It changes only in update(), so every reader between two
// updates sees the same theme even when the settings or the desktop changed.
class ThemeManager {
 public:
  static ThemeManager& shared();

  Theme currentTheme() const { return currentTheme_; }
  void update();

  bool isLight() const { return rawValue(currentTheme_) < 3; }
  bool isDarkest() const { return rawValue(currentTheme_) >= 6; }
  bool isNeutralDark() const { return currentTheme_ == Theme::Dark || currentTheme_ == Theme::Darkest; }
  QColor backgroundColor() const;

 private:
  ThemeManager() = default;
  Theme currentTheme_ = Theme::Light;
};
