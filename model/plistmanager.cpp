/*
 * Opens the settings suite once, on the first call of shared().
 */
#include "model/plistmanager.h"

PlistManager& PlistManager::shared() {
  static PlistManager manager;
  return manager;
}

PlistManager::PlistManager() : defaults_(foundation::UserDefaults::suite(kSuiteName)) {}
