#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "controls/colorbutton.h"
#include "controls/colorgridview.h"
#include "platform/calendarstore/model.h"

class EventStoreManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the calendar editor tells the pane that opened it.
class CalendarEditDelegate {
 public:
  virtual ~CalendarEditDelegate() = default;
  virtual void calendarEditDidCancel() = 0;
  // After the store took the new title and colour.
  virtual void calendarEditDidSave() = 0;
};

// What the calendar-set editor tells the pane that opened it.
class CalendarSetEditDelegate {
 public:
  virtual ~CalendarSetEditDelegate() = default;
  virtual void calendarSetEditDidCancel() = 0;
  // After the set was stored.
  virtual void calendarSetEditDidSave() = 0;
};

// The palette both editors offer, and the colour of a calendar or set that has none.
const JXColorButton::Palette& calendarPalette();
QColor calendarFallbackColor();

// Renames and recolours one calendar or reminder list, or names a new one (a calendar
// without a folder), which the save makes in the account chosen in the editor, at first the
// new calendar's own. Save stays disabled while the name is empty; a save the store refuses
// shows its message and keeps the editor open.
class CalendarEditViewController : public QWidget {
  Q_OBJECT

 public:
  explicit CalendarEditViewController(EventStoreManager& manager, QWidget* parent = nullptr);

  CalendarEditDelegate* delegate = nullptr;  // not owned
  // Set before viewDidLoad().
  calendarstore::CalendarPtr calendar;

  JXColorButton* calendarColor;
  QLineEdit* calendarName;
  QPushButton* saveButton;
  QPushButton* cancelButton;
  QLabel* errorText;       // the store's refusal, or why the name cannot be saved
  QLabel* accountName;     // "New calendar in" or "New list in", for a new one only
  QComboBox* accountList;  // the accounts that take new calendars, for a new one only

  void viewDidLoad();
  void onSave();
  void onCancel();
  // The calendar as saved last, with its folder and identifier when it was new.
  calendarstore::CalendarPtr savedCalendar() const { return saved_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  EventStoreManager& manager_;
  calendarstore::CalendarPtr saved_;
};

// Names and colours a new calendar set, or the active one.
class CalendarSetEditViewController : public QWidget {
  Q_OBJECT

 public:
  explicit CalendarSetEditViewController(QWidget* parent = nullptr);

  CalendarSetEditDelegate* delegate = nullptr;  // not owned
  // Set before viewDidLoad(): true makes a new set, false edits the active one.
  std::optional<bool> newSet;

  JXColorButton* calendarColor;
  QLineEdit* calendarName;
  QPushButton* saveButton;
  QPushButton* cancelButton;
  QLabel* errorText;  // why the name cannot be saved

  void viewDidLoad();
  void onSave();
  void onCancel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::optional<int> editedId_;  // the set being edited: the one active when the editor opened
};
