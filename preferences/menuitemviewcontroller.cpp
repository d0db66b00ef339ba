#include "preferences/menuitemviewcontroller.h"

#include "resources/interfaceregistry.h"

MenuItemViewController::MenuItemViewController(QWidget* parent) : PreferencePane(parent) {
  setMinimumSize(560, 240);
}

void MenuItemViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "MenuItem", [](QWidget* parent) { return new MenuItemViewController(parent); });
}
