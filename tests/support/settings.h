#pragma once
// The settings and theme the views read, set the way the preferences set them.

#include <QVariant>

#include "model/plistmanager.h"
#include "model/theme.h"

namespace testsupport {

inline void setDefault(const char* key, const QVariant& value) {
  PlistManager::shared().defaults().set(value, key);
}

inline void setTheme(int theme) {
  setDefault("theme", theme);
  ThemeManager::shared().update();
}

}  // namespace testsupport
