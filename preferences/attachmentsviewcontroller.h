#pragma once

#include "preferences/preferencepane.h"

class DataHelper;

// The "Attachments" pane. It shows nothing yet.
class AttachmentsViewController : public PreferencePane {
  Q_OBJECT

 public:
  explicit AttachmentsViewController(QWidget* parent = nullptr);
  static void registerInterface();

  DataHelper* dataHelper = nullptr;  // not owned; handed over by the window
};
