/*
 * Supplies two shared colours; the grey asks the theme manager on each call.
 */
#include "model/colorhelpers.h"

#include "model/theme.h"

QColor darkBackgroundColor() { return QColor(29, 34, 41); }

QColor themeGrayColor() {
  if (ThemeManager::shared().isDarkest()) return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
  return QColor(199, 199, 205);
}
