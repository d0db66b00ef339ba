#include "preferences/calendarsviewcontroller.h"

#include "resources/interfaceregistry.h"

CalendarsViewController::CalendarsViewController(QWidget* parent) : PreferencePane(parent) {
  setMinimumSize(560, 240);
}

void CalendarsViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "Calendars", [](QWidget* parent) { return new CalendarsViewController(parent); });
}
