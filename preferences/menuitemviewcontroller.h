#pragma once

#include "preferences/preferencepane.h"

class MenuItemViewController : public PreferencePane {
  Q_OBJECT

 public:
  explicit MenuItemViewController(QWidget* parent = nullptr);
  static void registerInterface();
};
