#include "preferences/appearanceviewcontroller.h"

#include "resources/interfaceregistry.h"

AppearanceViewController::AppearanceViewController(QWidget* parent) : PreferencePane(parent) {
  setMinimumSize(560, 240);
}

void AppearanceViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "Appearance", [](QWidget* parent) { return new AppearanceViewController(parent); });
}
