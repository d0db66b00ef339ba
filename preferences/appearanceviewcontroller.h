#pragma once

#include "preferences/preferencepane.h"

class AppearanceViewController : public PreferencePane {
  Q_OBJECT

 public:
  explicit AppearanceViewController(QWidget* parent = nullptr);
  static void registerInterface();
};
