#pragma once

#include "preferences/preferencepane.h"

class EditViewController : public PreferencePane {
  Q_OBJECT

 public:
  explicit EditViewController(QWidget* parent = nullptr);
  static void registerInterface();
};
