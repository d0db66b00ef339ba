#pragma once

#include "preferences/preferencepane.h"

// The "About" pane. It shows nothing yet.
class AboutViewController : public PreferencePane {
  Q_OBJECT

 public:
  explicit AboutViewController(QWidget* parent = nullptr);
  static void registerInterface();
};
