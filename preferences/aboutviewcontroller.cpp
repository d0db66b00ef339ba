#include "preferences/aboutviewcontroller.h"

#include "resources/interfaceregistry.h"

AboutViewController::AboutViewController(QWidget* parent) : PreferencePane(parent) {
  setMinimumSize(560, 240);
}

void AboutViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "About", [](QWidget* parent) { return new AboutViewController(parent); });
}
