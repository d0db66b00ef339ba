#include "preferences/editviewcontroller.h"

#include "resources/interfaceregistry.h"

EditViewController::EditViewController(QWidget* parent) : PreferencePane(parent) { setMinimumSize(560, 240); }

void EditViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "Edit", [](QWidget* parent) { return new EditViewController(parent); });
}
