#pragma once

#include "preferences/preferencepane.h"

class DataHelper;

// The "Calendars" pane. It shows nothing yet.
class CalendarsViewController : public PreferencePane {
  Q_OBJECT

 public:
  explicit CalendarsViewController(QWidget* parent = nullptr);
  static void registerInterface();

  DataHelper* dataHelper = nullptr;  // not owned; handed over by the window
};
