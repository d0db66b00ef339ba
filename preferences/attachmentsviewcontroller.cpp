#include "preferences/attachmentsviewcontroller.h"

#include "resources/interfaceregistry.h"

AttachmentsViewController::AttachmentsViewController(QWidget* parent) : PreferencePane(parent) {
  setMinimumSize(560, 240);
}

void AttachmentsViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "Attachments", [](QWidget* parent) { return new AttachmentsViewController(parent); });
}
